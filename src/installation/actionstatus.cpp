/*
 * Builds the status bar line from up to two parts, an installation or removal and a launch, joined
 * by an en dash; it is empty when neither part applies.
 */
#include "installation/actionstatus.h"

#include "core/gamerecords.h"
#include "core/languageslots.h"
#include "core/languagetable.h"

QString ActionStatusText(const InstallRequest &request, const InstallResult &result, const QString &title)
{
    const bool original = request.archivePath == OriginalArchiveName;
    const QString name = title.trimmed();
    QStringList parts;
    // An archive that was already installed gives no first part, so launching it shows only the
    // start. For the Original row, the install part is the removal text.
    if (result.installed && !result.alreadyInstalled) {
        if (original)
            parts << Lang(Text::RemovedStatus).arg(request.game);
        else
            parts << Lang(Text::InstalledStatus).arg(name).arg(request.game).arg(result.installedFiles.size());
    }
    if (result.launchAttempted && result.launch.started)
        parts << (request.editormode ? Lang(Text::EditorStartedStatus) : Lang(Text::StartedStatus))
                     .arg(name)
                     .arg(request.game);
    return parts.join(QStringLiteral(" \u2013 "));
}
