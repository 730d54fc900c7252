/*
 * Tests the global language table. They check that the right texts are loaded from a language file
 * for the language number in the settings file's options/language value, and that English and the
 * built-in program messages fill the gaps. They also check language name listing, translation of
 * language folder names, and whether the shipped language file is complete and its texts fit
 * together. Each test writes its input into a temporary directory, wraps the files in IniFile and
 * Settings, then calls LoadLanguageSlots and reads the results back through Lang. The table is
 * shared state, so cleanup empties it after every test function.
 */
#include "core/inifile.h"
#include "core/languageslots.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "core/textcodec.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A language file whose English texts are "E<n>" and whose other sections hold the texts
// a row asks for.
QByteArray languageFile(const QByteArray &languages, const QByteArray &more, int englishMissing)
{
    // Every English slot from 1 to LanguageSlotCount gets "E<n>" except englishMissing. Passing 0
    // therefore skips none, since the loop starts at 1, while 5 leaves out the "5=" line so slot 5
    // has no English text to fall back on.
    QByteArray out = "[languages]\n" + languages + "\n[English]\n";
    for (int n = 1; n <= LanguageSlotCount; ++n)
        if (n != englishMissing)
            out += QByteArray::number(n) + "=E" + QByteArray::number(n) + "\n";
    // The extra sections come after English, so a row's own sections such as [Deutsch] are
    // appended unchanged.
    return out + more;
}

QString shippedFile()
{
    // The path is under the source directory, so these tests read the file that ships with the
    // program, and editing that file can break them.
    return TestSupport::sourceDir() + "/resources/Mslanguage.dat";
}

// This order is both the expected LanguageNames result and the expected section order after
// "languages". Index i plus 1 is the language number that the rows of shippedTextsCompose put into
// the settings file.
const QStringList kShippedLanguages = {"English", "Deutsch", QStringLiteral("Fran\u00e7ais"),
                                       QStringLiteral("Espa\u00f1ol"), QStringLiteral("\u65e5\u672c\u8a9e")};

} // namespace

class TestLanguageTable : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function, so no test sees texts loaded or set by a previous one.
    void cleanup() { ClearLanguageTable(); }
    void fallbacks_data();
    void fallbacks();
    void missingLanguageFileGivesEmptyTexts();
    void messagesReadFromTheFileBeforeTheirEnglish();
    void builtinMessagesAreTheFilesEnglish();
    void languageNamesStopAtFirstGap();
    void shippedFileIsComplete();
    void shippedTextsCompose_data();
    void shippedTextsCompose();
    void languageFolderNames_data();
    void languageFolderNames();
};

void TestLanguageTable::fallbacks_data()
{
    QTest::addColumn<QByteArray>("languages");
    QTest::addColumn<QByteArray>("more");      // further sections
    // For "<absent>", the settings file still has an [options] section but no language key.
    QTest::addColumn<QByteArray>("setting");   // options/language; "<absent>" for none
    QTest::addColumn<int>("englishMissing");   // a slot the English section lacks
    QTest::addColumn<QStringList>("expected"); // slots 1, 2, 5, 81

    const QByteArray two = "1=English\n2=Deutsch\n";
    const QByteArray deutsch = "[Deutsch]\n1=D1\n5=D5\n81=D81\n";
    // Deutsch has no key 2, so slot 2 falls back to its English text "E2" while slots 1, 5 and 81
    // come from Deutsch.
    QTest::newRow("language 2 = Deutsch, missing keys from English")
        << two << deutsch << QByteArray("2") << 0 << QStringList({"D1", "E2", "D5", "D81"});
    QTest::newRow("section names ignore case") << QByteArray("1=English\n2=DEUTSCH\n") << deutsch << QByteArray("2")
                                               << 0 << QStringList({"D1", "E2", "D5", "D81"});
    // A number past the last listed language selects no section, so every slot reads its English
    // text.
    QTest::newRow("language 9 with two entries: English")
        << two << deutsch << QByteArray("9") << 0 << QStringList({"E1", "E2", "E5", "E81"});
    // With no setting, the first entry of [languages] is used, which here is Deutsch rather than
    // English.
    QTest::newRow("language absent: the first entry")
        << QByteArray("1=Deutsch\n2=English\n") << deutsch << QByteArray("<absent>") << 0
        << QStringList({"D1", "E2", "D5", "D81"});
    // The language is listed, but without a section of its own every text comes from English.
    QTest::newRow("listed language without a section")
        << QByteArray("1=English\n2=Klingon\n") << QByteArray() << QByteArray("2") << 0
        << QStringList({"E1", "E2", "E5", "E81"});
    QTest::newRow("language 0") << two << deutsch << QByteArray("0") << 0 << QStringList({"E1", "E2", "E5", "E81"});
    // The setting read as the setup dialog reads it: the language it shows selected is
    // the one whose texts are loaded.
    QTest::newRow("language 02") << two << deutsch << QByteArray("02") << 0 << QStringList({"D1", "E2", "D5", "D81"});
    // Like "02", "0x2" selects entry 2, so the setting is read as a number that may carry a
    // hexadecimal prefix.
    QTest::newRow("language 0x2") << two << deutsch << QByteArray("0x2") << 0 << QStringList({"D1", "E2", "D5", "D81"});
    // A value that is not a number behaves like an absent setting and picks the first entry.
    QTest::newRow("language not a number: the first entry")
        << QByteArray("1=Deutsch\n2=English\n") << deutsch << QByteArray("two") << 0
        << QStringList({"D1", "E2", "D5", "D81"});
    // Without a [languages] section the number maps to no name, so the Deutsch section is ignored
    // and English is used.
    QTest::newRow("no languages section")
        << QByteArray() << deutsch << QByteArray("2") << 0 << QStringList({"E1", "E2", "E5", "E81"});
    // Slot 5 is in neither Deutsch nor English, so it loads as an empty string, not as "stale" or
    // "E5". Slot 81 is missing only from Deutsch and comes from English.
    QTest::newRow("slot missing in English too")
        << two << QByteArray("[Deutsch]\n1=D1\n") << QByteArray("2") << 5 << QStringList({"D1", "E2", "", "E81"});
    // Surrounding double quotes are stripped, and the blanks inside them survive, which the joined
    // messages rely on.
    QTest::newRow("quotes keep blanks at the ends")
        << two << QByteArray("[Deutsch]\n1=\"Die Datei \"\n2=\" wurde\"\n") << QByteArray("2") << 0
        << QStringList({"Die Datei ", " wurde", "E5", "E81"});
    // Keys found as a single lookup finds them: trimmed, the first of two, a present but
    // empty text kept empty, "05" another key than "5".
    QTest::newRow("keys trimmed, the first of two, empty kept")
        << two << QByteArray("[Deutsch]\n 1 =D1\n1=second\n2=\n05=D05\n81 = D81 \n") << QByteArray("2") << 0
        << QStringList({"D1", "", "E5", "D81"});
    // A 3000-character value keeps only its first 1023 characters.
    QTest::newRow("over-long text cut to 1023")
        << two << ("[Deutsch]\n5=" + QByteArray(3000, 'x') + "\n") << QByteArray("2") << 0
        << QStringList({"E1", "E2", QString(1023, u'x'), "E81"});
}

void TestLanguageTable::fallbacks()
{
    QFETCH(QByteArray, languages);
    QFETCH(QByteArray, more);
    QFETCH(QByteArray, setting);
    QFETCH(int, englishMissing);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    // Each row gets a fresh language file and settings file under its own temporary directory.
    QVERIFY(TestSupport::writeFile(dir.filePath("Mslanguage.dat"), languageFile(languages, more, englishMissing)));
    QVERIFY(TestSupport::writeFile(dir.filePath("MSBSetting.ini"), setting == "<absent>"
                                                                       ? QByteArray("[options]\n")
                                                                       : "[options]\nlanguage=" + setting + "\n"));
    IniFile lang(dir.filePath("Mslanguage.dat"));
    IniFile settingsFile(dir.filePath("MSBSetting.ini"));
    Settings settings(settingsFile);
    // A previous load leaves nothing behind.
    for (int n = 1; n <= LanguageSlotCount; ++n)
        SetLang(n, "stale");
    // This is a single load that must overwrite every slot, including slots that the language file
    // leaves empty.
    LoadLanguageSlots(lang, settings);
    QCOMPARE(QStringList({Lang(1), Lang(2), Lang(5), Lang(81)}), expected);
    // No row sets slot 40 outside English, so this checks that slots not listed in the expected
    // columns also got their English text.
    QCOMPARE(Lang(40), QString("E40"));
    // Slot numbers outside 1 to LanguageSlotCount give an empty string instead of failing.
    QCOMPARE(Lang(0), QString());
    QCOMPARE(Lang(LanguageSlotCount + 1), QString());
}

void TestLanguageTable::missingLanguageFileGivesEmptyTexts()
{
    // Nothing is written into the directory, so both the language file and the settings file are
    // missing.
    QTemporaryDir dir;
    IniFile lang(dir.filePath("Mslanguage.dat"));
    IniFile settingsFile(dir.filePath("MSBSetting.ini"));
    Settings settings(settingsFile);
    // The stale text must be replaced even though there is no file to load from.
    SetLang(7, "stale");
    LoadLanguageSlots(lang, settings);
    // The captions stay empty; the program's own messages read as its English, so that
    // an error is never shown as an empty box.
    for (int n = 1; n <= LanguageSlotCount; ++n) {
        const bool message = IsProgramMessage(n);
        // A program message must be non-empty and every other slot must be empty. The failure
        // message names the slot.
        QVERIFY2(Lang(n).isEmpty() != message, qPrintable(QString::number(n)));
        // This holds for every slot, so BuiltinMessage returns an empty string for slots that are
        // not program messages.
        QCOMPARE(Lang(n), BuiltinMessage(n));
    }
}

void TestLanguageTable::messagesReadFromTheFileBeforeTheirEnglish()
{
    // Clears explicitly so that Lang is read with nothing loaded, when it answers program messages
    // with their built-in English.
    ClearLanguageTable();
    QCOMPARE(Lang(Text::UnexpectedError), QStringLiteral("An unexpected error stopped the operation."));
    QCOMPARE(Lang(Text::CannotRead).arg("a", "b"), QStringLiteral("Cannot read a: b"));
    // Finished is not a program message, so it has no built-in text and reads empty before a load.
    QCOMPARE(Lang(Text::Finished), QString());
    QCOMPARE(BuiltinMessage(Text::Finished), QString());
    QCOMPARE(BuiltinMessage(Text::FindButton), QString());
    // A text set into the slot replaces the built-in one, with its placeholders filled by arg in
    // the same order.
    SetLang(Text::CannotRead, "%1 nicht lesbar: %2");
    QCOMPARE(Lang(Text::CannotRead).arg("a", "b"), QStringLiteral("a nicht lesbar: b"));
}

void TestLanguageTable::builtinMessagesAreTheFilesEnglish()
{
    IniFile lang(shippedFile());
    // Each built-in message must equal the shipped English text for its slot, so a change to one
    // needs the same change to the other.
    for (int n = 1; n <= LanguageSlotCount; ++n)
        if (IsProgramMessage(n))
            QCOMPARE(BuiltinMessage(n), lang.ReadString("English", QString::number(n), QString()));
}

void TestLanguageTable::languageNamesStopAtFirstGap()
{
    QTemporaryDir dir;
    // Key 3 is missing, so the listing stops after 2 and the Spanish entry under key 4 is not
    // returned.
    QVERIFY(TestSupport::writeFile(dir.filePath("l.dat"), "[languages]\n1=English\n2=Deutsch\n4=Espa\xc3\xb1ol\n"));
    IniFile lang(dir.filePath("l.dat"));
    QCOMPARE(LanguageNames(lang), QStringList({"English", "Deutsch"}));
}

void TestLanguageTable::shippedFileIsComplete()
{
    const QByteArray bytes = TestSupport::readFile(shippedFile());
    QVERIFY(!bytes.isEmpty());
    // The file is checked as raw bytes before parsing, since a non-UTF-8 file could still parse
    // without error.
    QVERIFY2(isValidUtf8(bytes), "the language file must be UTF-8");
    IniFile lang(shippedFile());
    QCOMPARE(LanguageNames(lang), kShippedLanguages);
    QStringList sections = {"languages"};
    sections += kShippedLanguages;
    // The section list must match exactly and in order, so an extra or misspelled section fails
    // here.
    QCOMPARE(lang.ReadSections(), sections);
    // Slots 1 to 83 and the program's own messages, the named slots of the list from 200,
    // of the archive formats and readmes from 250, those from 300 on about Wine, the
    // language folders' names from 320, more messages from 340 and the command line's
    // list words from 400; the numbers between
    // are gaps that are empty in every language.
    QList<int> slotNumbers;
    for (int n = 1; n <= LanguageSlotCount; ++n)
        if (n <= Text::LastMessage || (n >= Text::BackgroundProgress && n <= Text::EditorStartedStatus) ||
            (n >= Text::ReleasedLabel && n <= Text::LastArchiveMessage) ||
            (n >= Text::FindButton && n <= Text::UnreachablePath) ||
            (n >= Text::FolderEnglish && n <= Text::FolderJapanese) ||
            (n >= Text::FirstSystemMessage && n <= Text::LastSystemMessage) || n >= Text::ListInstalledHeader)
            slotNumbers << n;
    for (const QString &language : kShippedLanguages) {
        QStringList keys;
        for (int n : slotNumbers)
            keys << QString::number(n);
        // The keys must be exactly the expected slots in ascending order: none missing, none
        // extra, none in the gaps.
        QCOMPARE(lang.ReadSection(language), keys);
        int sameAsEnglish = 0;
        for (int n : slotNumbers) {
            const QString text = lang.ReadString(language, QString::number(n), QString());
            // A text made only of blanks counts as missing. The failure message names the language
            // and slot.
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(language + " " + QString::number(n)));
            QVERIFY2(!text.contains(QRegularExpression("^Text \\d+$")), qPrintable(text));
            // Counts slots identical to English, which the check below keeps under 12 for each
            // translated language.
            if (text == lang.ReadString("English", QString::number(n), QString()))
                ++sameAsEnglish;
        }
        // Some words are the same everywhere ("OK", "Gamesys"); the rest is translated.
        if (language != "English")
            QVERIFY2(sameAsEnglish < 12, qPrintable(language + ": " + QString::number(sameAsEnglish)));
        // The names of the language folders and the messages from 340 on (the command
        // line's complaints, the settings file's refusals, the archive component, the
        // decoder and its loading), each of them.
        if (language != "English")
            for (int n : slotNumbers)
                if (n >= Text::FolderEnglish)
                    QVERIFY2(lang.ReadString(language, QString::number(n), QString()) !=
                                 lang.ReadString("English", QString::number(n), QString()),
                             qPrintable(language + " " + QString::number(n) + " is English"));
    }
}

void TestLanguageTable::shippedTextsCompose_data()
{
    QTest::addColumn<QString>("language");
    // Each row is named after the language and carries its 1-based number as a string for the
    // settings file.
    for (int i = 0; i < kShippedLanguages.size(); ++i)
        QTest::newRow(qPrintable(kShippedLanguages[i])) << QString::number(i + 1);
}

void TestLanguageTable::shippedTextsCompose()
{
    QFETCH(QString, language);
    // Checked first so that a missing file is reported by its path, rather than as failures in the
    // comparisons below.
    QVERIFY2(QFile::exists(shippedFile()), qPrintable(shippedFile()));
    QTemporaryDir dir;
    QVERIFY(TestSupport::writeFile(dir.filePath("MSBSetting.ini"), "[options]\nlanguage=" + language.toUtf8() + "\n"));
    IniFile lang(shippedFile());
    IniFile settingsFile(dir.filePath("MSBSetting.ini"));
    Settings settings(settingsFile);
    LoadLanguageSlots(lang, settings);

    // The message about a missing game file is joined without separators: the texts
    // carry the blanks themselves.
    const QString missing = Lang(62) + "thief.exe" + Lang(63) + " 1 " + Lang(64);
    // With the shipped texts the result must read, for example, "... thief.exe ... 1 ...", with no
    // double blanks where two texts meet.
    QVERIFY2(missing.contains(" thief.exe ") && missing.contains(" 1 ") && !missing.contains("  "),
             qPrintable(missing));
    // Texts joined with a blank carry none themselves.
    for (int n : {1, 15, 16, 18, 19, 23, 24, 27, 28, 36, 47, 60, 61, 71, 74})
        QVERIFY2(Lang(n) == Lang(n).trimmed(), qPrintable(QString::number(n)));
    // Captions of buttons, check boxes and column headers are short.
    for (int n :
         {6, 8, 11, 14, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 49, 55, 56, 59, 72, 73, 75, 76, 77, 78, 79, 80, 81})
        QVERIFY2(Lang(n).size() <= 20, qPrintable(QString::number(n) + ": " + Lang(n)));
    // Texts the program fills in carry every placeholder it fills, and nothing else.
    const QList<QPair<int, int>> placeholders = {{Text::NothingFound, 1},         {Text::ChooseFound, 1},
                                                 {Text::LaunchCommandMissing, 2}, {Text::WinePackage, 0},
                                                 {Text::UnencodablePath, 4},      {Text::UnreachablePath, 2}};
    // For every p from 1 to 9, %p must appear exactly when p is at most count. For example,
    // UnencodablePath needs %1 to %4 and none of %5 to %9, and WinePackage must have no
    // placeholders.
    for (const auto &[n, count] : placeholders)
        for (int p = 1; p <= 9; ++p)
            QVERIFY2(Lang(n).contains(QStringLiteral("%") + QString::number(p)) == (p <= count),
                     qPrintable(QString::number(n) + ": " + Lang(n)));
    // The program's own messages carry the placeholders of their English, each of them.
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    // Returns the sorted, de-duplicated placeholders, so a translation may reorder or repeat them
    // and still match its English.
    const auto placeholdersOf = [](const QString &text) {
        QStringList found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();)
            found << it.next().captured();
        found.sort();
        found.removeDuplicates();
        return found;
    };
    for (int n = 1; n <= LanguageSlotCount; ++n) {
        if (!IsProgramMessage(n))
            continue;
        // Each program message in the selected language must be non-empty and have no leading or
        // trailing blanks.
        QVERIFY2(Lang(n) == Lang(n).trimmed() && !Lang(n).isEmpty(), qPrintable(QString::number(n)));
        QCOMPARE(placeholdersOf(Lang(n)), placeholdersOf(BuiltinMessage(n)));
    }
    // These two captions have tighter limits than the 20 characters allowed for the other captions
    // above.
    QVERIFY(Lang(Text::FindButton).size() <= 8);
    QVERIFY(Lang(Text::LaunchWithLabel).size() <= 14);
    // Messages are sentences.
    for (int n : {2, 3, 17, 20, 21, 22, 29, 30, 32, 33, 34, 35, 65, 66, Text::NothingFound, Text::LaunchCommandMissing,
                  Text::WinePackage, Text::UnencodablePath, Text::UnreachablePath})
        QVERIFY2(Lang(n).size() > 15 && QStringLiteral(".?\u3002").contains(Lang(n).back()),
                 qPrintable(QString::number(n) + ": " + Lang(n)));
}

void TestLanguageTable::languageFolderNames_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    // The number selects the section whose translated folder names are used. "French" comes from
    // the English section.
    QTest::newRow("English french") << 1 << "french"
                                    << "French";
    QTest::newRow("German french") << 2 << "french" << QStringLiteral("Französisch");
    QTest::newRow("German english") << 2 << "english"
                                    << "Englisch";
    // The folder name is matched without regard to case, so "FRENCH" translates like "french".
    QTest::newRow("German in capitals") << 2 << "FRENCH" << QStringLiteral("Französisch");
    QTest::newRow("French german") << 3 << "german"
                                   << "Allemand";
    QTest::newRow("Spanish russian") << 4 << "russian"
                                     << "Ruso";
    QTest::newRow("Japanese french") << 5 << "french" << QStringLiteral("フランス語");
    QTest::newRow("Japanese hungarian") << 5 << "hungarian" << QStringLiteral("ハンガリー語");
    // A folder with no translation comes back unchanged, and an empty name stays empty.
    QTest::newRow("unknown folder as it stands") << 2 << "klingon"
                                                 << "klingon";
    QTest::newRow("empty") << 2 << ""
                           << "";
}

void TestLanguageTable::languageFolderNames()
{
    QFETCH(int, language);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(
        TestSupport::writeFile(dir.filePath("MSBSetting.ini"), "[options]\nlanguage=" + QByteArray::number(language)));
    IniFile lang(shippedFile());
    IniFile settingsFile(dir.filePath("MSBSetting.ini"));
    Settings settings(settingsFile);
    LoadLanguageSlots(lang, settings);
    // Both the shipped file and the selected language decide the name, so editing the shipped
    // translations can change these expectations.
    QCOMPARE(LanguageFolderName(folder), name);
    // Before the table is loaded a folder reads as it stands.
    ClearLanguageTable();
    QCOMPARE(LanguageFolderName(folder), folder);
}

// Runs the tests without creating a GUI application, which none of them need.
QTEST_GUILESS_MAIN(TestLanguageTable)
#include "test_languagetable.moc"
