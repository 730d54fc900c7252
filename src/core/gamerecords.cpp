#include "core/gamerecords.h"

#include "core/errors.h"
#include "core/fileaccess.h"

#include <QStringList>

const std::array<QString, 5> GameLanguageNames = {QString(), QStringLiteral("english"), QStringLiteral("german"),
                                                  QStringLiteral("french"), QStringLiteral("spanish")};

void ReadInstalledMission(GameRecordTable &records, int g)
{
    if (g < 1 || g > 2)
        return;
    thiefdata &rec = records[size_t(g)];
    if (rec.gameDir.isEmpty())
        return;
    const QString marker = rec.gameDir + QLatin1String(MarkerFileName);
    if (!FileAccess::fileExists(marker)) {
        rec.installedArchive = OriginalArchiveName;
        rec.installedIdentity = NoMarkerIdentity;
        return;
    }
    QStringList lines;
    try {
        lines = FileAccess::readTextLines(marker);
    } catch (const IoError &) {
        // Gone between the look and the read: as if it had never been there. Any other
        // failure (locked, no rights) ends the caller's work with the error naming the file.
        if (FileAccess::exists(marker))
            throw;
        rec.installedArchive = OriginalArchiveName;
        rec.installedIdentity = NoMarkerIdentity;
        return;
    }
    // A line the file does not have reads as empty text.
    rec.installedArchive = lines.value(0);
    rec.installedIdentity = lines.value(1);
}
