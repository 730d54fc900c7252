// The demo sandbox as tools/demo.sh --no-start builds it: a program folder that starts
// straight into the list, game folders that pass the setup dialog's checks, and mission
// archives that carry what each is meant to show.
#include "core/fileaccess.h"
#include "core/gamerecords.h"
#include "core/inifile.h"
#include "support/recordingmessageservice.h"
#include "platform/zipcomponent.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Outcome of one child process: its exit code and its standard output and error as text.
struct Run
{
    // -1 when the process did not finish in the time allowed, -2 when it did not exit normally,
    // otherwise its own exit code.
    int code = -1;
    QString out;
    QString err;
};

// Starts program with args in env, and in workDir when one is given, then waits up to ms
// milliseconds. When the wait fails, the process is killed and waited for so that no child
// outlives the test; the result then keeps code -1 and empty output, and err is set to "timed
// out". A program that cannot be started also makes waitForFinished return false, so it is
// reported the same way.
Run runProcess(const QString &program, const QStringList &args, const QProcessEnvironment &env,
               const QString &workDir = QString(), int ms = 60000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    // Mapping a crash to -2 keeps it from ever comparing equal to a real exit code such as 0.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    // Both streams are read only after the process has ended, so they hold its whole output.
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Runs tools/demo.sh from the source tree under bash, in the test's own environment, with the
// build directory as the first argument. Example: demoScript({"--no-start", target}) runs "bash
// <source>/tools/demo.sh <build> --no-start <target>".
Run demoScript(const QStringList &args)
{
    const QString script = TestSupport::sourceDir() + QStringLiteral("/tools/demo.sh");
    return runProcess(QStringLiteral("bash"), QStringList{script, QStringLiteral(MB_BUILD_DIR)} + args,
                      QProcessEnvironment::systemEnvironment());
}

// The last member whose extension is ".mis", as the archive analysis picks it.
QString missionMember(const ZipComponent &zip)
{
    // Each later match overwrites found. With "a.mis" and "sub\b.MIS" the result is "sub\b.MIS".
    // No match gives an empty string, which the tests read as "no mission in this archive".
    QString found;
    for (const ZipMember &m : zip.members())
        if (m.path.toLower().endsWith(QLatin1String(".mis")))
            found = m.path;
    return found;
}

// Lists the language names at indices 1 to 4 of GameLanguageNames that appear as a folder in some
// member path. The names come back in table order, each at most once.
QStringList languageFolders(const ZipComponent &zip)
{
    QStringList found;
    // Index 0 is never searched.
    for (int k = 1; k <= 4; ++k) {
        // Backslashes on both sides require a whole folder name, so a file such as
        // "englishnotes.txt" does not count. The path is lower-cased before the search, but the
        // name is used as stored.
        const QString folder = u'\\' + GameLanguageNames[k] + u'\\';
        for (const ZipMember &m : zip.members()) {
            if (m.path.toLower().contains(folder)) {
                found << GameLanguageNames[k];
                // One matching member is enough, and the break keeps the name from being added
                // twice.
                break;
            }
        }
    }
    return found;
}

// Accepts an ID3 tag at the start or an MPEG frame sync: a first byte of 0xFF and the top three
// bits of the second byte set. Example: 0xFF 0xFB passes, since 0xFB & 0xE0 == 0xE0. Data of two
// bytes or fewer can only pass through the ID3 test.
bool isMp3(const QByteArray &data)
{
    if (data.startsWith("ID3"))
        return true;
    return data.size() > 2 && quint8(data[0]) == 0xFF && (quint8(data[1]) & 0xE0) == 0xE0;
}

} // namespace

// Checks one sandbox, built by initTestCase and shared by every test in declaration order.
// standInShowsTheInstalledMission works on a copy in a private folder.
// programStartsStraightIntoItsList runs the sandbox's program. rebuildsAnEarlierSandbox comes last
// and rebuilds the sandbox in place.
class TestDemoSandbox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void programFolderAndSettings();
    void gameFoldersPassTheSetupChecks_data();
    void gameFoldersPassTheSetupChecks();
    void everyArchiveOpensButTheDamagedOne();
    void missionsCarryWhatTheyShow_data();
    void missionsCarryWhatTheyShow();
    void standInShowsTheInstalledMission();
    void programStartsStraightIntoItsList();
    void refusesAFolderThatIsNoSandbox();
    void rebuildsAnEarlierSandbox();

private:
    // Owns the folder the sandbox is built in; the folder and everything below it go away with the
    // test object.
    QTemporaryDir m_tmp;
    // The canonical sandbox path as the script printed it, without a trailing slash; missions()
    // appends "/missions/".
    QString m_sandbox;
    QString missions() const { return m_sandbox + QStringLiteral("/missions/"); }
};

// When any check here fails, QtTest skips the whole class, since every later test depends on this
// sandbox.
void TestDemoSandbox::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    const QString target = m_tmp.filePath(QStringLiteral("sandbox"));
    const Run r = demoScript({QStringLiteral("--no-start"), target});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Only the path on standard output, for scripts to pick up.
    m_sandbox = r.out.trimmed();
    // The script must print the resolved path, which is why the target is compared through
    // canonicalFilePath and not as given.
    QCOMPARE(m_sandbox, QFileInfo(target).canonicalFilePath());
}

void TestDemoSandbox::programFolderAndSettings()
{
    const QString program = m_sandbox + QStringLiteral("/program/");
    for (const char *name : {"mossbarrow", "Mslanguage.dat", "elamp.esp"})
        QVERIFY2(QFileInfo(program + QLatin1String(name)).isFile(), name);
    // Copies, not links: the program takes its folder from its resolved own path.
    QVERIFY(!QFileInfo(program + QStringLiteral("mossbarrow")).isSymLink());
    QVERIFY(QFileInfo(program + QStringLiteral("mossbarrow")).isExecutable());

    // The defaults 9999 and 0 differ from the expected values, so a missing key fails the
    // comparison instead of passing by chance.
    IniFile settings(program + QStringLiteral("MSBSetting.ini"));
    const QString options = QStringLiteral("options");
    QCOMPARE(settings.ReadString(options, QStringLiteral("thief1dir"), QString()),
             m_sandbox + QStringLiteral("/Thief/"));
    QCOMPARE(settings.ReadString(options, QStringLiteral("thief2dir"), QString()),
             m_sandbox + QStringLiteral("/Thief2/"));
    QCOMPARE(settings.ReadInteger(options, QStringLiteral("compression level"), 9999), 5);
    QCOMPARE(settings.ReadInteger(options, QStringLiteral("language"), 0), 1);
    // The missions folder, with its trailing slash, must be the only key of the section, and its
    // value must be "1".
    QCOMPARE(settings.ReadSection(QStringLiteral("mission directories")), QStringList{missions()});
    QCOMPARE(settings.ReadString(QStringLiteral("mission directories"), missions(), QString()), QStringLiteral("1"));
    // No window section: the main window starts maximized.
    QVERIFY(!settings.SectionExists(QStringLiteral("window")));
}

void TestDemoSandbox::gameFoldersPassTheSetupChecks_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("convict");
    QTest::newRow("Thief 1") << "Thief"
                             << "thief.exe"
                             << "english" << true;
    QTest::newRow("Thief 2") << "Thief2"
                             << "thief2.exe"
                             << "german" << false;
}

void TestDemoSandbox::gameFoldersPassTheSetupChecks()
{
    QFETCH(QString, folder);
    QFETCH(QString, executable);
    QFETCH(QString, language);
    QFETCH(bool, convict);
    // d ends with "/", so file names are appended to it directly.
    const QString d = m_sandbox + u'/' + folder + u'/';

    // What the setup dialog's OK looks for, and what the launch starts.
    for (const QString &exe : {executable, QStringLiteral("dromEd.exe")}) {
        const QFileInfo info(d + exe);
        QVERIFY2(info.isFile() && info.isExecutable(), qPrintable(exe));
        QFile f(d + exe);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // No Windows program: started directly, never through wine.
        QVERIFY(!f.read(2).startsWith("MZ"));
    }
    // Each folder holds only its own game's executable and never the other one.
    QCOMPARE(QFileInfo::exists(d + (folder == QLatin1String("Thief") ? "thief2.exe" : "thief.exe")), false);
    QCOMPARE(QFileInfo::exists(d + QStringLiteral("convict.osm")), convict);

    // The language line as the list rebuild reads it: from its tenth character on.
    const QStringList cfg =
        QString::fromLatin1(TestSupport::readFile(d + QStringLiteral("install.cfg"))).split(QStringLiteral("\r\n"));
    // Every line containing "language" overwrites value, so the last such line wins. mid(9, 256)
    // drops the first nine characters and keeps at most 256 of the rest, and trimming then removes
    // surrounding spaces. Example: "language english" gives "english".
    QString value;
    for (const QString &line : cfg)
        if (line.contains(QLatin1String("language")))
            value = line.mid(9, 256).trimmed();
    QCOMPARE(value, language);

    // Game files that a mission must not cost the player; case resolved like Windows
    // (the Thief 2 folder has its interface folder in capitals).
    for (const char *file : {"strings\\missflag.str", "intrface\\goals.str", "dark.gam", "fam.crf", "snd.crf",
                             "miss1.mis", "SAVES\\game0000.sav", "dromed.cfg"})
        QVERIFY2(FileAccess::fileExists(d + QLatin1String(file)), file);
    // A freshly built folder has no marker of an installed mission.
    QVERIFY(!FileAccess::exists(d + QStringLiteral("Mossbarrow.Current")));
}

void TestDemoSandbox::everyArchiveOpensButTheDamagedOne()
{
    // Messages from the zip component are recorded instead of shown, so they can be counted; the
    // scope object restores the previous service when it ends.
    RecordingMessageService messages;
    ScopedMessageService scope(&messages);
    // Names are sorted, so the loop visits the archives in the same order on every run.
    const QStringList zips = QDir(missions()).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
    QCOMPARE(zips.size(), 14); // a dozen missions, the damaged one, one without a mission
    int missionArchives = 0;
    for (const QString &name : zips) {
        ZipComponent zip;
        zip.setZipFileName(missions() + name);
        if (name == QLatin1String("BrokenDownload.zip")) {
            // The damaged archive opens with no members and an error text. Exactly one recorded
            // message at this point also shows that the archives before it in name order reported
            // nothing.
            QCOMPARE(zip.count(), 0);
            QVERIFY(!zip.lastError().isEmpty());
            QCOMPARE(messages.shown.size(), 1); // the component reports it
            continue;
        }
        QVERIFY2(zip.count() > 0 && zip.lastError().isEmpty(), qPrintable(name + u' ' + zip.lastError()));
        if (!missionMember(zip).isEmpty())
            ++missionArchives;
        // Each member path must pass the component's own safety check, meaning it gets an empty
        // reason.
        for (const ZipMember &m : zip.members())
            QVERIFY2(ZipComponent::unsafeMemberReason(m.path).isEmpty(), qPrintable(m.path));
    }
    // 12 of the 13 archives that open hold a mission member.
    QCOMPARE(missionArchives, 12);
    // Still only one message after all 14 archives, so none of the others reported anything.
    QCOMPARE(messages.shown.size(), 1);
}

// One row per archive under missions/, named without ".zip", listing what that archive must
// contain. An empty notes column means the archive must hold no notes file at all, and mp3s counts
// the members whose names end in ".mp3".
void TestDemoSandbox::missionsCarryWhatTheyShow_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<int>("game");
    QTest::addColumn<QString>("titleLine"); // the line of strings\titles.str, empty: no titles file
    QTest::addColumn<QString>("notes");     // the notes member the program should pick
    QTest::addColumn<QString>("notesText"); // a piece of its text
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<bool>("ownFlags");
    QTest::addColumn<int>("mp3s");

    const QStringList none;
    QTest::newRow("everything") << "BlackwaterVault" << 2 << "title_20: \"The Blackwater Vault\""
                                << "BlackwaterVault.rtf"
                                << "{\\rtf1" << none << false << 1;
    QTest::newRow("plain notes") << "LanternHill" << 1 << "title_17: \"Lantern Hill\""
                                 << "LanternHill.txt"
                                 << "caf\u00e9" << none << false << 0;
    QTest::newRow("windows-1252 notes") << "Stillwater" << 1 << ""
                                        << "Stillwater.txt"
                                        << "M\u00fchle" << none << false << 0;
    QTest::newRow("language folders") << "TwoTongues" << 1 << "title_21: \"Two Tongues\""
                                      << "readme.txt"
                                      << "German" << QStringList{"english", "german"} << false << 0;
    QTest::newRow("language choice") << "RavensLedger" << 2 << "title_22: \"The Raven's Ledger\""
                                     << "RavensLedger.rtf"
                                     << "French" << QStringList{"english", "french"} << false << 0;
    QTest::newRow("foreign language only") << "QuietHarbour" << 2 << "title_23: \"Quiet Harbour\""
                                           << "QuietHarbour.txt"
                                           << "English only" << QStringList{"english"} << false << 2;
    QTest::newRow("own flag file") << "ClocktowerHeist" << 2 << "title_21: \"Clocktower Heist\""
                                   << "ClocktowerHeist.rtf"
                                   << "campaign" << none << true << 0;
    QTest::newRow("replaces game files") << "GlassGarden" << 1 << "title_19: \"The Glass Garden\""
                                         << "GlassGarden.rtf"
                                         << "backup" << none << false << 0;
    QTest::newRow("bare") << "BareBones" << 2 << ""
                          << ""
                          << "" << none << false << 0;
    QTest::newRow("no map") << "FoggyMarsh" << 1 << "title_18: \"Foggy Marsh\""
                            << "docs\\marsh.rtf"
                            << "fog" << none << false << 0;
    QTest::newRow("upper case") << "Downpour" << 2 << "title_25: \"Downpour\""
                                << "DOWNPOUR.RTF"
                                << "capitals" << none << false << 0;
    QTest::newRow("DOS title") << "[T2] Die Gruft" << 2 << "title_26: \"Die Gruft von Sch\u00f6nau\""
                               << "[T2] Die Gruft.txt"
                               << "Sch\u00f6nau" << QStringList{"german"} << false << 0;
}

void TestDemoSandbox::missionsCarryWhatTheyShow()
{
    QFETCH(QString, archive);
    QFETCH(int, game);
    QFETCH(QString, titleLine);
    QFETCH(QString, notes);
    QFETCH(QString, notesText);
    QFETCH(QStringList, languages);
    QFETCH(bool, ownFlags);
    QFETCH(int, mp3s);

    ZipComponent zip;
    // Errors are not shown as messages here; count() > 0 still catches an archive that failed to
    // open.
    zip.reportErrors = false;
    zip.setZipFileName(missions() + archive + QStringLiteral(".zip"));
    QVERIFY(zip.count() > 0);

    // Game detection: only a Thief 2 mission file names the sky object variable.
    const QString mis = missionMember(zip);
    QVERIFY(!mis.isEmpty());
    // The game column is 1 or 2, and the whole mission file is read into memory to look for the
    // marker.
    QCOMPARE(zip.ExtractToMemory(mis).contains("SKYOBJVAR"), game == 2);

    // titles keeps the last member under a strings folder named titles.str; flags records whether
    // the archive carries its own missflag.str.
    QString titles;
    bool flags = false;
    int mp3 = 0;
    for (const ZipMember &m : zip.members()) {
        const QString p = m.path.toLower();
        // The match runs on the lower-cased path, so "Strings\Titles.str" counts as well.
        if (p.contains(QLatin1String("strings\\")) && p.contains(QLatin1String("titles.str")))
            titles = m.path;
        if (p.contains(QLatin1String("strings\\")) && p.contains(QLatin1String("missflag.str")))
            flags = true;
        if (p.endsWith(QLatin1String(".mp3"))) {
            ++mp3;
            // Each member named .mp3 must also begin like an MP3 file, not just carry the name.
            QVERIFY2(isMp3(zip.ExtractToMemory(m.path)), qPrintable(m.path));
        }
    }
    if (titleLine.isEmpty()) {
        QVERIFY(titles.isEmpty());
    } else {
        // Titles are bytes of the game's code pages: UTF-8 is never assumed there.
        const QByteArray bytes = zip.ExtractToMemory(titles);
        QStringDecoder cp1252("windows-1252");
        QString text = cp1252.decode(bytes);
        // Only the "[T2] Die Gruft" row starts with "[T2]". The replacement lets its decoded text
        // match the expected line, which is written with U+00F6.
        if (archive.startsWith(QLatin1String("[T2]"))) {
            QVERIFY(bytes.contains('\x94'));          // the DOS code page's o umlaut
            text.replace(QChar(0x201D), QChar(0xF6)); // 0x94 read as windows-1252
        }
        // The title line is searched as a substring, so the file's other lines do not matter.
        QVERIFY2(text.contains(titleLine), qPrintable(text));
    }
    QCOMPARE(flags, ownFlags);
    QCOMPARE(mp3, mp3s);
    QCOMPARE(languageFolders(zip), languages);

    // With no notes expected, no member may end in .rtf, .txt or .wri.
    if (notes.isEmpty()) {
        for (const ZipMember &m : zip.members())
            for (const char *ext : {".rtf", ".txt", ".wri"})
                QVERIFY2(!m.path.toLower().endsWith(QLatin1String(ext)), qPrintable(m.path));
        return;
    }
    const QByteArray bytes = zip.ExtractToMemory(notes);
    QVERIFY2(!bytes.isEmpty(), qPrintable(notes));
    // Notes are decoded as UTF-8 first. Only when that decoding reports an error are they read as
    // windows-1252, and that fallback is allowed for the Stillwater row alone.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        QStringDecoder cp1252("windows-1252");
        text = cp1252.decode(bytes);
        QCOMPARE(archive, QStringLiteral("Stillwater")); // the one legacy-encoded notes file
    }
    QVERIFY2(text.contains(notesText), qPrintable(text));
}

void TestDemoSandbox::standInShowsTheInstalledMission()
{
    QTemporaryDir work;
    // A copy of the Thief 2 folder, made to look as if QuietHarbour had been installed.
    const QString d = work.filePath(QStringLiteral("Thief2/"));
    // Only the two executables and miss1.mis are copied, so missflag.str is absent and the first
    // report has to say so.
    QVERIFY(QDir().mkpath(d + QStringLiteral("strings")));
    QVERIFY(QFile::copy(m_sandbox + QStringLiteral("/Thief2/thief2.exe"), d + QStringLiteral("thief2.exe")));
    QVERIFY(QFile::copy(m_sandbox + QStringLiteral("/Thief2/dromEd.exe"), d + QStringLiteral("dromEd.exe")));
    QVERIFY(QFile::copy(m_sandbox + QStringLiteral("/Thief2/miss1.mis"), d + QStringLiteral("miss1.mis")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // First run: offscreen, without arguments and in the default working directory; the report
    // must show the unmodified game with nothing installed.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    Run r = runProcess(d + QStringLiteral("thief2.exe"), {}, env, QString(), 20000);
    QCOMPARE(r.code, 0); // offscreen: the report goes to standard output and it ends
    QVERIFY2(r.out.contains(QLatin1String("Thief 2 (demo stand-in")), qPrintable(r.out));
    QVERIFY(r.out.contains(QLatin1String("Installed mission: none, the original game")));
    QVERIFY(r.out.contains(QLatin1String("strings/missflag.str is missing")));

    // The installation is made by hand. The archive's miss23.mis is extracted, and the
    // Mossbarrow.Current marker gets three CR LF lines: the archive path, a number and the
    // installed file. missflag.str skips missions 1 and 22 and gives mission 23 its flags.
    ZipComponent zip;
    zip.setZipFileName(missions() + QStringLiteral("QuietHarbour.zip"));
    QVERIFY(
        TestSupport::writeFile(d + QStringLiteral("miss23.mis"), zip.ExtractToMemory(QStringLiteral("miss23.mis"))));
    QVERIFY(TestSupport::writeFile(
        d + QStringLiteral("Mossbarrow.Current"),
        (missions() + QStringLiteral("QuietHarbour.zip\r\n12345\r\n") + d + QStringLiteral("miss23.mis\r\n"))
            .toUtf8()));
    QVERIFY(TestSupport::writeFile(
        d + QStringLiteral("STRINGS/missflag.str"),
        "miss_1: \"skip\"\r\nmiss_22: \"skip\"\r\nmiss_23: \"no_briefing, no_loadout, end\"\r\n"));
    QVERIFY(QDir(d).rmdir(QStringLiteral("strings")));
    QVERIFY(TestSupport::writeFile(d + QStringLiteral("mossbarrow.dromed"), "load_file miss23.mis\r\n"));

    // Started as the launch starts it: in the game folder, the --stdout switch this time.
    r = runProcess(d + QStringLiteral("thief2.exe"), {QStringLiteral("--stdout")},
                   QProcessEnvironment::systemEnvironment(), d, 20000);
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(QStringLiteral("Installed mission: ") + missions() + QStringLiteral("QuietHarbour.zip")),
             qPrintable(r.out));
    QVERIFY(r.out.contains(QLatin1String("1 file(s) installed")));
    // "2 skipped" counts miss_1 and miss_22, the two entries marked "skip".
    QVERIFY(r.out.contains(QLatin1String("starts with mission 23 (\"no_briefing, no_loadout, end\"), 2 skipped")));
    QVERIFY(r.out.contains(QLatin1String("Would load: miss23.mis")));
    QVERIFY(!r.out.contains(QLatin1String("WARNING")));

    r = runProcess(d + QStringLiteral("dromEd.exe"), {QStringLiteral("--stdout")},
                   QProcessEnvironment::systemEnvironment(), d, 20000);
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(QLatin1String("Editor script: load_file miss23.mis")), qPrintable(r.out));

    // A Thief 2 mission under thief.exe is pointed out.
    QVERIFY(QFile::rename(d + QStringLiteral("thief2.exe"), d + QStringLiteral("thief.exe")));
    r = runProcess(d + QStringLiteral("thief.exe"), {QStringLiteral("--stdout")},
                   QProcessEnvironment::systemEnvironment(), d, 20000);
    QVERIFY2(r.out.contains(QLatin1String("WARNING: a Thief 2 mission in Thief")), qPrintable(r.out));
}

void TestDemoSandbox::programStartsStraightIntoItsList()
{
    // The program is started offscreen from the sandbox, with a test script and a log of the
    // windows it shows.
    QTemporaryDir work;
    const QString script = work.filePath(QStringLiteral("script"));
    const QString log = work.filePath(QStringLiteral("script.log"));
    // The script's single command closes the main form, so the program ends by itself once its
    // list has appeared.
    QVERIFY(TestSupport::writeFile(script, "mainform close\n"));
    const QString runtime = work.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    // Records whether the build folder's settings file existed, so the test can show afterwards
    // that the run neither created nor removed it.
    const QString builtSettings = TestSupport::programDir() + QStringLiteral("/MSBSetting.ini");
    const bool builtSettingsExisted = QFileInfo::exists(builtSettings);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A fresh runtime folder for this run only, owned by the temporary directory.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("MOSSBARROW_TEST_SCRIPT"), script);
    env.insert(QStringLiteral("MOSSBARROW_TEST_LOG"), log);
    // A setup dialog would wait for an answer: the time-out ends that case.
    const Run r = runProcess(m_sandbox + QStringLiteral("/program/mossbarrow"), {}, env, work.path(), 30000);
    QVERIFY2(r.code == 0, qPrintable(r.err));

    const QString shown = QString::fromUtf8(TestSupport::readFile(log));
    QVERIFY2(shown.contains(QLatin1String("show mainform")), qPrintable(shown));
    // The setup dialog never appeared, so the sandbox's settings were accepted as complete.
    QVERIFY2(!shown.contains(QLatin1String("show SetupDlg")), qPrintable(shown));
    // It kept to its own folder: the settings it read are the sandbox's.
    IniFile settings(m_sandbox + QStringLiteral("/program/MSBSetting.ini"));
    QCOMPARE(settings.ReadInteger(QStringLiteral("options"), QStringLiteral("compression level"), 9999), 5);
    // Only the file's existence is compared, before and after the run.
    QCOMPARE(QFileInfo::exists(builtSettings), builtSettingsExisted);
}

void TestDemoSandbox::refusesAFolderThatIsNoSandbox()
{
    // The target folder is not empty and holds no sandbox: the script must exit non-zero, say
    // "refusing" on standard error, and leave keep.txt as the only entry with its content
    // unchanged.
    QTemporaryDir work;
    QVERIFY(TestSupport::writeFile(work.filePath(QStringLiteral("keep.txt")), "mine"));
    const Run r = demoScript({QStringLiteral("--no-start"), work.path()});
    QVERIFY(r.code != 0);
    QVERIFY2(r.err.contains(QLatin1String("refusing")), qPrintable(r.err));
    // Hidden entries are included, so even a dot file left behind by the script fails the check.
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("keep.txt")});
    QCOMPARE(TestSupport::readFile(work.filePath(QStringLiteral("keep.txt"))), QByteArray("mine"));
}

void TestDemoSandbox::rebuildsAnEarlierSandbox()
{
    // Something the player did there is thrown away with the rest.
    QVERIFY(TestSupport::writeFile(m_sandbox + QStringLiteral("/Thief/Mossbarrow.Current"), " Original\r\n-1\r\n"));
    const Run r = demoScript({QStringLiteral("--no-start"), m_sandbox});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out.trimmed(), m_sandbox);
    QVERIFY(!QFileInfo::exists(m_sandbox + QStringLiteral("/Thief/Mossbarrow.Current")));
    QVERIFY(QFileInfo::exists(m_sandbox + QStringLiteral("/missions/BlackwaterVault.zip")));
}

QTEST_GUILESS_MAIN(TestDemoSandbox)
#include "test_demo_sandbox.moc"
