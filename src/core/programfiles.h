#pragma once

#include <QString>
#include <memory>

class IniFile;

// The program directory (ending in the directory separator) and the two files the
// program keeps its state in: the settings file and the language file. Opened by the
// code that assembles the program, held for the whole run and closed with it (the
// language file's accessor goes first, then the settings file's).
class ProgramFiles
{
public:
    // Opens the settings file (programDir + "MSBSetting.ini") and the language file
    // (programDir + "Mslanguage.dat"). Opening reads nothing. settingsDir, when given,
    // holds the settings file instead of the program directory.
    explicit ProgramFiles(const QString &programDir, const QString &settingsDir = QString());
    ~ProgramFiles();
    ProgramFiles(ProgramFiles &&) noexcept;
    ProgramFiles &operator=(ProgramFiles &&) noexcept;

    // Opens the program files with the settings file where SettingsDirFor puts it. The
    // first time the settings move to the user's folder, a settings file lying in the
    // program directory (one the administrator prepared) is copied there as the start.
    static ProgramFiles OpenFor(const QString &programDir);

    IniFile &settings() const { return *m_settings; }
    IniFile &language() const { return *m_language; }
    const QString &programDir() const { return m_programDir; }
    // The folder of the settings file (ending in the separator).
    const QString &settingsDir() const { return m_settingsDir; }
    // Whether the settings file lies in the program directory.
    bool settingsInProgramDir() const { return m_settingsDir == m_programDir; }

private:
    QString m_programDir;
    QString m_settingsDir;
    std::unique_ptr<IniFile> m_settings;
    std::unique_ptr<IniFile> m_language;
};

// Where the settings file lives. The program directory when the program may write
// there; otherwise (a program installed system-wide) the user's configuration folder,
// UserSettingsDir(). Both end in the directory separator.
QString SettingsDirFor(const QString &programDir);
// <the user's configuration folder>/mossbarrow/ (on Linux $XDG_CONFIG_HOME/mossbarrow/ or
// ~/.config/mossbarrow/), the same for the window and the command line.
QString UserSettingsDir();

// Whether the program may write in a folder. Judged on the permission bits as well as
// on the operating system's answer, so that a folder without any write permission
// counts as read-only for root too (root may write everywhere, but such a folder was
// installed read-only on purpose). Tests can replace the check; nullptr restores it.
bool ProgramDirWritable(const QString &dir);
using WritableCheck = bool (*)(const QString &dir);
void SetProgramDirWritableCheck(WritableCheck check);

inline constexpr const char *SettingsFileName = "MSBSetting.ini";
inline constexpr const char *LanguageFileName = "Mslanguage.dat";
