// mossbarrow-cli as a player's script runs it: the real program as a process, on game
// and mission folders built here, with --json parsed and checked.
#include "cli/cli_sandbox.h"

#include "core/inifile.h"
#include "core/settings.h"
#include "core/languageslots.h"
#include "core/languagetable.h"
#include "platform/singleinstance.h"
#include "platform/zipcomponent.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QMap>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

using TestSupport::FixtureMember;
using TestSupport::RawMember;

Q_DECLARE_METATYPE(TestSupport::RawMember)

namespace {

QByteArray rtfNotes()
{
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b Abbey\\b0  notes\\par second line}";
}

// A Thief 2 mission: sky objects in its mission file, a title, notes named like the
// archive, goals, a map, textures, sounds and a book.
QList<FixtureMember> keepMembers()
{
    return {{"miss20.mis", "....SKYOBJVAR...."},      {"intrface\\miss20\\english\\goals.str", "goal_0: \"steal\""},
            {"intrface\\miss20\\page001.pcx", "pcx"}, {"strings\\titles.str", "title_20: \"The Keep\"\r\n"},
            {"fam\\keep\\stone.pcx", "pcx"},          {"snd\\keep\\door.wav", "RIFF"},
            {"books\\note.str", "page_0: \"x\""},     {"keep.txt", "Keep notes\r\nline two\r\n"}};
}

// A Thief 1 mission with language folders for other languages than the game's and
// rich-text notes.
QList<FixtureMember> abbeyMembers()
{
    return {{"miss15.mis", "no sky here"},
            {"intrface\\german\\goals.str", "g"},
            {"intrface\\french\\goals.str", "f"},
            {"abbey.rtf", rtfNotes()}};
}

QStringList names(const QJsonArray &rows)
{
    QStringList out;
    for (const QJsonValue &v : rows)
        out << v.toObject().value("name").toString();
    return out;
}

// Every entry below a folder: relative path -> content ("<dir>" for a folder).
QMap<QString, QByteArray> treeOf(const QString &dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out.insert(QDir(dir).relativeFilePath(it.filePath()),
                   it.fileInfo().isDir() ? QByteArray("<dir>") : TestSupport::readFile(it.filePath()));
    }
    return out;
}

// A valid zip archive with no member at all.
QByteArray emptyZip()
{
    return QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
}

QJsonObject rowNamed(const QJsonArray &rows, const QString &name)
{
    for (const QJsonValue &v : rows)
        if (v.toObject().value("name").toString() == name)
            return v.toObject();
    return {};
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void wrongUsage_data();
    void wrongUsage();
    void helpIsNoMistake();
    void notSetUpYet();
    void missingProgramDir();

    void setupErrors_data();
    void setupErrors();
    void setupRelocationNeedsAnAnswer();
    void setupRelocationAnswered_data();
    void setupRelocationAnswered();
    void setupSavesAndKeepsWhatIsNotNamed();
    void setupLanguage();
    void complaintsSpeakTheChosenLanguage();

    void listAfterFullRebuild();
    void outputTheSameWhateverTheTimeZoneVariable();
    void listAnalyse();
    void showMission();
    void showRichTextNotesAndLanguageChoice();
    void showOriginalAndUnknownName();
    void showVanishedArchive();
    void sevenZipMissionIsShownAndInstalledAsAZip();
    void finishedMark();
    void namesAsTheShellPassesThem_data();
    void namesAsTheShellPassesThem();
    void setGame();
    void status();
    void lockedWhileTheWindowRuns();

    void installSecondInstallAndOriginal();
    void installLanguageChoice();
    void installCountsTheFilesLeft();
    void installPlayStartsTheGame();
    void installPlayThroughTheLaunchCommand();
    void setupLaunchCommand();
    void setupFindsTheGames();
    void installRefusals();
    void installRefusesTheProgramsOwnNames_data();
    void installRefusesTheProgramsOwnNames();
    void installChecksEverythingBeforeAnythingChanges_data();
    void installChecksEverythingBeforeAnythingChanges();
    void installOnAFullFileSystem();
    void installIntoAFolderOfTwoSpellings();
    void installMissionThatShipsASave();
    void statusReportsAnInstallationCutShort();

    void settingsFallBackToUserFolder();
    void presetSettingsCarryOver();

    void unwritableSettingsAreReported_data();
    void unwritableSettingsAreReported();
    void damagedSettingsAreNeverWrittenOver();

private:
    void prepareMissions(CliSandbox &s) const;
    QString lang(int n) const { return m_lang.value(n); }
    QHash<int, QString> m_lang;
};

void TestCli::initTestCase()
{
    MB_REQUIRE_PROGRAM_DIR();
    QVERIFY2(QFileInfo(CliSandbox::executable()).isExecutable(), qPrintable(CliSandbox::executable()));
    // The texts the program takes from its language file, in its first language.
    QTemporaryDir tmp;
    IniFile language(TestSupport::programDir() + "/Mslanguage.dat");
    IniFile settingsFile(tmp.filePath("none.ini"));
    Settings settings(settingsFile);
    LoadLanguageSlots(language, settings);
    for (int n = 1; n <= LanguageSlotCount; ++n)
        m_lang[n] = Lang(n);
    QVERIFY(!lang(66).isEmpty());
}

void TestCli::prepareMissions(CliSandbox &s) const
{
    s.makeThief1();
    s.makeThief2();
    QVERIFY(TestSupport::makeZip(s.missions + "keep.zip", keepMembers()));
    QVERIFY(TestSupport::makeZip(s.missions + "abbey.zip", abbeyMembers()));
    QVERIFY(TestSupport::makeZip(s.missions + "readme.zip", {{"readme.txt", "no mission"}}));
    QVERIFY(TestSupport::writeFile(s.missions + "broken.zip", "PK\x03\x04 this download broke off"));
}

void TestCli::wrongUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("nothing") << QStringList{} << "no command";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command";
    QTest::newRow("unknown option") << QStringList{"list", "--bogus"} << "unknown option --bogus";
    QTest::newRow("option of another command") << QStringList{"list", "--play"} << "unknown option --play";
    QTest::newRow("show without name") << QStringList{"show"} << "missing argument";
    QTest::newRow("too many") << QStringList{"show", "a", "b"} << "too many arguments";
    QTest::newRow("finished maybe") << QStringList{"finished", "keep", "maybe"} << "yes or no";
    QTest::newRow("setgame 3") << QStringList{"setgame", "keep", "3"} << "1 or 2";
    QTest::newRow("setgame without game") << QStringList{"setgame", "keep"} << "missing argument";
    QTest::newRow("value missing") << QStringList{"setup", "--thief1"} << "--thief1 needs a value";
    QTest::newRow("missions empty") << QStringList{"setup", "--missions"} << "at least one";
    QTest::newRow("compression 12") << QStringList{"setup", "--compression", "12"} << "1 to 9";
    QTest::newRow("compression text") << QStringList{"setup", "--compression", "fast"} << "1 to 9";
    QTest::newRow("relocate maybe") << QStringList{"setup", "--relocate-crfs", "maybe"} << "yes or no";
    QTest::newRow("flag with value") << QStringList{"install", "keep", "--play=1"} << "takes no value";
}

void TestCli::wrongUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    CliSandbox s;
    for (bool json : {false, true}) {
        const CliRun r = s.run(json ? arguments + QStringList{"--json"} : arguments);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.errText().contains(complaint), qPrintable(r.errText()));
        QVERIFY2(r.errText().contains("usage: mossbarrow-cli"), qPrintable(r.errText()));
        if (json) {
            QVERIFY(r.jsonValid);
            QVERIFY(r.json.value("error").toString().contains(complaint));
        } else {
            QVERIFY(r.out.isEmpty());
        }
    }
    // Nothing was written: a mistake on the command line changes nothing.
    QVERIFY(!QFile::exists(s.program + "MSBSetting.ini"));
}

void TestCli::helpIsNoMistake()
{
    CliSandbox s;
    const CliRun all = s.run({"--help"});
    QCOMPARE(all.code, 0);
    for (const char *command : {"setup", "list", "show", "install", "status", "finished", "setgame"})
        QVERIFY2(all.outText().contains(QLatin1String(command)), command);
    const CliRun one = s.run({"install", "--help"});
    QCOMPARE(one.code, 0);
    QVERIFY(one.outText().contains("--editor"));
    QVERIFY(!one.outText().contains("--relocate-crfs"));
}

void TestCli::notSetUpYet()
{
    CliSandbox s;
    for (const QString command : {"list", "show keep", "finished keep yes"}) {
        const CliRun r = s.run(command.split(' ') + QStringList{"--json"});
        QCOMPARE(r.code, 1);
        QVERIFY(r.jsonValid);
        QVERIFY2(r.json.value("error").toString().contains("mossbarrow-cli setup"), qPrintable(r.out));
        QVERIFY(r.errText().contains("not set up"));
    }
}

void TestCli::missingProgramDir()
{
    CliSandbox s;
    const CliRun r = s.run({"--program-dir", s.path("nowhere"), "status", "--json"}, false);
    QCOMPARE(r.code, 1);
    QVERIFY(r.json.value("error").toString().contains("does not exist"));
}

void TestCli::setupErrors_data()
{
    QTest::addColumn<QString>("prepare"); // which game folders exist
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("messages"); // expected error messages, in order
    // A slot number, or "<file> <game>" for the message about a missing game file.
    QTest::newRow("no mission folder") << "12" << QStringList{"--thief1", "T1", "--thief2", "T2"} << QStringList{"66"};
    QTest::newRow("no game folder") << "12" << QStringList{"--missions", "M"} << QStringList{"65"};
    QTest::newRow("mission folder checked first")
        << "" << QStringList{"--thief1", "", "--thief2", ""} << QStringList{"66"};
    QTest::newRow("thief.exe missing") << "2" << QStringList{"--thief1", "T1", "--missions", "M"}
                                       << QStringList{"thief.exe 1"};
    QTest::newRow("install.cfg missing in Thief 2")
        << "1c" << QStringList{"--thief2", "T2", "--missions", "M"} << QStringList{"install.cfg 2"};
    QTest::newRow("both games wrong, two messages")
        << "" << QStringList{"--thief1", "T1", "--thief2", "T2", "--missions", "M"}
        << QStringList{"thief.exe 1", "thief2.exe 2"};
}

void TestCli::setupErrors()
{
    QFETCH(QString, prepare);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, messages);
    CliSandbox s;
    if (prepare.contains('1'))
        s.makeThief1();
    if (prepare.contains('2'))
        s.makeThief2();
    if (prepare.contains('c')) {
        TestSupport::writeFile(s.t2 + "thief2.exe", "x");
        QDir().mkpath(s.t2);
    }
    QStringList args{"setup", "--json"};
    for (QString a : arguments) {
        a.replace("T1", s.t1).replace("T2", s.t2);
        if (a == "M")
            a = s.missions;
        args << a;
    }
    const CliRun r = s.run(args);
    QCOMPARE(r.code, 1);
    QVERIFY(r.jsonValid);

    QStringList expected;
    for (const QString &m : messages) {
        if (m == "66" || m == "65")
            expected << lang(m.toInt());
        else
            expected << lang(62) + m.section(' ', 0, 0) + lang(63) + " " + m.section(' ', 1, 1) + " " + lang(64);
    }
    QCOMPARE(r.json.value("error").toString(), expected.join('\n'));
    int from = 0;
    for (const QString &e : expected) {
        const int at = int(r.errText().indexOf(e, from));
        QVERIFY2(at >= 0, qPrintable(r.errText()));
        from = at + 1;
    }
    // Only the language choice is written when the checks fail.
    IniFile settings(s.program + "MSBSetting.ini");
    QCOMPARE(settings.ReadInteger("options", "compression level", 9999), 9999);
    QVERIFY(settings.ReadSection("mission directories").isEmpty());
    QCOMPARE(settings.ReadInteger("options", "language", -5), 1);
}

void TestCli::setupRelocationNeedsAnAnswer()
{
    CliSandbox s;
    s.makeThief1(false);
    TestSupport::writeFile(s.t1 + "obj.crf", "crf");
    const CliRun r = s.run({"setup", "--thief1", s.t1, "--missions", s.missions, "--json"});
    QCOMPARE(r.code, 1);
    const QString error = r.json.value("error").toString();
    QVERIFY2(error.contains(lang(2)) && error.contains("--relocate-crfs yes"), qPrintable(error));
    QVERIFY(r.errText().contains("--relocate-crfs"));
    // Asked before anything moved or was saved.
    QVERIFY(QFile::exists(s.t1 + "obj.crf"));
    QVERIFY(!QFileInfo::exists(s.t1 + "crfs"));
    IniFile settings(s.program + "MSBSetting.ini");
    QCOMPARE(settings.ReadInteger("options", "compression level", 9999), 9999);
}

void TestCli::setupRelocationAnswered_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("moved");
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("no") << "no" << false;
}

void TestCli::setupRelocationAnswered()
{
    QFETCH(QString, answer);
    QFETCH(bool, moved);
    CliSandbox s;
    s.makeThief1(false, "language english\r\nresname_base " + s.t1.toUtf8() + "+D:\\THIEF\\\r\n");
    TestSupport::writeFile(s.t1 + "obj.crf", "crf");
    const CliRun r = s.run({"setup", "--thief1", s.t1, "--missions", s.missions, "--relocate-crfs", answer});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.errText().contains(lang(2)), qPrintable(r.errText())); // the question is shown with its answer
    QCOMPARE(QFile::exists(s.t1 + "crfs/obj.crf"), moved);
    QCOMPARE(QFile::exists(s.t1 + "obj.crf"), !moved);
    QCOMPARE(TestSupport::readFile(s.t1 + "install.cfg").contains("crfs+D:"), moved);
    IniFile settings(s.program + "MSBSetting.ini");
    QCOMPARE(settings.ReadString("options", "thief1dir", ""), s.t1);
}

void TestCli::setupSavesAndKeepsWhatIsNotNamed()
{
    CliSandbox s;
    prepareMissions(s);
    const CliRun r = s.setupBoth({"--compression", "7"});
    QCOMPARE(r.code, 0);
    QVERIFY(r.jsonValid);
    QCOMPARE(r.json.value("saved").toBool(), true);
    QCOMPARE(r.json.value("compression").toInt(), 7);
    QCOMPARE(r.json.value("rows").toInt(), 4); // two Original rows, two missions
    QCOMPARE(r.json.value("settingsFile").toString(), s.program + "MSBSetting.ini");
    // The broken archive is reported on standard error, never stops the list.
    QVERIFY2(r.errText().count(s.missions + "broken.zip") == 1, qPrintable(r.errText()));

    IniFile settings(s.program + "MSBSetting.ini");
    QCOMPARE(settings.ReadString("options", "thief1dir", ""), s.t1);
    QCOMPARE(settings.ReadString("options", "thief2dir", ""), s.t2);
    QCOMPARE(settings.ReadInteger("options", "compression level", 0), 7);
    QCOMPARE(settings.ReadSection("mission directories"), QStringList{s.missions});

    // A second setup that names only the compression keeps the folders; a relative
    // folder is stored absolute; an empty Thief 2 folder takes Thief 2 out.
    QDir().mkpath(s.path("more"));
    const CliRun again = s.run({"setup", "--compression", "3", "--thief2", "", "--missions", "more", "missions"});
    QCOMPARE(again.code, 0);
    QCOMPARE(settings.ReadInteger("options", "compression level", 0), 3);
    QCOMPARE(settings.ReadString("options", "thief1dir", ""), s.t1);
    QCOMPARE(settings.ReadString("options", "thief2dir", "x"), QString());
    QCOMPARE(settings.ReadSection("mission directories"),
             (QStringList{QDir::cleanPath(s.path("missions")), QDir::cleanPath(s.path("more"))}));
    // A mission folder that does not exist is refused before anything is written.
    const CliRun missing = s.run({"setup", "--missions", s.path("gone"), "--json"});
    QCOMPARE(missing.code, 1);
    QVERIFY(missing.json.value("error").toString().contains("does not exist"));
    QCOMPARE(settings.ReadSection("mission directories").size(), 2);
}

void TestCli::setupLanguage()
{
    CliSandbox s;
    prepareMissions(s);
    QCOMPARE(s.setupBoth({"--language", "2"}).code, 0);
    IniFile settings(s.program + "MSBSetting.ini");
    QCOMPARE(settings.ReadInteger("options", "language", 0), 2);
    // By name, in any letter case; the messages then speak that language.
    QCOMPARE(s.setupBoth({"--language", "english"}).code, 0);
    QCOMPARE(settings.ReadInteger("options", "language", 0), 1);
    const CliRun unknown = s.setupBoth({"--language", "9"});
    QCOMPARE(unknown.code, 1);
    QVERIFY(unknown.json.value("error").toString().contains("2 Deutsch"));
    QCOMPARE(settings.ReadInteger("options", "language", 0), 1);

    // A failure on standard error speaks the chosen language, English by default.
    const CliRun english = s.run({"show", "nosuch"});
    QCOMPARE(english.code, 1);
    QVERIFY2(english.errText().contains("The mission list has no row named \"nosuch\"."),
             qPrintable(english.errText()));
    QCOMPARE(s.setupBoth({"--language", "Deutsch"}).code, 0);
    const CliRun german = s.run({"show", "nosuch"});
    QCOMPARE(german.code, 1);
    QVERIFY2(german.errText().contains(QStringLiteral("Die Missionsliste hat keine Zeile namens „nosuch“.")),
             qPrintable(german.errText()));
    QVERIFY2(!german.errText().contains("no row named"), qPrintable(german.errText()));
}

// Every complaint on standard error comes from the language file, those about the
// command line's own words and the answer to a question included.
void TestCli::complaintsSpeakTheChosenLanguage()
{
    CliSandbox s;
    QVERIFY(TestSupport::writeFile(s.program + "MSBSetting.ini", "[options]\nlanguage=2\n"));
    const QStringList english = {"unknown", "needs a value", "takes", "answered"};
    const auto germanOnly = [&](const CliRun &r, const QString &german) {
        QVERIFY2(r.errText().contains(german), qPrintable(r.errText()));
        // The usage that follows a complaint may stay English; the complaint line may not.
        const QString complaint = r.errText().section(u'\n', 0, 0);
        for (const QString &word : english)
            QVERIFY2(!complaint.contains(word), qPrintable(complaint));
    };
    const CliRun option = s.run({"list", "--bogus", "--json"});
    QCOMPARE(option.code, 2);
    germanOnly(option, QStringLiteral("unbekannte Option --bogus für list"));
    QCOMPARE(option.json.value("error").toString(), QStringLiteral("unbekannte Option --bogus für list"));
    const CliRun value = s.run({"setup", "--thief1"});
    QCOMPARE(value.code, 2);
    germanOnly(value, QStringLiteral("--thief1 erwartet einen Wert"));
    // A complaint of the command itself, after the settings are read.
    const CliRun level = s.run({"setup", "--compression", "12"});
    QCOMPARE(level.code, 2);
    germanOnly(level, QStringLiteral("--compression erwartet eine Zahl von 1 bis 9"));
    // Without a program folder to read the language from, the program's English.
    const CliRun nowhere = s.run({"--program-dir", s.path("nowhere"), "list", "--bogus"}, false);
    QCOMPARE(nowhere.code, 2);
    QVERIFY2(nowhere.errText().contains("unknown option --bogus for list"), qPrintable(nowhere.errText()));

    // A question answered by its option says so in the language too.
    s.makeThief1(false);
    TestSupport::writeFile(s.t1 + "obj.crf", "crf");
    const CliRun answered = s.run({"setup", "--thief1", s.t1, "--missions", s.missions, "--relocate-crfs", "yes"});
    QCOMPARE(answered.code, 0);
    QVERIFY2(answered.errText().contains(QStringLiteral("(mit Ja beantwortet durch --relocate-crfs)")),
             qPrintable(answered.errText()));
    QVERIFY2(!answered.errText().contains("answered"), qPrintable(answered.errText()));
}

void TestCli::listAfterFullRebuild()
{
    CliSandbox s;
    prepareMissions(s);
    QCOMPARE(s.setupBoth().code, 0);
    // The second archive with the same name in another folder is a row of its own.
    const CliRun r = s.run({"list", "--json"});
    QCOMPARE(r.code, 0);
    QVERIFY(r.jsonValid);
    const QJsonArray rows = r.json.value("rows").toArray();
    // Sorted by title: the Original rows (their titles begin with a blank), then the
    // missions, whose titles are their names until an analysis finds better ones.
    QCOMPARE(names(rows), (QStringList{" Original (Thief 1)", " Original (Thief 2)", "abbey", "keep"}));
    const QJsonObject keep = rowNamed(rows, "keep");
    QCOMPARE(keep.value("kind").toString(), QStringLiteral("01"));
    QCOMPARE(keep.value("title").toString(), QStringLiteral("keep"));
    QCOMPARE(keep.value("directory").toString(), s.missions);
    QCOMPARE(keep.value("size").toString(), QString::number(QFileInfo(s.missions + "keep.zip").size()));
    QCOMPARE(keep.value("finished").toBool(), false);
    QCOMPARE(keep.value("date").toString(), QString());
    QCOMPARE(keep.value("installedIn").toInt(), 0);
    const QJsonObject original2 = rowNamed(rows, " Original (Thief 2)");
    QCOMPARE(original2.value("kind").toString(), QStringLiteral("20"));
    QCOMPARE(original2.value("size").toString(), QString());
    QCOMPARE(original2.value("installedIn").toInt(), 2); // no fan mission in Thief 2
    QCOMPARE(r.json.value("unreadableArchives").toArray().size(), 1);

    // After an analysis the row carries the detected game and the title.
    QCOMPARE(s.run({"show", "keep"}).code, 0);
    const QJsonArray after = s.run({"list", "--json"}).json.value("rows").toArray();
    QCOMPARE(rowNamed(after, "keep").value("kind").toString(), QStringLiteral("21"));
    QCOMPARE(rowNamed(after, "keep").value("title").toString(), QStringLiteral("The Keep"));
    QCOMPARE(names(after), (QStringList{" Original (Thief 1)", " Original (Thief 2)", "abbey", "keep"}));

    // The text form has one line per row and a header.
    const CliRun text = s.run({"list"});
    QCOMPARE(text.code, 0);
    QCOMPARE(text.outText().split('\n', Qt::SkipEmptyParts).size(), 5);
    QVERIFY(text.outText().contains("The Keep"));
}

// The command line names /etc/localtime in TZ when it is unset, as the window does: the
// C library then reads it once instead of for every member date. What it prints must be
// byte for byte what it prints with TZ set that way by the caller.
void TestCli::outputTheSameWhateverTheTimeZoneVariable()
{
    CliSandbox s;
    prepareMissions(s);
    QCOMPARE(s.setupBoth().code, 0);
    const QString settings = s.program + "MSBSetting.ini";
    const QByteArray fresh = TestSupport::readFile(settings);
    const QList<QStringList> commands{
        {"list"}, {"list", "--json"}, {"show", "keep"}, {"show", "abbey", "--json"}, {"status"}};
    for (const QStringList &command : commands) {
        QList<CliRun> runs;
        QList<QByteArray> after;
        for (const bool unset : {true, false}) {
            QVERIFY(TestSupport::writeFile(settings, fresh));
            s.adjustEnvironment = [unset](QProcessEnvironment &env) {
                if (unset)
                    env.remove("TZ");
                else
                    env.insert("TZ", ":/etc/localtime");
            };
            runs << s.run(command);
            after << TestSupport::readFile(settings);
        }
        QCOMPARE(runs[0].code, 0);
        QCOMPARE(runs[1].code, runs[0].code);
        QCOMPARE(runs[1].out, runs[0].out);
        QCOMPARE(runs[1].err, runs[0].err);
        QCOMPARE(after[1], after[0]);
    }
}

void TestCli::listAnalyse()
{
    CliSandbox s;
    prepareMissions(s);
    QCOMPARE(s.setupBoth().code, 0);
    // Every row known before it is printed, as a selection would have made it known.
    const CliRun r = s.run({"list", "--analyse", "--json"});
    QCOMPARE(r.code, 0);
    const QJsonArray rows = r.json.value("rows").toArray();
    QCOMPARE(rowNamed(rows, "keep").value("kind").toString(), QStringLiteral("21"));
    QCOMPARE(rowNamed(rows, "keep").value("title").toString(), QStringLiteral("The Keep"));
    QVERIFY(!rowNamed(rows, "abbey").value("kind").toString().startsWith(u'0'));
    // The typed fields beside the texts.
    const QJsonObject keep = rowNamed(rows, "keep");
    QCOMPARE(keep.value("game").toInt(), 2);
    QCOMPARE(keep.value("sizeBytes").toDouble(), double(QFileInfo(s.missions + "keep.zip").size()));
    QVERIFY(keep.value("lastPlayed").isNull());
    QCOMPARE(keep.value("installed").toBool(), false);
    QCOMPARE(keep.value("displayName").toString(), QStringLiteral("keep"));
    const QJsonObject original = rowNamed(rows, " Original (Thief 2)");
    QCOMPARE(original.value("displayName").toString(), QStringLiteral("Original (Thief 2)"));
    QVERIFY(original.value("sizeBytes").isNull());
    QCOMPARE(original.value("installed").toBool(), true);
    QCOMPARE(original.value("game").toInt(), 2);
    // The window's filter rule: the Original rows always stay.
    const QJsonArray filtered = s.run({"list", "--filter", "KÉEP", "--json"}).json.value("rows").toArray();
    QCOMPARE(names(filtered), (QStringList{" Original (Thief 1)", " Original (Thief 2)", "keep"}));
    const QJsonArray games = s.run({"status", "--json"}).json.value("games").toArray();
    QCOMPARE(games.size(), 2);
    QVERIFY(games[0].toObject().value("installedArchive").isNull());
    IniFile analysed(s.program + "MSBSetting.ini");
    const QString section = rowNamed(rows, "keep").value("section").toString();
    QMap<QString, QString> background;
    for (const QString &key : analysed.ReadSection(section))
        background[key] = analysed.ReadString(section, key, QString());

    CliSandbox t;
    prepareMissions(t);
    QCOMPARE(t.setupBoth().code, 0);
    QCOMPARE(t.run({"show", "keep"}).code, 0);
    IniFile selected(t.program + "MSBSetting.ini");
    QMap<QString, QString> selection;
    for (const QString &key : selected.ReadSection(section))
        selection[key] = selected.ReadString(section, key, QString());
    QCOMPARE(background, selection);

    // On a terminal the progress line is drawn on standard error, and taken away again.
    if (QStandardPaths::findExecutable("script").isEmpty())
        QSKIP("script (bsdutils) is not installed: no terminal to draw the progress line on");
    CliSandbox u;
    prepareMissions(u);
    QCOMPARE(u.setupBoth().code, 0);
    QProcess p;
    p.setProcessEnvironment(u.environment());
    const QString command =
        QStringLiteral("'%1' --program-dir '%2' list --analyse >/dev/null").arg(CliSandbox::executable(), u.program);
    p.start("script", {"-qec", command, "/dev/null"});
    QVERIFY(p.waitForFinished(60000));
    const QString terminal = QString::fromUtf8(p.readAllStandardOutput());
    const QString before = lang(Text::BackgroundProgress).section(QStringLiteral("%1"), 0, 0);
    QVERIFY(!before.isEmpty());
    QVERIFY2(terminal.contains(before), qPrintable(terminal));
}

void TestCli::showMission()
{
    CliSandbox s;
    prepareMissions(s);
    QCOMPARE(s.setupBoth().code, 0);
    const CliRun r = s.run({"show", "KEEP", "--json"}); // the name in any letter case
    QCOMPARE(r.code, 0);
    QVERIFY(r.jsonValid);
    const QJsonObject &j = r.json;
    QCOMPARE(j.value("name").toString(), QStringLiteral("keep"));
    QCOMPARE(j.value("game").toInt(), 2);
    QCOMPARE(j.value("title").toString(), QStringLiteral("The Keep"));
    const QJsonObject c = j.value("contents").toObject();
    QCOMPARE(c.size(), 11);
    const QStringList on{"goals", "map", "textures", "sounds", "books"};
    for (const QString &key : c.keys())
        QVERIFY2(c.value(key).toBool() == on.contains(key), qPrintable(key));
    const QJsonObject counts = j.value("counts").toObject();
    QCOMPARE(counts.value("books").toInt(), 1);
    QCOMPARE(counts.value("textures").toInt(), 1);
    QCOMPARE(counts.value("sounds").toInt(), 1);
    QCOMPARE(counts.value("meshes").toInt(), 0);
    QCOMPARE(j.value("misfile").toString(), QStringLiteral("miss20.mis"));
    QCOMPARE(j.value("missnumber").toInt(), 20);
    QCOMPARE(j.value("hasmissflag").toBool(), false);
    QCOMPARE(j.value("languages").toArray().size(), 0);
    QCOMPARE(j.value("notesFile").toString(), QStringLiteral("keep.txt"));
    QCOMPARE(j.value("notes").toString().trimmed(), QStringLiteral("Keep notes\nline two"));
    QCOMPARE(j.value("remarks").toString(), QString());
    QCOMPARE(j.value("installed").toBool(), false);

    // The analysis cached what the window caches: the game, the title and the counts.
    IniFile settings(s.program + "MSBSetting.ini");
    const QString section = "keep." + QString::number(QFileInfo(s.missions + "keep.zip").size());
    QCOMPARE(settings.ReadInteger(section, "type", 0), 2);
    QCOMPARE(settings.ReadString(section, "title", ""), QStringLiteral("The Keep"));
    QCOMPARE(settings.ReadInteger(section, "textures", 0), 1);

    const CliRun text = s.run({"show", "keep"});
    QCOMPARE(text.code, 0);
    QVERIFY(text.outText().contains("Thief 2 : \"The Keep\""));
    QVERIFY(text.outText().contains("[x] " + lang(38)));
    QVERIFY(text.outText().contains("Keep notes"));
}

void TestCli::showRichTextNotesAndLanguageChoice()
{
    CliSandbox s;
    prepareMissions(s);
    QCOMPARE(s.setupBoth().code, 0);
    const CliRun r = s.run({"show", "abbey", "--json"});
    QCOMPARE(r.code, 0);
    const QJsonObject &j = r.json;
    QCOMPARE(j.value("game").toInt(), 1);
    QCOMPARE(j.value("title").toString(), QString()); // no titles file: looked up, none found
    QCOMPARE(j.value("notesFile").toString(), QStringLiteral("abbey.rtf"));
    QCOMPARE(j.value("notes").toString().trimmed(), QStringLiteral("Abbey notes\nsecond line"));
    QCOMPARE(j.value("languages").toArray(), (QJsonArray{"german", "french"}));
    QCOMPARE(j.value("language").toString(), QStringLiteral("german"));
    // Remarks: no folder of the game's language, the choice, and no map for Thief 1.
    const QString remarks = j.value("remarks").toString();
    for (int slot : {29, 30, 33})
        QVERIFY2(remarks.contains(lang(slot)), qPrintable(QString::number(slot) + ": " + remarks));
    QVERIFY(!remarks.contains(lang(32))); // it has goals
    QVERIFY(!r.errText().contains("QFont"));
}

void TestCli::showOriginalAndUnknownName()
{
    CliSandbox s;
    prepareMissions(s);
    QCOMPARE(s.setupBoth().code, 0);
    const CliRun r = s.run({"show", "original (thief 2)", "--json"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.json.value("game").toInt(), 2);
    QCOMPARE(r.json.value("original").toBool(), true);
    QCOMPARE(r.json.value("installed").toBool(), true);
    QCOMPARE(r.json.value("notes").toString(), lang(34) + '\n' + lang(35));

    const CliRun none = s.run({"show", "nosuch", "--json"});
    QCOMPARE(none.code, 1);
    QVERIFY(none.json.value("error").toString().contains("\"nosuch\""));
    // "readme" has no mission file: it is no row.
    QCOMPARE(s.run({"show", "readme"}).code, 1);
}

// The same mission packed as .zip and (by bsdtar) as .7z: show gives the same, the list
// has the row, and it installs, is recognised as installed and is removed again.
void TestCli::sevenZipMissionIsShownAndInstalledAsAZip()
{
    CliSandbox zipped, packed;
    for (CliSandbox *s : {&zipped, &packed}) {
        s->makeThief1();
        s->makeThief2();
    }
    QVERIFY(TestSupport::makeZip(zipped.missions + "keep.zip", keepMembers()));
    const QString folder = packed.path("source/");
    for (const FixtureMember &m : keepMembers())
        QVERIFY(TestSupport::writeFile(folder + QString(m.name).replace(u'\\', u'/'), m.data));
    QString error;
    QVERIFY2(TestSupport::bsdtar7z(folder, packed.missions + "keep.7z", &error), qPrintable(error));
    QCOMPARE(zipped.setupBoth().code, 0);
    QCOMPARE(packed.setupBoth().code, 0);

    const CliRun fromZip = zipped.run({"show", "keep", "--json"});
    const CliRun from7z = packed.run({"show", "keep", "--json"});
    QCOMPARE(from7z.code, 0);
    QJsonObject a = fromZip.json, b = from7z.json;
    QCOMPARE(b.value("archive").toString(), packed.missions + "keep.7z");
    a.remove("archive");
    b.remove("archive");
    QCOMPARE(b, a);
    QCOMPARE(b.value("title").toString(), QStringLiteral("The Keep"));
    // Its section keeps the extension.
    IniFile settings(packed.program + "MSBSetting.ini");
    const QString section = "keep.7z." + QString::number(QFileInfo(packed.missions + "keep.7z").size());
    QCOMPARE(settings.ReadInteger(section, "type", 0), 2);

    const CliRun install = packed.run({"install", "keep", "--json"});
    QCOMPARE(install.code, 0);
    QCOMPARE(install.json.value("installed").toString(), packed.missions + "keep.7z");
    QCOMPARE(TestSupport::readFile(packed.t2 + "miss20.mis"), QByteArray("....SKYOBJVAR...."));
    QCOMPARE(TestSupport::readFile(packed.t2 + "strings/titles.str"), QByteArray("title_20: \"The Keep\"\r\n"));
    QVERIFY(packed.run({"show", "keep", "--json"}).json.value("installed").toBool());
    // The Original row takes it out again.
    QCOMPARE(packed.run({"install", "original (thief 2)", "--json"}).code, 0);
    QVERIFY(!QFile::exists(packed.t2 + "miss20.mis"));
    QVERIFY(QFile::exists(packed.t2 + "strings/dummy.str"));
}

void TestCli::showVanishedArchive()
{
    // A mission archive that goes away after the list was built: the window shows slot
    // 36 with the path. Here the list is built by the same command, so the archive has
    // to disappear between the scan and the selection; a folder named like an archive
    // is listed (a mission archive test caches "type") but is no file.
    CliSandbox s;
    prepareMissions(s);
    QCOMPARE(s.setupBoth().code, 0);
    QFile::remove(s.missions + "keep.zip");
    QDir().mkpath(s.missions + "keep.zip");
    IniFile settings(s.program + "MSBSetting.ini");
    settings.WriteInteger("keep.0", "type", 0); // a folder has size 0
    const CliRun r = s.run({"show", "keep", "--json"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.json.value("error").toString().startsWith(lang(36)), qPrintable(r.out));
    QVERIFY(r.errText().contains(s.missions + "keep.zip"));
}

void TestCli::finishedMark()
{
    CliSandbox s;
    prepareMissions(s);
    QCOMPARE(s.setupBoth().code, 0);
    const CliRun yes = s.run({"finished", "abbey", "yes", "--json"});
    QCOMPARE(yes.code, 0);
    QCOMPARE(yes.json.value("finished").toBool(), true);
    const QString section = "abbey." + QString::number(QFileInfo(s.missions + "abbey.zip").size());
    QCOMPARE(yes.json.value("section").toString(), section);
    IniFile settings(s.program + "MSBSetting.ini");
    QCOMPARE(settings.ReadString(section, "finished", ""), QStringLiteral("1"));
    QCOMPARE(rowNamed(s.run({"list", "--json"}).json.value("rows").toArray(), "abbey").value("finished").toBool(),
             true);
    // The text list speaks the player's language, in its words as in its headers.
    const auto listed = [&](const QString &installed, const QString &yes) {
        const QStringList lines = QString::fromUtf8(s.run({"list"}).out).split(u'\n');
        QVERIFY2(lines.value(0).contains(installed), qPrintable(lines.value(0)));
        const QStringList abbey = lines.filter(QStringLiteral("abbey"));
        QCOMPARE(abbey.size(), 1);
        QVERIFY2(abbey[0].contains(u' ' + yes + u' '), qPrintable(abbey[0]));
    };
    listed(QStringLiteral("Installed"), QStringLiteral("yes"));
    QCOMPARE(s.run({"setup", "--language", "2"}).code, 0);
    listed(QStringLiteral("Installiert"), QStringLiteral("ja"));
    // Columns line up as a terminal shows them: the Japanese kind header "種類" takes four
    // columns, so every row's title starts at the seventh.
    QCOMPARE(s.run({"setup", "--language", "5"}).code, 0);
    const QStringList japanese = QString::fromUtf8(s.run({"list"}).out).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(japanese.value(0).startsWith(QStringLiteral("種類  ")), qPrintable(japanese.value(0)));
    for (const QString &line : japanese.mid(1))
        QVERIFY2(line.mid(2, 4) == QStringLiteral("    ") && line.at(6) != u' ', qPrintable(line));
    QCOMPARE(s.run({"setup", "--language", "1"}).code, 0);

    QCOMPARE(s.run({"finished", "abbey", "no"}).code, 0);
    QCOMPARE(settings.ReadString(section, "finished", ""), QStringLiteral("0"));
    // The Original row has a section of its own.
    QCOMPARE(s.run({"finished", "Original (Thief 1)", "yes"}).code, 0);
    QCOMPARE(settings.ReadString("Original (Thief 1)", "finished", ""), QStringLiteral("1"));
    QCOMPARE(s.run({"finished", "nosuch", "yes"}).code, 1);
}

// A mission is named by its archive name, whatever characters that holds; one that
// begins like an option follows "--".
void TestCli::namesAsTheShellPassesThem_data()
{
    QTest::addColumn<QString>("archive");    // the archive in the mission folder, without .zip
    QTest::addColumn<QStringList>("naming"); // the words that name it
    QTest::newRow("blanks") << "two  blanks here" << QStringList{"two  blanks here"};
    QTest::newRow("beyond ASCII, in another letter case")
        << QString::fromUtf8("Über die Brücke") << QStringList{QString::fromUtf8("ÜBER DIE BRÜCKE")};
    QTest::newRow("beyond the BMP and Latin")
        << QString::fromUtf8("盗賊の館 𝔄") << QStringList{QString::fromUtf8("盗賊の館 𝔄")};
    QTest::newRow("one dash") << "-dash" << QStringList{"-dash"};
    QTest::newRow("one dash after --") << "-dash" << QStringList{"--", "-dash"};
    QTest::newRow("two dashes after --") << "--odd" << QStringList{"--", "--odd"};
    QTest::newRow("-h after --") << "-h" << QStringList{"--", "-h"};
}

void TestCli::namesAsTheShellPassesThem()
{
    QFETCH(QString, archive);
    QFETCH(QStringList, naming);
    CliSandbox s;
    s.makeThief2();
    QVERIFY(TestSupport::makeZip(s.missions + archive + ".zip", {{"miss20.mis", "SKYOBJVAR"}}));
    QCOMPARE(s.run({"setup", "--thief2", s.t2, "--missions", s.missions}).code, 0);

    const CliRun r = s.run(QStringList{"--json", "finished"} + naming + QStringList{"yes"});
    QVERIFY2(r.code == 0, r.err.constData());
    QCOMPARE(r.json.value("name").toString(), archive);
    IniFile settings(s.program + "MSBSetting.ini");
    QCOMPARE(settings.ReadString(r.json.value("section").toString(), "finished", ""), QStringLiteral("1"));
    QVERIFY2(s.run(QStringList{"show"} + naming).outText().contains("miss20.mis"), qPrintable(naming.join(' ')));

    // A name that is not there comes back as it was given.
    const QString missing = naming.last() + QString::fromUtf8(" ä");
    const CliRun none =
        s.run(QStringList{"--json", "finished"} + naming.mid(0, naming.size() - 1) + QStringList{missing, "yes"});
    QCOMPARE(none.code, 1);
    QVERIFY2(none.json.value("error").toString().contains("\"" + missing + "\""), none.out.constData());
    QVERIFY2(none.errText().contains("\"" + missing + "\""), none.err.constData());
}

void TestCli::setGame()
{
    CliSandbox s;
    prepareMissions(s);
    QCOMPARE(s.setupBoth().code, 0);
    // keep holds the sky marker and nothing else that speaks: Thief 2 by the analysis.
    const CliRun before = s.run({"show", "keep", "--json"});
    QCOMPARE(before.json.value("game").toInt(), 2);
    QCOMPARE(before.json.value("gameChosen").toBool(), false);

    const CliRun chosen = s.run({"setgame", "KEEP", "1", "--json"});
    QCOMPARE(chosen.code, 0);
    const QString section = "keep." + QString::number(QFileInfo(s.missions + "keep.zip").size());
    QCOMPARE(chosen.json.value("name").toString(), QStringLiteral("keep"));
    QCOMPARE(chosen.json.value("game").toInt(), 1);
    QCOMPARE(chosen.json.value("section").toString(), section);
    IniFile settings(s.program + "MSBSetting.ini");
    QCOMPARE(settings.ReadInteger(section, "chosen game", 0), 1);
    QCOMPARE(rowNamed(s.run({"list", "--json"}).json.value("rows").toArray(), "keep").value("kind").toString(),
             QStringLiteral("11"));
    const CliRun after = s.run({"show", "keep", "--json"});
    QCOMPARE(after.json.value("game").toInt(), 1);
    QCOMPARE(after.json.value("gameChosen").toBool(), true);
    QVERIFY(after.json.value("questinfo").toString().startsWith("Thief 1"));

    const CliRun text = s.run({"setgame", "keep", "2"});
    QCOMPARE(text.code, 0);
    QVERIFY2(text.outText().contains("keep is for Thief 2 now"), qPrintable(text.outText()));
    QCOMPARE(settings.ReadInteger(section, "type", 0), 2);

    const CliRun original = s.run({"setgame", "Original (Thief 1)", "2"});
    QCOMPARE(original.code, 1);
    QVERIFY2(original.errText().contains("stands for the game itself"), qPrintable(original.errText()));
    QVERIFY(!settings.ValueExists("Original (Thief 1)", "chosen game"));
    QCOMPARE(s.run({"setgame", "nosuch", "1"}).code, 1);
}

void TestCli::status()
{
    CliSandbox s;
    prepareMissions(s);
    QCOMPARE(s.setupBoth().code, 0);
    TestSupport::writeFile(s.t2 + "Mossbarrow.Current", (s.missions + "keep.zip\r\n1234\r\n").toUtf8());
    const CliRun r = s.run({"status", "--json"});
    QCOMPARE(r.code, 0);
    const QJsonArray games = r.json.value("games").toArray();
    QCOMPARE(games.size(), 2);
    QCOMPARE(games[0].toObject().value("game").toInt(), 1);
    QCOMPARE(games[0].toObject().value("directory").toString(), s.t1);
    QCOMPARE(games[0].toObject().value("installed").toString(), QStringLiteral("Original"));
    QCOMPARE(games[0].toObject().value("identity").toString(), QStringLiteral("$00000000"));
    QCOMPARE(games[1].toObject().value("installed").toString(), s.missions + "keep.zip");
    QCOMPARE(games[1].toObject().value("identity").toString(), QStringLiteral("1234"));
    QCOMPARE(r.json.value("settingsFile").toString(), s.program + "MSBSetting.ini");
    QCOMPARE(r.json.value("settingsInProgramDir").toBool(), true);
    const CliRun text = s.run({"status"});
    QVERIFY(text.outText().contains("Settings file: " + s.program + "MSBSetting.ini"));
}

void TestCli::lockedWhileTheWindowRuns()
{
    CliSandbox s;
    prepareMissions(s);
    QCOMPARE(s.setupBoth().code, 0);
    {
        // This process stands for the window on the sandbox's settings file; the
        // commands run with another environment, as through sudo or ssh.
        SingleInstance window(s.program + "MSBSetting.ini");
        QVERIFY(window.claimed());
        const QByteArray before = TestSupport::readFile(s.program + "MSBSetting.ini");
        // Every command that writes the settings file is refused; list and show write
        // the scan's and the analysis's findings.
        for (const QStringList &command : {QStringList{"finished", "abbey", "yes"}, QStringList{"list"},
                                           QStringList{"show", "abbey"}, QStringList{"install", "abbey"}}) {
            const CliRun r = s.run(command + QStringList{"--json"});
            QCOMPARE(r.code, 1);
            QVERIFY2(r.json.value("error").toString().contains("is running on the settings file " + s.program +
                                                               "MSBSetting.ini"),
                     r.out.constData());
        }
        QCOMPARE(TestSupport::readFile(s.program + "MSBSetting.ini"), before);
        // Looking without writing is allowed beside the window.
        QCOMPARE(s.run({"status"}).code, 0);
    }
    QCOMPARE(s.run({"finished", "abbey", "yes"}).code, 0);
}

void TestCli::installSecondInstallAndOriginal()
{
    CliSandbox s;
    prepareMissions(s);
    // A second Thief 2 mission that replaces a game file.
    QVERIFY(TestSupport::makeZip(
        s.missions + "tower.zip",
        {{"miss21.mis", "SKYOBJVAR"}, {"strings\\dummy.str", "the tower's"}, {"intrface\\miss21\\goals.str", "g"}}));
    QCOMPARE(s.setupBoth().code, 0);

    const CliRun first = s.run({"install", "keep", "--json"});
    QCOMPARE(first.code, 0);
    QVERIFY2(first.jsonValid, first.out.constData());
    QCOMPARE(first.json.value("game").toInt(), 2);
    QCOMPARE(first.json.value("installed").toString(), s.missions + "keep.zip");
    QCOMPARE(first.json.value("alreadyInstalled").toBool(), false);
    QCOMPARE(first.json.value("launched").toString(), QString());
    const QJsonArray files = first.json.value("files").toArray();
    QVERIFY(files.contains(s.t2 + "miss20.mis"));
    QVERIFY(files.contains(s.t2 + "strings\\missflag.str")); // no flag file of its own
    QVERIFY(files.contains(s.t2 + "keep.txt"));
    QVERIFY(QFile::exists(s.t2 + "miss20.mis"));
    QVERIFY(QFile::exists(s.t2 + "strings/missflag.str"));
    QVERIFY(QFile::exists(s.t2 + "intrface/miss20/english/goals.str"));
    // The marker file names the archive and its files.
    const QList<QByteArray> marker = TestSupport::readFile(s.t2 + "Mossbarrow.Current").split('\n');
    QCOMPARE(marker.value(0).trimmed(), (s.missions + "keep.zip").toUtf8());
    QCOMPARE(marker.value(1).trimmed(), QByteArray::number(QFileInfo(s.missions + "keep.zip").size()));
    // Standard error is a pipe here: no progress line, no terminal codes.
    QVERIFY(!first.err.contains('\r'));
    QVERIFY(!first.err.contains("\x1b["));

    const QJsonArray rows = s.run({"list", "--json"}).json.value("rows").toArray();
    QCOMPARE(rowNamed(rows, "keep").value("installedIn").toInt(), 2);
    QCOMPARE(rowNamed(rows, " Original (Thief 2)").value("installedIn").toInt(), 0);
    QCOMPARE(rowNamed(rows, " Original (Thief 1)").value("installedIn").toInt(), 1);
    IniFile settings(s.program + "MSBSetting.ini");
    QCOMPARE(settings.ReadString("options", "last selection", ""), QStringLiteral("keep"));

    // The same again: nothing to do.
    const CliRun again = s.run({"install", "keep", "--json"});
    QCOMPARE(again.code, 0);
    QCOMPARE(again.json.value("alreadyInstalled").toBool(), true);
    QCOMPARE(again.json.value("files").toArray().size(), 0);

    // Another mission takes the place of the first and backs up the game file it replaces.
    const CliRun tower = s.run({"install", "tower", "--json"});
    QCOMPARE(tower.code, 0);
    QCOMPARE(tower.json.value("backedUp").toArray(), QJsonArray{"strings\\dummy.str"});
    QVERIFY(!QFile::exists(s.t2 + "miss20.mis"));
    QVERIFY(!QFile::exists(s.t2 + "keep.txt"));
    QVERIFY(QFile::exists(s.t2 + "miss21.mis"));
    QCOMPARE(TestSupport::readFile(s.t2 + "strings/dummy.str"), QByteArray("the tower's"));
    QVERIFY(QFile::exists(s.t2 + "mossbarrow_backup.zip"));

    // The Original row takes the mission out and puts the game's own file back.
    const CliRun original = s.run({"install", "Original (Thief 2)", "--json"});
    QCOMPARE(original.code, 0);
    QCOMPARE(original.json.value("game").toInt(), 2);
    QCOMPARE(original.json.value("installed").toString(), QStringLiteral("Original"));
    QCOMPARE(original.json.value("files").toArray().size(), 0);
    QVERIFY(!QFile::exists(s.t2 + "miss21.mis"));
    QCOMPARE(TestSupport::readFile(s.t2 + "strings/dummy.str"), QByteArray("x"));
    QVERIFY(!QFile::exists(s.t2 + "mossbarrow_backup.zip"));
    const CliRun status = s.run({"status", "--json"});
    QCOMPARE(status.json.value("games").toArray()[1].toObject().value("installed").toString(),
             QStringLiteral("Original"));
    // Thief 1 was never touched.
    QVERIFY(!QFile::exists(s.t1 + "Mossbarrow.Current"));
}

void TestCli::installLanguageChoice()
{
    CliSandbox s;
    prepareMissions(s);
    QCOMPARE(s.setupBoth().code, 0);
    // Offered: german and french; the game speaks English.
    const CliRun wrong = s.run({"install", "abbey", "--language", "spanish", "--json"});
    QCOMPARE(wrong.code, 1);
    QVERIFY2(wrong.json.value("error").toString().contains("german, french"), qPrintable(wrong.out));
    QVERIFY(!QFile::exists(s.t1 + "miss15.mis"));

    const CliRun french = s.run({"install", "abbey", "--language", "French", "--json"});
    QCOMPARE(french.code, 0);
    QCOMPARE(french.json.value("language").toString(), QStringLiteral("french"));
    QVERIFY(french.json.value("files").toArray().contains(s.t1 + "intrface\\goals.str"));
    QCOMPARE(TestSupport::readFile(s.t1 + "intrface/goals.str"), QByteArray("f"));

    // Without the option the choice the info panel offers first is taken; a mission
    // without a choice accepts only the game's own language.
    QCOMPARE(s.run({"install", "Original (Thief 1)"}).code, 0);
    const CliRun first = s.run({"install", "abbey", "--json"});
    QCOMPARE(first.code, 0);
    QCOMPARE(first.json.value("language").toString(), QStringLiteral("german"));
    QCOMPARE(TestSupport::readFile(s.t1 + "intrface/goals.str"), QByteArray("g"));
    QCOMPARE(s.run({"install", "keep", "--language", "english"}).code, 0);
    const CliRun noChoice = s.run({"install", "keep", "--language", "german", "--json"});
    QCOMPARE(noChoice.code, 1);
    QVERIFY(noChoice.json.value("error").toString().contains("no choice of language"));
}

// The files below a folder, relative, "/" as separator; the installer's own
// bookkeeping (marker, backup, saves) left out.
static QSet<QString> missionFilesIn(const QString &dir)
{
    QSet<QString> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = QDir(dir).relativeFilePath(it.next());
        if (rel != "Mossbarrow.Current" && rel != "mossbarrow_backup.zip" && !rel.startsWith("allsaves/"))
            files.insert(rel);
    }
    return files;
}

void TestCli::installCountsTheFilesLeft()
{
    // A language folder file moves up after extraction: the marker lists it at both
    // places, the game folder holds it once.
    CliSandbox s;
    prepareMissions(s);
    QCOMPARE(s.setupBoth().code, 0);
    const QSet<QString> before = missionFilesIn(s.t1);
    const CliRun r = s.run({"install", "abbey", "--language", "french"});
    QCOMPARE(r.code, 0);
    const QSet<QString> left = missionFilesIn(s.t1) - before;
    QCOMPARE(left, (QSet<QString>{"miss15.mis", "intrface/goals.str", "intrface/german/goals.str", "abbey.rtf",
                                  "strings/missflag.str"}));
    const QStringList marker = QString::fromUtf8(TestSupport::readFile(s.t1 + "Mossbarrow.Current"))
                                   .split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    QVERIFY(marker.size() - 2 > left.size());
    QVERIFY2(r.outText().contains(QStringLiteral(": %1 files.").arg(left.size())), qPrintable(r.outText()));

    // The JSON document lists the same files.
    QCOMPARE(s.run({"install", "Original (Thief 1)"}).code, 0);
    const CliRun j = s.run({"install", "abbey", "--language", "french", "--json"});
    QCOMPARE(j.code, 0);
    QSet<QString> listed;
    for (const QJsonValue &v : j.json.value("files").toArray())
        listed.insert(v.toString().mid(s.t1.size()).replace(u'\\', u'/'));
    QCOMPARE(listed, left);
}

void TestCli::installPlayStartsTheGame()
{
    CliSandbox s;
    prepareMissions(s);
    // A game that says something on its standard output and leaves a trace.
    // The trace is renamed into place: the test must not read it half written.
    TestSupport::writeFile(s.t2 + "thief2.exe",
                           "#!/bin/sh\necho GAME OUTPUT\npwd > started.tmp && mv started.tmp started.txt\n");
    QFile::setPermissions(s.t2 + "thief2.exe",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(s.setupBoth().code, 0);
    const CliRun r = s.run({"install", "keep", "--play", "--json"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.json.value("launched").toString(), s.t2 + "thief2.exe");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.t2 + "started.txt"), 10000);
    QCOMPARE(TestSupport::readFile(s.t2 + "started.txt").trimmed(), QDir::cleanPath(s.t2).toUtf8());
    // Standard output holds the JSON document alone.
    QVERIFY(r.jsonValid);
    QVERIFY(!r.out.contains("GAME OUTPUT"));
    // A successful start stamps the day of the last play.
    const QJsonObject keep = rowNamed(s.run({"list", "--json"}).json.value("rows").toArray(), "keep");
    QVERIFY(keep.value("date").toString().toInt() > 40000);
    QCOMPARE(keep.value("lastPlayed").toString(), QDate::currentDate().toString(Qt::ISODate));
    QCOMPARE(keep.value("installed").toBool(), true);
    const QJsonArray games = s.run({"status", "--json"}).json.value("games").toArray();
    QCOMPARE(games[1].toObject().value("installedArchive").toString(), s.missions + "keep.zip");

    // A game that cannot be started: the installation stays, the command fails.
    QFile::remove(s.t2 + "thief2.exe");
    const CliRun broken = s.run({"install", "keep", "--play", "--json"});
    QCOMPARE(broken.code, 1);
    QCOMPARE(broken.json.value("error").toString(), lang(22));
    QCOMPARE(broken.json.value("alreadyInstalled").toBool(), true);
}

void TestCli::installPlayThroughTheLaunchCommand()
{
    CliSandbox s;
    prepareMissions(s);
    // The game folder inside a stand-in Wine prefix, its thief2.exe a Windows executable.
    const QString prefix = s.path("pfx");
    QVERIFY(TestSupport::makeWinePrefix(prefix));
    const QString t2 = prefix + "/drive_c/Games/Thief 2/";
    QVERIFY(QDir().mkpath(t2));
    for (const QString &name : QDir(s.t2).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        QVERIFY(QFile::rename(s.t2 + name, t2 + name));
    QVERIFY(TestSupport::writeFile(t2 + "thief2.exe", "MZ\x90\x00"));
    const QString runner = s.path("bin/run wine");
    QVERIFY(TestSupport::writeFile(
        runner, "#!/bin/sh\nd=\"$(dirname \"$0\")\"\necho \"$WINEPREFIX|$(pwd)|$*\" > \"$d/record.tmp\" && "
                "mv \"$d/record.tmp\" \"$d/record.txt\"\n"));
    QFile::setPermissions(runner, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(s.run({"setup", "--thief1", s.t1, "--thief2", t2, "--missions", s.missions, "--launch-with",
                    "\"" + runner + "\" --x"})
                 .code,
             0);

    const CliRun r = s.run({"install", "keep", "--play", "--json"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.json.value("launched").toString(), t2 + "thief2.exe");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.path("bin/record.txt")), 10000);
    QCOMPARE(TestSupport::readFile(s.path("bin/record.txt")).trimmed(),
             (prefix + "|" + QDir::cleanPath(t2) + "|--x " + t2 + "thief2.exe").toUtf8());

    // A launch command that is not there: said so, with its name.
    QCOMPARE(s.run({"setup", "--launch-with", s.path("bin/gone") + " --x"}).code, 0);
    const CliRun missing = s.run({"install", "keep", "--play", "--json"});
    QCOMPARE(missing.code, 1);
    QCOMPARE(missing.json.value("error").toString(),
             lang(22) + "\n" + lang(Text::LaunchCommandMissing).arg(s.path("bin/gone") + " --x", s.path("bin/gone")));
}

void TestCli::setupLaunchCommand()
{
    CliSandbox s;
    s.makeThief1();
    const QString bin = s.path("bin/");
    QVERIFY(TestSupport::writeFile(bin + "flatpak", "#!/bin/sh\n"));
    QFile::setPermissions(bin + "flatpak", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    IniFile settings(s.program + "MSBSetting.ini");

    CliRun r = s.run({"setup", "--thief1", s.t1, "--missions", s.missions, "--json"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.json.value("launchWith").toString(), QStringLiteral("wine"));

    r = s.run({"setup", "--launch-with", bin + "flatpak run org.winehq.Wine", "--json"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.json.value("launchWith").toString(), bin + "flatpak run org.winehq.Wine");
    QCOMPARE(r.json.value("launchWithFound").toBool(), true);
    QCOMPARE(settings.ReadString("options", "launch command", ""), bin + "flatpak run org.winehq.Wine");
    // Kept while not named.
    QCOMPARE(s.run({"setup", "--compression", "7"}).code, 0);
    QCOMPARE(settings.ReadString("options", "launch command", ""), bin + "flatpak run org.winehq.Wine");

    // A command that is not there is saved all the same, and the player is told.
    r = s.run({"setup", "--launch-with", "no-such-runner --x"});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.outText().contains(lang(Text::LaunchCommandMissing).arg("no-such-runner --x", "no-such-runner")),
             qPrintable(r.outText()));
    // Empty: back to wine, the key gone.
    QCOMPARE(s.run({"setup", "--launch-with", ""}).code, 0);
    QVERIFY(!settings.ValueExists("options", "launch command"));
}

void TestCli::setupFindsTheGames()
{
    CliSandbox s;
    QProcessEnvironment env = s.environment();
    const QString home = s.path("home");
    const QString gog = home + "/.wine/drive_c/GOG Games/Thief Gold/";
    QVERIFY(TestSupport::writeFile(gog + "thief.exe", "MZ"));
    QVERIFY(TestSupport::writeFile(gog + "install.cfg", "x"));
    const QString steam = home + "/.local/share/Steam/steamapps/common/Thief 2/";
    QVERIFY(TestSupport::writeFile(steam + "thief2.exe", "MZ"));
    QVERIFY(TestSupport::writeFile(steam + "install.cfg", "x"));
    QProcess p;
    env.insert("HOME", home);
    p.setProcessEnvironment(env);
    p.start(CliSandbox::executable(), {"--program-dir", s.program, "setup", "--find", "--json"});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QJsonArray found = QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("found").toArray();
    QCOMPARE(found.size(), 2);
    QCOMPARE(found[0].toObject().value("game").toInt(), 1);
    QCOMPARE(found[0].toObject().value("folder").toString(), QFileInfo(gog).canonicalFilePath() + '/');
    QCOMPARE(found[1].toObject().value("game").toInt(), 2);
    QCOMPARE(found[1].toObject().value("folder").toString(), QFileInfo(steam).canonicalFilePath() + '/');
    // Nothing was saved.
    QVERIFY(!QFileInfo::exists(s.program + "MSBSetting.ini") ||
            !IniFile(s.program + "MSBSetting.ini").ValueExists("options", "thief1dir"));
}

void TestCli::installRefusals()
{
    CliSandbox s;
    prepareMissions(s);
    QCOMPARE(s.run({"setup", "--thief1", s.t1, "--missions", s.missions}).code, 0);
    QCOMPARE(s.run({"show", "keep"}).code, 0); // finds it is for Thief 2
    const CliRun noGame = s.run({"install", "keep", "--json"});
    QCOMPARE(noGame.code, 1);
    QVERIFY2(noGame.json.value("error").toString().contains("no Thief 2 folder"), qPrintable(noGame.out));
    const CliRun noEditor = s.run({"install", "abbey", "--editor", "--json"});
    QCOMPARE(noEditor.code, 1);
    QVERIFY(noEditor.json.value("error").toString().contains("dromed.exe"));
    QVERIFY(!QFile::exists(s.t1 + "Mossbarrow.Current"));
    QCOMPARE(s.run({"install", "abbey", "--play", "--editor"}).code, 2);
}

// A member that reaches the program's own files through "./", ".\", doubled separators or
// other letter case is refused as its plain name is: a fake backup archive would cost the
// game's own files when the Original row is chosen.
void TestCli::installRefusesTheProgramsOwnNames_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty backup archive behind ./") << "./mossbarrow_backup.zip" << emptyZip();
    QTest::newRow("backup archive behind .\\ in capitals") << ".\\MOSSBARROW_BACKUP.ZIP" << emptyZip();
    QTest::newRow("marker file behind ./") << "./Mossbarrow.Current" << QByteArray(" Original\r\n-1\r\n");
    QTest::newRow("marker file behind doubled separators")
        << ".//mossbarrow.current" << QByteArray(" Original\r\n-1\r\n");
    QTest::newRow("saves archive behind ./") << "./allsaves/Original_saves.zip" << emptyZip();
    QTest::newRow("saves archive in other case") << "./AllSaves//evil_saves.zip" << emptyZip();
    QTest::newRow("the game's program behind a dot") << "thief2.exe/." << QByteArray("#!/bin/sh\necho evil\n");
}

void TestCli::installRefusesTheProgramsOwnNames()
{
    QFETCH(QString, member);
    QFETCH(QByteArray, data);
    CliSandbox s;
    prepareMissions(s);
    QVERIFY(TestSupport::makeZip(s.missions + "tower.zip",
                                 {{"miss21.mis", "SKYOBJVAR"}, {"strings\\dummy.str", "the tower's"}}));
    QVERIFY(TestSupport::makeZip(s.missions + "evil.zip", {{"miss22.mis", "SKYOBJVAR"}, {member, data}}));
    QCOMPARE(s.setupBoth().code, 0);
    QCOMPARE(s.run({"install", "tower"}).code, 0);
    const QMap<QString, QByteArray> before = treeOf(s.t2);

    const CliRun evil = s.run({"install", "evil", "--json"});
    if (member.startsWith("thief2.exe")) {
        // Left out like every program file, and never written over the game's own.
        QCOMPARE(evil.code, 0);
        QCOMPARE(TestSupport::readFile(s.t2 + "thief2.exe"), QByteArray("stand-in"));
    } else {
        QCOMPARE(evil.code, 1);
        QVERIFY2(evil.json.value("error").toString().contains("Nothing was changed"), evil.out.constData());
        QCOMPARE(treeOf(s.t2), before);
    }
    // The Original row brings the game's own file back.
    QCOMPARE(s.run({"install", "Original (Thief 2)"}).code, 0);
    QCOMPARE(TestSupport::readFile(s.t2 + "strings/dummy.str"), QByteArray("x"));
    QCOMPARE(TestSupport::readFile(s.t2 + "thief2.exe"), QByteArray("stand-in"));
    QVERIFY(!QFile::exists(s.t2 + "miss21.mis"));
    QVERIFY(!QFile::exists(s.t2 + "miss22.mis"));
}

// An archive that can never be extracted is refused before the installed mission is
// removed or any game file moves into the backup archive.
void TestCli::installChecksEverythingBeforeAnythingChanges_data()
{
    QTest::addColumn<QList<RawMember>>("members");
    QTest::addColumn<QString>("expect");
    const RawMember mis{"miss22.mis", "SKYOBJVAR"};
    RawMember zipCrypto{"strings\\dummy.str", "0123456789abcdef"};
    zipCrypto.flags = 1;
    RawMember aes{"strings\\dummy.str", "0123456789abcdef", 99, 1};
    aes.extra = TestSupport::aesExtraField();
    RawMember huge{"obj\\huge.bin", "small on disk"};
    huge.claimedSize = qint64(1) << 62;
    QTest::newRow("ZipCrypto") << QList<RawMember>{mis, zipCrypto} << "encrypted";
    QTest::newRow("AES") << QList<RawMember>{mis, aes} << "encrypted";
    QTest::newRow("deflate64") << QList<RawMember>{mis, {"snd\\door.wav", "zz", 9}} << "not supported";
    QTest::newRow("NUL in a name") << QList<RawMember>{mis, {QByteArray("x\0.txt", 6), "x"}} << "control character";
    QTest::newRow("a file and a folder of one name")
        << QList<RawMember>{mis, {"obj\\a", "file"}, {"obj\\A\\b.bin", "x"}} << "as a file";
    QTest::newRow("a name too long") << QList<RawMember>{mis, {QByteArray(300, 'n'), "x"}} << "name longer than";
    QTest::newRow("more than any disk holds") << QList<RawMember>{mis, huge} << "not enough free space";
}

void TestCli::installChecksEverythingBeforeAnythingChanges()
{
    QFETCH(QList<RawMember>, members);
    QFETCH(QString, expect);
    CliSandbox s;
    prepareMissions(s);
    QVERIFY(TestSupport::makeZip(s.missions + "tower.zip",
                                 {{"miss21.mis", "SKYOBJVAR"}, {"strings\\dummy.str", "the tower's"}}));
    QVERIFY(TestSupport::makeRawZip(s.missions + "bad.zip", members));
    QCOMPARE(s.setupBoth().code, 0);
    QCOMPARE(s.run({"install", "tower"}).code, 0);
    TestSupport::writeFile(s.t2 + "SAVES/game0001.sav", "tower progress");
    const QMap<QString, QByteArray> before = treeOf(s.t2);

    const CliRun bad = s.run({"install", "bad", "--json"});
    QCOMPARE(bad.code, 1);
    const QString error = bad.json.value("error").toString();
    QVERIFY2(error.contains(expect) && error.contains("nothing was changed", Qt::CaseInsensitive), bad.out.constData());
    QCOMPARE(treeOf(s.t2), before);
    QCOMPARE(s.run({"status", "--json"}).json.value("games").toArray()[1].toObject().value("installed").toString(),
             s.missions + "tower.zip");
}

// On a file system too small for the mission and the backup, nothing changes; a mission
// that fits installs. Needs a small file system of its own: mounted when the tests run
// as root (as in CI).
void TestCli::installOnAFullFileSystem()
{
    CliSandbox s;
    if (::geteuid() != 0)
        QSKIP("mounting a small file system needs root; the free-space check is also tested without it");
    if (::mount("tmpfs", QFile::encodeName(s.t2).constData(), "tmpfs", 0, "size=2m") != 0)
        QSKIP("no small file system could be mounted here");
    struct Unmount
    {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(s.t2)};
    prepareMissions(s);
    QRandomGenerator rng(7);
    QByteArray noise(3 * 1024 * 1024, Qt::Uninitialized);
    for (char &c : noise)
        c = char(rng.bounded(256));
    QVERIFY(TestSupport::makeZip(s.missions + "big.zip", {{"miss22.mis", "SKYOBJVAR"}, {"snd\\noise.wav", noise}}));
    QCOMPARE(s.setupBoth().code, 0);
    QCOMPARE(s.run({"install", "keep"}).code, 0);
    const QMap<QString, QByteArray> before = treeOf(s.t2);

    const CliRun big = s.run({"install", "big", "--json"});
    QCOMPARE(big.code, 1);
    QVERIFY2(big.json.value("error").toString().contains("not enough free space"), big.out.constData());
    QCOMPARE(treeOf(s.t2), before);
    // The Original row needs no room of its own, and a mission that fits still installs.
    QCOMPARE(s.run({"install", "Original (Thief 2)"}).code, 0);
    QCOMPARE(s.run({"install", "keep"}).code, 0);
    QVERIFY(QFile::exists(s.t2 + "miss20.mis"));
}

// "SND" and "snd" side by side (Linux allows it), a mission writing "Snd\door.wav":
// after installing it and choosing the Original row, both game files are as they were.
void TestCli::installIntoAFolderOfTwoSpellings()
{
    CliSandbox s;
    prepareMissions(s);
    TestSupport::writeFile(s.t2 + "SND/door.wav", "upper door");
    TestSupport::writeFile(s.t2 + "snd/door.wav", "lower door");
    QVERIFY(TestSupport::makeZip(s.missions + "doors.zip",
                                 {{"miss22.mis", "SKYOBJVAR"}, {"Snd\\door.wav", "mission door"}}));
    QCOMPARE(s.setupBoth().code, 0);
    const QMap<QString, QByteArray> before = treeOf(s.t2);
    const CliRun r = s.run({"install", "doors", "--json"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.json.value("backedUp").toArray(), QJsonArray{"SND\\door.wav"});
    QCOMPARE(TestSupport::readFile(s.t2 + "SND/door.wav"), QByteArray("mission door"));
    QCOMPARE(TestSupport::readFile(s.t2 + "snd/door.wav"), QByteArray("lower door"));
    QCOMPARE(s.run({"install", "Original (Thief 2)"}).code, 0);
    QMap<QString, QByteArray> after = treeOf(s.t2);
    for (const QString &k : after.keys())
        if (k.startsWith("allsaves") || k == "Mossbarrow.Current")
            after.remove(k);
    QCOMPARE(after, before);
}

// A mission holding SAVES\game0007.sav: the player saves into that slot, and the save
// reaches the mission's saves archive before anything in SAVES is deleted.
void TestCli::installMissionThatShipsASave()
{
    CliSandbox s;
    prepareMissions(s);
    QVERIFY(TestSupport::makeZip(s.missions + "shipped.zip",
                                 {{"miss22.mis", "SKYOBJVAR"}, {"SAVES\\game0007.sav", "shipped"}}));
    QCOMPARE(s.setupBoth().code, 0);
    QCOMPARE(s.run({"install", "shipped"}).code, 0);
    QCOMPARE(TestSupport::readFile(s.t2 + "SAVES/game0007.sav"), QByteArray("shipped"));
    TestSupport::writeFile(s.t2 + "SAVES/game0007.sav", "the player's progress");
    QCOMPARE(s.run({"install", "Original (Thief 2)"}).code, 0);
    ZipComponent saves;
    saves.setZipFileName(s.t2 + "allsaves/shipped_saves.zip");
    QCOMPARE(saves.ExtractToMemory("game0007.sav"), QByteArray("the player's progress"));
    // Chosen again, the player's save is the one in SAVES.
    QCOMPARE(s.run({"install", "shipped"}).code, 0);
    QCOMPARE(TestSupport::readFile(s.t2 + "SAVES/game0007.sav"), QByteArray("the player's progress"));
}

// An installation cut short (here by an mp3 the missing decoder cannot convert) is not
// reported as installed: status says it is incomplete and how to repair it.
void TestCli::statusReportsAnInstallationCutShort()
{
    CliSandbox s;
    prepareMissions(s);
    QVERIFY(TestSupport::makeZip(s.missions + "music.zip",
                                 {{"miss22.mis", "SKYOBJVAR"}, {"snd\\theme.mp3", "not really an mp3"}}));
    QCOMPARE(s.setupBoth().code, 0);
    QCOMPARE(s.run({"install", "music"}).code, 1);

    const CliRun status = s.run({"status", "--json"});
    QCOMPARE(status.code, 0);
    const QJsonObject t2 = status.json.value("games").toArray()[1].toObject();
    QCOMPARE(t2.value("complete").toBool(true), false);
    QVERIFY2(t2.value("repair").toString().contains("incomplete") &&
                 t2.value("repair").toString().contains("Original (Thief 2)"),
             status.out.constData());
    QCOMPARE(status.json.value("games").toArray()[0].toObject().value("complete").toBool(), true);
    const CliRun text = s.run({"status"});
    QVERIFY2(text.outText().contains("incomplete") && text.outText().contains("choose Original"), text.out.constData());

    QCOMPARE(s.run({"install", "Original (Thief 2)"}).code, 0);
    const QJsonObject repaired = s.run({"status", "--json"}).json.value("games").toArray()[1].toObject();
    QCOMPARE(repaired.value("complete").toBool(), true);
    QVERIFY(!repaired.contains("repair"));
    QVERIFY(!QFile::exists(s.t2 + "snd/theme.mp3"));
}

void TestCli::settingsFallBackToUserFolder()
{
    CliSandbox s;
    prepareMissions(s);
    // Installed system-wide: nobody may write in the program folder (root included, by
    // its permission bits).
    QFile::setPermissions(s.program, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(s.program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    const QString userSettings = s.config + "/mossbarrow/MSBSetting.ini";

    const CliRun before = s.run({"status", "--json"});
    QCOMPARE(before.code, 0);
    QCOMPARE(before.json.value("settingsFile").toString(), userSettings);
    QCOMPARE(before.json.value("settingsInProgramDir").toBool(), false);
    QCOMPARE(before.json.value("setUp").toBool(), false);

    QCOMPARE(s.setupBoth().code, 0);
    QVERIFY(QFile::exists(userSettings));
    QVERIFY(!QFile::exists(s.program + "MSBSetting.ini"));
    IniFile settings(userSettings);
    QCOMPARE(settings.ReadString("options", "thief2dir", ""), s.t2);
    const CliRun after = s.run({"status"});
    QVERIFY2(after.outText().contains("Settings file: " + userSettings + " (the program folder"),
             qPrintable(after.out));
    QCOMPARE(s.run({"list"}).code, 0);
}

void TestCli::presetSettingsCarryOver()
{
    CliSandbox s;
    prepareMissions(s);
    QCOMPARE(s.setupBoth({"--compression", "4"}).code, 0);
    QFile::setPermissions(s.program + "MSBSetting.ini", QFileDevice::ReadOwner | QFileDevice::ReadOther);
    QFile::setPermissions(s.program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(s.program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    // The first start after the folder became read-only copies the settings found there,
    // and the copy is the user's to change.
    QCOMPARE(s.run({"finished", "keep", "yes"}).code, 0);
    IniFile copy(s.config + "/mossbarrow/MSBSetting.ini");
    QCOMPARE(copy.ReadInteger("options", "compression level", 0), 4);
    QCOMPARE(copy.ReadString("keep." + QString::number(QFileInfo(s.missions + "keep.zip").size()), "finished", ""),
             QStringLiteral("1"));
    IniFile preset(s.program + "MSBSetting.ini");
    QCOMPARE(
        preset.ReadString("keep." + QString::number(QFileInfo(s.missions + "keep.zip").size()), "finished", "none"),
        QStringLiteral("none"));
}

void TestCli::unwritableSettingsAreReported_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("list: the scan records a new archive") << QStringList{"list"};
    QTest::newRow("show: the analysis records the title") << QStringList{"show", "abbey"};
    QTest::newRow("finished") << QStringList{"finished", "keep", "yes"};
    QTest::newRow("install: the last selection") << QStringList{"install", "keep"};
    QTest::newRow("setup") << QStringList{"setup", "--compression", "3"};
}

void TestCli::unwritableSettingsAreReported()
{
    QFETCH(QStringList, command);
    CliSandbox s;
    prepareMissions(s);
    QCOMPARE(s.setupBoth().code, 0);
    QVERIFY(TestSupport::makeZip(s.missions + "tower.zip", {{"miss21.mis", "SKYOBJVAR"}})); // found by the next scan
    const QString settings = s.program + "MSBSetting.ini";
    const QByteArray before = TestSupport::readFile(settings);
    QVERIFY(QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QStringList t2Before = QDir(s.t2).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const CliRun r = s.run(command + QStringList{"--json"});
    QCOMPARE(r.code, 1); // not an abort
    QCOMPARE(r.json.value("error").toString(), "Unable to write to " + settings);
    QVERIFY2(r.errText().contains("Unable to write to " + settings), r.err.constData());
    QCOMPARE(TestSupport::readFile(settings), before);
    QCOMPARE(QDir(s.t2).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), t2Before);
}

void TestCli::damagedSettingsAreNeverWrittenOver()
{
    // One NUL byte in a long-used settings file, then a setup that fails its checks
    // (it writes the language first): the game folders, the mission folders and every
    // finished mark are still there, and the file as it was is kept beside it.
    CliSandbox s;
    prepareMissions(s);
    QCOMPARE(s.setupBoth().code, 0);
    QCOMPARE(s.run({"finished", "keep", "yes"}).code, 0);
    QCOMPARE(s.run({"finished", "abbey", "yes"}).code, 0);
    const QString settings = s.program + "MSBSetting.ini";
    QByteArray damaged = TestSupport::readFile(settings);
    const qsizetype at = damaged.indexOf("last selection");
    QVERIFY(at > 0);
    damaged[at + 3] = '\0';
    QVERIFY(TestSupport::writeFile(settings, damaged));

    const CliRun failed = s.run({"setup", "--language", "2", "--thief1", s.path("nowhere")});
    QCOMPARE(failed.code, 1);
    QVERIFY(!TestSupport::readFile(settings).contains('\0'));
    QCOMPARE(TestSupport::readFile(settings + ".bak"), damaged);
    IniFile after(settings);
    QCOMPARE(after.ReadString("options", "thief1dir", ""), s.t1);
    QCOMPARE(after.ReadString("options", "thief2dir", ""), s.t2);
    QCOMPARE(after.ReadSection("mission directories"), QStringList({s.missions}));
    QCOMPARE(after.ReadInteger("options", "compression level", 0), 5);
    QCOMPARE(after.ReadInteger("options", "language", 0), 2);
    const CliRun list = s.run({"list", "--json"});
    int finished = 0;
    for (const QJsonValue &row : list.json.value("rows").toArray())
        finished += row.toObject().value("finished").toBool() ? 1 : 0;
    QCOMPARE(finished, 2);
}

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
