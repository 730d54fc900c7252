#pragma once

#include "platform/launcher.h"

// Starts the games and the editor for the command line, as the program does (through
// the launch command for a Windows executable, never through a shell). With --json
// standard output carries one JSON document only: whatever a started program writes to
// its standard output then goes to standard error instead.
class CliLauncher : public ProcessLauncher
{
public:
    explicit CliLauncher(bool keepStandardOutputFree) : m_keepStdoutFree(keepStandardOutputFree) {}
    bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDir,
                       const QString &launchWith) override;
    QString failureText() const override { return m_failure; }

private:
    bool m_keepStdoutFree;
    QString m_failure;
};
