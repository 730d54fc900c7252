#pragma once

#include <QString>
#include <array>

// What the program knows about one game installation.
struct thiefdata
{
    QString installedArchive;  // full path of the installed archive, or " Original"
    QString installedIdentity; // line 2 of the marker file; "$00000000" without one
    QString gameDir;           // ends in the directory separator; empty: not configured
    quint8 gameLanguage = 0;   // 1..4 into GameLanguageNames; 0: none found
};

// Indexed by game number: 1 = Thief 1, 2 = Thief 2 (index 0 is unused).
extern std::array<thiefdata, 3> GameRecords;
// The game the current selection concerns: 1 or 2; 0 until the first selection.
extern quint8 SelectedGame;
// "english", "german", "french", "spanish" at 1..4 (index 0 is empty).
extern const std::array<QString, 5> GameLanguageNames;

inline const QString OriginalArchiveName = QStringLiteral(" Original");
inline const QString NoMarkerIdentity = QStringLiteral("$00000000");
inline constexpr const char *MarkerFileName = "Mossbarrow.Current";

// Refreshes installedArchive and installedIdentity of record g from the marker file in
// its game directory. An unreadable marker file raises IoError naming the file.
void ReadInstalledMission(int g);

// Resets every record and the selected game (tests, and the start of a new program run).
void ResetGameRecords();
