#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class IniFile;
class Settings;

// What the setup dialog shows when it opens, read from the settings and language files.
struct SetupFill
{
    QString t1dir;
    QString t2dir;
    QStringList languages;          // names of section "languages" in order
    int languageIndex = -1;         // selection: options/language - 1, -1 when outside the list
    QStringList missionDirs;        // key names of section "mission directories"
    int compressLevel = 5;          // 1..9
    int windowItem = 0;             // 0: start maximized; 1: last position and size
    QString launchCommand;          // options/launch command, or the default
    bool backgroundAnalysis = true; // options/background analysis
};

// The values of the dialog's controls, in the order the dialog fills them. An empty
// game directory setting is proposed as the program directory when the game's
// executable lies there.
SetupFill ReadSetupFill(Settings &settings, IniFile &language, const QString &programDir);

// The language names of section "languages": keys "1", "2", ... until the first key that
// is missing or reads "@".
QStringList SetupLanguageList(IniFile &language);

// A compression level brought into 1..9.
int ClampCompressLevel(int level);
// A typed compression level: a number brought into 1..9; a text that is no number is 1.
int CompressLevelFromText(const QString &text);

// The message about a game file missing from a named game directory:
// Text::MissingFileBefore, the file name, Text::MissingFileMiddle, the game number text
// (" 1 " or " 2 ") and Text::MissingFileAfter, without separators.
QString MissingGameFileMessage(const QString &fileName, const QString &numberText);

// The checks of the dialog's OK, from the mission directory list on, each failing one
// shown as an error box (the missing "convict.osm" as a warning). A failure for Thief 1
// does not skip Thief 2, so one call can show two error boxes. relocate is called with
// the Thief 1 directory (with its trailing separator) when it has no "crfs" folder.
// Returns true when everything may be saved.
bool CheckSetupEntries(const QStringList &missionDirs, const QString &t1dir, const QString &t2dir,
                       const std::function<void(const QString &thief1Dir)> &relocate);

// The writes of the dialog's OK: section "mission directories" erased and rewritten in
// list order (a directory listed twice is stored once), the two game directories as
// typed and the compression level. Written in one rewrite of the file.
void WriteSetupSettings(Settings &settings, const QStringList &missionDirs, const QString &t1dir, const QString &t2dir,
                        int compressLevel);
