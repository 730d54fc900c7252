/*
 * Plans and carries out copying archives dropped on the window: PlanMissionDrop is called first,
 * choosing the target folder and sorting each dropped file into an item to copy or an ignored one.
 * CopyDroppedArchives then walks only those items in order, asks before overwriting, and sorts
 * each outcome into copied, declined or failed.
 */
#include "catalogue/missiondrop.h"

#include "core/fileaccess.h"
#include "core/helpers.h"

#include <QDir>
#include <QFileInfo>

MissionDrop PlanMissionDrop(const QStringList &droppedFiles, const QStringList &missionDirs)
{
    MissionDrop drop;
    for (const QString &dir : missionDirs) {
        // The first entry that exists and is not a file wins, so an empty entry or a stale folder
        // is skipped.
        if (!dir.isEmpty() && FileAccess::exists(dir) && !FileAccess::fileExists(dir)) {
            drop.targetDir = QDir::cleanPath(dir) + u'/';
            break;
        }
    }
    for (const QString &file : droppedFiles) {
        const QFileInfo info(file);
        const bool archive = info.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0;
        // With no target folder, every dropped file ends up ignored.
        if (drop.targetDir.isEmpty() || !archive || !FileAccess::fileExists(file)) {
            drop.ignored << file;
            continue;
        }
        const QString target = drop.targetDir + info.fileName();
        // Dropped from the mission folder itself: it is there already.
        if (QFileInfo(target).canonicalFilePath() == info.canonicalFilePath()) {
            drop.ignored << file;
            continue;
        }
        drop.items << MissionDrop::Item{file, target, FileAccess::exists(target)};
    }
    return drop;
}

MissionDropResult CopyDroppedArchives(
    const MissionDrop &drop, const std::function<bool(const QString &fileName, const QString &dir)> &confirmReplace)
{
    MissionDropResult result;
    for (const MissionDrop::Item &item : drop.items) {
        // Without a confirmReplace callback, every item that would replace a file is declined.
        if (item.replaces && !(confirmReplace && confirmReplace(QFileInfo(item.target).fileName(), drop.targetDir))) {
            result.declined << item.target;
            continue;
        }
        // Overwriting is allowed only for an item planned as a replacement.
        if (FileAccess::copyFile(item.source, item.target, item.replaces))
            result.copied << item.target;
        else
            result.failed << item.source;
    }
    return result;
}
