/*
 * Stores the launch command in the settings, keeping the default as an absent key. It splits the
 * command without a shell and finds its program either on the PATH or relative to the current
 * folder. When that program is missing, it builds the message for the player.
 */
#include "platform/launchcommand.h"

#include "core/fileaccess.h"
#include "core/settings.h"
#include "core/languageslots.h"
#include "core/languagetable.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

QString LaunchCommandSetting(Settings &settings)
{
    const QString value = settings.launchCommand();
    return value.isEmpty() ? QString::fromLatin1(DefaultLaunchCommand) : value;
}

void WriteLaunchCommandSetting(Settings &settings, const QString &command)
{
    const QString value = command.trimmed();
    // Saving the default as an empty value leaves the key absent, so reading it back follows
    // DefaultLaunchCommand.
    settings.setLaunchCommand(value == QLatin1String(DefaultLaunchCommand) ? QString() : value);
}

QStringList SplitLaunchCommand(const QString &command)
{
    const QStringList parts = QProcess::splitCommand(command);
    // splitCommand gives an empty list for blank text and an empty first part for input like '""';
    // both fall back to the default.
    if (parts.isEmpty() || parts.front().isEmpty())
        return {QString::fromLatin1(DefaultLaunchCommand)};
    return parts;
}

QString FindLaunchProgram(const QString &command)
{
    const QString program = SplitLaunchCommand(command).front();
    // A program named with a folder is taken as it is (relative to the current folder).
    if (program.contains(u'/'))
        return QStandardPaths::findExecutable(QDir(FileAccess::currentDir()).absoluteFilePath(program));
    return QStandardPaths::findExecutable(program);
}

QString LaunchCommandMissingMessage(const QString &command)
{
    const QString program = SplitLaunchCommand(command).front();
    QString text =
        Lang(Text::LaunchCommandMissing).arg(command.trimmed().isEmpty() ? program : command.trimmed(), program);
    if (program == QLatin1String("wine"))
        text += u'\n' + Lang(Text::WinePackage);
    return text;
}
