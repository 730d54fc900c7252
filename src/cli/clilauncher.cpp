#include "cli/clilauncher.h"

#include "core/fileaccess.h"

#include <QProcess>

bool CliLauncher::startDetached(const QString &program, const QStringList &arguments, const QString &workingDir)
{
    const LaunchCommand cmd = ResolveLaunchCommand(program, arguments);
    if (cmd.program.isEmpty())
        return false;
    const QString dir = FileAccess::nativePath(workingDir);
    if (!m_keepStdoutFree)
        return QProcess::startDetached(cmd.program, cmd.arguments, dir);
    QProcess process;
    process.setProgram(cmd.program);
    process.setArguments(cmd.arguments);
    process.setWorkingDirectory(dir);
#ifdef Q_OS_UNIX
    // Our own standard error, reopened for the child.
    process.setStandardOutputFile(QStringLiteral("/dev/stderr"), QIODevice::Append);
    if (process.startDetached())
        return true;
#endif
    // Standard error cannot be reopened (a socket): the program's output is dropped.
    process.setStandardOutputFile(QProcess::nullDevice());
    return process.startDetached();
}
