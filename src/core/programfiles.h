#pragma once

#include <QString>

class IniFile;

// The program directory (ending in the directory separator) and the two files the
// program keeps its state in: the settings file and the language file. Process-wide,
// opened at start-up and closed at the end.
QString ProgramDir();

// Opens the settings file (programDir + "MSBSetting.ini") and the language file
// (programDir + "Mslanguage.dat"). Opening reads nothing. settingsDir, when given,
// holds the settings file instead of the program directory.
void OpenProgramFiles(const QString &programDir, const QString &settingsDir = QString());
// Frees the language file accessor, then the settings file accessor.
void CloseProgramFiles();
bool ProgramFilesOpen();

IniFile &settingsFile();
IniFile &languageFile();

inline constexpr const char *SettingsFileName = "MSBSetting.ini";
inline constexpr const char *LanguageFileName = "Mslanguage.dat";
