/*
 * Exercises the mission installer end to end on a small temporary game-2 folder. A test installs a
 * mission archive, plays, returns to the Original row, and compares snapshots of the folder taken
 * before and after. init builds a fresh game folder, mission folder and Installer for each test,
 * and cleanup deletes them, so no state carries over from one test to the next. Small helpers read
 * the marker file and list or extract archive members. Many tests check refusals that must leave
 * the folder exactly as it was: unsafe member names, damaged or missing archives, unextractable
 * members and too little free space.
 */
#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "core/languagetable.h"
#include "installation/gamelaunch.h"
#include "audio_fixtures.h"
#include "installsupport.h"
#include "platform/messageservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace InstallTest;
using TestSupport::readFile;

// Lets a QTest data column hold QList<TestSupport::RawMember>, which
// unextractableArchiveChangesNothing_data needs.
Q_DECLARE_METATYPE(TestSupport::RawMember)

namespace {

// Returns the marker's lines. For a mission these are the archive path, its size and then the game
// paths it installed; for Original they are " Original" and "-1", as the tests below expect.
QStringList markerOf(const GameFolder &g)
{
    return FileAccess::readTextLines(g.dir() + "Mossbarrow.Current");
}

// Returns member paths in the component's order. Tests compare them with ordered lists, so the
// order matters.
QStringList members(const QString &archive)
{
    ZipComponent z;
    z.setZipFileName(archive);
    QStringList out;
    for (const ZipMember &m : z.members())
        out << m.path;
    return out;
}

QByteArray memberData(const QString &archive, const QString &member)
{
    ZipComponent z;
    z.setZipFileName(archive);
    return z.ExtractToMemory(member);
}

} // namespace

class TestMissionInstaller : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void installsAndRemovesAMission();
    void installedArchiveOnlyLaunches();
    void originalRowWithoutMission();
    void originalRowWithMission();
    void exeAndDllMembersSkipped();
    void numberedMissionFile_data();
    void numberedMissionFile();
    void noMissionFileAtAll();
    void ownFlagFile();
    void languageMove();
    void missionsOfTheSameNameShareSaves();
    void unchangedSavesAreNotStoredAgain();
    void mp3BecomesWav();
    void mp3ThatCannotBeDecoded();
    void readOnlyFiles();
    void emptiedFoldersPruned();
    void legacySavesFolder();
    void legacySavesFolderThatCannotBeRemoved();
    void editorForTheOriginalRow();
    void playStampsTheDate();
    void everyMissionNumberTaken();
    void progressPhases();

    void unsafeMemberChangesNothing_data();
    void unsafeMemberChangesNothing();
    void markerCannotDeleteOutsideTheGameFolder();
    void damagedBackupArchiveChangesNothing();
    void damagedSavesArchiveChangesNothing();
    void missingArchiveChangesNothing();
    void interruptedInstallationIsNotTakenForInstalled();
    void removalAlone();
    void markerInTheDriveFormOfWine();

    void unextractableArchiveChangesNothing_data();
    void unextractableArchiveChangesNothing();
    void notEnoughSpaceChangesNothing();
    void folderInTwoSpellings();
    void missionThatShipsASave();

private:
    // Created in init and deleted in cleanup, so each test starts from the same fresh folder.
    QTemporaryDir *m_tmp = nullptr;
    QString m_missions;
    GameFolder *m_game = nullptr;
    Installer *m_inst = nullptr;
};

void TestMissionInstaller::init()
{
    // QTemporaryDir replaces XXXXXX with unique characters, so no two tests share a folder.
    m_tmp = new QTemporaryDir(fastTempRoot() + "/mb-install-XXXXXX");
    m_missions = m_tmp->path() + "/fms/";
    QDir().mkpath(m_missions);
    // A game-2 folder whose interface folder is spelt "INTRFACE" on disk. The missions below name
    // it "intrface", so installs have to match names regardless of case.
    m_game = new GameFolder(m_tmp->path() + "/Thief2", 2);
    m_game->file("thief2.exe", "MZ game");
    m_game->file("INTRFACE/goals.str", "original goals");
    m_game->file("INTRFACE/english/goals.str", "english goals");
    m_game->file("strings/missflag.str", "original flags");
    m_game->file("snd/ambient.wav", "original wave");
    // The Original row's single save. Installing a mission moves it away, and returning to
    // Original must bring it back.
    m_game->file("SAVES/game0000.sav", "original save");
    // An empty folder that the pruning test and the folder-replacement row rely on.
    m_game->folder("fam/empty");
    m_inst = new Installer;
    // Every language slot reads "slot N", so a shown message such as "slot 22" names the slot it
    // came from.
    for (int i = 1; i <= 81; ++i)
        SetLang(i, QStringLiteral("slot %1").arg(i));
}

void TestMissionInstaller::cleanup()
{
    // The game folder lives inside the temporary folder, so the temporary folder is deleted last.
    delete m_inst;
    delete m_game;
    delete m_tmp;
    m_inst = nullptr;
    m_game = nullptr;
    m_tmp = nullptr;
}

// Installs a mission over the fresh game and checks its files, the marker, the backup and the
// saves archive. It then plays a save and returns to Original, which must restore the folder and
// file the played save under the mission's name.
void TestMissionInstaller::installsAndRemovesAMission()
{
    const Snapshot before = snapshot(m_game->dir());
    const QString fm = makeMission(m_missions, "Cold Feet.zip",
                                   {{"miss20.mis", "mission"},
                                    {"intrface\\goals.str", "mission goals"},
                                    {"obj\\new\\thing.bin", "thing"},
                                    {"readme.txt", "notes"}});
    const InstallResult r = m_inst->install(*m_game, fm);
    QVERIFY(r.installed);
    QVERIFY(!r.alreadyInstalled);
    QVERIFY(!r.launchAttempted);
    // The member "intrface\\goals.str" landed in the game's "INTRFACE" folder.
    QCOMPARE(readFile(m_game->dir() + "INTRFACE/goals.str"), QByteArray("mission goals"));
    QCOMPARE(readFile(m_game->dir() + "obj/new/thing.bin"), QByteArray("thing"));
    // The mission ships no flag member, so one is written. Its first line is the game-2 form, and
    // the "\r" shows the CRLF ending.
    QCOMPARE(readFile(m_game->dir() + "strings/missflag.str").left(15), QByteArray("miss_1: \"skip\"\r"));
    const QString d = m_game->dir();
    // The marker lists the archive and its size, then every member under the game folder in
    // archive order with the member's spelling, and finally the written flag file.
    QCOMPARE(markerOf(*m_game),
             (QStringList{fm, QString::number(QFileInfo(fm).size()), d + "miss20.mis", d + "intrface\\goals.str",
                          d + "obj\\new\\thing.bin", d + "readme.txt", d + "strings\\missflag.str"}));
    // The game's files went into the backup archive under their names on disk.
    QCOMPARE(members(d + "mossbarrow_backup.zip"), (QStringList{"INTRFACE\\goals.str", "strings\\missflag.str"}));
    QCOMPARE(r.backedUp, (QStringList{"INTRFACE\\goals.str", "strings\\missflag.str"}));
    // The saves of the game without mission went into its saves archive.
    QCOMPARE(members(d + "allsaves/Original_saves.zip"), QStringList{"game0000.sav"});
    QVERIFY(!QFileInfo::exists(d + "SAVES/game0000.sav"));
    // Stands for the player saving while the mission is installed.
    m_game->file("SAVES/game0001.sav", "played");

    m_inst->install(*m_game, OriginalArchiveName);
    QCOMPARE(markerOf(*m_game), (QStringList{" Original", "-1"}));
    QVERIFY(!QFileInfo::exists(d + "mossbarrow_backup.zip"));
    QVERIFY(roundTripDifferences(before, snapshot(d)).isEmpty());
    QCOMPARE(readFile(d + "SAVES/game0000.sav"), QByteArray("original save"));
    // The saves archive is named after the archive without its extension: "Cold Feet.zip" gives
    // "Cold Feet_saves.zip".
    QCOMPARE(memberData(d + "allsaves/Cold Feet_saves.zip", "game0001.sav"), QByteArray("played"));
}

// Reinstalling the installed archive changes nothing on disk. With the third argument false the
// launcher records one start; with true no further start is made.
void TestMissionInstaller::installedArchiveOnlyLaunches()
{
    const QString fm = makeMission(m_missions, "M.zip", {{"miss20.mis", "m"}, {"strings\\missflag.str", "f"}});
    m_inst->install(*m_game, fm);
    const Snapshot installed = snapshot(m_game->dir());

    const InstallResult play = m_inst->install(*m_game, fm, false);
    QVERIFY(play.alreadyInstalled);
    QVERIFY(play.launchAttempted);
    QCOMPARE(m_inst->launcher.starts.size(), 1);
    QCOMPARE(m_inst->launcher.starts[0].program, m_game->dir() + "thief2.exe");
    QVERIFY(allDifferences(installed, snapshot(m_game->dir())).isEmpty());

    const InstallResult only = m_inst->install(*m_game, fm, true);
    QVERIFY(only.alreadyInstalled);
    QVERIFY(!only.launchAttempted);
    QCOMPARE(m_inst->launcher.starts.size(), 1);
    QVERIFY(allDifferences(installed, snapshot(m_game->dir())).isEmpty());
}

// With no marker at all, Original already counts as installed, and the call only launches.
void TestMissionInstaller::originalRowWithoutMission()
{
    const Snapshot before = snapshot(m_game->dir());
    const InstallResult r = m_inst->install(*m_game, OriginalArchiveName, false);
    QVERIFY(r.alreadyInstalled);
    QCOMPARE(m_inst->launcher.starts.size(), 1);
    // Nothing at all is written: no marker, no saves archive.
    QVERIFY(allDifferences(before, snapshot(m_game->dir())).isEmpty());

    // A marker that already says " Original" is the same.
    m_game->file("Mossbarrow.Current", " Original\r\n-1\r\n");
    const Snapshot withMarker = snapshot(m_game->dir());
    QVERIFY(m_inst->install(*m_game, OriginalArchiveName, true).alreadyInstalled);
    QVERIFY(allDifferences(withMarker, snapshot(m_game->dir())).isEmpty());
}

// The mission's saves and the Original saves swap places each time the row changes.
void TestMissionInstaller::originalRowWithMission()
{
    const QString d = m_game->dir();
    const QString fm = makeMission(m_missions, "Abc.ZIP", {{"miss20.mis", "m"}, {"snd\\ambient.wav", "new wave"}});
    m_inst->install(*m_game, fm);
    // The player plays the mission and saves.
    m_game->file("SAVES/game0001.sav", "mission save");
    // The Original row's saves come back from its saves archive.
    const InstallResult r = m_inst->install(*m_game, OriginalArchiveName);
    QVERIFY(r.installed && !r.alreadyInstalled);
    QCOMPARE(r.markerLines, (QStringList{" Original", "-1"}));
    QCOMPARE(markerOf(*m_game), (QStringList{" Original", "-1"}));
    QCOMPARE(readFile(d + "snd/ambient.wav"), QByteArray("original wave"));
    QVERIFY(!QFileInfo::exists(d + "miss20.mis"));
    // "Abc.ZIP" gives "Abc_saves.zip", so the extension is dropped whatever its case.
    QCOMPARE(members(d + "allsaves/Abc_saves.zip"), QStringList{"game0001.sav"});
    QCOMPARE(memberData(d + "allsaves/Abc_saves.zip", "game0001.sav"), QByteArray("mission save"));
    QCOMPARE(QDir(d + "SAVES").entryList(QDir::Files), QStringList{"game0000.sav"});
    QCOMPARE(readFile(d + "SAVES/game0000.sav"), QByteArray("original save"));

    // And the mission's saves come back when it is installed again.
    m_inst->install(*m_game, fm);
    QCOMPARE(QDir(d + "SAVES").entryList(QDir::Files), QStringList{"game0001.sav"});
    QCOMPARE(readFile(d + "SAVES/game0001.sav"), QByteArray("mission save"));
}

// An upper-case ".EXE" member and a ".dll" member are both skipped: neither is extracted or listed
// in the marker, and the game's own lib.dll is neither overwritten nor backed up.
void TestMissionInstaller::exeAndDllMembersSkipped()
{
    m_game->file("lib.dll", "game library");
    const QString fm =
        makeMission(m_missions, "Tools.zip", {{"tool.EXE", "program"}, {"lib.dll", "library"}, {"miss20.mis", "m"}});
    const InstallResult r = m_inst->install(*m_game, fm);
    QVERIFY(!QFileInfo::exists(m_game->dir() + "tool.EXE"));
    QCOMPARE(readFile(m_game->dir() + "lib.dll"), QByteArray("game library"));
    for (const QString &line : r.markerLines) {
        QVERIFY2(!line.endsWith("tool.EXE"), qPrintable(line));
        QVERIFY2(!line.endsWith("lib.dll"), qPrintable(line));
    }
    QVERIFY(!r.backedUp.contains("lib.dll"));
}

// A mission file that already has a number keeps it: miss5 gives five flag lines. A file with
// another name is also copied to the first unused number from 20 up. With miss20 and miss21
// present, mymission.mis also becomes miss22.mis, and the flag file has 22 lines.
void TestMissionInstaller::numberedMissionFile_data()
{
    QTest::addColumn<QString>("mis");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("numbered");
    QTest::addColumn<int>("flagLines");
    QTest::newRow("miss5.mis") << "miss5.mis" << QStringList{} << QString() << 5;
    QTest::newRow("mymission.mis with miss20 and miss21 present")
        << "mymission.mis" << QStringList{"miss20.mis", "miss21.mis"} << "miss22.mis" << 22;
}

void TestMissionInstaller::numberedMissionFile()
{
    QFETCH(QString, mis);
    QFETCH(QStringList, present);
    QFETCH(QString, numbered);
    QFETCH(int, flagLines);
    for (const QString &p : present)
        m_game->file(p, "game's " + p.toLatin1());
    const QString fm = makeMission(m_missions, "Num.zip", {{mis, "the mission"}});
    const Snapshot before = snapshot(m_game->dir());
    const InstallResult r = m_inst->install(*m_game, fm);
    const QString d = m_game->dir();
    // The expected marker holds the archive, its size, the mission file and the written flag file,
    // then the numbered copy when one is made.
    QStringList expected{fm, QString::number(QFileInfo(fm).size()), d + mis, d + "strings\\missflag.str"};
    if (!numbered.isEmpty()) {
        expected << d + numbered;
        QCOMPARE(readFile(d + numbered), QByteArray("the mission"));
    }
    QCOMPARE(r.markerLines, expected);
    const QStringList flags = FileAccess::readTextLines(d + "strings/missflag.str");
    QCOMPARE(flags.size(), flagLines);
    // The last flag line ends the campaign at the mission's number.
    QCOMPARE(flags.last(), QStringLiteral("miss_%1: \"no_briefing, no_loadout, end\"").arg(flagLines));
    // The game's own numbered files keep their content.
    for (const QString &p : present)
        QCOMPARE(readFile(d + p), "game's " + p.toLatin1());

    m_inst->install(*m_game, OriginalArchiveName);
    QVERIFY(roundTripDifferences(before, snapshot(d)).isEmpty());
}

// mid(2) skips the archive path and size lines. The marker still names miss20.mis after the flag
// file, even though there is no mission file to copy there.
void TestMissionInstaller::noMissionFileAtAll()
{
    const QString fm = makeMission(m_missions, "Sounds.zip", {{"snd\\new.wav", "w"}});
    const InstallResult r = m_inst->install(*m_game, fm);
    const QString d = m_game->dir();
    QCOMPARE(r.markerLines.mid(2), (QStringList{d + "snd\\new.wav", d + "strings\\missflag.str", d + "miss20.mis"}));
    QVERIFY(QFileInfo::exists(d + "strings/missflag.str"));
    // The copy of an empty mission file name fails quietly.
    QVERIFY(!QFileInfo::exists(d + "miss20.mis"));
}

// A shipped flag file is used as it is, and the game's own flag file is backed up. Here
// mymission.mis gets no numbered copy, unlike the numberedMissionFile row that has no flag file.
void TestMissionInstaller::ownFlagFile()
{
    const Snapshot before = snapshot(m_game->dir());
    const QString fm =
        makeMission(m_missions, "Flags.zip", {{"mymission.mis", "m"}, {"strings\\missflag.str", "mission flags"}});
    const InstallResult r = m_inst->install(*m_game, fm);
    const QString d = m_game->dir();
    QCOMPARE(r.markerLines.mid(2), (QStringList{d + "mymission.mis", d + "strings\\missflag.str"}));
    QCOMPARE(readFile(d + "strings/missflag.str"), QByteArray("mission flags"));
    QVERIFY(!QFileInfo::exists(d + "miss20.mis"));
    QCOMPARE(memberData(d + "mossbarrow_backup.zip", "strings\\missflag.str"), QByteArray("original flags"));
    m_inst->install(*m_game, OriginalArchiveName);
    QVERIFY(roundTripDifferences(before, snapshot(d)).isEmpty());
}

void TestMissionInstaller::languageMove()
{
    m_game->language = 2; // a German game
    m_game->file("INTRFACE/german/goals.str", "german goals");
    const Snapshot before = snapshot(m_game->dir());
    const QString fm = makeMission(m_missions, "Lang.zip",
                                   {{"miss20.mis", "m"},
                                    {"intrface\\english\\goals.str", "mission goals (en)"},
                                    {"intrface\\french\\goals.str", "mission goals (fr)"}});
    // request builds the analysis that InstallAndLaunch then carries out. The mission's two
    // language folders are offered, and english is selected.
    const InstallRequest req = m_inst->request(*m_game, fm);
    QCOMPARE(req.languageItems, (QStringList{"english", "french"}));
    QCOMPARE(req.selectedLanguage, QString("english"));
    const InstallResult r = m_inst->installer.InstallAndLaunch(req);
    const QString d = m_game->dir();
    QCOMPARE(readFile(d + "INTRFACE/goals.str"), QByteArray("mission goals (en)"));
    // The game's own english folder was replaced while the mission file was there, and
    // the emptied folder went with the move.
    QCOMPARE(readFile(d + "INTRFACE/french/goals.str"), QByteArray("mission goals (fr)"));
    QVERIFY(r.markerLines.contains(d + "intrface\\goals.str"));
    QVERIFY(r.markerLines.contains(d + "intrface\\french\\goals.str"));
    // Both the game's top-level goals and its english goals were backed up; the second because the
    // move replaced the game's english folder.
    QVERIFY(r.backedUp.contains("INTRFACE\\goals.str"));
    QVERIFY(r.backedUp.contains("INTRFACE\\english\\goals.str"));
    QCOMPARE(memberData(d + "mossbarrow_backup.zip", "INTRFACE\\goals.str"), QByteArray("original goals"));

    m_inst->install(*m_game, OriginalArchiveName);
    QVERIFY2(roundTripDifferences(before, snapshot(d)).isEmpty(),
             qPrintable(roundTripDifferences(before, snapshot(d)).join('\n')));
}

// Two archives named Same.zip in different folders map to one saves archive. The save made under
// the first is therefore back in SAVES when the second is installed, and it is stored only once.
void TestMissionInstaller::missionsOfTheSameNameShareSaves()
{
    const QString a = makeMission(m_missions + "one", "Same.zip", {{"miss20.mis", "first"}});
    const QString b = makeMission(m_missions + "two", "Same.zip", {{"miss20.mis", "second, longer"}});
    const QString d = m_game->dir();
    m_inst->install(*m_game, a);
    m_game->file("SAVES/game0003.sav", "played the first");
    m_inst->install(*m_game, b);
    QCOMPARE(readFile(d + "miss20.mis"), QByteArray("second, longer"));
    QCOMPARE(readFile(d + "SAVES/game0003.sav"), QByteArray("played the first"));
    QCOMPARE(members(d + "allsaves/Same_saves.zip"), QStringList{"game0003.sav"});
}

// a.sav and b.sav are stamped at time 10, and after a round through Original, b is rewritten at
// time 20. first holds the saves archive's entries before the next store. Afterwards both saves
// hold their latest content, and the first listed entry, a.sav, keeps its earlier timestamp.
void TestMissionInstaller::unchangedSavesAreNotStoredAgain()
{
    const QString fm = makeMission(m_missions, "S.zip", {{"miss20.mis", "m"}});
    const QString d = m_game->dir();
    m_inst->install(*m_game, fm);
    m_game->file("SAVES/a.sav", "save a");
    m_game->file("SAVES/b.sav", "save b");
    FileAccess::setDosDateTime(d + "SAVES/a.sav", dosTimeAt(10));
    FileAccess::setDosDateTime(d + "SAVES/b.sav", dosTimeAt(10));
    m_inst->install(*m_game, OriginalArchiveName);
    m_inst->install(*m_game, fm);
    // b is played again; a is untouched.
    m_game->file("SAVES/b.sav", "save b, later");
    FileAccess::setDosDateTime(d + "SAVES/b.sav", dosTimeAt(20));
    m_inst->zip2.setZipFileName(d + "allsaves/S_saves.zip");
    const QList<ZipMember> first = m_inst->zip2.members();
    m_inst->install(*m_game, OriginalArchiveName);
    ZipComponent z;
    z.setZipFileName(d + "allsaves/S_saves.zip");
    QCOMPARE(z.count(), 2);
    QCOMPARE(memberData(d + "allsaves/S_saves.zip", "a.sav"), QByteArray("save a"));
    QCOMPARE(memberData(d + "allsaves/S_saves.zip", "b.sav"), QByteArray("save b, later"));
    QCOMPARE(z.members()[0].dosDateTime, first[0].dosDateTime);
    // Only the Original row's save is back in SAVES.
    QVERIFY(QDir(d + "SAVES").entryList({"*.sav"}, QDir::Files) == QStringList{"game0000.sav"});
}

void TestMissionInstaller::mp3BecomesWav()
{
    MB_REQUIRE_PROGRAM_DIR();
    const QString d = m_game->dir();
    m_game->file("snd/music.wav", "game's music");
    const Snapshot before = snapshot(d);
    const QString mp3 = m_tmp->path() + "/source/music.mp3";
    QDir().mkpath(m_tmp->path() + "/source");
    QString error;
    QVERIFY2(AudioFixtures::makeMp3(mp3, AudioFixtures::tone(22050, 1, 0.3, 440.0), {"-b", "64"}, &error),
             qPrintable(error));
    const QString fm = makeMission(m_missions, "Music.zip", {{"miss20.mis", "m"}, {"snd\\music.mp3", readFile(mp3)}});
    const InstallResult r = m_inst->install(*m_game, fm);
    QVERIFY(!QFileInfo::exists(d + "snd/music.mp3"));
    QVERIFY(readFile(d + "snd/music.wav").startsWith("RIFF"));
    // The marker names the mp3 member and then the wav it became, so a removal finds either one.
    QCOMPARE(r.markerLines.mid(2, 3), (QStringList{d + "miss20.mis", d + "snd\\music.mp3", d + "snd\\music.wav"}));
    // The game's music.wav is backed up because the converted file replaces it.
    QCOMPARE(r.backedUp, (QStringList{"snd\\music.wav", "strings\\missflag.str"}));
    QCOMPARE(memberData(d + "mossbarrow_backup.zip", "snd\\music.wav"), QByteArray("game's music"));
    m_inst->install(*m_game, OriginalArchiveName);
    QVERIFY(roundTripDifferences(before, snapshot(d)).isEmpty());
}

void TestMissionInstaller::mp3ThatCannotBeDecoded()
{
    MB_REQUIRE_PROGRAM_DIR();
    const QString d = m_game->dir();
    const Snapshot before = snapshot(d);
    // 4000 bytes of 'x' are no MP3 stream, so the conversion throws MbError partway through the
    // install.
    const QString fm =
        makeMission(m_missions, "Broken.zip", {{"miss20.mis", "m"}, {"snd\\broken.mp3", QByteArray(4000, 'x')}});
    QVERIFY_THROWS_EXCEPTION(MbError, m_inst->install(*m_game, fm));
    // The flag file was not written yet, but everything the installation may have left
    // is listed, so the Original row takes it all away again.
    QVERIFY(markerOf(*m_game).contains(d + "snd\\broken.mp3"));
    m_inst->install(*m_game, OriginalArchiveName);
    QVERIFY2(roundTripDifferences(before, snapshot(d)).isEmpty(),
             qPrintable(roundTripDifferences(before, snapshot(d)).join('\n')));
}

// Read-only files on both sides. The game's own locked file is overwritten on install and restored
// on removal, and a mission file the player made read-only is still deleted.
void TestMissionInstaller::readOnlyFiles()
{
    const QString d = m_game->dir();
    m_game->file("obj/locked.bin", "read-only game file", true);
    const Snapshot before = snapshot(d);
    const QString fm = makeMission(m_missions, "RO.zip", {{"miss20.mis", "m"}, {"obj\\locked.bin", "mission's"}});
    m_inst->install(*m_game, fm);
    QCOMPARE(readFile(d + "obj/locked.bin"), QByteArray("mission's"));
    // The player makes a mission file read-only; removal deletes it anyway.
    QFile::setPermissions(d + "miss20.mis", QFileDevice::ReadOwner);
    QFile::setPermissions(d + "obj/locked.bin", QFileDevice::ReadOwner);
    m_inst->install(*m_game, OriginalArchiveName);
    QVERIFY(!QFileInfo::exists(d + "miss20.mis"));
    QCOMPARE(readFile(d + "obj/locked.bin"), QByteArray("read-only game file"));
    const QStringList diff = roundTripDifferences(before, snapshot(d));
    // The archive component does not keep the read-only attribute of a restored file.
    for (const QString &line : diff)
        QVERIFY2(line.startsWith("changed: obj/locked.bin"), qPrintable(line));
}

// Folders the mission created, mesh\\a\\b and INTRFACE\\miss20, are gone after the removal.
// INTRFACE stays because it holds game files. The round-trip comparison still passes with
// fam/empty gone.
void TestMissionInstaller::emptiedFoldersPruned()
{
    const QString d = m_game->dir();
    const Snapshot before = snapshot(d);
    const QString fm = makeMission(m_missions, "Deep.zip",
                                   {{"miss20.mis", "m"},
                                    {"fam\\empty\\tex.pcx", "t"},
                                    {"mesh\\a\\b\\c.bin", "c"},
                                    {"intrface\\miss20\\page.str", "p"}});
    m_inst->install(*m_game, fm);
    m_inst->install(*m_game, OriginalArchiveName);
    const Snapshot after = snapshot(d);
    QVERIFY(!after.contains("mesh"));
    QVERIFY(!after.contains("INTRFACE/miss20"));
    QVERIFY(after.contains("INTRFACE"));
    // A folder that was empty before and got mission files goes with them.
    QVERIFY(!after.contains("fam/empty"));
    QVERIFY(roundTripDifferences(before, after).isEmpty());
    // Nothing above the game folder is touched.
    QVERIFY(QFileInfo(m_missions).isDir());
    QVERIFY(QFileInfo(d).isDir());
}

void TestMissionInstaller::legacySavesFolder()
{
    const QString fm = makeMission(m_missions, "Old.zip", {{"miss20.mis", "m"}});
    // The legacy folder's path is the archive path with "SAVES/" appended directly. Its saves,
    // subfolder included, move into the game's SAVES, the source folder is removed, and no message
    // is shown.
    TestSupport::writeFile(fm + "SAVES/game0007.sav", "old-style save");
    TestSupport::writeFile(fm + "SAVES/current/x.bin", "x");
    m_inst->install(*m_game, fm);
    const QString d = m_game->dir();
    QCOMPARE(readFile(d + "SAVES/game0007.sav"), QByteArray("old-style save"));
    QCOMPARE(readFile(d + "SAVES/current/x.bin"), QByteArray("x"));
    QVERIFY(!QFileInfo::exists(fm + "SAVES"));
    QVERIFY(m_inst->messages->texts().isEmpty());
}

// The mission's saves archive already holds a newer game0007.sav, so the older legacy copy stays
// where it is. A single warning naming it is returned and also shown. game0008.sav has no clash,
// so it moves in.
void TestMissionInstaller::legacySavesFolderThatCannotBeRemoved()
{
    const QString d = m_game->dir();
    const QString fm = makeMission(m_missions, "Old.zip", {{"miss20.mis", "m"}});
    // The saves archive of the mission already holds a save of the same name.
    m_inst->install(*m_game, fm);
    m_game->file("SAVES/game0007.sav", "newer save");
    m_inst->install(*m_game, OriginalArchiveName);
    TestSupport::writeFile(fm + "SAVES/game0007.sav", "old-style save");
    TestSupport::writeFile(fm + "SAVES/game0008.sav", "another old save");
    const InstallResult r = m_inst->install(*m_game, fm);
    QVERIFY(r.installed);
    // Neither save is lost: the newer one is in SAVES, the old one stays in its folder.
    QCOMPARE(readFile(d + "SAVES/game0007.sav"), QByteArray("newer save"));
    QCOMPARE(readFile(d + "SAVES/game0008.sav"), QByteArray("another old save"));
    QCOMPARE(readFile(fm + "SAVES/game0007.sav"), QByteArray("old-style save"));
    QCOMPARE(r.warnings.size(), 1);
    QVERIFY(r.warnings[0].contains("game0007.sav"));
    QCOMPARE(m_inst->messages->texts(), r.warnings);
}

// With the fourth argument true, a command file that loads the mission's .mis is written and the
// editor is started. For Original the command file is written empty, even though the request still
// carries a stale misfile, and the editor still starts.
void TestMissionInstaller::editorForTheOriginalRow()
{
    const QString d = m_game->dir();
    const QString fm = makeMission(m_missions, "Ed.zip", {{"maps\\mine.mis", "m"}});
    m_inst->install(*m_game, fm, false, true);
    QCOMPARE(readFile(d + "mossbarrow.dromed"), QByteArray("load_file maps\\mine.mis\r\n"));
    QCOMPARE(m_inst->launcher.starts.last().program, d + "dromEd.exe");
    // The Original row gives the editor no mission file, even though the last analysis
    // (still in the request) named one.
    InstallRequest req = m_inst->request(*m_game, OriginalArchiveName, false, true);
    req.misfile = "maps\\mine.mis";
    m_inst->installer.InstallAndLaunch(req);
    QCOMPARE(readFile(d + "mossbarrow.dromed"), QByteArray());
    QCOMPARE(m_inst->launcher.starts.size(), 2);
}

void TestMissionInstaller::playStampsTheDate()
{
    QTemporaryDir settingsDir;
    IniFile settings(settingsDir.path() + "/MSBSetting.ini");
    Settings typed(settings);
    const QString fm = makeMission(m_missions, "Dated.zip", {{"miss20.mis", "m"}});
    InstallRequest req = m_inst->request(*m_game, fm, false);
    req.settings = &typed;
    req.missionSection = "Dated.1234";
    req.lastSelection = "Dated";
    const InstallResult r = m_inst->installer.InstallAndLaunch(req);
    QVERIFY(r.launch.started && r.launch.dateStamped);
    QCOMPARE(settings.ReadInteger("Dated.1234", "date", 0), DayNumber(QDate::currentDate()));
    QCOMPARE(settings.ReadString("options", "last selection", "@"), QString("Dated"));

    // A failed start stamps nothing and names the executable's slot.
    QTemporaryDir other;
    IniFile fresh(other.path() + "/MSBSetting.ini");
    Settings freshTyped(fresh);
    m_inst->launcher.result = false;
    InstallRequest again = m_inst->request(*m_game, fm, false);
    again.settings = &freshTyped;
    again.missionSection = "Dated.1234";
    const InstallResult failed = m_inst->installer.InstallAndLaunch(again);
    QVERIFY(failed.alreadyInstalled);
    QCOMPARE(failed.launch.failureSlot, Text::Thief2NotStarted);
    QVERIFY(!fresh.ValueExists("Dated.1234", "date"));
    QCOMPARE(m_inst->messages->texts(), QStringList{"slot 22"});
}

// All 236 numbers from 20 to 255 are taken, so a mission file with no number of its own has
// nowhere to go. The error names 255, and the folder is unchanged.
void TestMissionInstaller::everyMissionNumberTaken()
{
    for (int n = 20; n <= 255; ++n)
        m_game->file(QStringLiteral("miss%1.mis").arg(n), "taken");
    const Snapshot before = snapshot(m_game->dir());
    const QString fm = makeMission(m_missions, "Late.zip", {{"mymission.mis", "m"}});
    try {
        m_inst->install(*m_game, fm);
        QFAIL("no error");
    } catch (const MbError &e) {
        QVERIFY2(e.text().contains("255"), qPrintable(e.text()));
    }
    QVERIFY(roundTripDifferences(before, snapshot(m_game->dir())).isEmpty());
}

// The components report to the progress phase the installer set for them; the expected
// total holds for the mission's extraction only, also when that extraction fails.
void TestMissionInstaller::progressPhases()
{
    const QString fm =
        makeMission(m_missions, "Phases.zip", {{"miss20.mis", "mission"}, {"intrface\\goals.str", "mission goals"}});
    QStringList totals;
    // Builds a progress callback for one component. At each event of kind 4 it records the current
    // prefix and expected total.
    const auto record = [this, &totals](const QString &component) {
        return [this, &totals, component](int kind, qint64, const QString &) {
            const ArchiveProgress &p = m_inst->archiveProgress;
            if (kind == 4)
                totals << QStringLiteral("%1: %2, %3").arg(component, p.progressprefix).arg(p.expectedTotal);
        };
    };
    m_inst->zip.OnProgress = record(QStringLiteral("Zip"));
    m_inst->zip2.OnProgress = record(QStringLiteral("Zip2"));
    m_inst->install(*m_game, fm);
    // Only the mission's extraction has an expected total: its members hold 7 + 13 = 20 bytes.
    QCOMPARE(totals, QStringList({"Zip2: slot 24, 0", "Zip2: slot 28, 0", "Zip: slot 1, 20"}));
    QCOMPARE(m_inst->archiveProgress.expectedTotal, 0);

    totals.clear();
    m_game->file("SAVES/game0001.sav", "played");
    m_inst->install(*m_game, OriginalArchiveName);
    // Returning to Original reports three phases, none of which has an expected total.
    QCOMPARE(totals, QStringList({"Zip2: slot 24, 0", "Zip: slot 27, 0", "Zip: slot 23:, 0"}));

    // An extraction that fails half-way leaves no expected total behind.
    m_inst->zip.OnProgress = [this](int kind, qint64, const QString &) {
        if (kind == 4 && m_inst->archiveProgress.expectedTotal > 0)
            throw IoError(QStringLiteral("disk gone"));
    };
    QVERIFY_THROWS_EXCEPTION(IoError, m_inst->install(*m_game, fm));
    QCOMPARE(m_inst->archiveProgress.expectedTotal, 0);
}

void TestMissionInstaller::unsafeMemberChangesNothing_data()
{
    // Each row is a member name the installer must refuse before it changes anything.
    QTest::addColumn<QString>("member");
    QTest::newRow("dot-dot") << "..\\..\\evil.txt";
    QTest::newRow("absolute") << "/tmp/evil.txt";
    QTest::newRow("drive") << "C:\\evil.txt";
    QTest::newRow("device") << "snd\\NUL.wav";
    QTest::newRow("line break") << "miss\n20.mis";
    QTest::newRow("the marker file") << "mossbarrow.current";
    QTest::newRow("the backup archive") << "MOSSBARROW_BACKUP.ZIP";
    QTest::newRow("a saves archive") << "allsaves\\Original_saves.zip";
    QTest::newRow("wildcard") << "snd\\*.wav";
    // The same names as the extractor reaches them.
    QTest::newRow("the marker file behind ./") << "./Mossbarrow.Current";
    QTest::newRow("the marker file behind .\\") << ".\\MOSSBARROW.CURRENT";
    QTest::newRow("the backup archive behind ./") << "./mossbarrow_backup.zip";
    QTest::newRow("the backup archive, doubled separators") << ".//.\\\\Mossbarrow_Backup.zip";
    QTest::newRow("a saves archive behind ./") << "./allsaves/Original_saves.zip";
    QTest::newRow("a saves archive behind a/../") << "a/../allsaves/Good_saves.zip";
    QTest::newRow("the marker file with a trailing dot") << "./mossbarrow.current.";
    // Split into two literals because a \x escape consumes every following hex digit, and b is
    // one. This keeps the name as "a", the DEL byte, then "b.str".
    QTest::newRow("delete character") << "strings\\a\x7f"
                                         "b.str";
}

void TestMissionInstaller::unsafeMemberChangesNothing()
{
    // A mission is installed and an unsaved save sits in SAVES before the bad archive is tried, so
    // any removal or save move would show in the snapshot. Nothing may be written above the game
    // folder either.
    QFETCH(QString, member);
    // A mission is installed: a removal would delete its files and restore the backup.
    const QString good = makeMission(m_missions, "Good.zip", {{"miss20.mis", "m"}, {"intrface\\goals.str", "g"}});
    m_inst->install(*m_game, good);
    m_game->file("SAVES/game0001.sav", "unsaved progress");
    const Snapshot before = snapshot(m_game->dir());
    const QString bad = makeMission(m_missions, "Bad.zip", {{"miss21.mis", "m"}, {member, "evil"}});
    try {
        m_inst->install(*m_game, bad);
        QFAIL("no error");
    } catch (const UnsafePathError &e) {
        QVERIFY2(e.text().contains("Bad.zip") && e.text().contains("Nothing was changed"), qPrintable(e.text()));
    }
    QVERIFY(allDifferences(before, snapshot(m_game->dir())).isEmpty());
    QVERIFY(!QFileInfo::exists(m_tmp->path() + "/evil.txt"));
}

void TestMissionInstaller::markerCannotDeleteOutsideTheGameFolder()
{
    const QString d = m_game->dir();
    TestSupport::writeFile(m_tmp->path() + "/precious/keep.txt", "keep");
    QVERIFY(QFile::link(m_tmp->path() + "/precious", d + "linked"));
    // A hand-written marker lists a path that climbs out with "..", an absolute path outside the
    // game folder, a path through a symlink to that outside folder, and one real game file. Only
    // the game file may be deleted.
    m_game->file("Mossbarrow.Current",
                 QStringList{m_missions + "X.zip", "100", d + "..\\precious\\keep.txt",
                             m_tmp->path() + "/precious/keep.txt", d + "linked/keep.txt", d + "miss20.mis"}
                     .join("\r\n")
                     .toUtf8());
    m_game->file("miss20.mis", "listed");
    m_inst->install(*m_game, OriginalArchiveName);
    QCOMPARE(readFile(m_tmp->path() + "/precious/keep.txt"), QByteArray("keep"));
    QVERIFY(!QFileInfo::exists(d + "miss20.mis"));
    QVERIFY(QFileInfo(m_tmp->path()).isDir());
}

void TestMissionInstaller::damagedBackupArchiveChangesNothing()
{
    const QString fm = makeMission(m_missions, "B.zip", {{"miss20.mis", "m"}, {"intrface\\goals.str", "g"}});
    m_inst->install(*m_game, fm);
    QFile f(m_game->dir() + "mossbarrow_backup.zip");
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Cuts the backup archive to half its size.
    f.resize(f.size() / 2);
    f.close();
    const Snapshot before = snapshot(m_game->dir());
    try {
        m_inst->install(*m_game, OriginalArchiveName);
        QFAIL("no error");
    } catch (const IoError &e) {
        QVERIFY2(e.text().contains("mossbarrow_backup.zip"), qPrintable(e.text()));
    }
    QVERIFY(allDifferences(before, snapshot(m_game->dir())).isEmpty());
}

void TestMissionInstaller::damagedSavesArchiveChangesNothing()
{
    const QString fm = makeMission(m_missions, "C.zip", {{"miss20.mis", "m"}});
    m_inst->install(*m_game, fm);
    // Replaces the Original row's saves archive with plain text.
    m_game->file("allsaves/Original_saves.zip", "not an archive at all, just text that is long enough");
    const Snapshot before = snapshot(m_game->dir());
    QVERIFY_THROWS_EXCEPTION(IoError, m_inst->install(*m_game, OriginalArchiveName));
    QVERIFY(allDifferences(before, snapshot(m_game->dir())).isEmpty());
}

void TestMissionInstaller::missingArchiveChangesNothing()
{
    const QString fm = makeMission(m_missions, "Gone.zip", {{"miss20.mis", "m"}});
    const QString other = makeMission(m_missions, "Other.zip", {{"miss21.mis", "m"}});
    m_inst->install(*m_game, other);
    // The request is made while the archive exists, and the archive is deleted before
    // InstallAndLaunch runs. The installed Other mission must stay exactly as it was.
    const InstallRequest req = m_inst->request(*m_game, fm);
    QFile::remove(fm);
    const Snapshot before = snapshot(m_game->dir());
    QVERIFY_THROWS_EXCEPTION(IoError, m_inst->installer.InstallAndLaunch(req));
    QVERIFY(allDifferences(before, snapshot(m_game->dir())).isEmpty());
}

void TestMissionInstaller::interruptedInstallationIsNotTakenForInstalled()
{
    const QString d = m_game->dir();
    const QString fm = makeMission(m_missions, "Cut.zip", {{"miss20.mis", "m"}, {"intrface\\goals.str", "mission"}});
    m_inst->install(*m_game, fm);
    // As an installation cut short leaves it: the marker lists the files, the identity
    // is not yet the archive's, one file is missing.
    QStringList marker = markerOf(*m_game);
    // Replaces the size line with a value that no archive size matches.
    marker[1] = "incomplete";
    m_game->file("Mossbarrow.Current", marker.join("\r\n").toUtf8() + "\r\n");
    QFile::remove(d + "intrface/goals.str");
    // The mission is not taken as installed: its files are put back, and the marker gets the real
    // size.
    const InstallResult r = m_inst->install(*m_game, fm);
    QVERIFY(!r.alreadyInstalled);
    QCOMPARE(readFile(d + "INTRFACE/goals.str"), QByteArray("mission"));
    QCOMPARE(markerOf(*m_game)[1], QString::number(QFileInfo(fm).size()));
}

void TestMissionInstaller::removalAlone()
{
    const QString d = m_game->dir();
    const Snapshot before = snapshot(d);
    const QString fm = makeMission(m_missions, "Alone.zip", {{"miss20.mis", "m"}, {"intrface\\goals.str", "mission"}});
    m_inst->install(*m_game, fm);
    m_game->file("SAVES/game0001.sav", "mission save");
    const QString other = makeMission(m_missions, "Selected.zip", {{"miss21.mis", "s"}});
    // Points the component at a different archive before the removal runs on its own.
    m_inst->zip.setZipFileName(other);
    // The removal puts back the game files and stores the mission's save, and the component still
    // names other afterwards.
    m_inst->installer.RemoveInstalledMission(m_game->record(), 1);
    // The component is left on the archive it named before.
    QCOMPARE(m_inst->zip.zipFileName(), other);
    QCOMPARE(m_inst->zip.count(), 1);
    QCOMPARE(readFile(d + "INTRFACE/goals.str"), QByteArray("original goals"));
    QVERIFY(!QFileInfo::exists(d + "miss20.mis"));
    QCOMPARE(memberData(d + "allsaves/Alone_saves.zip", "game0001.sav"), QByteArray("mission save"));
    // The game's own saves are still in their archive: the Original row is not complete,
    // and neither is the removed mission, which installs anew when chosen.
    QCOMPARE(markerOf(*m_game), (QStringList{" Original", "incomplete"}));
    QVERIFY(!m_inst->install(*m_game, fm).alreadyInstalled);
    QCOMPARE(readFile(d + "miss20.mis"), QByteArray("m"));
    QVERIFY(!m_inst->installer.InstallAndLaunch(m_inst->request(*m_game, OriginalArchiveName)).alreadyInstalled);
    QVERIFY(roundTripDifferences(before, snapshot(d)).isEmpty());
    QCOMPARE(readFile(d + "SAVES/game0000.sav"), QByteArray("original save"));
}

// Run as a Windows program under Wine, the program writes the marker file with the
// paths as Wine shows them (C:\...); the removal finds those files all the same.
void TestMissionInstaller::markerInTheDriveFormOfWine()
{
    const QString d = m_game->dir();
    // The temporary folder is a prefix whose drive C: is the folder itself.
    QVERIFY(TestSupport::makeWinePrefix(m_tmp->path(), {{"c:", ".."}}));
    const Snapshot before = snapshot(d);
    const QString fm = makeMission(m_missions, "Alone.zip",
                                   {{"miss20.mis", "m"}, {"intrface\\goals.str", "mission"}, {"obj\\new.bin", "n"}});
    m_inst->install(*m_game, fm);
    const QStringList marker = markerOf(*m_game);
    // Keeps the archive and size lines and rewrites each listed path in the drive form: d +
    // "obj\\new.bin" becomes "C:\\Thief2\\OBJ\\NEW.BIN". The upper case makes the match have to
    // ignore case.
    QStringList wine = marker.mid(0, 2);
    for (const QString &line : marker.mid(2)) {
        QString rest = line.mid(d.size());
        wine << "C:\\Thief2\\" + rest.replace(u'/', u'\\').toUpper();
    }
    QVERIFY(TestSupport::writeFile(d + "Mossbarrow.Current", wine.join("\r\n").toUtf8() + "\r\n"));

    m_inst->installer.InstallAndLaunch(m_inst->request(*m_game, OriginalArchiveName));
    QVERIFY(!QFileInfo::exists(d + "miss20.mis"));
    // obj was created by the mission alone, so it goes as a whole.
    QVERIFY(!QFileInfo::exists(d + "obj"));
    QCOMPARE(readFile(d + "INTRFACE/goals.str"), QByteArray("original goals"));
    QCOMPARE(roundTripDifferences(before, snapshot(d)), QStringList());
}

// An archive that can never be extracted in full is refused before the installed mission
// is removed: the game folder stays exactly as it was.
void TestMissionInstaller::unextractableArchiveChangesNothing_data()
{
    using TestSupport::RawMember;
    // Each row pairs a valid mission file with members that cannot be extracted, together with
    // text the error must contain.
    QTest::addColumn<QList<RawMember>>("members");
    QTest::addColumn<QString>("expect");
    const RawMember mis{"miss21.mis", "mission"};
    RawMember zipCrypto{"intrface\\goals.str", "0123456789abcdef"};
    zipCrypto.flags = 1;
    RawMember aes{"intrface\\goals.str", "0123456789abcdef", 99, 1};
    aes.extra = TestSupport::aesExtraField();
    QTest::newRow("ZipCrypto") << QList<RawMember>{mis, zipCrypto} << "encrypted";
    QTest::newRow("AES") << QList<RawMember>{mis, aes} << "encrypted";
    QTest::newRow("deflate64") << QList<RawMember>{mis, {"snd\\x.wav", "zz", 9}} << "not supported";
    // The length 10 keeps the embedded NUL, where a constructor taking a plain C string would
    // stop.
    QTest::newRow("NUL in a name") << QList<RawMember>{mis, {QByteArray("goals\0.str", 10), "x"}}
                                   << "control character";
    // "obj\\thing" and "OBJ\\Thing\\inner.bin" match regardless of case, so one name would have to
    // be both a file and a folder.
    QTest::newRow("a file and a folder of one name")
        << QList<RawMember>{mis, {"obj\\thing", "file"}, {"OBJ\\Thing\\inner.bin", "x"}} << "as a file";
    QTest::newRow("name too long") << QList<RawMember>{mis, {"books\\" + QByteArray(300, 'b') + ".str", "x"}}
                                   << "name longer than";
    // strings\\missflag.str is a game file, yet this member needs it to be a folder.
    QTest::newRow("a folder where the game has a file")
        << QList<RawMember>{mis, {"strings\\missflag.str\\x.str", "x"}} << "needs a folder";
    // fam\\EMPTY matches the game's empty folder fam/empty regardless of case.
    QTest::newRow("a file where the game keeps a folder")
        << QList<RawMember>{mis, {"fam\\EMPTY", "x"}} << "would replace the folder";
}

void TestMissionInstaller::unextractableArchiveChangesNothing()
{
    QFETCH(QList<TestSupport::RawMember>, members);
    QFETCH(QString, expect);
    const QString good = makeMission(m_missions, "Good.zip", {{"miss20.mis", "m"}, {"intrface\\goals.str", "g"}});
    m_inst->install(*m_game, good);
    m_game->file("SAVES/game0001.sav", "unsaved progress");
    const Snapshot before = snapshot(m_game->dir());
    const QString bad = m_missions + "Bad.zip";
    QVERIFY(TestSupport::makeRawZip(bad, members));
    try {
        m_inst->install(*m_game, bad);
        QFAIL("no error");
    } catch (const MbError &e) {
        QVERIFY2(e.text().contains(expect), qPrintable(e.text()));
        QVERIFY2(e.text().contains("nothing was changed", Qt::CaseInsensitive), qPrintable(e.text()));
    }
    const QStringList changed = allDifferences(before, snapshot(m_game->dir()));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join('\n')));
    QVERIFY(m_inst->messages->shown.isEmpty()); // the component stayed quiet: one error, raised
}

namespace {
// The value the free-space probe reports for any path; it stays -1 until the test sets it.
qint64 g_freeBytes = -1;
qint64 freeBytes(const QString &)
{
    return g_freeBytes;
}
} // namespace

void TestMissionInstaller::notEnoughSpaceChangesNothing()
{
    // Installs freeBytes as the probe and removes it at scope exit, also when a failed check
    // returns early.
    struct ProbeScope
    {
        ProbeScope() { FileAccess::setFreeSpaceProbe(freeBytes); }
        ~ProbeScope() { FileAccess::setFreeSpaceProbe(nullptr); }
    } probe;
    // The installed mission replaced a game file of 30 000 bytes with one of 20 000.
    m_game->file("obj/big.bin", QByteArray(30000, 'g'));
    const QString previous = makeMission(m_missions, "Previous.zip", {{"obj\\big.bin", QByteArray(20000, 'p')}});
    // 1 << 30 is 1 073 741 824 bytes, so the first install never lacks room.
    g_freeBytes = 1 << 30;
    m_inst->install(*m_game, previous);
    // The next one brings 100 000 bytes and replaces a game file of 10 000 bytes.
    const QString next = makeMission(
        m_missions, "Next.zip", {{"miss21.mis", QByteArray(100000, 'n')}, {"snd\\ambient.wav", QByteArray(1, 'w')}});
    const Snapshot before = snapshot(m_game->dir());
    // Removing the previous mission frees its 20 000 bytes and the backup archive, and
    // brings back 30 000 bytes: 90 000 free now are not enough.
    g_freeBytes = 90000;
    try {
        m_inst->install(*m_game, next);
        QFAIL("no error");
    } catch (const IoError &e) {
        QVERIFY2(e.text().contains("not enough free space") && e.text().contains("Next.zip") &&
                     e.text().contains("Nothing was changed"),
                 qPrintable(e.text()));
    }
    QVERIFY(allDifferences(before, snapshot(m_game->dir())).isEmpty());
    // With room for the mission, the backup and what the removal brings back, it goes.
    g_freeBytes = 150000;
    QVERIFY(m_inst->install(*m_game, next).installed);
    QCOMPARE(readFile(m_game->dir() + "miss21.mis").size(), 100000);
}

// Linux lets "SND" and "snd" stand side by side. The plan, the backup, the extraction,
// the marker and the removal all reach the same one of them, and every game file is back
// after the Original row.
void TestMissionInstaller::folderInTwoSpellings()
{
    const QString d = m_game->dir();
    // Two folders that differ only in case, each with a door.wav of different content.
    m_game->file("SND/door.wav", "upper door");
    m_game->file("snd/door.wav", "lower door");
    const Snapshot before = snapshot(d);
    const QString fm = makeMission(m_missions, "Doors.zip", {{"miss20.mis", "m"}, {"Snd\\door.wav", "mission door"}});
    const InstallResult r = m_inst->install(*m_game, fm);
    // The member "Snd\\door.wav" matches both spellings. The installer backs up and replaces the
    // file under "SND" and leaves "snd\\door.wav" untouched.
    QVERIFY(r.backedUp.contains("SND\\door.wav"));
    QCOMPARE(readFile(d + "SND/door.wav"), QByteArray("mission door"));
    QCOMPARE(readFile(d + "snd/door.wav"), QByteArray("lower door"));
    m_inst->install(*m_game, OriginalArchiveName);
    const QStringList changed = roundTripDifferences(before, snapshot(d));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join('\n')));
}

// A mission that ships a save file: the player saves into that slot, and the save reaches
// the mission's saves archive before anything in SAVES is deleted.
void TestMissionInstaller::missionThatShipsASave()
{
    const QString d = m_game->dir();
    const QString fm =
        makeMission(m_missions, "Shipped.zip", {{"miss20.mis", "m"}, {"SAVES\\game0007.sav", "shipped start"}});
    // The shipped save appears on install. The player then overwrites it at time 90, and returning
    // to Original stores the player's version in the saves archive.
    m_inst->install(*m_game, fm);
    QCOMPARE(readFile(d + "SAVES/game0007.sav"), QByteArray("shipped start"));
    m_game->file("SAVES/game0007.sav", "the player's progress");
    FileAccess::setDosDateTime(d + "SAVES/game0007.sav", dosTimeAt(90));
    m_inst->install(*m_game, OriginalArchiveName);
    QCOMPARE(memberData(d + "allsaves/Shipped_saves.zip", "game0007.sav"), QByteArray("the player's progress"));
    QCOMPARE(readFile(d + "SAVES/game0000.sav"), QByteArray("original save"));
    // Installed again, the player's save wins over the one the mission ships.
    m_inst->install(*m_game, fm);
    // On the second install the stored save wins over the copy the archive ships.
    QCOMPARE(readFile(d + "SAVES/game0007.sav"), QByteArray("the player's progress"));
    QCOMPARE(m_inst->zip.zipFileName(), fm); // the window's Zip names the selected archive again
    m_inst->install(*m_game, OriginalArchiveName);
    QCOMPARE(memberData(d + "allsaves/Shipped_saves.zip", "game0007.sav"), QByteArray("the player's progress"));
}

QTEST_GUILESS_MAIN(TestMissionInstaller)
#include "test_missioninstaller.moc"
