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

// The archive formats and readmes missions come with.
inline constexpr int ReleasedLabel = 250; // before a mission's release date (fm.ini)
inline constexpr int TagsLabel = 251;     // before its tags (fm.ini)

inline constexpr int Last = UnreachablePath;

} // namespace LanguageSlot

#include "core/languagetable.h"
static_assert(LanguageSlot::Last <= LanguageSlotCount, "the language table holds every named slot");
