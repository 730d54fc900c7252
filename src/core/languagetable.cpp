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
// The same for the command line's complaints, the settings file's refusals, the archive
// component, the decoder module and its loading.
const char16_t *const g_builtinSystemMessages[] = {
    u"no command given",
    u"unknown command \"%1\"",
    u"unknown option --%1",
    u"unknown option --%1 for %2",
    u"--%1 takes no value",
    u"--%1 needs a value",
    u"--%1 needs at least one value",
    u"missing argument: %1",
    u"too many arguments for %1: %2",
    u"--program-dir needs a folder",
    u"--compression takes a number from 1 to 9",
    u"--relocate-crfs takes yes or no",
    u"--play and --editor exclude each other",
    u"finished takes yes or no after the name, not \"%1\"",
    u"setgame takes 1 or 2 after the name, not \"%1\"",
    u"(answered yes by %1)",
    u"(answered no by %1)",
    u"The section name \"%1\" cannot be stored in %2: %3.",
    u"The name \"%1\" cannot be stored in %2: %3.",
    u"The value \"%1\" cannot be stored in %2: %3.",
    u"it is empty",
    u"it contains a line break",
    u"it contains \"%1\"",
    u"it begins or ends with a blank",
    u"it begins with \"%1\"",
    u"The archive component is busy; opening %1 was not started.",
    u"The archive component is busy; the check of the extraction was not started.",
    u"The archive component is busy; the extraction was not started.",
    u"The archive component is busy; reading %1 was not started.",
    u"The archive component is busy; adding to %1 was not started.",
    u"No error",
    u"Requested operation is not implemented in the decoder",
    u"Incorrect decoder mode",
    u"Internal decoder error",
    u"Invalid object handle passed to decoder",
    u"Input stream failure",
    u"Output device failure",
    u"Not enough memory to perform an operation",
    u"Decoder failed to allocate resources",
    u"One of callback functions needed to perform an operation not defined",
    u"Failed to load or initialize decoder module",
    u"Module not initialized",
    u"Unknown decoder error (code %1)",
    u"No library file was named.",
    u"The library %1 cannot be loaded: %2",
    u"The library %1 cannot be loaded (Windows error %2).",
    u"The library %1 cannot be loaded.",
    u"the folder %1 cannot be created",
    u"it is a link or a special file, not a plain file",
    u"unknown error",
    u"the archive cannot be opened",
    u"the members were asked for out of order",
    u"the archive ends before this member",
    u"the name of its member %1 cannot be read",
    u"it ends early",
    u"no temporary name is free",
    u"the file cannot be replaced (Windows error %1)",
    u"the archive could not be processed",
};
static_assert(std::size(g_builtinSystemMessages) == Text::LastSystemMessage - Text::FirstSystemMessage + 1,
              "one built-in text for each of these messages");

// The language folders missions come with and the slots of their names.
struct FolderName
{
    const char *folder;
    int slot;
};
constexpr FolderName g_folderNames[] = {
    {"english", Text::FolderEnglish}, {"german", Text::FolderGerman},     {"french", Text::FolderFrench},
    {"spanish", Text::FolderSpanish}, {"italian", Text::FolderItalian},   {"russian", Text::FolderRussian},
    {"polish", Text::FolderPolish},   {"czech", Text::FolderCzech},       {"hungarian", Text::FolderHungarian},
    {"dutch", Text::FolderDutch},     {"japanese", Text::FolderJapanese},
};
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
           (n >= Text::FirstArchiveMessage && n <= Text::LastArchiveMessage) ||
           (n >= Text::FirstSystemMessage && n <= Text::LastSystemMessage);
}

QString BuiltinMessage(int n)
{
    if (n >= Text::FirstMessage && n <= Text::LastMessage)
        return QString::fromUtf16(g_builtinMessages[n - Text::FirstMessage]);
    if (n >= Text::FirstArchiveMessage && n <= Text::LastArchiveMessage)
        return QString::fromUtf16(g_builtinArchiveMessages[n - Text::FirstArchiveMessage]);
    if (n >= Text::FirstSystemMessage && n <= Text::LastSystemMessage)
        return QString::fromUtf16(g_builtinSystemMessages[n - Text::FirstSystemMessage]);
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

QString LanguageFolderName(const QString &folder)
{
    for (const FolderName &f : g_folderNames)
        if (folder.compare(QLatin1String(f.folder), Qt::CaseInsensitive) == 0) {
            const QString name = Lang(f.slot);
            return name.isEmpty() ? folder : name;
        }
    return folder;
}
