/*
 * Exercises MissionCatalogue's list rebuild against real temporary folders: game folders with
 * install.cfg, mission folders holding zip, 7z and rar archives, and the MSBSetting.ini that
 * caches which archives hold a mission. A rebuild reads the configured folders through Settings,
 * fills the shared GameRecordTable and returns a MissionListRebuild with rows, caption, bar text,
 * headers and the archives it could not read. Messages land in a RecordingMessageService installed
 * by ScopedMessageService. archivesOpened and a file-access counter show how often archives and
 * the settings file are touched, which is how the caching rules are checked. Hooks give the title
 * and column text and a setup-dialog callback that may rebuild again from inside a rebuild.
 */
#include "catalogue/missioncatalogue.h"
#include "catalogue/missioncolumns.h"
#include "catalogue/missionmetadata.h"
#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/gamerecords.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "core/languagetable.h"
#include "platform/zipcomponent.h"
#include "support/recordingmessageservice.h"
#include "support/fileaccesscounter.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::FixtureMember;

namespace {

// Separator the expected bar text puts after "Installed:" and between the games' entries.
const QString kBlanks = QStringLiteral("                          "); // 26

// A member whose lower-cased path contains ".mis" makes an archive a mission; miss20.mis does that
// here, and the other two members are filler.
QList<FixtureMember> missionMembers()
{
    return {{"intrface/miss20/goals.str", "goal"}, {"miss20.mis", "mission"}, {"strings/titles.str", "t"}};
}

bool makeMission(const QString &path)
{
    return TestSupport::makeZip(path, missionMembers());
}

// Sorted, so the comparisons do not depend on the order the scan returns rows in.
QStringList names(const QList<QStringList> &rows)
{
    QStringList out;
    for (const QStringList &r : rows)
        out << r[MissionColumn::Name];
    out.sort();
    return out;
}

// Returns a pointer into rows, valid only while rows lives, or null when no row has that name.
const QStringList *findRow(const QList<QStringList> &rows, const QString &name)
{
    for (const QStringList &r : rows)
        if (r[MissionColumn::Name] == name)
            return &r;
    return nullptr;
}

// A program folder with its settings file, two game folders and a mission folder.
struct Fixture
{
    // Holds the whole fixture tree, which is removed when the Fixture is destroyed.
    QTemporaryDir tmp;
    QString settingsPath;
    // Game and mission folder paths, each with a trailing slash, the form that records[g].gameDir
    // and the rows' Directory are compared with.
    QString t1, t2, fms;
    std::unique_ptr<IniFile> settings;
    // Declared after settings, so it is destroyed before the IniFile it wraps.
    std::unique_ptr<Settings> typed; // the same file setting by setting
    // Filled by each rebuild; the tests read entries 1 and 2 for Thief 1 and Thief 2.
    GameRecordTable records;
    RecordingMessageService messages;
    // Declared after messages, so it is built while messages exists and undone before messages is
    // destroyed; while it lives, shown messages go to messages.shown.
    ScopedMessageService scoped{&messages};

    Fixture()
    {
        settingsPath = tmp.filePath("MSBSetting.ini");
        t1 = tmp.filePath("thief1") + u'/';
        t2 = tmp.filePath("thief2") + u'/';
        fms = tmp.filePath("fms") + u'/';
        QDir().mkpath(fms);
        settings = std::make_unique<IniFile>(settingsPath);
        typed = std::make_unique<Settings>(*settings);
        // Clearing first keeps the texts of an earlier test out of this one; the numbers set here
        // are the texts that the expected headers, caption and bar text use.
        ClearLanguageTable();
        SetLang(14, "Fin");
        SetLang(15, "missions");
        SetLang(16, "Installed:");
        SetLang(75, "Title");
        SetLang(76, "Size");
        SetLang(77, "Name");
        SetLang(78, "Kind");
        SetLang(79, "Dir");
        SetLang(80, "Date");
    }
    // A null installCfg (QByteArray()) writes no install.cfg, the case of a configured game
    // without one. The default names english, which is language 1. The folder is stored in the
    // settings without its trailing slash.
    void addGame(int g, const QByteArray &installCfg = "language english\r\n")
    {
        const QString dir = g == 1 ? t1 : t2;
        QDir().mkpath(dir);
        if (!installCfg.isNull())
            TestSupport::writeFile(dir + "install.cfg", installCfg);
        settings->WriteString("options", g == 1 ? "thief1dir" : "thief2dir", dir.chopped(1));
    }
    // Each mission folder is a key of the "mission directories" section, so two spellings of one
    // folder are two entries.
    void addMissionDir(const QString &dir) { settings->WriteBool("mission directories", dir, true); }
    MissionCatalogue::Hooks hooks() const
    {
        MissionCatalogue::Hooks h;
        // The caption starts with this title, followed by "  -  N missions".
        h.applicationTitle = "Mossbarrow v1.1";
        return h;
    }
};

} // namespace

class TestMissionCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void noGameNoDirectory();
    void thief1Only();
    void extensionTestAndMissionFile();
    void sevenZipAndRarMissions();
    void unreadableArchivesDoNotStopTheScan();
    void sameDirectoryTwiceAndMissingDirectory();
    void parallelScanMatchesTheScanInTurn();
    void warmRebuildOpensNoArchive();
    void sectionNameTheSettingsCannotHold();
    void isMissionArchiveCachesOnlyPositives();
    void missionFileNames_data();
    void missionFileNames();
    void refreshReadsOnlyInstalledMissions();
    void installCfgLanguage_data();
    void installCfgLanguage();
    void unknownLanguageThroughRebuild();
    void missingInstallCfgCancelledSetup();
    void missingInstallCfgConfirmedSetupSupersedes();
    void unreadableMarkerFileEndsRebuild();
    void lastSelectionKeptWhenPresent();
};

void TestMissionCatalogue::noGameNoDirectory()
{
    Fixture f;
    MissionCatalogue cat(*f.typed, f.records);
    // false asks for a full rebuild; true, used in the refresh test, only rereads the installed
    // missions.
    const MissionListRebuild r = cat.RebuildMissionList(false, f.hooks());
    QVERIFY(!r.superseded);
    QVERIFY(r.rows.isEmpty());
    QCOMPARE(r.caption, QString("Mossbarrow v1.1  -  0 missions"));
    QCOMPARE(r.currentBarText, QString("Installed:"));
    // The headers come from the language table in display order, even with no rows.
    QCOMPARE(r.headers, QStringList({"Kind", "Title", "Name", "Dir", "Size", "Fin", "Date"}));
    QCOMPARE(r.lastOriginalName, QString());
    // "@" (absent) became the name of the last Original row: none, so empty.
    QCOMPARE(r.lastSelection, QString());
    // The rebuild writes "last selection" even when there was none and nothing is listed.
    QVERIFY(f.settings->ValueExists("options", "last selection"));
    QVERIFY(f.messages.shown.isEmpty());
}

void TestMissionCatalogue::thief1Only()
{
    Fixture f;
    f.addGame(1);
    f.settings->WriteString("options", "last selection", "@");
    MissionCatalogue cat(*f.typed, f.records);
    const MissionListRebuild r = cat.RebuildMissionList(false, f.hooks());
    // An installed game gives one Original row: Kind "10", Title and Name with the leading blank,
    // and all other columns empty.
    QCOMPARE(r.rows.size(), 1);
    QCOMPARE(r.rows[0], QStringList({"10", " Original (Thief 1)", " Original (Thief 1)", "", "", "", ""}));
    QCOMPARE(r.currentBarText, "Installed:" + kBlanks + "Thief 1:  Original");
    QCOMPARE(r.lastOriginalName, QString(" Original (Thief 1)"));
    QCOMPARE(r.lastSelection, QString(" Original (Thief 1)"));
    QCOMPARE(r.caption, QString("Mossbarrow v1.1  -  1 missions"));
    // The record gets the folder with its slash, language 1 from install.cfg and
    // OriginalArchiveName as the installed archive; Thief 2, not configured, stays empty.
    QCOMPARE(f.records[1].gameDir, f.t1);
    QCOMPARE(f.records[1].gameLanguage, quint8(1));
    QCOMPARE(f.records[1].installedArchive, OriginalArchiveName);
    QCOMPARE(f.records[2].gameDir, QString());
}

void TestMissionCatalogue::extensionTestAndMissionFile()
{
    Fixture f;
    // Only names ending in .zip in any letter case are read; .zip.bak, .zipx, the folder d.zip and
    // the archive in the subfolder are left out.
    QVERIFY(makeMission(f.fms + "a.ZIP"));
    QVERIFY(makeMission(f.fms + "b.zip.bak"));
    QVERIFY(makeMission(f.fms + "c.zipx"));
    QVERIFY(QDir().mkpath(f.fms + "d.zip"));
    QVERIFY(TestSupport::writeFile(f.fms + "d.zip/inner.mis", "x"));
    // x.zip counts as a mission because a ".mis" inside a member name is enough, while e.zip has
    // none.
    QVERIFY(TestSupport::makeZip(f.fms + "x.zip", {{"docs/readme.missing.txt", "r"}}));
    QVERIFY(TestSupport::makeZip(f.fms + "e.zip", {{"readme.txt", "r"}, {"snd/a.wav", "w"}}));
    QVERIFY(TestSupport::makeZip(f.fms + "f.zip", {{"MISS20.MIS", "m"}}));
    QVERIFY(QDir().mkpath(f.fms + "sub"));
    QVERIFY(TestSupport::makeZip(f.fms + "sub/g.zip", missionMembers())); // never descended into
    f.addMissionDir(f.fms.chopped(1));
    MissionCatalogue cat(*f.typed, f.records);
    const MissionListRebuild r = cat.RebuildMissionList(false, f.hooks());
    QCOMPARE(names(r.rows), QStringList({"a", "f", "x"}));
    const QStringList *a = findRow(r.rows, "a");
    // Row layout: Kind "01", Title defaulting to Name, Name without extension, Directory with a
    // slash added, Size in bytes, and Finished and Date empty.
    QCOMPARE(*a, QStringList({"01", "a", "a", f.fms.chopped(1) + "/",
                              QString::number(QFileInfo(f.fms + "a.ZIP").size()), "", ""}));
    // Positive answers are remembered under name and size; the folder is no archive and
    // raises no message; the archive without a mission file is not remembered.
    QCOMPARE(f.settings->ReadInteger(QString("a.%1").arg(QFileInfo(f.fms + "a.ZIP").size()), "type", -1), 0);
    QCOMPARE(f.settings->ReadInteger(QString("x.%1").arg(QFileInfo(f.fms + "x.zip").size()), "type", -1), 0);
    QCOMPARE(f.settings->ReadInteger(QString("e.%1").arg(QFileInfo(f.fms + "e.zip").size()), "type", -1), -1);
    QVERIFY(!f.settings->SectionExists("d.0"));
    QVERIFY(r.unreadableArchives.isEmpty());
    QVERIFY(f.messages.shown.isEmpty());
}

// .7z and .rar missions are rows like zips (any letter case of the extension); their
// sections keep the extension, so a zip and a 7z of one name and size never share one,
// and every zip keeps the section it always had.
void TestMissionCatalogue::sevenZipAndRarMissions()
{
    Fixture f;
    QVERIFY(makeMission(f.fms + "keep.zip"));
    QVERIFY(TestSupport::make7z(f.fms + "keep.7z", missionMembers()));
    QVERIFY(TestSupport::make7z(f.fms + "Abbey.7Z", missionMembers()));
    QVERIFY(TestSupport::make7z(f.fms + "old.7z.bak", missionMembers()));
    QVERIFY(TestSupport::make7z(f.fms + "notes.7z", {{"readme.txt", "no mission"}}));
    // A short header followed by cut-off text; the scan must report it as unreadable, which the
    // check on its path below confirms.
    QVERIFY(TestSupport::writeFile(f.fms + "broken.7z", QByteArray("7z\xBC\xAF\x27\x1C", 6) + "cut off"));
    // A RAR mission: libarchive's own test archive, with a file that says ".mis".
    QFile::copy(TestSupport::sourceDir() + "/tests/fixtures/rar/test_read_format_rar.rar", f.fms + "town.rar");
    f.addMissionDir(f.fms.chopped(1));
    MissionCatalogue cat(*f.typed, f.records);
    MissionListRebuild r = cat.RebuildMissionList(false, f.hooks());
    // Both keep archives become rows and Abbey.7Z's upper-case extension is accepted; old.7z.bak
    // and notes.7z, which holds no mission file, do not.
    QCOMPARE(names(r.rows), QStringList({"Abbey", "keep", "keep"}));
    QVERIFY(r.unreadableArchives.size() == 1 && r.unreadableArchives[0].contains("broken.7z"));
    const qint64 zipSize = QFileInfo(f.fms + "keep.zip").size();
    const qint64 sevenSize = QFileInfo(f.fms + "keep.7z").size();
    QStringList zipRow, sevenRow;
    for (const QStringList &row : r.rows) {
        if (row[MissionColumn::Name] == "keep")
            (row.value(MissionColumn::Extension).isEmpty() ? zipRow : sevenRow) = row;
    }
    // The zip row still carries every column, Extension included.
    QCOMPARE(zipRow.size(), int(MissionColumn::Count));
    QCOMPARE(sevenRow.value(MissionColumn::Extension), QStringLiteral(".7z"));
    // The zip section has no extension part, as in the metadata tests; the 7z section inserts the
    // extension in lower case, so "Abbey.7Z" maps to "Abbey.7z.<size>".
    QCOMPARE(MissionSectionName(zipRow), QString("keep.%1").arg(zipSize));
    QCOMPARE(MissionSectionName(sevenRow), QString("keep.7z.%1").arg(sevenSize));
    // MissionArchivePath rebuilds the file path from Directory, Name and Extension, with ".zip"
    // for an empty Extension.
    QCOMPARE(MissionArchivePath(zipRow), f.fms.chopped(1) + "/keep.zip");
    QCOMPARE(MissionArchivePath(sevenRow), f.fms.chopped(1) + "/keep.7z");
    const QStringList *abbey = findRow(r.rows, "Abbey");
    QCOMPARE(abbey->value(MissionColumn::Extension), QStringLiteral(".7Z"));
    QCOMPARE(MissionSectionName(*abbey), QString("Abbey.7z.%1").arg(QFileInfo(f.fms + "Abbey.7Z").size()));
    QCOMPARE(f.settings->ReadInteger(MissionSectionName(sevenRow), "type", -1), 0);

    // A RAR archive is read like the others; libarchive's test archives hold no mission
    // file, so it is no mission. The cache is made under the 7z's own section.
    QFile::remove(f.fms + "town.rar");
    QFile::copy(TestSupport::sourceDir() + "/tests/fixtures/rar/test_read_format_rar5_compressed.rar",
                f.fms + "town.rar");
    // This rar can be read but holds no mission file, so the answer is false and nothing is
    // cached.
    QCOMPARE(cat.IsMissionArchive(f.fms, "town.rar"), false);
    QVERIFY(TestSupport::make7z(f.fms + "town.7z", {{"Town.MIS", "m"}}));
    QVERIFY(cat.IsMissionArchive(f.fms, "town.7z"));
    // The positive answer is cached under town.7z.<size>, apart from any section for a town.zip of
    // the same size.
    QCOMPARE(f.settings->ReadInteger(QString("town.7z.%1").arg(QFileInfo(f.fms + "town.7z").size()), "type", -1), 0);
}

void TestMissionCatalogue::unreadableArchivesDoNotStopTheScan()
{
    Fixture f;
    // good.zip and zlast.zip frame the damaged archives, showing that the scan goes on past every
    // failure.
    QVERIFY(makeMission(f.fms + "good.zip"));
    QVERIFY(TestSupport::writeFile(f.fms + "empty.zip", QByteArray()));
    QVERIFY(TestSupport::writeFile(f.fms + "text.zip", "this is not an archive at all\n"));
    QByteArray whole = TestSupport::readFile(f.fms + "good.zip");
    QVERIFY(TestSupport::writeFile(f.fms + "truncated.zip", whole.left(whole.size() / 2)));
    // Deterministic filler behind a zip-like start, so the file begins like a zip but its body is
    // no valid archive.
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919) % 251);
    QVERIFY(TestSupport::writeFile(f.fms + "noise.zip", "PK\x03\x04" + noise));
    QVERIFY(makeMission(f.fms + "zlast.zip"));
    f.addMissionDir(f.fms);
    MissionCatalogue cat(*f.typed, f.records);
    const MissionListRebuild r = cat.RebuildMissionList(false, f.hooks());
    QCOMPARE(names(r.rows), QStringList({"good", "zlast"}));
    QCOMPARE(r.unreadableArchives.size(), 4);
    for (const char *name : {"empty.zip", "text.zip", "truncated.zip", "noise.zip"}) {
        int listed = 0;
        for (const QString &u : r.unreadableArchives) {
            if (u.contains(name)) {
                ++listed;
                QVERIFY2(u.count(f.fms + name) == 1, qPrintable(u)); // its path once, with the reason
                // More than ten characters beyond the path means a reason is given with it.
                QVERIFY2(u.size() > (f.fms + name).size() + 10, qPrintable(u));
            }
        }
        QVERIFY2(listed == 1, qPrintable(name));
    }
    // One message names them all, each once.
    QCOMPARE(f.messages.shown.size(), 1);
    for (const char *name : {"empty.zip", "text.zip", "truncated.zip", "noise.zip"})
        QVERIFY2(f.messages.shown[0].text.count(f.fms + name) == 1, qPrintable(f.messages.shown[0].text));
    // A second rebuild in the same run still lists them but does not show them again.
    const MissionListRebuild again = cat.RebuildMissionList(false, f.hooks());
    QCOMPARE(again.unreadableArchives.size(), 4);
    QCOMPARE(f.messages.shown.size(), 1);
    // A new damaged archive is told about, alone.
    QVERIFY(TestSupport::writeFile(f.fms + "new.zip", "PK junk"));
    cat.RebuildMissionList(false, f.hooks());
    QCOMPARE(f.messages.shown.size(), 2);
    QVERIFY(f.messages.shown[1].text.contains("new.zip"));
    QVERIFY(!f.messages.shown[1].text.contains("text.zip"));

    // The next start (a new catalogue on the same settings) lists them all without a word:
    // they were told about by name, size and date.
    MissionCatalogue nextStart(*f.typed, f.records);
    // Five entries: the first four and new.zip, all of them already told about, so no new message.
    QCOMPARE(nextStart.RebuildMissionList(false, f.hooks()).unreadableArchives.size(), 5);
    QCOMPARE(f.messages.shown.size(), 2);
    // An archive that changed is told about again.
    QVERIFY(TestSupport::writeFile(f.fms + "text.zip", "still not an archive, and longer now\n"));
    MissionCatalogue third(*f.typed, f.records);
    third.RebuildMissionList(false, f.hooks());
    QCOMPARE(f.messages.shown.size(), 3);
    QVERIFY(f.messages.shown[2].text.contains(f.fms + "text.zip"));
    QVERIFY(!f.messages.shown[2].text.contains("noise.zip"));
}

// Member lists read on worker threads: the rows, the unreadable archives, the message,
// the settings written and the archives opened are those of reading them in turn.
void TestMissionCatalogue::parallelScanMatchesTheScanInTurn()
{
    QTemporaryDir tmp;
    const QString a = tmp.filePath("a") + u'/';
    const QString b = tmp.filePath("b") + u'/';
    QDir().mkpath(a);
    QDir().mkpath(b);
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919) % 251);
    // Forty files spread over two folders, every third into b, cycle through empty, cut-off,
    // readme-only, folder and mission archives, so each thread count meets every kind.
    for (int i = 0; i < 40; ++i) {
        const QString dir = i % 3 == 0 ? b : a;
        const QString name = dir + QStringLiteral("m%1.zip").arg(i, 2, 10, QLatin1Char('0'));
        switch (i % 7) {
        case 0:
            QVERIFY(TestSupport::writeFile(name, QByteArray()));
            break;
        case 1:
            QVERIFY(TestSupport::writeFile(name, "PK\x03\x04" + noise.left(100 + i)));
            break;
        case 2:
            QVERIFY(TestSupport::makeZip(name, {{"readme.txt", "r"}}));
            break;
        case 3:
            QVERIFY(QDir().mkpath(name));
            break;
        default:
            QVERIFY(TestSupport::makeZip(name, {{QStringLiteral("miss%1.mis").arg(i), "m"}}));
            break;
        }
    }
    QByteArray whole = TestSupport::readFile(a + "m04.zip");
    // cut.zip is the first half of a mission archive.
    QVERIFY(TestSupport::writeFile(a + "cut.zip", whole.left(whole.size() / 2)));
    // The same name and size in both folders: one settings section.
    QVERIFY(TestSupport::makeZip(a + "twin.zip", {{"miss1.mis", "m"}}));
    QVERIFY(QFile::copy(a + "twin.zip", b + "twin.zip"));
    // odd.zip has the same name and size in both folders but only b's copy holds a mission, so the
    // answers could depend on the order the two are read; reading in parallel must still give the
    // in-turn result.
    QVERIFY(TestSupport::makeZip(a + "odd.zip", {{"readme.txt", "r"}}));
    QVERIFY(TestSupport::makeZip(b + "odd.zip", {{"miss02.mis", "m"}}));
    QCOMPARE(QFileInfo(a + "odd.zip").size(), QFileInfo(b + "odd.zip").size());

    struct Scan
    {
        QList<QStringList> rows;
        QStringList unreadable;
        QStringList messages;
        QByteArray settings;
        int opened = 0;
    };
    // Each scan has its own settings file, message service, records and catalogue, so nothing
    // carries over between thread counts. Folder a is configured twice, a missing folder once, and
    // m05's section is seeded with type 2.
    const auto scan = [&](int threads, const QString &settingsName) {
        Scan out;
        RecordingMessageService messages;
        ScopedMessageService scoped(&messages);
        const QString path = tmp.filePath(settingsName);
        {
            IniFile ini(path);
            ini.WriteBool("mission directories", a, true);
            ini.WriteBool("mission directories", tmp.filePath("gone"), true);
            ini.WriteBool("mission directories", b, true);
            ini.WriteBool("mission directories", a.chopped(1), true);
            ini.WriteInteger(QStringLiteral("m05.%1").arg(QFileInfo(a + "m05.zip").size()), "type", 2);
            Settings settings(ini);
            GameRecordTable records;
            MissionCatalogue cat(settings, records);
            cat.setScanThreads(threads);
            MissionCatalogue::Hooks h;
            h.applicationTitle = "Mossbarrow";
            const MissionListRebuild r = cat.RebuildMissionList(false, h);
            out.rows = r.rows;
            out.unreadable = r.unreadableArchives;
            out.opened = cat.archivesOpened();
        }
        for (const auto &m : messages.shown)
            out.messages << m.text;
        out.settings = TestSupport::readFile(path);
        return out;
    };
    const Scan inTurn = scan(1, "one.ini");
    // These thresholds make sure the tree is big enough for the comparisons below to mean
    // something.
    QVERIFY(inTurn.rows.size() > 20);
    QVERIFY(inTurn.unreadable.size() > 12);
    QCOMPARE(inTurn.messages.size(), 1);
    for (const int threads : {2, 4, 7}) {
        const Scan parallel = scan(threads, QStringLiteral("many%1.ini").arg(threads));
        QCOMPARE(parallel.rows, inTurn.rows);
        QCOMPARE(parallel.unreadable, inTurn.unreadable);
        QCOMPARE(parallel.messages, inTurn.messages);
        // Byte-equal settings files mean the sections are written in the same order as in the
        // single-threaded scan.
        QCOMPARE(parallel.settings, inTurn.settings);
        QCOMPARE(parallel.opened, inTurn.opened);
    }
}

void TestMissionCatalogue::sameDirectoryTwiceAndMissingDirectory()
{
    Fixture f;
    QVERIFY(makeMission(f.fms + "m.zip"));
    f.addMissionDir(f.fms.chopped(1));
    f.addMissionDir(f.tmp.filePath("nowhere"));
    f.addMissionDir(f.fms);
    MissionCatalogue cat(*f.typed, f.records);
    const MissionListRebuild r = cat.RebuildMissionList(false, f.hooks());
    // The folder listed with and without a slash is scanned twice, giving two rows that both show
    // the slashed path; the missing folder is skipped without a message.
    QCOMPARE(r.rows.size(), 2);
    QCOMPARE(r.rows[0][MissionColumn::Directory], f.fms);
    QCOMPARE(r.rows[1][MissionColumn::Directory], f.fms);
    QCOMPARE(r.rows[0][MissionColumn::Name], QString("m"));
    QCOMPARE(r.rows[1][MissionColumn::Name], QString("m"));
    QVERIFY(f.messages.shown.isEmpty());
}

void TestMissionCatalogue::warmRebuildOpensNoArchive()
{
    Fixture f;
    for (int i = 0; i < 5; ++i)
        QVERIFY(makeMission(f.fms + QString("m%1.zip").arg(i)));
    QVERIFY(TestSupport::makeZip(f.fms + "notes.zip", {{"readme.txt", "r"}}));
    f.addMissionDir(f.fms);
    f.settings->WriteString("options", "last selection", "m3");
    MissionCatalogue cat(*f.typed, f.records);
    MissionCatalogue::Hooks h = f.hooks();
    // The column text comes from this hook and comes back as columnsText.
    h.columnVisibilityText = [] { return QStringLiteral("1011111"); };

    // Counts writes to the settings file from here on.
    auto counter = std::make_unique<TestSupport::FileAccessCounter>(f.settings->path());
    const MissionListRebuild cold = cat.RebuildMissionList(false, h);
    QCOMPARE(cold.rows.size(), 5);
    // Six opened: the five missions and notes.zip, whose negative answer is not cached.
    QCOMPARE(cat.archivesOpened(), 6);
    // Every write of one rebuild (five types and the columns) in one rewrite.
    QCOMPARE(counter->writes(), 1);
    QCOMPARE(cold.columnsText, QString("1011111"));
    QCOMPARE(cold.lastSelection, QString("m3"));

    const int writesWarm = counter->writes();
    const MissionListRebuild warm = cat.RebuildMissionList(false, h);
    QCOMPARE(warm.rows, cold.rows);
    // Only the zip without a mission file is opened again.
    QCOMPARE(cat.archivesOpened(), 7);
    // Every answer was already cached, so the settings file is not written again.
    QCOMPARE(counter->writes(), writesWarm);
    counter.reset();

    // An archive that changes size is a new archive.
    QVERIFY(TestSupport::makeZip(f.fms + "m0.zip", {{"miss20.mis", "a much longer mission file than before"}}));
    cat.RebuildMissionList(false, h);
    // Two more opened: m0.zip, whose new size has no section, and notes.zip once more.
    QCOMPARE(cat.archivesOpened(), 9);
}

void TestMissionCatalogue::sectionNameTheSettingsCannotHold()
{
    Fixture f;
    // A name with a line break still becomes a row but gets no section, since the name would split
    // a line of the file; fine].zip gets "fine.<size>", with the "]" removed as in the section
    // names.
    QVERIFY(makeMission(f.fms + "two\nlines.zip"));
    QVERIFY(makeMission(f.fms + "fine].zip"));
    f.addMissionDir(f.fms);
    MissionCatalogue cat(*f.typed, f.records);
    const MissionListRebuild r = cat.RebuildMissionList(false, f.hooks());
    QCOMPARE(names(r.rows), QStringList({"fine]", "two\nlines"}));
    const qint64 size = QFileInfo(f.fms + "fine].zip").size();
    QCOMPARE(f.settings->ReadInteger(QString("fine.%1").arg(size), "type", -1), 0);
    // Nothing of the odd name leaked into the file as a line of its own.
    const QByteArray ini = TestSupport::readFile(f.settingsPath);
    QVERIFY(!ini.contains("lines."));
}

void TestMissionCatalogue::isMissionArchiveCachesOnlyPositives()
{
    Fixture f;
    QVERIFY(makeMission(f.fms + "m.zip"));
    QVERIFY(TestSupport::makeZip(f.fms + "n.zip", {{"a.txt", "a"}}));
    QVERIFY(QDir().mkpath(f.fms + "d.zip"));
    MissionCatalogue cat(*f.typed, f.records);
    QVERIFY(cat.IsMissionArchive(f.fms, "m.zip"));
    QVERIFY(cat.IsMissionArchive(f.fms, "m.zip"));
    // The second call is answered from the section the first call wrote, so only one archive is
    // opened.
    QCOMPARE(cat.archivesOpened(), 1);
    QVERIFY(!cat.IsMissionArchive(f.fms, "n.zip"));
    QVERIFY(!cat.IsMissionArchive(f.fms, "n.zip"));
    // Negatives are not cached, so n.zip is opened on both calls.
    QCOMPARE(cat.archivesOpened(), 3);
    QVERIFY(!cat.IsMissionArchive(f.fms, "d.zip"));
    // A folder named like an archive and a file that does not exist both answer false.
    QVERIFY(!cat.IsMissionArchive(f.fms, "gone.zip"));
    // A cached answer is trusted: the archive is not opened to check it.
    f.settings->WriteInteger("gone.-1", "type", 2);
    // "gone.-1" is the section the lookup for the missing gone.zip uses, so the entry written
    // there is believed without the file.
    QVERIFY(cat.IsMissionArchive(f.fms, "gone.zip"));
    // Letter case of the folder as the user typed it does not matter.
    QVERIFY(cat.IsMissionArchive(f.tmp.filePath("FMS") + "/", "M.ZIP"));
}

// A member path holding ".mis" as its lower-case form holds it, also beyond ASCII.
void TestMissionCatalogue::missionFileNames_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("mission");
    QTest::newRow("upper case") << "MISS20.MIS" << true;
    QTest::newRow("mixed, in a folder") << "maps/Miss9.mIs" << true;
    QTest::newRow("inside a longer name") << "docs/readme.missing.txt" << true;
    QTest::newRow("no dot") << "mis/readme.txt" << false;
    QTest::newRow("beyond ASCII around it") << QStringLiteral("\u00c4rger/MISS1.MIS") << true;
    QTest::newRow("beyond ASCII, no mission file") << QStringLiteral("\u00c4rger/notes.txt") << false;
    // Lowered, a dotted capital I is two characters, and a long s stays what it is.
    QTest::newRow("dotted capital I") << QStringLiteral("miss1.M\u0130S") << false;
    QTest::newRow("long s") << QStringLiteral("miss1.mi\u017f") << false;
}

void TestMissionCatalogue::missionFileNames()
{
    QFETCH(QString, member);
    QFETCH(bool, mission);
    Fixture f;
    // The readme member sits beside the one under test, so only the tested name decides the
    // answer.
    QVERIFY(TestSupport::makeZip(f.fms + "m.zip", {{member, "m"}, {"readme.txt", "r"}}));
    MissionCatalogue cat(*f.typed, f.records);
    QCOMPARE(cat.IsMissionArchive(f.fms, "m.zip"), mission);
    // An empty lastError shows the archive was read, so a false answer comes from the member name
    // alone.
    QCOMPARE(cat.zip().lastError(), QString());
}

void TestMissionCatalogue::refreshReadsOnlyInstalledMissions()
{
    Fixture f;
    f.addGame(1);
    f.addGame(2);
    QVERIFY(makeMission(f.fms + "m.zip"));
    f.addMissionDir(f.fms);
    MissionCatalogue cat(*f.typed, f.records);
    const MissionListRebuild full = cat.RebuildMissionList(false, f.hooks());
    QCOMPARE(full.rows.size(), 3);
    QCOMPARE(full.currentBarText, "Installed:" + kBlanks + "Thief 1:  Original" + kBlanks + "Thief 2:  Original");

    // Marker file in Thief 2's folder: the archive path on the first line and its identity on the
    // second.
    QVERIFY(TestSupport::writeFile(f.t2 + "Mossbarrow.Current", (f.fms + "m.zip\r\n1234\r\n").toUtf8()));
    // Settings changed meanwhile are not read in refresh mode.
    f.settings->WriteString("options", "thief1dir", "");
    QVERIFY(makeMission(f.fms + "new.zip"));
    const int opened = cat.archivesOpened();
    // Refresh mode only rereads the installed missions. It returns no rows and no caption, opens
    // no archive, and keeps the game folders of the full rebuild even though thief1dir was
    // cleared.
    const MissionListRebuild refresh = cat.RebuildMissionList(true, f.hooks());
    QVERIFY(refresh.refreshOnly);
    QVERIFY(refresh.rows.isEmpty());
    QVERIFY(refresh.caption.isEmpty());
    QCOMPARE(refresh.currentBarText, "Installed:" + kBlanks + "Thief 1:  Original" + kBlanks + "Thief 2: m.zip");
    QCOMPARE(f.records[2].installedArchive, f.fms + "m.zip");
    QCOMPARE(f.records[2].installedIdentity, QString("1234"));
    QCOMPARE(f.records[1].gameDir, f.t1);
    QCOMPARE(cat.archivesOpened(), opened);
}

void TestMissionCatalogue::installCfgLanguage_data()
{
    // The fallback, 7 below, is returned only when no line holds the lower-case key. Known values
    // map english to 1, german to 2, french to 3 and spanish to 4; any other value, a different
    // case included, gives 1 and is reported. As the comment-line row shows, the value is taken
    // from the tenth character on and trimmed, so "languages english" still reads english. A later
    // line overrides an earlier one.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("unknown");
    QTest::newRow("english") << QStringList{"language english"} << 1 << QStringList{};
    QTest::newRow("german") << QStringList{"language german"} << 2 << QStringList{};
    QTest::newRow("capital German is unknown") << QStringList{"language German"} << 1 << QStringList{"German"};
    QTest::newRow("comment from position 10") << QStringList{"; language notes"} << 1 << QStringList{"e notes"};
    QTest::newRow("tab separator") << QStringList{"language\tfrench"} << 3 << QStringList{};
    QTest::newRow("extra blanks") << QStringList{"language   spanish  "} << 4 << QStringList{};
    QTest::newRow("control character trimmed") << QStringList{"language english\x1a"} << 1 << QStringList{};
    QTest::newRow("upper-case key ignored") << QStringList{"LANGUAGE german"} << 7 << QStringList{};
    QTest::newRow("later line wins") << QStringList{"language german", "x", "language french"} << 3 << QStringList{};
    QTest::newRow("bare key") << QStringList{"language"} << 1 << QStringList{""};
    QTest::newRow("languages key") << QStringList{"languages english"} << 1 << QStringList{};
    QTest::newRow("no language line") << QStringList{"resname_base x", ""} << 7 << QStringList{};
    QTest::newRow("unknown then known") << QStringList{"language klingon", "language german"} << 2
                                        << QStringList{"klingon"};
}

void TestMissionCatalogue::installCfgLanguage()
{
    QFETCH(QStringList, lines);
    QFETCH(int, language);
    QFETCH(QStringList, unknown);
    QStringList reported;
    // The callback collects each unknown value in order, for comparison with the expected list.
    const quint8 got = MissionCatalogue::GameLanguageFromInstallCfg(lines, 7, [&](const QString &v) { reported << v; });
    QCOMPARE(int(got), language);
    QCOMPARE(reported, unknown);
}

void TestMissionCatalogue::unknownLanguageThroughRebuild()
{
    Fixture f;
    f.addGame(2, "resname_base x\r\nlanguage German\r\n");
    MissionCatalogue cat(*f.typed, f.records);
    cat.RebuildMissionList(false, f.hooks());
    // The capitalised value falls back to language 1 and raises exactly one message, which names
    // the value and ContactAddress.
    QCOMPARE(f.records[2].gameLanguage, quint8(1));
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown[0].text,
             QString("Your language \"German\" is unknown to Mossbarrow yet. Please send a copy of your "
                     "install.cfg to %1 for future implementation.")
                 .arg(MissionCatalogue::ContactAddress));
}

void TestMissionCatalogue::missingInstallCfgCancelledSetup()
{
    Fixture f;
    f.addGame(1, QByteArray()); // configured, but no install.cfg
    f.addGame(2);
    QVERIFY(makeMission(f.fms + "m.zip"));
    f.addMissionDir(f.fms);
    MissionCatalogue cat(*f.typed, f.records);
    MissionCatalogue::Hooks h = f.hooks();
    int dialogs = 0;
    // The hook runs once, for the game without install.cfg; when it returns without change the
    // rebuild goes on and still lists that game's Original row.
    h.showSetupDialog = [&] {
        ++dialogs;
        // The dialog sees the settings this rebuild wrote before it opened.
        QVERIFY(TestSupport::readFile(f.settingsPath).contains("1101111"));
    };
    h.columnVisibilityText = [] { return QStringLiteral("1101111"); };
    const MissionListRebuild r = cat.RebuildMissionList(false, h);
    QCOMPARE(dialogs, 1);
    QVERIFY(!r.superseded);
    QCOMPARE(names(r.rows), QStringList({" Original (Thief 1)", " Original (Thief 2)", "m"}));
    QCOMPARE(r.currentBarText, "Installed:" + kBlanks + "Thief 1:  Original" + kBlanks + "Thief 2:  Original");
}

void TestMissionCatalogue::missingInstallCfgConfirmedSetupSupersedes()
{
    Fixture f;
    f.addGame(1, QByteArray());
    QVERIFY(makeMission(f.fms + "m.zip"));
    f.addMissionDir(f.fms);
    MissionCatalogue cat(*f.typed, f.records);
    MissionListRebuild inner;
    int dialogs = 0;
    MissionCatalogue::Hooks h = f.hooks();
    h.showSetupDialog = [&] {
        ++dialogs;
        // OK: the game folder now holds install.cfg; the dialog rebuilds the list.
        QVERIFY(TestSupport::writeFile(f.t1 + "install.cfg", "language french\n"));
        // Rebuilding from inside the hook is the confirmed-setup path: the outer call then reports
        // superseded, and the inner result holds the list.
        inner = cat.RebuildMissionList(false, h);
    };
    const MissionListRebuild outer = cat.RebuildMissionList(false, h);
    QCOMPARE(dialogs, 1);
    QVERIFY(outer.superseded);
    QVERIFY(!inner.superseded);
    QCOMPARE(names(inner.rows), QStringList({" Original (Thief 1)", "m"}));
    QCOMPARE(inner.caption, QString("Mossbarrow v1.1  -  2 missions"));
    // french in the newly written install.cfg gives language 3.
    QCOMPARE(f.records[1].gameLanguage, quint8(3));
}

void TestMissionCatalogue::unreadableMarkerFileEndsRebuild()
{
    Fixture f;
    f.addGame(1);
    QVERIFY(TestSupport::writeFile(f.t1 + "Mossbarrow.Current", "x.zip\r\n1\r\n"));
    f.settings->WriteString("options", "last selection", "@");
    // Reading the marker file fails, so the rebuild throws IoError; the injector is cleared right
    // after, so later reads work again.
    FileAccess::setReadFaultInjector([](const QString &p) { return p.endsWith("Mossbarrow.Current"); });
    MissionCatalogue cat(*f.typed, f.records);
    MissionCatalogue::Hooks h = f.hooks();
    h.columnVisibilityText = [] { return QStringLiteral("0111111"); };
    QVERIFY_THROWS_EXCEPTION(IoError, cat.RebuildMissionList(false, h));
    FileAccess::setReadFaultInjector(nullptr);
    // What the rebuild wrote before the error reached the file.
    IniFile reread(f.settingsPath);
    QCOMPARE(reread.ReadString("options", "columns", ""), QString("0111111"));
}

void TestMissionCatalogue::lastSelectionKeptWhenPresent()
{
    Fixture f;
    f.addGame(1);
    f.addGame(2);
    f.settings->WriteString("options", "last selection", "deleted mission");
    MissionCatalogue cat(*f.typed, f.records);
    const MissionListRebuild r = cat.RebuildMissionList(false, f.hooks());
    // A stored selection other than "@" is returned as it is, even though no row has that name.
    // lastOriginalName is the last Original row, which is Thief 2's.
    QCOMPARE(r.lastSelection, QString("deleted mission"));
    QCOMPARE(r.lastOriginalName, QString(" Original (Thief 2)"));
}

QTEST_GUILESS_MAIN(TestMissionCatalogue)
#include "test_missioncatalogue.moc"
