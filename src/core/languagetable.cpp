#include "core/languagetable.h"

#include "core/inifile.h"
#include "core/settings.h"

#include <QHash>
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

namespace {

// A language section by key, as ReadString finds a key: trimmed, in any letter case, the
// first of two equal keys.
QHash<QString, QString> sectionByKey(IniFile &languageFile, const QString &section)
{
    QHash<QString, QString> byKey;
    for (const auto &[key, value] : languageFile.ReadSectionValues(section)) {
        const QString folded = key.toCaseFolded();
        if (!byKey.contains(folded))
            byKey.insert(folded, value);
    }
    return byKey;
}

} // namespace

void LoadLanguageSlots(IniFile &languageFile, Settings &settings)
{
    // Each section read once: looking up every slot on its own would scan the section again
    // for each, and a start-up of the command line spent a fifth of its time there.
    const QHash<QString, QString> english = sectionByKey(languageFile, QStringLiteral("English"));
    const QHash<QString, QString> selected = sectionByKey(languageFile, SelectedLanguageName(languageFile, settings));
    for (int n = 1; n <= LanguageSlotCount; ++n) {
        const QString k = QString::number(n);
        const auto own = selected.constFind(k);
        g_slots[n] = own != selected.cend() ? *own : english.value(k);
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
