#pragma once

#include <QString>

// Qt's own texts (the Yes and No of a message box, the buttons of its standard dialogs)
// in the player's language, from the translations Qt installs beside itself (Debian's
// qt6-translations-l10n).
namespace QtTranslations {

// The code of Qt's translation for a language section of the language file
// ("Deutsch" -> "de"); empty for English and for a language not known here.
QString QtLanguageCode(const QString &languageSection);

// Installs Qt's translation for a language section in place of the one installed before
// (none for English). Returns whether one is installed now.
bool Apply(const QString &languageSection);

} // namespace QtTranslations
