#include "installation/gamelaunch.h"

#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/languagetable.h"
#include "platform/gamefilepath.h"
#include "platform/launchcommand.h"
#include "platform/launcher.h"
#include "platform/messageservice.h"

int DayNumber(const QDate &date)
{
    return int(QDate(1899, 12, 30).daysTo(date));
}

void EnsureEditorConfigLine(const QString &gameDir)
{
    const QString cfg = gameDir + QStringLiteral("dromed.cfg");
    const QByteArray line = QByteArray(EditorConfigLine);
    if (!FileAccess::fileExists(cfg)) {
        FileAccess::writeFileAtomic(cfg, line + "\r\n");
        return;
    }
    const QStringList lines = FileAccess::readTextLines(cfg);
    for (const QString &l : lines)
        if (l == QLatin1String(EditorConfigLine))
            return;
    // The empty line first puts the new line on a line of its own even when the last
    // line of the file has no line end.
    FileAccess::writeFileAtomic(cfg, FileAccess::readFile(cfg) + "\r\n" + line + "\r\n");
}

QByteArray EditorScriptBytes(const QString &gameDir, const QString &misfile)
{
    // The script is executed by the editor: a line break in the name would add commands.
    if (HasControlCharacter(misfile))
        throw UnsafePathError(Lang(Text::MissionFileNameUnsafe));
    if (misfile.isEmpty())
        return QByteArray();
    // The editor reads its script in the system's code page and finds the mission file
    // from its working folder, the game folder.
    return TextForGameFile(QStringLiteral("load_file ") + misfile, QLatin1String(EditorScriptName),
                           FileAccess::nativePath(gameDir + misfile)) +
           "\r\n";
}

void WriteEditorScript(const QString &gameDir, const QString &misfile)
{
    FileAccess::writeFileAtomic(gameDir + QLatin1String(EditorScriptName), EditorScriptBytes(gameDir, misfile));
}

namespace {

QString launchCommandOf(Settings *settings)
{
    return settings ? LaunchCommandSetting(*settings) : QString();
}

void reportFailedStart(LaunchResult &result, int slot)
{
    result.failureSlot = slot;
    const QString detail = Launcher().failureText();
    result.failureText = detail.isEmpty() ? Lang(slot) : Lang(slot) + u'\n' + detail;
    ShowMessage(result.failureText, MsgIcon::Error);
}

} // namespace

LaunchResult LaunchGameOrEditor(const LaunchRequest &request)
{
    LaunchResult result;
    const QString dir = request.gameDir;
    const QString launchWith = launchCommandOf(request.settings);
    if (request.editormode) {
        // Every refusal comes before the editor's files change.
        const QByteArray script = EditorScriptBytes(dir, request.originalRow ? QString() : request.misfile);
        EnsureEditorConfigLine(dir);
        FileAccess::writeFileAtomic(dir + QLatin1String(EditorScriptName), script);
        result.executable = FileAccess::nativePath(dir + QStringLiteral("dromEd.exe"));
        result.started = Launcher().startDetached(result.executable, {}, dir, launchWith);
        if (!result.started)
            reportFailedStart(result, Text::DromEdNotStarted);
        return result;
    }

    const bool thief1 = FileAccess::fileExists(dir + QStringLiteral("thief.exe"));
    result.executable =
        FileAccess::nativePath(dir + (thief1 ? QStringLiteral("thief.exe") : QStringLiteral("thief2.exe")));
    result.started = Launcher().startDetached(result.executable, {}, dir, launchWith);
    if (!result.started) {
        reportFailedStart(result, thief1 ? Text::ThiefNotStarted : Text::Thief2NotStarted);
        return result;
    }
    if (!request.missionSection.isEmpty() && request.settings) {
        request.settings->mission(request.missionSection).setDate(DayNumber(QDate::currentDate()));
        result.dateStamped = true;
    }
    return result;
}
