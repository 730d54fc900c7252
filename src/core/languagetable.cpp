#include "core/languagetable.h"

#include "core/inifile.h"
#include "core/settings.h"

#include <QStringList>
#include <array>

namespace {
std::array<QString, LanguageSlotCount + 1> g_slots;

// The language file's English for the program's own messages, so that a message stays
// readable before the language file is loaded or where an older file lacks it.
const char16_t *const g_builtinMessages[] = {
#include "core/builtinmessages.inc"
};
static_assert(std::size(g_builtinMessages) == Text::LastMessage - Text::FirstMessage + 1,
              "one built-in text for each of the program's own messages");
// The same for the messages of the archive formats read through libarchive.
const char16_t *const g_builtinArchiveMessages[] = {
    u"The archive %1 is protected by a password and cannot be read (%2).",
    u"The member \"%1\" of the archive %2 is a link or a special file, not a plain file.",
    u"The member \"%1\" of the archive %2 cannot be unpacked: it is damaged, or packed with a method that cannot be "
    u"unpacked (%3).",
};
static_assert(std::size(g_builtinArchiveMessages) == Text::LastArchiveMessage - Text::FirstArchiveMessage + 1,
              "one built-in text for each message of the archive formats");
} // namespace

QString SelectedLanguageName(IniFile &languageFile, Settings &settings)
{
    // The same reading of the setting as the setup dialog's: "02" or "0x2" select the
    // second language there and here alike.
    const QString selected = QString::number(settings.languageIndex() + 1);
    return languageFile.ReadString(QStringLiteral("languages"), selected, QStringLiteral("English"));
}

void LoadLanguageSlots(IniFile &languageFile, Settings &settings)
{
    const QString name = SelectedLanguageName(languageFile, settings);
    for (int n = 1; n <= LanguageSlotCount; ++n) {
        const QString k = QString::number(n);
        const QString english = languageFile.ReadString(QStringLiteral("English"), k, QString());
        g_slots[n] = languageFile.ReadString(name, k, english);
    }
}

QString Lang(int n)
{
    if (n < 1 || n > LanguageSlotCount)
        return QString();
    if (g_slots[n].isEmpty())
        return BuiltinMessage(n);
    return g_slots[n];
}

bool IsProgramMessage(int n)
{
    return (n >= Text::FirstMessage && n <= Text::LastMessage) ||
           (n >= Text::FirstArchiveMessage && n <= Text::LastArchiveMessage);
}

QString BuiltinMessage(int n)
{
    if (n >= Text::FirstMessage && n <= Text::LastMessage)
        return QString::fromUtf16(g_builtinMessages[n - Text::FirstMessage]);
    if (n >= Text::FirstArchiveMessage && n <= Text::LastArchiveMessage)
        return QString::fromUtf16(g_builtinArchiveMessages[n - Text::FirstArchiveMessage]);
    return QString();
}

void SetLang(int n, const QString &text)
{
    if (n >= 1 && n <= LanguageSlotCount)
        g_slots[n] = text;
}

void ClearLanguageTable()
{
    for (QString &s : g_slots)
        s.clear();
}

QStringList LanguageNames(IniFile &languageFile)
{
    // Keys "1", "2", ... until the first one that is missing (or holds "@", the
    // setup dialog's marker of a missing key).
    QStringList out;
    const QString absent = QStringLiteral("@");
    for (int i = 1;; ++i) {
        const QString name = languageFile.ReadString(QStringLiteral("languages"), QString::number(i), absent);
        if (name == absent)
            break;
        out << name;
    }
    return out;
}
