#include "cli/clilauncher.h"

#include <QProcess>

bool CliLauncher::startDetached(const QString &program, const QStringList &arguments, const QString &workingDir,
                                const QString &launchWith)
{
    const LaunchCommand command = ResolveLaunchCommand(program, arguments, launchWith);
    m_failure = command.failure;
    if (command.program.isEmpty())
        return false;
    QProcess process;
    if (!m_keepStdoutFree)
        return StartLaunchCommand(process, command, workingDir);
#ifdef Q_OS_UNIX
    // Our own standard error, reopened for the child.
    process.setStandardOutputFile(QStringLiteral("/dev/stderr"), QIODevice::Append);
    if (StartLaunchCommand(process, command, workingDir))
        return true;
#endif
    // Standard error cannot be reopened (a socket): the program's output is dropped.
    process.setStandardOutputFile(QProcess::nullDevice());
    return StartLaunchCommand(process, command, workingDir);
}
