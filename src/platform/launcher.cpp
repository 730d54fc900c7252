#include "platform/launcher.h"

#include "core/fileaccess.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

SystemLauncher g_system;
ProcessLauncher *g_launcher = nullptr;

} // namespace

bool IsWindowsExecutable(const QString &path)
{
    QFile f(FileAccess::nativePath(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(2) == "MZ";
}

LaunchCommand ResolveLaunchCommand(const QString &program, const QStringList &arguments)
{
    const QString native = FileAccess::nativePath(program);
#ifdef Q_OS_WIN
    return {native, arguments};
#else
    if (!IsWindowsExecutable(native))
        return {native, arguments};
    const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    if (wine.isEmpty())
        return {};
    return {wine, QStringList{native} + arguments};
#endif
}

bool SystemLauncher::startDetached(const QString &program, const QStringList &arguments, const QString &workingDir)
{
    const LaunchCommand cmd = ResolveLaunchCommand(program, arguments);
    if (cmd.program.isEmpty())
        return false;
    return QProcess::startDetached(cmd.program, cmd.arguments, FileAccess::nativePath(workingDir));
}

ProcessLauncher &Launcher() { return g_launcher ? *g_launcher : g_system; }

void SetLauncher(ProcessLauncher *launcher) { g_launcher = launcher; }

ScopedLauncher::ScopedLauncher(ProcessLauncher *launcher) : m_previous(g_launcher) { g_launcher = launcher; }

ScopedLauncher::~ScopedLauncher() { g_launcher = m_previous; }
