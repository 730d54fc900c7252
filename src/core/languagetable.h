#pragma once

#include "core/languageslots.h"

#include <QString>

class IniFile;
class Settings;

// The texts of the user interface, loaded from the language file: the named slots of
// languageslots.h. Numbers that no name holds stay empty.
inline constexpr int LanguageSlotCount = Text::Last;

// Fills the slots from the language file for the language the settings select,
// falling back to section English slot by slot, and to empty texts.
// (The main window's LoadLanguageTable calls this and then sets its captions.)
void LoadLanguageSlots(IniFile &languageFile, Settings &settings);

// Slot n (1..LanguageSlotCount); empty outside that range or before the first load. The
// program's own messages (Text::FirstMessage to Text::LastMessage) are never empty: where
// the language file has none, they read as the program's English.
QString Lang(int n);

// The English text the program carries for one of its own messages; empty for the other
// slots.
QString BuiltinMessage(int n);
// Whether slot n is one of the program's own messages (those with a built-in English).
bool IsProgramMessage(int n);

// The language section the settings select ("English" when they select none).
QString SelectedLanguageName(IniFile &languageFile, Settings &settings);
// Sets a slot directly (tests, and the command line's plain-text messages).
void SetLang(int n, const QString &text);
// Empties every slot.
void ClearLanguageTable();

// The language names of section "languages", in order, until the first missing key.
QStringList LanguageNames(IniFile &languageFile);

// A mission's language folder ("french") by its name in the language in force
// ("Französisch" in German); a folder the table has no name for, as it stands.
QString LanguageFolderName(const QString &folder);
