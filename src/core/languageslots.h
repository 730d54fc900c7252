#pragma once

// Language slots of the texts about starting the games under Wine, finding the game
// folders and the paths written for the games. The numbers are keys of every language
// section of the language file.
namespace LanguageSlot {

inline constexpr int FindButton = 300;             // caption beside each game folder
inline constexpr int FindHint = 301;               // its hint
inline constexpr int LaunchWithLabel = 302;        // caption of the launch command field
inline constexpr int LaunchWithHint = 303;         // its hint
inline constexpr int NothingFound = 304;           // %1 game number
inline constexpr int ChooseFound = 305;            // %1 game number
inline constexpr int LaunchCommandMissing = 306;   // %1 launch command, %2 its program
inline constexpr int WinePackage = 307;            // added when the program is wine
inline constexpr int UnencodablePath = 308;        // %1 file, %2 code page, %3 characters, %4 path
inline constexpr int UnreachablePath = 309;        // %1 path, %2 Wine prefix

// Language slots of the list's background analysis, its filter, the row actions and the
// status of the last action.
inline constexpr int BackgroundProgress = 200;       // %1 done, %2 of all (status bar)
inline constexpr int BackgroundAnalysisOption = 201; // setup dialog check box
inline constexpr int FilterPlaceholder = 202;        // the filter box when empty
inline constexpr int FilterHint = 203;               // its hint
inline constexpr int AllGames = 204;                 // game choice: every game
inline constexpr int GameThief1 = 205;               // game choice: Thief 1
inline constexpr int GameThief2 = 206;               // game choice: Thief 2
inline constexpr int FinishedAny = 207;              // finished choice: all
inline constexpr int FinishedOnly = 208;             // finished choice: finished
inline constexpr int NotFinishedOnly = 209;          // finished choice: not finished
inline constexpr int MissionCount = 210;             // caption: %1 missions
inline constexpr int MissionsShown = 211;            // caption: %1 shown of %2 missions
inline constexpr int OpenFolderAction = 212;         // row menu: open the mission's folder
inline constexpr int CopyPathAction = 213;           // row menu: copy the archive's path
inline constexpr int GameSubmenu = 214;              // row menu: the game submenu
inline constexpr int InstalledStatus = 215;          // %1 mission, %2 game, %3 files
inline constexpr int RemovedStatus = 216;            // %1 game
inline constexpr int StartedStatus = 217;            // %1 mission, %2 game
inline constexpr int ReplaceDropped = 218;           // %1 file name, %2 folder
inline constexpr int DropFailed = 219;               // %1 file name, %2 folder
inline constexpr int NoMissionFolder = 220;          // a drop without a mission folder
inline constexpr int EditorStartedStatus = 221;      // %1 mission, %2 game

inline constexpr int Last = EditorStartedStatus;

} // namespace LanguageSlot

#include "core/languagetable.h"
static_assert(LanguageSlot::Last <= LanguageSlotCount, "the language table holds every named slot");
