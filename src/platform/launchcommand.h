#pragma once

#include <QString>
#include <QStringList>

class Settings;

// The command that starts the games' and the editor's Windows executables where they
// are not native: a program and its arguments ("wine", "flatpak run org.winehq.Wine"),
// kept in the settings as options/launch command.
inline constexpr const char *DefaultLaunchCommand = "wine";

// The launch command of the settings; the default when the key is absent or empty.
QString LaunchCommandSetting(Settings &settings);
// Stores the launch command; an empty text (or the default) erases the key.
void WriteLaunchCommandSetting(Settings &settings, const QString &command);

// The command split into its program and arguments as a shell would split it (quotes
// and backslashes), without ever running a shell; the default command when empty.
QStringList SplitLaunchCommand(const QString &command);
// Where the command's program lies (looked up on the PATH unless it names a folder);
// empty when there is no such executable.
QString FindLaunchProgram(const QString &command);
// The message for a launch command whose program cannot be found, naming both; for
// Wine it adds which Debian package provides it.
QString LaunchCommandMissingMessage(const QString &command);
