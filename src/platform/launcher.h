#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Starts the games and the editor without waiting for them. Everything that starts a
// program goes through one launcher, so tests can record the starts instead
// (tests/support/recordinglauncher.h).
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;
    // Starts program with the arguments (as a list, never through a shell) in the
    // working directory and returns at once. True when the program was started.
    virtual bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDir) = 0;
};

// The command that really runs for a program: on Windows the program itself; elsewhere a
// Windows executable (its file starts with "MZ") runs through "wine" found on the PATH,
// anything else directly. Empty program when a Windows executable needs Wine and there
// is none.
struct LaunchCommand
{
    QString program;
    QStringList arguments;
};
LaunchCommand ResolveLaunchCommand(const QString &program, const QStringList &arguments);
// Does the file start with the two bytes "MZ"?
bool IsWindowsExecutable(const QString &path);

// Starts programs for real (QProcess::startDetached on the resolved command).
class SystemLauncher : public ProcessLauncher
{
public:
    bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDir) override;
};

// The launcher in use; the system launcher unless another is installed.
ProcessLauncher &Launcher();
// Installs a launcher (not owned); nullptr restores the system launcher.
void SetLauncher(ProcessLauncher *launcher);

// Installs a launcher for the lifetime of the guard and restores the previous one.
class ScopedLauncher
{
public:
    explicit ScopedLauncher(ProcessLauncher *launcher);
    ~ScopedLauncher();
    ScopedLauncher(const ScopedLauncher &) = delete;
    ScopedLauncher &operator=(const ScopedLauncher &) = delete;

private:
    ProcessLauncher *m_previous;
};
