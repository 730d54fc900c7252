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
using GameRecordTable = std::array<thiefdata, 3>;

// The games of one program run and the game the current selection concerns. Empty
// records and no selected game at the start of a run.
struct GameState
{
    GameRecordTable GameRecords;
    // 1 or 2; 0 until the first selection.
    quint8 SelectedGame = 0;

    // Whether a selection has named the game (the records can be indexed with it).
    bool gameSelected() const { return SelectedGame == 1 || SelectedGame == 2; }
};

// "english", "german", "french", "spanish" at 1..4 (index 0 is empty).
extern const std::array<QString, 5> GameLanguageNames;

inline const QString OriginalArchiveName = QStringLiteral(" Original");
inline const QString NoMarkerIdentity = QStringLiteral("$00000000");
inline constexpr const char *MarkerFileName = "Mossbarrow.Current";

// Refreshes installedArchive and installedIdentity of record g (1 or 2; any other number
// changes nothing) from the marker file in its game directory. An unreadable marker
// file raises IoError naming the file.
void ReadInstalledMission(GameRecordTable &records, int g);
