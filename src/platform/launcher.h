#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QProcess;

// Starts the games and the editor without waiting for them. Everything that starts a
// program goes through one launcher, so tests can record the starts instead
// (tests/support/recordinglauncher.h).
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;
    // Starts program with the arguments (as a list, never through a shell) in the
    // working directory and returns at once. Outside Windows a Windows executable runs
    // through launchWith, the launch command (launchcommand.h; empty: the default).
    // True when the program was started.
    virtual bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDir,
                               const QString &launchWith) = 0;
    // Why the last start failed, for the player, when the launcher knows more than that
    // it failed (a launch command that does not exist); else empty.
    virtual QString failureText() const { return QString(); }
};

// The command that really runs for a program: on Windows the program itself; elsewhere a
// Windows executable (its file starts with "MZ") runs through the launch command, in the
// Wine prefix that holds its folder (a folder above it holds drive_c and dosdevices),
// anything else directly. Empty program, and failure set, when the launch command's
// program cannot be found.
struct LaunchCommand
{
    QString program;
    QStringList arguments;
    QString winePrefix; // WINEPREFIX for the program; empty: the environment's stays
    QString failure;
};
LaunchCommand ResolveLaunchCommand(const QString &program, const QStringList &arguments,
                                   const QString &launchWith = QString());
// Does the file start with the two bytes "MZ"?
bool IsWindowsExecutable(const QString &path);
// Starts a resolved command detached in the working directory, with its Wine prefix;
// whatever else the process was given (where its output goes) stays.
bool StartLaunchCommand(QProcess &process, const LaunchCommand &command, const QString &workingDir);

// Starts programs for real (QProcess::startDetached on the resolved command).
class SystemLauncher : public ProcessLauncher
{
public:
    bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDir,
                       const QString &launchWith) override;
    QString failureText() const override { return m_failure; }

private:
    QString m_failure;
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
