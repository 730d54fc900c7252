#include "core/programfiles.h"

#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/helpers.h"
#include "core/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>

namespace {
QString g_programDir;
QString g_settingsDir;
WritableCheck g_writableCheck = nullptr;
std::unique_ptr<IniFile> g_settings;
std::unique_ptr<IniFile> g_language;
} // namespace

QString ProgramDir() { return g_programDir; }

void OpenProgramFiles(const QString &programDir, const QString &settingsDir)
{
    g_programDir = WithTrailingBackslash(programDir);
    const QString sdir = settingsDir.isEmpty() ? g_programDir : WithTrailingBackslash(settingsDir);
    g_settingsDir = sdir;
    g_settings = std::make_unique<IniFile>(sdir + QLatin1String(SettingsFileName));
    g_language = std::make_unique<IniFile>(g_programDir + QLatin1String(LanguageFileName));
}

void CloseProgramFiles()
{
    g_language.reset();
    g_settings.reset();
    g_settingsDir.clear();
}

bool ProgramFilesOpen() { return g_settings && g_language; }

IniFile &settingsFile()
{
    if (!g_settings)
        throw MbError(QStringLiteral("The settings file is not open."));
    return *g_settings;
}

IniFile &languageFile()
{
    if (!g_language)
        throw MbError(QStringLiteral("The language file is not open."));
    return *g_language;
}

bool ProgramDirWritable(const QString &dir)
{
    if (g_writableCheck)
        return g_writableCheck(dir);
    // Only a question about the folder's metadata; nothing is written.
    const QFileInfo fi(FileAccess::nativePath(dir));
    const auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return fi.isDir() && fi.isWritable() && (fi.permissions() & anyWrite);
}

void SetProgramDirWritableCheck(WritableCheck check) { g_writableCheck = check; }

QString UserSettingsDir()
{
    // Not AppConfigLocation itself: that follows the application name, which differs
    // between the window ("mossbarrow") and the command line ("mossbarrow-cli"), and
    // both must find the same file.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return WithTrailingBackslash(QDir::fromNativeSeparators(base) + QStringLiteral("/mossbarrow"));
}

QString SettingsDirFor(const QString &programDir)
{
    const QString dir = WithTrailingBackslash(programDir);
    return ProgramDirWritable(dir) ? dir : UserSettingsDir();
}

void OpenProgramFilesFor(const QString &programDir)
{
    const QString programFolder = WithTrailingBackslash(programDir);
    const QString settingsDir = SettingsDirFor(programFolder);
    if (settingsDir != programFolder) {
        FileAccess::makePath(settingsDir); // a failure shows at the first write, naming the file
        const QString own = settingsDir + QLatin1String(SettingsFileName);
        const QString preset = programFolder + QLatin1String(SettingsFileName);
        // The copy is the user's own: writable, whatever the preset's permissions were.
        if (!FileAccess::exists(own) && FileAccess::fileExists(preset) && FileAccess::copyFile(preset, own, false))
            FileAccess::clearAttributes(own);
    }
    OpenProgramFiles(programFolder, settingsDir);
}

QString SettingsDir() { return g_settingsDir; }

bool SettingsInProgramDir() { return !g_settingsDir.isEmpty() && g_settingsDir == g_programDir; }
