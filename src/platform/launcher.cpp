/*
 * Decides how each program runs and starts it. ResolveLaunchCommand chooses between running the
 * file directly and running it through the launch command in the Wine prefix of its folder.
 * StartLaunchCommand applies the result to a QProcess, and SystemLauncher joins the two steps and
 * keeps the failure text. Launcher() returns the installed g_launcher or else g_system.
 * SetLauncher and ScopedLauncher swap that pointer, and the scoped guard restores the previous
 * one.
 */
#include "platform/launcher.h"

#include "core/fileaccess.h"
#include "core/helpers.h"
#include "platform/launchcommand.h"
#include "platform/wineprefix.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

SystemLauncher g_system;
ProcessLauncher *g_launcher = nullptr;

} // namespace

bool IsWindowsExecutable(const QString &path)
{
    QFile f(FileAccess::nativePath(path));
    // A file that cannot be read counts as no Windows executable, so it is run directly.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(2) == "MZ";
}

LaunchCommand ResolveLaunchCommand(const QString &program, const QStringList &arguments, const QString &launchWith)
{
    const QString native = FileAccess::nativePath(program);
#ifdef Q_OS_WIN
    Q_UNUSED(launchWith);
    return {native, arguments, {}, {}};
#else
    if (!IsWindowsExecutable(native))
        return {native, arguments, {}, {}};
    const QString command = launchWith.trimmed().isEmpty() ? QString::fromLatin1(DefaultLaunchCommand) : launchWith;
    const QString runner = FindLaunchProgram(command);
    if (runner.isEmpty())
        return {{}, {}, {}, LaunchCommandMissingMessage(command)};
    // The game runs in the prefix it was installed in, whatever the environment says:
    // in another one its own folder does not exist.
    const QString prefix = WinePrefix::holding(ExtractFilePath(native));
    // For example, the command "flatpak run org.winehq.Wine" with program /g/x.exe and argument -a
    // runs the flatpak program found on the PATH with "run", "org.winehq.Wine", "/g/x.exe", "-a".
    return {runner, SplitLaunchCommand(command).mid(1) + QStringList{native} + arguments, prefix, {}};
#endif
}

bool StartLaunchCommand(QProcess &process, const LaunchCommand &command, const QString &workingDir)
{
    if (command.program.isEmpty())
        return false;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.setWorkingDirectory(FileAccess::nativePath(workingDir));
    if (!command.winePrefix.isEmpty()) {
        // Copies the whole system environment, so only WINEPREFIX differs. Without a prefix, the
        // process's environment is left untouched.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINEPREFIX"), command.winePrefix);
        process.setProcessEnvironment(environment);
    }
    return process.startDetached();
}

bool SystemLauncher::startDetached(const QString &program, const QStringList &arguments, const QString &workingDir,
                                   const QString &launchWith)
{
    const LaunchCommand command = ResolveLaunchCommand(program, arguments, launchWith);
    // Set before starting, so that a successful start clears the previous failure text.
    m_failure = command.failure;
    QProcess process;
    return StartLaunchCommand(process, command, workingDir);
}

ProcessLauncher &Launcher()
{
    // A null g_launcher means the system launcher.
    return g_launcher ? *g_launcher : g_system;
}

void SetLauncher(ProcessLauncher *launcher)
{
    g_launcher = launcher;
}

// Guards that nest restore in reverse order, each one back to the launcher it found.
ScopedLauncher::ScopedLauncher(ProcessLauncher *launcher) : m_previous(g_launcher)
{
    g_launcher = launcher;
}

ScopedLauncher::~ScopedLauncher()
{
    g_launcher = m_previous;
}
