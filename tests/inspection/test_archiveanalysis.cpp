// The archive content analysis on archives built here with makeZip.

#include "core/gamerecords.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "core/languagetable.h"
#include "support/nullprogressview.h"
#include "inspection/archiveanalysis.h"
#include "inspection/darktaggedfile.h"
#include "inspection/gamedecision.h"
#include "inspection/streamcontains.h"
#include "notes/notesfile.h"
#include "platform/zipcomponent.h"
#include "support/fileaccesscounter.h"
#include "support/testsupport.h"

#include "inspection/darkfixtures.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::FixtureMember;
using Members = QList<FixtureMember>;

// Checks the archive analysis on zip archives built during the run. Each test row gets a fresh
// case folder with two game records and an empty settings file (init), makeZip writes the members,
// and analyseArchive runs AnalyseArchive through a FixtureArchive that logs every member read and
// can refuse chosen ones. The tests compare AnalysisResult fields, the keys left in the archive's
// settings section, and the read log, which shows whether a cached decision spared an extraction.
// The language table is filled with "<n>" markers, so a remark or caption reveals which entry it
// came from. The byte-search helpers are probed directly, and a real archive is analysed when one
// is found. Registering Members as a metatype lets data rows carry member lists through QFETCH.
Q_DECLARE_METATYPE(Members)

namespace {

// A fixture archive read through the program's archive component, recording which
// members the analysis asks for; members named in failing cannot be unpacked.
class FixtureArchive
{
public:
    // The member list is taken once here, so paths() stays fixed for this object's life however
    // often read() is called.
    explicit FixtureArchive(const QString &path)
    {
        m_zip.setZipFileName(path);
        // Paths are kept in the order the component reports them; rows such as "two top-level: the
        // later wins" depend on that order following the order the members were written.
        for (const ZipMember &m : m_zip.members())
            m_paths << m.path;
    }
    const QStringList &paths() const { return m_paths; }
    // The request is logged before the refusal check, so a refused member still appears in reads;
    // it yields an empty array, the same as a member that could not be unpacked.
    QByteArray read(const QString &member)
    {
        reads << member;
        if (failing.contains(member))
            return QByteArray();
        return m_zip.ExtractToMemory(member);
    }

    // A new FixtureArchive is made for each analysis, so this log covers one analysis only; a test
    // that analyses twice sees only the second run's reads.
    QStringList reads;   // every member the analysis asked for, in order
    QStringList failing; // members that cannot be unpacked

private:
    ZipComponent m_zip;
    QStringList m_paths;
};

// Every analysis here uses this section name, so tests seed and read keys such as type, game rule,
// chosen game, title and the counters under it.
const QString Section = QStringLiteral("Keep.1000");

// Marker text for language-table entry n, e.g. slot(29) gives "<29>"; initTestCase stores these so
// an expected remark names its entry without fixing its wording.
QString slot(int n)
{
    return QStringLiteral("<%1>").arg(n);
}

// The real mission shipped beside the project (never inside it): the folder named by
// MB_REALFM_DIR, else shared/data/realfm/ beside the source tree or one of its parents.
QString realMissionArchive()
{
    const QString name = QStringLiteral("newbridge.zip");
    // An unset variable and a variable set to an empty value both come back empty here and fall
    // through to the source-tree search.
    const QString given = QString::fromLocal8Bit(qgetenv("MB_REALFM_DIR"));
    // A non-empty variable settles the search: if its folder lacks the archive the result is empty
    // and the source tree is not searched.
    if (!given.isEmpty())
        return QFileInfo::exists(given + u'/' + name) ? given + u'/' + name : QString();
    QDir dir(TestSupport::sourceDir());
    // Tries the source folder and at most three parents, four tries in all; an empty sourceDir
    // skips the loop, since a QDir of an empty path would stand for the working folder.
    for (int up = 0; up < 4 && !TestSupport::sourceDir().isEmpty(); ++up) {
        // The "../" makes each try look beside the current folder, not inside it: for a source
        // folder /a/b the first candidate is /a/shared/data/realfm/newbridge.zip.
        const QString candidate = dir.absoluteFilePath(QStringLiteral("../shared/data/realfm/") + name);
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
        // cdUp fails at the filesystem root, which ends the search before four tries.
        if (!dir.cdUp())
            break;
    }
    // An empty path makes realMission skip instead of fail.
    return QString();
}

} // namespace

// Each data-driven test pairs a _data slot that adds rows with a slot that QFETCHes them; QtTest
// calls init before every row, so each row starts with its own case folder, records and settings.
class TestArchiveAnalysis : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void contentChecksAndCounters_data();
    void contentChecksAndCounters();
    void archiveWithoutMissionFile();
    void gameDecision_data();
    void gameDecision();
    void gameDecisionReadsTheEvidence_data();
    void gameDecisionReadsTheEvidence();
    void chosenGameWins();
    void missionFile_data();
    void missionFile();
    void title_data();
    void title();
    void titleIsLookedUpOnce();
    void titleOfTheGameLanguage_data();
    void titleOfTheGameLanguage();
    void titleOfAnOlderRule_data();
    void titleOfAnOlderRule();
    void languageFolders_data();
    void languageFolders();
    void notesChoice_data();
    void notesChoice();
    void fmIni_data();
    void fmIni();
    void hiddenRichTextLetsTheTextIn_data();
    void hiddenRichTextLetsTheTextIn();
    void remarks_data();
    void remarks();
    void unconfiguredGame();
    void installedArchiveDisablesInstallOnly();
    void editorButton();
    void settingsWrittenInOneRewrite();
    void streamContains_data();
    void streamContains();
    void findBytesFrom();
    void realMission();

private:
    // Builds the archive Keep.zip from the members and analyses it; the members named in
    // failing cannot be unpacked.
    AnalysisResult analyse(const Members &members, const QStringList &failing = {});
    // Analyses an archive that exists already.
    AnalysisResult analyseArchive(const QString &path, const QStringList &failing = {});

    // One temporary folder for the whole run; each case gets its own caseN subfolder beneath it.
    QTemporaryDir m_dir;
    // Only records 1 and 2 are filled in by init; tests index them by the decided game number.
    GameRecordTable m_records;
    // Settings file of the current case; tests read back through it what the analysis wrote.
    std::unique_ptr<IniFile> m_settings;
    // init resets this before replacing m_settings, so it never outlives the IniFile it was built
    // on.
    std::unique_ptr<Settings> m_typed; // the same file setting by setting
    // Kept as a member so its read log can be checked after the analysis; the readMember lambda
    // holds a raw pointer into it.
    std::unique_ptr<FixtureArchive> m_archive;
    // Every (archive path, game) pair the installed callback was asked about, in call order.
    QList<QPair<QString, int>> m_installedQueries;
    // The answer the installed callback gives to each query; only
    // installedArchiveDisablesInstallOnly sets it true.
    bool m_installed = false;
    NullProgressView m_progress;
    // Last text handed to the prefix callback; archiveWithoutMissionFile checks it.
    QString m_prefix;
    // Numbers the case folders: init increments it and analyse uses its current value, so two
    // analyses in one row share one folder, one settings file and one Keep.zip path.
    int m_zipCount = 0;
};

void TestArchiveAnalysis::initTestCase()
{
    // Every case folder lives under this directory, so a failed temporary folder would break every
    // row.
    QVERIFY(m_dir.isValid());
    // Filling each slot with a distinct marker makes any text drawn from the language table
    // recognisable in results.
    for (int n = 1; n <= LanguageSlotCount; ++n)
        SetLang(n, slot(n));
}

void TestArchiveAnalysis::init()
{
    // A fresh table per row keeps a changed language or cleared game folder from leaking into the
    // next row.
    m_records = GameRecordTable();
    // Pre-increment makes the first case "case1"; chosenGameWins and realMission call init again
    // mid-test to get a clean folder and settings.
    const QString root = m_dir.path() + QStringLiteral("/case%1/").arg(++m_zipCount);
    QDir().mkpath(root + "thief1");
    QDir().mkpath(root + "thief2");
    // The trailing slash is kept because tests compare extrBaseDir with this exact string.
    m_records[1].gameDir = root + "thief1/";
    // Both games start with language 1, which the language rows treat as English.
    m_records[1].gameLanguage = 1;
    m_records[2].gameDir = root + "thief2/";
    m_records[2].gameLanguage = 1;
    // Dropped first so the typed view of the old file is gone before that file is replaced.
    m_typed.reset();
    // The new file has nothing written, so ValueExists is false for every key until the analysis
    // or the test writes one.
    m_settings = std::make_unique<IniFile>(root + "MSBSetting.ini");
    m_typed = std::make_unique<Settings>(*m_settings);
    m_installedQueries.clear();
    m_installed = false;
    m_prefix.clear();
}

AnalysisResult TestArchiveAnalysis::analyse(const Members &members, const QStringList &failing)
{
    // The archive is always Keep.zip under missions in the current case folder;
    // installedArchiveDisablesInstallOnly checks that path's ending.
    const QString path = m_dir.path() + QStringLiteral("/case%1/missions/Keep.zip").arg(m_zipCount);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // qFatal ends the whole run, not just this row.
    if (!TestSupport::makeZip(path, members))
        qFatal("fixture archive not written");
    return analyseArchive(path, failing);
}

AnalysisResult TestArchiveAnalysis::analyseArchive(const QString &path, const QStringList &failing)
{
    // Replacing the archive also discards the previous analysis's read log.
    m_archive = std::make_unique<FixtureArchive>(path);
    // Set before the analysis starts, so the first read of a refused member already fails.
    m_archive->failing = failing;
    AnalysisRequest request;
    request.zipFileName = path;
    request.sectionName = Section;
    // The analysis sees the member list as read from the written zip, not the Members given to
    // makeZip.
    request.members = m_archive->paths();
    // The lambda captures this raw pointer rather than the unique_ptr; it stays valid while
    // m_archive holds this archive, which covers the AnalyseArchive call below.
    FixtureArchive *archive = m_archive.get();
    request.readMember = [archive](const QString &m) { return archive->read(m); };
    // The callbacks record what the analysis asks: the installed one logs the archive path and
    // game and answers m_installed, the last one keeps the prefix text in m_prefix.
    const AnalysisContext context{*m_typed, m_records,
                                  [this](const QString &a, int g) {
                                      m_installedQueries << qMakePair(a, g);
                                      return m_installed;
                                  },
                                  &m_progress, [this](const QString &p) { m_prefix = p; }};
    return AnalyseArchive(request, context);
}

// --- content -------------------------------------------------------------------------

void TestArchiveAnalysis::contentChecksAndCounters_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("ticked");
    // Only counter keys that exist in the section are listed, so an empty string means no counter
    // was written at all.
    QTest::addColumn<QString>("counts"); // "key=value ..." for the keys written

    // No members: no box ticked and no counter key written, not even a zero.
    QTest::newRow("empty archive") << QStringList() << QStringList() << "";
    // A path under intrface\miss20 ticks automap while page001.pcx ticks map; mesh\guard.bin ticks
    // creatures and counts as meshes=1; goals, map, automap, script and gamesys tick boxes but
    // write no counter.
    QTest::newRow("one of each") << QStringList{"intrface\\goals.str",
                                                "intrface\\page001.pcx",
                                                "intrface\\miss20\\ra.bin",
                                                "books\\german\\note.str",
                                                "fam\\stone\\wall.pcx",
                                                "mesh\\guard.bin",
                                                "obj\\chair.bin",
                                                "movies\\intro.avi",
                                                "snd\\door.wav",
                                                "scripts\\custom.osm",
                                                "dark.gam"}
                                 << QStringList{"goals",   "map",    "automap", "books",  "textures", "creatures",
                                                "objects", "movies", "sounds",  "script", "gamesys"}
                                 << "books=1 textures=1 meshes=1 objects=1 movies=1 sounds=1";
    // Both the .MP3 and the .WAV under SND count, so sounds=2.
    QTest::newRow("tests ignore letter case")
        << QStringList{"INTRFACE\\GOALS.STR", "SND\\A.MP3", "SND\\B.WAV", "Dark.GAM"}
        << QStringList{"goals", "sounds", "gamesys"} << "sounds=2";
    // Each path has the right folder but a file type that is not counted there, so no box ticks
    // and no counter key is written.
    QTest::newRow("a counter needs both parts")
        << QStringList{"snd\\readme.txt", "movies\\intro.mpg", "fam\\note.txt", "intrface\\x.txt"} << QStringList()
        << "";
    // Folder names are matched anywhere in the path: obj, mesh and snd in one path tick three
    // boxes and add one to each of three counters.
    QTest::newRow("one member counts in several classes")
        << QStringList{"obj\\mesh\\snd\\x.wav"} << QStringList{"creatures", "objects", "sounds"}
        << "meshes=1 objects=1 sounds=1";
    // Neither a .gam.bak file nor a folder named gam marks the game system.
    QTest::newRow("gamesys only by extension") << QStringList{"dark.gam.bak", "gam\\x.txt"} << QStringList() << "";
    // Under fam, six of the nine files count (pcx, GIF, png, dds, tga, bmp); txt, jpg and .pcx.bak
    // do not, and x\i.png is outside fam.
    QTest::newRow("every texture format the games load")
        << QStringList{"fam\\a\\a.pcx", "fam\\a\\b.GIF",    "fam\\a\\c.png", "fam\\a\\d.dds",     "fam\\a\\e.tga",
                       "fam\\a\\f.bmp", "fam\\a\\full.txt", "fam\\a\\g.jpg", "fam\\a\\h.pcx.bak", "x\\i.png"}
        << QStringList{"textures"} << "textures=6";
    // A .nut file under sq_scripts ticks script but writes no counter.
    QTest::newRow("Squirrel scripts") << QStringList{"sq_scripts\\m20_city.nut"} << QStringList{"script"} << "";
    // A .nut outside sq_scripts and a non-.nut file inside it both leave script unticked.
    QTest::newRow("Squirrel scripts only under sq_scripts")
        << QStringList{"scripts\\m20_city.nut", "city.nut", "sq_scripts\\readme.txt"} << QStringList() << "";
    // Three meshes and two objects: each matching member adds one to its counter.
    QTest::newRow("counts add up") << QStringList{"mesh\\a.bin", "mesh\\b.bin", "mesh\\c.bin", "obj\\a.bin",
                                                  "obj\\b.bin"}
                                   << QStringList{"creatures", "objects"} << "meshes=3 objects=2";
}

void TestArchiveAnalysis::contentChecksAndCounters()
{
    QFETCH(QStringList, paths);
    QFETCH(QStringList, ticked);
    QFETCH(QString, counts);
    Members members;
    // Content is irrelevant here; only paths decide boxes and counters.
    for (const QString &p : paths)
        members << FixtureMember{p, "x"};
    const AnalysisResult r = analyse(members);

    // Every box is checked both ways: those listed in ticked must be true and all the others
    // false.
    const QList<QPair<QString, bool>> boxes = {
        {"goals", r.goals},   {"map", r.map},         {"automap", r.automap},     {"textures", r.textures},
        {"sounds", r.sounds}, {"objects", r.objects}, {"creatures", r.creatures}, {"books", r.books},
        {"movies", r.movies}, {"script", r.script},   {"gamesys", r.gamesys}};
    for (const auto &[name, value] : boxes)
        QVERIFY2(value == ticked.contains(name), qPrintable(name));

    QStringList written;
    // Keys are read in this fixed order, so the expected string also pins which counters are
    // absent.
    for (const char *key : {"books", "textures", "meshes", "objects", "movies", "sounds"})
        if (m_settings->ValueExists(Section, key))
            written << QStringLiteral("%1=%2").arg(key).arg(m_settings->ReadInteger(Section, key, -1));
    QCOMPARE(written.join(u' '), counts);
}

// --- game ----------------------------------------------------------------------------

void TestArchiveAnalysis::archiveWithoutMissionFile()
{
    m_settings->WriteInteger(Section, "type", 2); // a stale value is neither read nor changed
    // The goals file is the only member, so there is no mission file to read.
    const AnalysisResult r = analyse({{"intrface\\goals.str", "g"}});
    // Without a mission file the game falls back to 1.
    QCOMPARE(r.game, quint8(1));
    QCOMPARE(r.misfile, QString());
    QCOMPARE(r.missnumber, quint8(0));
    QCOMPARE(m_settings->ReadString(Section, "type", "-"), QString("2"));
    // Nothing at all was read: no mission evidence exists and the goals file is not a notes
    // candidate.
    QVERIFY(m_archive->reads.isEmpty());
    // The extraction folder follows the decided game's record.
    QCOMPARE(r.extrBaseDir, m_records[1].gameDir);
    // The prefix callback receives the marker of table entry 71.
    QCOMPARE(m_prefix, slot(71));
}

void TestArchiveAnalysis::gameDecision_data()
{
    // An empty value means the key is not written at all.
    QTest::addColumn<QString>("storedType"); // empty: absent
    QTest::addColumn<QString>("storedRule"); // "game rule"; empty: absent (the first rule)
    QTest::addColumn<QByteArray>("mission");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<int>("game");
    // Whether miss20.mis was asked for, which shows whether the game was decided afresh.
    QTest::addColumn<bool>("extracted");

    // The marker sits after 5000 bytes and is followed by NULs, so it must be found inside a
    // larger binary body.
    const QByteArray t2 = QByteArray(5000, 'a') + "SKYOBJVAR" + QByteArray(100, '\0');
    const QString now = QString::number(GameRuleVersion);
    // A type stored with the current rule version is trusted: the mission file is not read.
    QTest::newRow("cached 2: nothing extracted") << "2" << now << t2 << false << 2 << false;
    QTest::newRow("cached 1 wins over the file") << "1" << now << t2 << false << 1 << false;
    // Only the low byte of the stored type counts: 258 is 0x102, whose low byte is 2.
    QTest::newRow("cached 258 is 2 in its low byte") << "258" << now << QByteArray("x") << false << 2 << false;
    // A rule version above the current one is trusted as well.
    QTest::newRow("cached by a later rule") << "2"
                                            << "99" << QByteArray("x") << false << 2 << false;
    // A stored 0 is no decision, so the mission is read and its marker gives 2.
    QTest::newRow("0 and SKYOBJVAR") << "0" << now << t2 << false << 2 << true;
    QTest::newRow("absent and SKYOBJVAR") << ""
                                          << "" << t2 << false << 2 << true;
    // The first S starts a match that breaks at the second S; the search must restart there to
    // find the marker.
    QTest::newRow("SKYOBJVAR after a broken match") << "0"
                                                    << "" << QByteArray("xxSSKYOBJVARxx") << false << 2 << true;
    // A partial "SKYOBJVA" then a full marker that ends the data.
    QTest::newRow("SKYOBJVAR at the very end") << "0"
                                               << "" << QByteArray("SKYOBJVA SKYOBJVAR") << false << 2 << true;
    // Eight of the nine marker bytes are not enough; game 1 follows.
    QTest::newRow("only a prefix") << "0"
                                   << "" << QByteArray("SKYOBJVA") << false << 1 << true;
    // The marker is matched with its exact case.
    QTest::newRow("lower case does not count") << "0"
                                               << "" << QByteArray("skyobjvar") << false << 1 << true;
    // The read is attempted and logged, so extracted is true, but the empty result carries no
    // marker and the game falls back to 1.
    QTest::newRow("mission file unreadable") << "0"
                                             << "" << t2 << true << 1 << true;
    // A stored 7 is neither 1 nor 2 in its low byte, so it is decided again even with the current
    // rule.
    QTest::newRow("hand-edited 7 is decided afresh") << "7" << now << t2 << false << 2 << true;
    QTest::newRow("text value decided afresh") << "abc" << now << QByteArray("none") << false << 1 << true;
    // A 2 with no rule version stored counts as the first rule and is decided again; "none"
    // carries no marker, so 1.
    QTest::newRow("2 of the first rule is decided again") << "2"
                                                          << "" << QByteArray("none") << false << 1 << true;
    // Rule 1 is older than the current rule, so a stored 1 is redecided and the marker gives 2.
    QTest::newRow("1 of rule 1 is decided again") << "1"
                                                  << "1" << t2 << false << 2 << true;
    // An unreadable rule version counts as the first rule.
    QTest::newRow("junk rule is the first rule") << "2"
                                                 << "x" << QByteArray("none") << false << 1 << true;
}

void TestArchiveAnalysis::gameDecision()
{
    QFETCH(QString, storedType);
    QFETCH(QString, storedRule);
    QFETCH(QByteArray, mission);
    QFETCH(bool, unreadable);
    QFETCH(int, game);
    QFETCH(bool, extracted);
    // An empty column leaves the key out so the absent case is tested.
    if (!storedType.isEmpty())
        m_settings->WriteString(Section, "type", storedType);
    if (!storedRule.isEmpty())
        m_settings->WriteString(Section, "game rule", storedRule);
    // Read back before the analysis, so a trusted cached value can be compared unchanged
    // afterwards.
    const QString before = m_settings->ReadString(Section, "type", "-");
    const QString ruleBefore = m_settings->ReadString(Section, "game rule", "-");

    // Refusing miss20.mis keeps it listed in the archive while its read returns nothing.
    const AnalysisResult r = analyse({{"miss20.mis", mission}}, unreadable ? QStringList{"miss20.mis"} : QStringList());
    // The read log tells whether the decision was made afresh.
    QCOMPARE(m_archive->reads.contains("miss20.mis"), extracted);
    QCOMPARE(int(r.game), game);
    // The extraction folder is that of the decided game's record.
    QCOMPARE(r.extrBaseDir, m_records[game].gameDir);
    // A decision is cached with the version of its rule; a cached value stays as it was.
    QCOMPARE(m_settings->ReadString(Section, "type", "-"), extracted ? QString::number(game) : before);
    QCOMPARE(m_settings->ReadString(Section, "game rule", "-"),
             extracted ? QString::number(GameRuleVersion) : ruleBefore);
    // No "chosen game" key is written in these rows, so the result is never a user's choice.
    QVERIFY(!r.gameChosen);
}

void TestArchiveAnalysis::gameDecisionReadsTheEvidence_data()
{
    using namespace DarkFixtures;
    QTest::addColumn<Members>("members");
    QTest::addColumn<int>("game");

    // The game system file that the mission file names outranks the marker in deciding game 1.
    QTest::newRow("Thief Gold game system over the marker")
        << Members{{"miss20.mis", DarkFixtures::missionFile("fm.gam", true)}, {"fm.gam", thief1GameSystem()}} << 1;
    QTest::newRow("Thief 2 game system") << Members{{"miss20.mis", DarkFixtures::missionFile("fm.gam", false)},
                                                    {"fm.gam", thief2GameSystem()}}
                                         << 2;
    // A readme line naming the game outranks the marker in the mission file.
    QTest::newRow("readme over the marker")
        << Members{{"miss20.mis", "SKYOBJVAR"}, {"readme.txt", "Game : Thief Gold, NewDark 1.26\r\n"}} << 1;
    // With no other evidence the marker gives game 2.
    QTest::newRow("marker and nothing else") << Members{{"miss20.mis", "SKYOBJVAR"}} << 2;
    // No evidence at all gives game 1.
    QTest::newRow("nothing at all") << Members{{"miss20.mis", "x"}} << 1;
}

void TestArchiveAnalysis::gameDecisionReadsTheEvidence()
{
    QFETCH(Members, members);
    QFETCH(int, game);
    // The first analysis decides from the members and caches the decision with the current rule.
    const AnalysisResult r = analyse(members);
    QCOMPARE(int(r.game), game);
    QCOMPARE(m_settings->ReadInteger(Section, "type", 0), game);
    QCOMPARE(m_settings->ReadInteger(Section, "game rule", 0), GameRuleVersion);
    QVERIFY(r.metadataChanged);
    // Decided once: the next analysis reads no evidence, only the notes it shows.
    const AnalysisResult again = analyse(members);
    QCOMPARE(int(again.game), game);
    // Only the notes file shown, if any, may be read again; the evidence members are not.
    QCOMPARE(m_archive->reads, again.notesMember.isEmpty() ? QStringList() : QStringList{again.notesMember});
    QVERIFY(!again.metadataChanged);
}

void TestArchiveAnalysis::chosenGameWins()
{
    using namespace DarkFixtures;
    // The game system here says game 2.
    const Members t2{{"miss20.mis", DarkFixtures::missionFile("fm.gam", true)}, {"fm.gam", thief2GameSystem()}};
    m_settings->WriteInteger(Section, "type", 2);
    // A stored type of 2 and a chosen game of 1: the choice is expected to win.
    m_settings->WriteInteger(Section, "chosen game", 1);
    const AnalysisResult r = analyse(t2);
    // The choice overrides both the cached type and the evidence.
    QCOMPARE(r.game, quint8(1));
    QVERIFY(r.gameChosen);
    // No member is read: the choice spares the evidence, and neither member is a notes candidate.
    QVERIFY(m_archive->reads.isEmpty());
    QCOMPARE(m_settings->ReadInteger(Section, "type", 0), 1); // the list follows the choice
    QVERIFY(r.metadataChanged);
    QCOMPARE(r.extrBaseDir, m_records[1].gameDir);
    QCOMPARE(r.remarks, slot(32) + "\n" + slot(33) + "\n"); // a Thief 1 mission without a map
    // Kept: a newer rule does not touch it.
    m_settings->WriteInteger(Section, "game rule", 1);
    // With an older rule stored, the choice is still not redecided.
    QCOMPARE(analyse(t2).game, quint8(1));
    QCOMPARE(m_settings->ReadInteger(Section, "chosen game", 0), 1);

    // Without a mission file the choice still names the game; "type" stays untouched.
    init();
    m_settings->WriteInteger(Section, "chosen game", 2);
    // The readme is not a mission file, yet the chosen 2 decides the game.
    QCOMPARE(analyse({{"readme.txt", "x"}}).game, quint8(2));
    // With no mission file the type key is neither read nor written.
    QVERIFY(!m_settings->ValueExists(Section, "type"));
    // Anything but 1 or 2 is no choice.
    init();
    // A chosen 3 is ignored, so the evidence decides.
    m_settings->WriteInteger(Section, "chosen game", 3);
    const AnalysisResult none = analyse(t2);
    // The game system in t2 gives 2.
    QCOMPARE(none.game, quint8(2));
    QVERIFY(!none.gameChosen);
}

void TestArchiveAnalysis::missionFile_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("misfile");
    QTest::addColumn<int>("missnumber");

    // The upper-case name keeps its spelling and its number 20 is still read.
    QTest::newRow("top-level MISS20.MIS keeps its case") << QStringList{"MISS20.MIS"} << "MISS20.MIS" << 20;
    // A mission file in a folder is taken, but gives no number.
    QTest::newRow("in a folder: no number") << QStringList{"maps\\miss20.mis"} << "maps\\miss20.mis" << 0;
    // Of two top-level mission files, the later one in archive order is taken with its own number.
    QTest::newRow("two top-level: the later wins") << QStringList{"miss20.mis", "miss21.mis"} << "miss21.mis" << 21;
    // A later folder file replaces misfile but leaves the number 20 from the earlier top-level
    // name.
    QTest::newRow("later folder file keeps the number")
        << QStringList{"miss20.mis", "maps\\other.mis"} << "maps\\other.mis" << 20;
    QTest::newRow("mission.mis") << QStringList{"mission.mis"} << "mission.mis" << 0;
    // Unlike a folder file, a later mission.mis resets the number to 0.
    QTest::newRow("number then mission.mis") << QStringList{"miss20.mis", "mission.mis"} << "mission.mis" << 0;
    // The file sits inside a folder, so its miss5 name gives no number.
    QTest::newRow("folder named miss...") << QStringList{"missions\\miss5.mis"} << "missions\\miss5.mis" << 0;
    // The file is taken, but 300 does not fit the byte-sized number, so it is 0.
    QTest::newRow("above 255") << QStringList{"miss300.mis"} << "miss300.mis" << 0;
    // 255 is the largest number kept.
    QTest::newRow("255") << QStringList{"miss255.mis"} << "miss255.mis" << 255;
    // A leading zero gives no number, though the title rows still look up title_7 for miss07.mis.
    QTest::newRow("leading zero") << QStringList{"miss07.mis"} << "miss07.mis" << 0;
    // The extension must be exactly .mis; neither file is taken.
    QTest::newRow("not a mission extension") << QStringList{"miss20.mist", "miss20.mis.bak"} << "" << 0;
    // A sign after "miss" gives no number, but the file is still taken.
    QTest::newRow("sign or blank") << QStringList{"miss+5.mis"} << "miss+5.mis" << 0;
    // Names holding line feeds, returns or tabs are skipped, so the earlier miss20.mis and its
    // number stay.
    QTest::newRow("control characters are never taken")
        << QStringList{"miss20.mis", "a\nquit\r.mis", "miss21\t.mis"} << "miss20.mis" << 20;
}

void TestArchiveAnalysis::missionFile()
{
    QFETCH(QStringList, paths);
    QFETCH(QString, misfile);
    QFETCH(int, missnumber);
    Members members;
    for (const QString &p : paths)
        members << FixtureMember{p, "no sky"};
    const AnalysisResult r = analyse(members);
    QCOMPARE(r.misfile, misfile);
    QCOMPARE(int(r.missnumber), missnumber);
    // The state snapshot carries the same mission file and number as the result.
    QCOMPARE(r.state().misfile, misfile);
    QCOMPARE(int(r.state().missnumber), missnumber);
}

// --- title ---------------------------------------------------------------------------

void TestArchiveAnalysis::title_data()
{
    QTest::addColumn<QString>("storedTitle"); // "_absent_": no key
    QTest::addColumn<QString>("missionName");
    QTest::addColumn<QByteArray>("titles"); // empty: no titles file
    QTest::addColumn<QString>("questinfo");
    QTest::addColumn<QString>("stored"); // value read back; "_absent_": none
    QTest::addColumn<bool>("looked");

    // Sentinel used both as "do not write a title" and as the read default that shows no key
    // exists.
    const QString none = QStringLiteral("_absent_");
    // mission.mis has number 0, so title_0 is used; questinfo joins the game label and the quoted
    // title, while the settings keep the title without quotes.
    QTest::newRow("titles line for mission 0")
        << none << "mission.mis" << QByteArray("title_0: \"The Keep\"\r\n") << "Thief 1 : \"The Keep\""
        << "The Keep" << true;
    // The key is built from the mission number, so title_0 is passed over for title_20.
    QTest::newRow("key of the mission number")
        << none << "miss20.mis" << QByteArray("title_0: \"Wrong\"\ntitle_20: \"Right\"\n") << "Thief 1 : \"Right\""
        << "Right" << true;
    // With two title_20 lines the last one is taken.
    QTest::newRow("last matching line wins")
        << none << "miss20.mis" << QByteArray("title_20: \"One\"\ntitle_20: \"Two\"\n") << "Thief 1 : \"Two\""
        << "Two" << true;
    // No line matches the key, so questinfo shows entry 47's marker and an empty title is cached.
    QTest::newRow("key is case-sensitive")
        << none << "miss20.mis" << QByteArray("TITLE_20: \"No\"\n") << "Thief 1 " + slot(47) << "" << true;
    // A one-character title is cached as read, yet questinfo shows the no-title marker.
    QTest::newRow("one-character title counts as none")
        << none << "miss20.mis" << QByteArray("title_20: \"A\"\n") << "Thief 1 " + slot(47) << "A" << true;
    // With no quotes the whole line, key included, becomes the title.
    QTest::newRow("line without quotes is taken whole")
        << none << "miss20.mis" << QByteArray("title_20: Bare") << "Thief 1 : title_20: Bare"
        << "title_20: Bare" << true;
    // No matching line: an empty title is cached so the file is not searched again.
    QTest::newRow("no matching line stores the empty title")
        << none << "miss20.mis" << QByteArray("title_21: \"Other\"\n") << "Thief 1 " + slot(47) << "" << true;
    // A stored empty title means none was found before, so the titles file is not read.
    QTest::newRow("empty stored title: never searched")
        << "\"\""
        << "miss20.mis" << QByteArray("title_20: \"Right\"\n") << "Thief 1 " + slot(47) << "" << false;
    // A stored title is shown as cached and the titles file is not read.
    QTest::newRow("stored title is used")
        << "\"Cached\""
        << "miss20.mis" << QByteArray("title_20: \"Right\"\n") << "Thief 1 : \"Cached\""
        << "Cached" << false;
    // Without a titles file nothing is searched and no title key is written.
    QTest::newRow("no titles file: nothing stored")
        << none << "miss20.mis" << QByteArray() << "Thief 1 " + slot(47) << none << false;
    // The byte 0x94 is taken as the DOS code page and becomes ö.
    QTest::newRow("DOS umlauts in legacy bytes")
        << none << "miss20.mis" << QByteArray("title_20: \"Die H\x94hle\"\n")
        << QString::fromUtf8("Thief 1 : \"Die Höhle\"") << QString::fromUtf8("Die Höhle") << true;
    // The byte 0xE9 is kept as the Windows-1252 letter é.
    QTest::newRow("windows-1252 letters stay")
        << none << "miss20.mis" << QByteArray("title_20: \"Caf\xE9\"\n") << QString::fromUtf8("Thief 1 : \"Café\"")
        << QString::fromUtf8("Café") << true;
    // Bytes that form valid UTF-8 are read as UTF-8 and not remapped.
    QTest::newRow("UTF-8 is not remapped")
        << none << "miss20.mis" << QByteArray("title_20: \"Gr\xC3\xBC\xC3\x9F\"\n")
        << QString::fromUtf8("Thief 1 : \"Grüß\"") << QString::fromUtf8("Grüß") << true;
    // The trailing 0x1A byte does not end up in the title.
    QTest::newRow("DOS end-of-file mark dropped")
        << none << "miss20.mis" << QByteArray("title_20: \"Keep\"\r\n\x1a") << "Thief 1 : \"Keep\""
        << "Keep" << true;
    // The length 23 keeps the embedded NUL and ends the array at "title" just after the U+2028
    // bytes; the expected AB shows the NUL removed and no separator kept.
    QTest::newRow("NUL and Unicode line breaks cannot reach the settings")
        << none << "miss20.mis" << QByteArray("title_20: \"A\0B\"\xE2\x80\xA8title_20: \"C\xC2\x85", 23)
        << "Thief 1 : \"AB\""
        << "AB" << true;
    // The title of 7 is looked up for miss07.mis even though its mission number is 0.
    QTest::newRow("miss07.mis: the title of 7")
        << none << "miss07.mis" << QByteArray("title_0: \"Zero\"\ntitle_7: \"Seven\"\n") << "Thief 1 : \"Seven\""
        << "Seven" << true;
    // No title_7 line: an empty title is cached, as for a numbered name.
    QTest::newRow("miss07.mis without a title of 7 caches none")
        << none << "miss07.mis" << QByteArray("title_0: \"Zero\"\n") << "Thief 1 " + slot(47) << "" << true;
    // mission.mis with no match leaves no title key, unlike a numbered top-level name.
    QTest::newRow("no number given: none found is not cached")
        << none << "mission.mis" << QByteArray("title_20: \"Other\"\n") << "Thief 1 " + slot(47) << none << true;
    // A mission file in a folder likewise caches nothing when no title is found.
    QTest::newRow("mission file in a folder: none found is not cached")
        << none << "maps\\miss20.mis" << QByteArray("title_20: \"Other\"\n") << "Thief 1 " + slot(47) << none << true;
    // 400 x with no closing quote: the stored value is a quote plus 255 x, 256 characters, and
    // questinfo ends with the same 256.
    QTest::newRow("at most 256 characters")
        << none << "miss20.mis" << QByteArray("title_20: \"") + QByteArray(400, 'x')
        << "Thief 1 : \"" + QString(255, u'x') << QString(255, u'x').prepend(u'"') << true;
}

void TestArchiveAnalysis::title()
{
    QFETCH(QString, storedTitle);
    QFETCH(QString, missionName);
    QFETCH(QByteArray, titles);
    QFETCH(QString, questinfo);
    QFETCH(QString, stored);
    QFETCH(bool, looked);
    // Same sentinel as in title_data.
    const QString none = QStringLiteral("_absent_");
    if (storedTitle != none)
        m_settings->WriteString(Section, "title", storedTitle);
    // Game 1 is cached with the current rule, so the mission file is not read and the title logic
    // is tested alone.
    m_settings->WriteInteger(Section, "type", 1);
    m_settings->WriteInteger(Section, "game rule", GameRuleVersion);
    Members members{{missionName, "m"}};
    // An empty titles column leaves the titles file out of the archive.
    if (!titles.isEmpty())
        members << FixtureMember{"strings\\english\\titles.str", titles};
    const AnalysisResult r = analyse(members);
    QCOMPARE(r.questinfo, questinfo);
    // The sentinel default shows whether a title key was written at all.
    QCOMPARE(m_settings->ReadString(Section, "title", none), stored);
    // Whether the titles file was read shows whether the cache was trusted.
    QCOMPARE(m_archive->reads.contains("strings\\english\\titles.str"), looked);
    if (!titles.isEmpty())
        QCOMPARE(r.titlesfile, QString("strings\\english\\titles.str"));
}

void TestArchiveAnalysis::titleIsLookedUpOnce()
{
    // The marker makes this game 2; the titles file sits directly under strings.
    const Members members{{"miss20.mis", "SKYOBJVAR"}, {"strings\\titles.str", "title_20: \"Cold\"\n"}};
    const AnalysisResult first = analyse(members);
    QCOMPARE(first.questinfo, QString("Thief 2 : \"Cold\""));
    // The first run reads the mission file, then the titles file, in that order.
    QCOMPARE(m_archive->reads, QStringList({"miss20.mis", "strings\\titles.str"}));
    // Same folder and settings: type and title are cached now.
    const AnalysisResult second = analyse(members);
    QCOMPARE(second.questinfo, first.questinfo);
    QCOMPARE(second.game, quint8(2));
    // The second run reads nothing, yet gives the same game and questinfo.
    QVERIFY(m_archive->reads.isEmpty());
}

void TestArchiveAnalysis::titleOfTheGameLanguage_data()
{
    QTest::addColumn<int>("gameLanguage");
    QTest::addColumn<Members>("titles");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("titlesfile");

    // Windows-1251 bytes of a Russian title, which a Western code page turns into junk.
    const QByteArray russian = "title_20: \"\xcf\xf0\xee \xf1\xf3\xe4\xfc\xe1\xf3\"\r\n";
    // Same key as the other files, so only the file chosen decides the title.
    const QByteArray english = "title_20: \"Making a Profit\"\r\n";
    const QByteArray german = "title_20: \"Gewinn machen\"\r\n";
    const QByteArray placeholder = "placeholder: the translation is not here\r\n";
    // File-name case differs between the folders; the choice must ignore it.
    const Members several{{"strings\\english\\TITLES.STR", english},
                          {"strings\\german\\titles.str", german},
                          {"strings\\russian\\TITLES.STR", russian}};
    // Language 1 picks the english folder although the russian file comes last.
    QTest::newRow("English game: English, not the last file") << 1 << several << "Making a Profit"
                                                              << "strings\\english\\TITLES.STR";
    // Language 2 picks the german folder.
    QTest::newRow("German game: German") << 2 << several << "Gewinn machen"
                                         << "strings\\german\\titles.str";
    // Language 3 has no folder here, so English is used.
    QTest::newRow("French game: English") << 3 << several << "Making a Profit"
                                          << "strings\\english\\TITLES.STR";
    // Language 0 means none known, so English is used.
    QTest::newRow("no language known: English") << 0 << several << "Making a Profit"
                                                << "strings\\english\\TITLES.STR";
    // The own-language file lacks title_20, so the title comes from English, while titlesfile
    // still names the german file.
    QTest::newRow("own language a placeholder: English")
        << 2 << Members{{"strings\\german\\titles.str", placeholder}, {"strings\\english\\titles.str", english}}
        << "Making a Profit"
        << "strings\\german\\titles.str";
    // No english folder: the file at the top of strings is used over the russian one.
    QTest::newRow("no English: the one at the top")
        << 1 << Members{{"strings\\russian\\titles.str", russian}, {"strings\\titles.str", german}} << "Gewinn machen"
        << "strings\\titles.str";
    // titlesfile names the first file, but the title comes from the italian file because the first
    // has no title_20.
    QTest::newRow("only another language: the first")
        << 1 << Members{{"strings\\russian\\titles.str", placeholder}, {"strings\\italian\\titles.str", german}}
        << "Gewinn machen"
        << "strings\\russian\\titles.str";
}

void TestArchiveAnalysis::titleOfTheGameLanguage()
{
    QFETCH(int, gameLanguage);
    QFETCH(Members, titles);
    QFETCH(QString, title);
    QFETCH(QString, titlesfile);
    // Only record 1's language changes; the mission has no marker, so game 1 is decided.
    m_records[1].gameLanguage = quint8(gameLanguage);
    const AnalysisResult r = analyse(Members{{"miss20.mis", "x"}} + titles);
    // The result holds the title in quotes.
    QCOMPARE(r.title, u'"' + title + u'"');
    // The settings hold it without quotes.
    QCOMPARE(m_settings->ReadString(Section, "title", "_"), title);
    QCOMPARE(r.titlesfile, titlesfile);
    // The state snapshot carries the same titles file.
    QCOMPARE(r.state().titlesfile, titlesfile);
}

void TestArchiveAnalysis::titleOfAnOlderRule_data()
{
    QTest::addColumn<QString>("storedTitle");
    QTest::addColumn<Members>("titles");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("looked");

    // The single line has no line end; the title is still found.
    const Members one{{"strings\\english\\titles.str", "title_20: \"Right\""}};
    const Members two{{"strings\\english\\titles.str", "title_20: \"Right\""},
                      {"strings\\russian\\titles.str", "title_20: \"\xcf\xf0\xee\""}};
    // Neither file has a title_20 line.
    const Members twoWithout{{"strings\\english\\titles.str", "x"}, {"strings\\russian\\titles.str", "y"}};
    // An empty title stored under the first rule is searched again.
    QTest::newRow("none found before: looked up again") << "" << one << "Right" << true;
    // A title cached when there was one titles file is kept without reading it.
    QTest::newRow("found in one file before: kept") << "Cached" << one << "Cached" << false;
    // With several titles files the first rule's title is not trusted and is looked up again.
    QTest::newRow("taken from one of several files: looked up again") << "Junk" << two << "Right" << true;
    // The search finds nothing, so the cached title stays.
    QTest::newRow("a title is never traded for none") << "Cached" << twoWithout << "Cached" << true;
}

void TestArchiveAnalysis::titleOfAnOlderRule()
{
    QFETCH(QString, storedTitle);
    QFETCH(Members, titles);
    QFETCH(QString, stored);
    QFETCH(bool, looked);
    // Cached by the first rule: no rule version in the section.
    m_settings->WriteInteger(Section, "type", 1);
    // An empty column stands for a cached "none", written as two quotes.
    m_settings->WriteString(Section, "title", storedTitle.isEmpty() ? QStringLiteral("\"\"") : storedTitle);
    const AnalysisResult r = analyse(Members{{"miss20.mis", "x"}} + titles);
    QCOMPARE(m_settings->ReadString(Section, "title", "_"), stored);
    QCOMPARE(r.title, u'"' + stored + u'"');
    bool read = false;
    // Looked up means any of the row's titles files was read.
    for (const FixtureMember &m : titles)
        read = read || m_archive->reads.contains(m.name);
    QCOMPARE(read, looked);
    // After the analysis the section carries the current rule version.
    QCOMPARE(m_settings->ReadInteger(Section, "game rule", 0), GameRuleVersion);
    // Once: the next analysis reads no titles file.
    analyse(Members{{"miss20.mis", "x"}} + titles);
    // Upgraded to the current rule, the next run reads no titles file.
    QVERIFY(m_archive->reads.isEmpty());
}

// --- language folders ----------------------------------------------------------------

void TestArchiveAnalysis::languageFolders_data()
{
    QTest::addColumn<int>("gameLanguage");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("remarks"); // before the goals and map remarks

    // Entry 29's marker, then a line end.
    const QString r29 = slot(29) + "\n";
    // Entry 30's marker set off by blank lines; it follows r29 when both appear.
    const QString r30 = "\n" + slot(30) + "\n\n";
    // The game's own German folder is present, so nothing is listed and no remark given.
    QTest::newRow("own folder present") << 2 << QStringList{"books\\german\\a.str", "books\\english\\a.str"}
                                        << QStringList() << false << "";
    // A single foreign folder is listed, but one item keeps the combo hidden; entry 29 is the
    // remark.
    QTest::newRow("only english, German game")
        << 2 << QStringList{"intrface\\english\\goals.str"} << QStringList{"english"} << false << r29;
    // Two foreign folders show the combo and add entry 30 after entry 29.
    QTest::newRow("english and french, German game")
        << 2 << QStringList{"books\\french\\a.str", "intrface\\english\\goals.str"} << QStringList{"english", "french"}
        << true << r29 + r30;
    // A language name as a top-level folder does not count; it must sit inside another folder.
    QTest::newRow("top-level folder sets no flag")
        << 2 << QStringList{"german\\goals.str", "english\\x.str"} << QStringList() << false << "";
    // With no game language, any language folder counts as foreign.
    QTest::newRow("no game language, one folder")
        << 0 << QStringList{"strings\\german\\x.str"} << QStringList{"german"} << false << r29;
    // No language folder: nothing listed, no remark.
    QTest::newRow("no game language, no folder") << 0 << QStringList{"strings\\x.str"} << QStringList() << false << "";
    // Language 4 has its own folder present, so nothing is listed.
    QTest::newRow("all four, Spanish game")
        << 4 << QStringList{"a\\english\\x", "a\\german\\x", "a\\french\\x", "a\\spanish\\x"} << QStringList() << false
        << "";
    // Items follow table order german, french, spanish, not archive order; A\GERMAN matches with
    // any case and is listed in lower case.
    QTest::newRow("three foreign, table order") << 1 << QStringList{"a\\spanish\\x", "a\\french\\x", "A\\GERMAN\\X"}
                                                << QStringList{"german", "french", "spanish"} << true << r29 + r30;
    // germany and xfrench contain a language name but are not whole folder names.
    QTest::newRow("name must be a whole folder")
        << 1 << QStringList{"a\\germany\\x", "a\\xfrench\\x"} << QStringList() << false << "";
}

void TestArchiveAnalysis::languageFolders()
{
    QFETCH(int, gameLanguage);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, items);
    QFETCH(bool, visible);
    QFETCH(QString, remarks);
    m_records[1].gameLanguage = quint8(gameLanguage);
    // Goals and a map are present so the goals and map remarks stay out and only the language
    // remarks remain.
    Members members{{"intrface\\goals.str", "g"}, {"intrface\\page001.pcx", "p"}};
    for (const QString &p : paths)
        members << FixtureMember{p, "x"};
    const AnalysisResult r = analyse(members);
    QCOMPARE(r.languageItems, items);
    // The first item is selected when there is one, else the index is -1.
    QCOMPARE(r.languageIndex, items.isEmpty() ? -1 : 0);
    QCOMPARE(r.languageComboVisible, visible);
    QCOMPARE(r.remarks, remarks);
    // The notes caption shows whenever there is any remark.
    QCOMPARE(r.notesCaptionVisible, !remarks.isEmpty());
    // QStringList::value(0) gives an empty string when no item exists, the expected selection
    // then.
    QCOMPARE(r.state().selectedLanguage(), items.value(0));
}

// --- notes ---------------------------------------------------------------------------

void TestArchiveAnalysis::notesChoice_data()
{
    QTest::addColumn<Members>("members");
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("rtf");

    // Rich text with a visible phrase.
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Keep notes\\par}";
    // A font table and a generator group only: rich text with nothing visible.
    const QByteArray emptyRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\generator Writer;}}";
    // A notes file named like the archive (keep, as in Keep.zip) outranks a readme.
    QTest::newRow("named txt beats a readme")
        << Members{{"readme.txt", "r"}, {"docs\\keep.txt", "k"}} << QStringList() << "docs\\keep.txt" << false;
    // Name matching ignores case and archive order.
    QTest::newRow("named txt beats a readme, other order")
        << Members{{"docs\\Keep.TXT", "k"}, {"readme.txt", "r"}} << QStringList() << "docs\\Keep.TXT" << false;
    // A rich text of the archive's name replaces a text file of that name.
    QTest::newRow("rtf replaces txt") << Members{{"keep.txt", "k"}, {"keep.rtf", rtf}} << QStringList() << "keep.rtf"
                                      << true;
    // Once the rich text is chosen, a later text file of the same name does not replace it.
    QTest::newRow("txt never replaces rtf")
        << Members{{"keep.rtf", rtf}, {"keep.txt", "k"}} << QStringList() << "keep.rtf" << true;
    // The first named text file stays; the second does not replace it.
    QTest::newRow("second named txt does not replace the first")
        << Members{{"a\\keep.txt", "1"}, {"b\\keep.txt", "2"}} << QStringList() << "a\\keep.txt" << false;
    // The named rich text shows nothing, so the text file of that name is chosen.
    QTest::newRow("named rtf without text lets txt in")
        << Members{{"keep.rtf", emptyRtf}, {"keep.txt", "k"}} << QStringList() << "keep.txt" << false;
    // With no named file, the first rich text is taken although a text file comes earlier.
    QTest::newRow("first rtf, else txt, else wri: rtf")
        << Members{{"a.txt", "a"}, {"b.wri", "b"}, {"c.rtf", rtf}, {"d.rtf", rtf}} << QStringList() << "c.rtf" << true;
    // No rich text: the first text file, its extension matched with any case.
    QTest::newRow("first rtf, else txt, else wri: txt")
        << Members{{"b.wri", "b"}, {"a.TXT", "a"}, {"e.txt", "e"}} << QStringList() << "a.TXT" << false;
    // No rich text or text file: the .wri file; a .doc is never chosen.
    QTest::newRow("first rtf, else txt, else wri: wri")
        << Members{{"b.wri", "b"}, {"x.doc", "x"}} << QStringList() << "b.wri" << false;
    QTest::newRow("no notes") << Members{{"x.doc", "x"}} << QStringList() << "" << false;
    // A file at the top of the archive beats one in a folder, even a rich text; books\english is
    // the game's own and never chosen.
    QTest::newRow("a text at the top before one deep in a folder")
        << Members{{"extras\\notes.rtf", rtf}, {"books\\english\\dev.txt", "dev"}, {"readme.txt", "r"}} << QStringList()
        << "readme.txt" << false;
    // A docs folder ranks before other folders.
    QTest::newRow("a documents folder before another folder")
        << Members{{"extras\\notes.txt", "e"}, {"docs\\info.txt", "d"}} << QStringList() << "docs\\info.txt" << false;
    // In another folder the same order holds: the text file beats the .wri.
    QTest::newRow("another folder when nothing else") << Members{{"extras\\notes.wri", "w"}, {"extras\\notes.txt", "e"}}
                                                      << QStringList() << "extras\\notes.txt" << false;
    // Files under books, strings, intrface and subtitles are never offered as notes.
    QTest::newRow("never the game's own texts") << Members{{"books\\a.txt", "b"},
                                                           {"strings\\b.txt", "s"},
                                                           {"intrface\\c.rtf", rtf},
                                                           {"subtitles\\english\\d.txt", "t"}}
                                                << QStringList() << "" << false;
    // The named rich text cannot be read, so neither it nor the text file of that name is shown;
    // the other rich text is chosen.
    QTest::newRow("unreadable named rtf clears the viewer")
        << Members{{"keep.txt", "k"}, {"keep.rtf", rtf}, {"other.rtf", rtf}} << QStringList{"keep.rtf"} << "other.rtf"
        << true;
    // A refused candidate is passed over and the next rich text is taken.
    QTest::newRow("unreadable candidate is passed over")
        << Members{{"a.rtf", rtf}, {"b.rtf", rtf}} << QStringList{"a.rtf"} << "b.rtf" << true;
    // HTML ranks with plain text; a rich text of the same name still wins.
    const QByteArray html = "<html><body><p>Keep notes</p></body></html>";
    // A named .HTM outranks the readme, like a named text file.
    QTest::newRow("named html") << Members{{"readme.txt", "r"}, {"Keep.HTM", html}} << QStringList() << "Keep.HTM"
                                << false;
    // A rich text of the same name outranks the HTML file.
    QTest::newRow("named rtf beats named html")
        << Members{{"keep.html", html}, {"keep.rtf", rtf}} << QStringList() << "keep.rtf" << true;
    // A named HTML file does not replace a named text file that came first.
    QTest::newRow("named html never replaces named txt")
        << Members{{"keep.txt", "k"}, {"keep.html", html}} << QStringList() << "keep.txt" << false;
    // HTML and plain text rank together, so the first of them in archive order wins.
    QTest::newRow("first of txt and html")
        << Members{{"b.wri", "b"}, {"info.html", html}, {"a.txt", "a"}} << QStringList() << "info.html" << false;
    // Rich text ranks before HTML.
    QTest::newRow("rtf before html") << Members{{"info.htm", html}, {"c.rtf", rtf}} << QStringList() << "c.rtf" << true;
}

// fm.ini at the top of the archive: InfoFile before every other rule, NiceName when the
// titles file gives no title, Descr when there are no notes, ReleaseDate and Tags.
void TestArchiveAnalysis::fmIni_data()
{
    QTest::addColumn<Members>("members");
    QTest::addColumn<QString>("notesMember");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("releaseDate");
    QTest::addColumn<QStringList>("tags");
    // A minimal rich text, enough to make keep.rtf a candidate.
    const QByteArray rtf = "{\\rtf1 Rich}";
    // InfoFile with a slash and other case matches docs\english.txt ahead of keep.rtf; no titles
    // file exists, so NiceName gives the title.
    QTest::newRow("InfoFile before the named rich text")
        << Members{{"fm.ini", "NiceName=The Keep\r\nInfoFile=docs/English.txt\r\n"},
                   {"keep.rtf", rtf},
                   {"docs\\english.txt", "chosen"},
                   {"miss20.mis", "m"}}
        << "docs\\english.txt"
        << "chosen"
        << "\"The Keep\""
        << "" << QStringList();
    // Keys match with any case; 0x5F5E1000 is 1600000000 seconds, shown as 2020-09-13; tags split
    // at the comma and semicolon, keeping author:Me whole; with no NiceName the title is empty.
    QTest::newRow("InfoFile that is missing: the other rules")
        << Members{{"FM.INI", "infofile=nothere.txt\nreleasedate=0x5F5E1000\ntags=heist, city; author:Me"},
                   {"keep.txt", "named"}}
        << "keep.txt"
        << "named"
        << "\"\""
        << "2020-09-13" << QStringList{"heist", "city", "author:Me"};
    // A titles-file title beats NiceName; 1600000000 in decimal gives the same date; fm.ini has no
    // Descr, so no notes.
    QTest::newRow("titles file wins over NiceName") << Members{{"fm.ini", "NiceName=Nice\nReleaseDate=1600000000"},
                                                               {"miss20.mis", "m"},
                                                               {"strings\\titles.str", "title_20: \"From titles\""}}
                                                    << ""
                                                    << ""
                                                    << "\"From titles\""
                                                    << "2020-09-13" << QStringList();
    // Descr becomes the notes with its literal \n turned into a line break, fm.ini is named as the
    // notes member, and a date in words is read as 2020-09-13.
    QTest::newRow("Descr when there are no notes")
        << Members{{"fm.ini", "NiceName=Nice\nDescr=A short heist.\\nTwo lines.\nReleaseDate=13 September 2020"}}
        << "fm.ini"
        << "A short heist.\nTwo lines."
        << "\"Nice\""
        << "2020-09-13" << QStringList();
    // Only an fm.ini at the top counts, so one in a folder gives no title, notes, date or tags.
    QTest::newRow("fm.ini in a folder is not the mission's") << Members{{"extras\\fm.ini", "NiceName=Nice"}} << ""
                                                             << ""
                                                             << "\"\""
                                                             << "" << QStringList();
}

void TestArchiveAnalysis::fmIni()
{
    QFETCH(Members, members);
    QFETCH(QString, notesMember);
    QFETCH(QString, notes);
    QFETCH(QString, title);
    QFETCH(QString, releaseDate);
    QFETCH(QStringList, tags);
    const AnalysisResult r = analyse(members);
    QCOMPARE(r.notesMember, notesMember);
    // Compared as plain text so rich and plain notes can share one column.
    QCOMPARE(notesPlainText(r.notes), notes);
    // A result title of "_" is taken as the empty title in this comparison.
    QCOMPARE(r.title == QLatin1String("\"_\"") ? QStringLiteral("\"\"") : r.title, title);
    QCOMPARE(r.releaseDate, releaseDate);
    QCOMPARE(r.tags, tags);
    // Only when the quotes enclose at least one character.
    if (title.size() > 2) {
        QVERIFY2(r.questinfo.endsWith(title), qPrintable(r.questinfo));
        // Cached: the list shows it, and the next analysis finds it there.
        QCOMPARE(u'"' + m_settings->ReadString(Section, "title", "_") + u'"', title);
    }
    // Always true when no date is expected, since every string contains the empty one.
    QCOMPARE(r.missionFacts().contains(releaseDate), true);
}

void TestArchiveAnalysis::notesChoice()
{
    QFETCH(Members, members);
    QFETCH(QStringList, failing);
    QFETCH(QString, shown);
    QFETCH(bool, rtf);
    // Read before the analysis so the check below shows the analysis itself ran events.
    const int eventsBefore = m_progress.eventRuns();
    const AnalysisResult r = analyse(members, failing);
    QCOMPARE(r.notesMember, shown);
    QCOMPARE(r.notesRtf, rtf);
    QCOMPARE(r.notes.isEmpty(), shown.isEmpty());
    // The analysis processed events on the progress view at least once.
    QVERIFY(m_progress.eventRuns() > eventsBefore);
    // The status text is left empty when the analysis ends.
    QCOMPARE(m_progress.statusText(), QString());
}

// A notes file named like the archive in rich text replaces the text beside it; when
// the viewer would show nothing of it, the text comes back. The analysis asks the
// viewer's own reader, so every group the viewer hides counts as nothing.
void TestArchiveAnalysis::hiddenRichTextLetsTheTextIn_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("shown");
    // Only a hidden comment group.
    QTest::newRow("comment") << QByteArray("{\\rtf1{\\comment hidden}}") << "keep.txt";
    QTest::newRow("index entry") << QByteArray("{\\rtf1{\\xe x}}") << "keep.txt";
    QTest::newRow("table of contents entry") << QByteArray("{\\rtf1{\\tc x}}") << "keep.txt";
    QTest::newRow("shape property") << QByteArray("{\\rtf1{\\sp{\\sn a}{\\sv b}}}") << "keep.txt";
    // A UTF-8 byte-order mark in front of the document.
    QTest::newRow("byte-order mark before the document")
        << QByteArray("\xEF\xBB\xBF{\\rtf1{\\comment hidden}}") << "keep.txt";
    QTest::newRow("byte-order mark before an empty document") << QByteArray("\xEF\xBB\xBF{\\rtf1}") << "keep.txt";
    // A blank in front of the document.
    QTest::newRow("blank before the document") << QByteArray(" {\\rtf1}") << "keep.txt";
    // A line end in front of a document with one empty paragraph.
    QTest::newRow("line end before the document") << QByteArray("\r\n{\\rtf1\\pard\\par}") << "keep.txt";
    // One paragraph mark and no text.
    QTest::newRow("one paragraph mark") << QByteArray("{\\rtf1\\pard\\par}") << "keep.txt";
    // 300 opening braces never closed, with x at the innermost level.
    QTest::newRow("groups nested too deep to show") << QByteArray("{\\rtf1") + QByteArray(300, '{') + "x"
                                                    << "keep.txt";
    // A visible word after a hidden group keeps the rich text.
    QTest::newRow("a word shows") << QByteArray("{\\rtf1{\\comment hidden} shown}") << "keep.rtf";
    QTest::newRow("a word after a byte-order mark shows") << QByteArray("\xEF\xBB\xBF{\\rtf1 shown}") << "keep.rtf";
}

void TestArchiveAnalysis::hiddenRichTextLetsTheTextIn()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, shown);
    // Both member orders must give the same choice.
    for (const Members &members :
         {Members{{"keep.rtf", rtf}, {"keep.txt", "k"}}, Members{{"keep.txt", "k"}, {"keep.rtf", rtf}}}) {
        const AnalysisResult r = analyse(members);
        QCOMPARE(r.notesMember, shown);
        // Some notes are shown in every row.
        QVERIFY(r.notesShown);
        QCOMPARE(r.notesRtf, shown == "keep.rtf");
        // The notes hold the chosen member's raw bytes.
        QCOMPARE(r.notes, shown == "keep.rtf" ? rtf : QByteArray("k"));
    }
}

// --- remarks and buttons -------------------------------------------------------------

void TestArchiveAnalysis::remarks_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QByteArray>("mission");
    QTest::addColumn<QString>("remarks");

    // "t1" has no marker, so game 1; goals are present but no map, so only entry 33.
    QTest::newRow("Thief 1 without map") << QStringList{"intrface\\goals.str"} << QByteArray("t1") << slot(33) + "\n";
    // A page under intrface\miss20 counts as the map, so no remark.
    QTest::newRow("Thief 1 with map") << QStringList{"intrface\\goals.str", "intrface\\miss20\\page001.pcx"}
                                      << QByteArray("t1") << "";
    // The marker makes game 2, which gets no map remark.
    QTest::newRow("Thief 2 never gets the map remark")
        << QStringList{"intrface\\goals.str"} << QByteArray("SKYOBJVAR") << "";
    // No goals and no map: entry 32 then entry 33.
    QTest::newRow("no goals, no map") << QStringList() << QByteArray("t1") << slot(32) + "\n" + slot(33) + "\n";
    // A German folder in an English-language game gives entry 29 first, then the goals and map
    // remarks.
    QTest::newRow("language, goals and map in order") << QStringList{"intrface\\german\\x.str"} << QByteArray("t1")
                                                      << slot(29) + "\n" + slot(32) + "\n" + slot(33) + "\n";
}

void TestArchiveAnalysis::remarks()
{
    QFETCH(QStringList, paths);
    QFETCH(QByteArray, mission);
    QFETCH(QString, remarks);
    Members members{{"miss20.mis", mission}};
    for (const QString &p : paths)
        members << FixtureMember{p, "x"};
    const AnalysisResult r = analyse(members);
    QCOMPARE(r.remarks, remarks);
    QCOMPARE(r.notesCaptionVisible, !remarks.isEmpty());
    // The game folders are set, so playing and installing stay enabled.
    QVERIFY(r.playEnabled);
    QVERIFY(r.installOnlyEnabled);
    QVERIFY(!r.origPanelVisible);
}

void TestArchiveAnalysis::unconfiguredGame()
{
    // Game 2 has no folder in its record.
    m_records[2].gameDir.clear();
    // The marker makes game 2; the English and French folders would otherwise make a language
    // item.
    const AnalysisResult r =
        analyse({{"miss20.mis", "SKYOBJVAR"}, {"intrface\\english\\x.str", "x"}, {"intrface\\french\\x.str", "x"}});
    QCOMPARE(r.game, quint8(2));
    // The remark is entry 60, the game number and entry 61, without any other remark.
    QCOMPARE(r.remarks, slot(60) + " 2 " + slot(61));
    QVERIFY(r.notesCaptionVisible);
    QVERIFY(!r.languageComboVisible);
    QCOMPARE(r.languageItems.size(), 0); // English is the game's language
    // Play, editor and install buttons are all off, and no extraction folder is given.
    QVERIFY(!r.playEnabled);
    QVERIFY(!r.dromedEnabled);
    QVERIFY(!r.installOnlyEnabled);
    QCOMPARE(r.extrBaseDir, QString());
}

void TestArchiveAnalysis::installedArchiveDisablesInstallOnly()
{
    // Every installed query now answers yes.
    m_installed = true;
    const AnalysisResult r = analyse({{"miss20.mis", "SKYOBJVAR"}});
    QVERIFY(!r.installOnlyEnabled);
    QVERIFY(r.playEnabled);
    // The analysis asks once.
    QCOMPARE(m_installedQueries.size(), 1);
    // The full archive path is passed, not just its name.
    QVERIFY(m_installedQueries.first().first.endsWith("/missions/Keep.zip"));
    // The decided game, 2 here from the marker, goes with the query.
    QCOMPARE(m_installedQueries.first().second, 2);
}

void TestArchiveAnalysis::editorButton()
{
    // Game 1's folder holds no editor executable yet.
    QVERIFY(!analyse({{"miss20.mis", "x"}}).dromedEnabled);
    // Only the file's presence matters; its content is two bytes.
    QVERIFY(TestSupport::writeFile(m_records[1].gameDir + "DromEd.exe", "MZ"));
    QVERIFY(analyse({{"miss20.mis", "x"}}).dromedEnabled);
}

void TestArchiveAnalysis::settingsWrittenInOneRewrite()
{
    // Counts writes to the settings file from here on.
    TestSupport::FileAccessCounter counter(m_settings->path());
    analyse(
        {{"miss20.mis", "x"}, {"mesh\\a.bin", "x"}, {"obj\\b.bin", "x"}, {"strings\\titles.str", "title_20: \"T\"\n"}});
    // Counters, type, rule and title all go into a single write.
    QCOMPARE(counter.writes(), 1);
    // One mesh member counted; the mission has no marker, so type 1.
    QCOMPARE(m_settings->ReadInteger(Section, "meshes", 0), 1);
    QCOMPARE(m_settings->ReadInteger(Section, "type", 0), 1);
    // Nothing changed: a second analysis does not rewrite the file.
    analyse(
        {{"miss20.mis", "x"}, {"mesh\\a.bin", "x"}, {"obj\\b.bin", "x"}, {"strings\\titles.str", "title_20: \"T\"\n"}});
    QCOMPARE(counter.writes(), 1);
}

// --- the substring search ------------------------------------------------------------

void TestArchiveAnalysis::streamContains_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("found");
    // No data: nothing to find.
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("exact") << QByteArray("SKYOBJVAR") << true;
    QTest::newRow("after a broken match") << QByteArray("SSKYOBJVAR") << true;
    // "SKYOBJV" breaks after seven matched bytes and the search must restart to find the marker
    // after it.
    QTest::newRow("after a longer broken match") << QByteArray("SKYOBJVSKYOBJVAR") << true;
    QTest::newRow("prefix only") << QByteArray("SKYOBJVA") << false;
    // 65532 x bytes put four marker bytes before the 64 KiB mark and five after it.
    QTest::newRow("across a chunk boundary") << QByteArray(64 * 1024 - 4, 'x') + "SKYOBJVAR" << true;
    // The marker after 300 KiB of NUL bytes.
    QTest::newRow("deep in a large stream") << QByteArray(300 * 1024, '\0') + "SKYOBJVAR" << true;
    // Only S bytes: a match starts at each one and never completes.
    QTest::newRow("large stream without") << QByteArray(300 * 1024, 'S') << false;
    // The explicit length 13 keeps the NUL bytes in the array.
    QTest::newRow("among NUL and high bytes") << QByteArray("\0\xffSKYOBJVAR\0", 13) << true;
    // The explicit length 10 keeps the NUL, which splits the marker.
    QTest::newRow("a NUL inside") << QByteArray("SKYOBJ\0VAR", 10) << false;
    // 65535 S bytes then "KYOBJVAR": the last S before the 64 KiB mark completes the marker across
    // it, after every earlier S started a failed match.
    QTest::newRow("split one byte before a chunk's end") << QByteArray(64 * 1024 - 1, 'S') + "KYOBJVAR" << true;
    // 65527 x bytes plus the nine-byte marker end exactly at 65536.
    QTest::newRow("ending a chunk") << QByteArray(64 * 1024 - 9, 'x') + "SKYOBJVAR" << true;
}

void TestArchiveAnalysis::streamContains()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, found);
    // The byte-array form.
    QCOMPARE(StreamContains("SKYOBJVAR", bytes), found);
    // The device form over the same bytes must agree.
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(StreamContains("SKYOBJVAR", &buffer), found);
    // A null device finds nothing.
    QVERIFY(!StreamContains("SKYOBJVAR", static_cast<QIODevice *>(nullptr)));
    // An empty marker is never found.
    QVERIFY(!StreamContains("", bytes));
}

void TestArchiveAnalysis::findBytesFrom()
{
    // The explicit length 20 keeps the NUL between the two occurrences.
    const QByteArray bytes("xxGAM_FILEx\0GAM_FILE", 20);
    // The first occurrence starts at index 2.
    QCOMPARE(FindBytes(bytes, "GAM_FILE"), 2);
    // From index 3 the next is at 12: "xxGAM_FILEx" fills 0 to 10 and the NUL sits at 11.
    QCOMPARE(FindBytes(bytes, "GAM_FILE", 3), 12);
    // From 13 no full occurrence remains.
    QCOMPARE(FindBytes(bytes, "GAM_FILE", 13), -1);
    // A start at the size, past it or negative gives -1.
    QCOMPARE(FindBytes(bytes, "x", bytes.size()), -1);
    QCOMPARE(FindBytes(bytes, "x", bytes.size() + 1), -1);
    QCOMPARE(FindBytes(bytes, "x", -1), -1);
    // An empty needle gives -1 rather than a match at the start.
    QCOMPARE(FindBytes(bytes, ""), -1);
    // Nothing to search in, not even storage (the sanitizer build holds the search to it).
    QCOMPARE(FindBytes(QByteArrayView(), "x"), -1);
    // The search helper also finds nothing in an empty view.
    QVERIFY(!StreamContains("SKYOBJVAR", QByteArrayView()));
}

// --- a real mission --------------------------------------------------------------------

void TestArchiveAnalysis::realMission()
{
    const QString path = realMissionArchive();
    // The real archive is optional, so the test is skipped rather than failed without it.
    if (path.isEmpty())
        QSKIP("The real mission newbridge.zip is not here (shared/data/realfm/ beside the source tree or one of "
              "its parent folders, or the folder MB_REALFM_DIR names).");

    // Thief Gold made with NewDark: the marker the first rule went by is there, the
    // mission's own game system says Thief 1.
    {
        // Read directly, outside any analysis, to check the evidence itself.
        FixtureArchive archive(path);
        const QByteArray mission = archive.read("miss20.mis");
        QVERIFY(StreamContains("SKYOBJVAR", mission));
        // The mission file names its game system member.
        QCOMPARE(DarkGameSystemName(mission), QString("newbridge.gam"));
        // value_or(-1) keeps an unreadable game system apart from a count of 0.
        QCOMPARE(Thief2KindsInGameSystem(archive.read("newbridge.gam")).value_or(-1), 0);
        // The evidence is the member list, the mission member, a reader and an empty last field.
        GameEvidence evidence{
            archive.paths(), "miss20.mis", [&archive](const QString &m) { return archive.read(m); }, {}};
        // Deciding from the evidence alone, without settings or cache.
        const GameDecision decision = DecideGame(evidence);
        QCOMPARE(decision.game, quint8(1));
        // The game system, not the marker, decides here.
        QCOMPARE(decision.witness, GameWitness::GameSystem);
        QCOMPARE(decision.member, QString("newbridge.gam"));
    }

    // One run per game language, each in a fresh case from init.
    for (const int language : {1, 2, 3}) {
        init();
        m_records[1].gameLanguage = quint8(language);
        // Cached by the first rule as Thief 2: decided again.
        m_settings->WriteInteger(Section, "type", 2);
        // The real archive is analysed in place, not rebuilt by makeZip.
        const AnalysisResult r = analyseArchive(path);
        QCOMPARE(r.game, quint8(1));
        // The stale type 2 is replaced by the decision.
        QCOMPARE(m_settings->ReadInteger(Section, "type", 0), 1);
        QCOMPARE(r.extrBaseDir, m_records[1].gameDir);
        // English, whatever the game's language: the other titles files are placeholders.
        QCOMPARE(r.questinfo, QString("Thief 1 : \"Making a Profit\""));
        QCOMPARE(r.misfile, QString("miss20.mis"));
        QCOMPARE(int(r.missnumber), 20);
        // The mission has its flag file.
        QVERIFY(r.hasmissflag);
        // Many content boxes are ticked at once for the real mission.
        QVERIFY(r.gamesys && r.goals && r.map && r.automap && r.books && r.creatures && r.objects && r.movies);
        QVERIFY(r.textures);
        QCOMPARE(r.texturesCount, 2); // fam\comm\ambsigns.dds, fam\comm\newbb.png
        QVERIFY(r.script);            // Squirrel scripts only
        // readme.txt is shown as the notes.
        QCOMPARE(r.notesMember, QString("readme.txt"));
        QVERIFY(r.notesShown);
        QVERIFY(r.languageItems.isEmpty()); // every game language has its folder
    }
}

// Runs the tests without a GUI application; the .moc include after it is needed because the
// Q_OBJECT class is defined in this file.
QTEST_GUILESS_MAIN(TestArchiveAnalysis)
#include "test_archiveanalysis.moc"
