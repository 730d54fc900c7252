#include "core/programfiles.h"

#include "core/fileaccess.h"
#include "core/helpers.h"
#include "core/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>

namespace {
WritableCheck g_writableCheck = nullptr;
} // namespace

ProgramFiles::ProgramFiles(const QString &programDir, const QString &settingsDir)
    : m_programDir(WithTrailingBackslash(programDir)),
      m_settingsDir(settingsDir.isEmpty() ? m_programDir : WithTrailingBackslash(settingsDir)),
      m_settings(std::make_unique<IniFile>(m_settingsDir + QLatin1String(SettingsFileName))),
      m_language(std::make_unique<IniFile>(m_programDir + QLatin1String(LanguageFileName)))
{}

ProgramFiles::~ProgramFiles()
{
    m_language.reset();
    m_settings.reset();
}

ProgramFiles::ProgramFiles(ProgramFiles &&) noexcept = default;
ProgramFiles &ProgramFiles::operator=(ProgramFiles &&) noexcept = default;

bool ProgramDirWritable(const QString &dir)
{
    if (g_writableCheck)
        return g_writableCheck(dir);
    // Only a question about the folder's metadata; nothing is written.
    const QFileInfo fi(FileAccess::nativePath(dir));
    const auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return fi.isDir() && fi.isWritable() && (fi.permissions() & anyWrite);
}

void SetProgramDirWritableCheck(WritableCheck check)
{
    g_writableCheck = check;
}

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

ProgramFiles ProgramFiles::OpenFor(const QString &programDir)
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
    return ProgramFiles(programFolder, settingsDir);
}
