/*
 * Tests for the installation planner and the member rules behind it. Most tests fill an
 * InstallPlanInput with archive members, call PlanInstallation against a GameFolderView, and
 * compare the plan's lists: extraction, backup, moves, mp3 conversion, file lines and installed
 * files. Members given to the plan are relative to the game folder. The absolute lists are built
 * from gameDir plus the relative path. Backups use the spelling found on disk, and every other
 * list uses the member's spelling. The last test builds a real folder and uses
 * GameFolderAfterRemoval, so a plan can be checked against the folder as it will be once the
 * installed mission is removed.
 */
#include "core/errors.h"
#include "installation/installplan.h"
#include "installation/memberpolicy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

// A game folder that exists only in memory: files (spelt as on disk) and folders.
class FakeFolder : public GameFolderView
{
public:
    // Keys are lower-cased so every lookup ignores case, while the stored value keeps the spelling
    // given, as a case-preserving file system would report it. If two entries differ only in case,
    // the later one replaces the earlier one.
    FakeFolder(QStringList files = {}, QStringList folders = {})
    {
        for (const QString &f : files)
            m_files.insert(f.toLower(), f);
        for (const QString &d : folders)
            m_folders.insert(d.toLower());
    }
    // Returns an empty string for a path that is not listed, which is how a view reports a missing
    // file. Otherwise it returns the file's own spelling.
    QString existingFile(const QString &rel) const override { return m_files.value(rel.toLower()); }
    bool isFolder(const QString &rel) const override { return m_folders.contains(rel.toLower()); }

private:
    QHash<QString, QString> m_files;
    QSet<QString> m_folders;
};

// Game folder prefix with its trailing separator. Absolute plan paths are this plus the relative
// member path, with no separator added.
static const QString G = QStringLiteral("/games/t2/");

// Builds archive members from name and size pairs. The third field is left at 0 in every member.
static QList<ZipMember> members(const QList<QPair<QString, qint64>> &list)
{
    QList<ZipMember> out;
    for (const auto &p : list)
        out.append({p.first, p.second, 0});
    return out;
}

// Prefixes each relative path with G, giving the absolute form that fileLines and installedFiles
// hold.
static QStringList withDir(const QStringList &rels)
{
    QStringList out;
    for (const QString &r : rels)
        out << G + r;
    return out;
}

class TestInstallPlan : public QObject
{
    Q_OBJECT

private slots:
    void chooseLanguage_data();
    void chooseLanguage();
    void withoutLanguageFolder_data();
    void withoutLanguageFolder();
    void exeAndDllMembersAreLeftOut();
    void existingGameFilesAreBackedUpAsSpeltOnDisk();
    void languageFolderMovesUpWithItsBackup();
    void otherLanguagesStayWhereTheyAre();
    void mp3BecomesWav();
    void mp3InALanguageFolder();
    void flagFileAndNumber_data();
    void flagFileAndNumber();
    void everyNumberTaken();
    void memberOverAFolderIsRefused();
    void sameTargetIsBackedUpOnce();

    void reservedNamesInEverySpelling_data();
    void reservedNamesInEverySpelling();
    void memberProblemReasons_data();
    void memberProblemReasons();
    void skippedMembersByWhereTheyLand_data();
    void skippedMembersByWhereTheyLand();
    void planWorksOnTheNormalForm();
    void memberUnderAGameFileIsRefused();
    void twoSpellingsOfOneBackupAreRefused();
    void folderAsTheRemovalWillLeaveIt();
};

void TestInstallPlan::chooseLanguage_data()
{
    QTest::addColumn<int>("gameLanguage");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("expected");
    // With no items, or with a selection that matches no item exactly, the game's own language
    // number is returned. The "English" row falls back to 2 because the selection must match an
    // item case-sensitively.
    QTest::newRow("no items: the game's own") << 2 << QStringList{} << QString("english") << 2;
    QTest::newRow("one foreign language") << 2 << QStringList{"english"} << QString("english") << 1;
    QTest::newRow("second item selected") << 2 << QStringList{"english", "french"} << QString("french") << 3;
    QTest::newRow("selection matched case-sensitively") << 2 << QStringList{"english"} << QString("English") << 2;
    QTest::newRow("unknown game language") << 0 << QStringList{"spanish"} << QString("spanish") << 4;
}

void TestInstallPlan::chooseLanguage()
{
    QFETCH(int, gameLanguage);
    QFETCH(QStringList, items);
    QFETCH(QString, selected);
    QFETCH(int, expected);
    QCOMPARE(ChooseLanguage(gameLanguage, items, selected), expected);
}

// The language folder is removed only as a whole component below the top level. "englishman" is
// kept, and a top-level "english" folder is left in place.
void TestInstallPlan::withoutLanguageFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("goals") << "intrface\\english\\goals.str"
                           << "english"
                           << "intrface\\goals.str";
    QTest::newRow("deeper") << "intrface\\miss20\\english\\goals.str"
                            << "english"
                            << "intrface\\miss20\\goals.str";
    // The folder itself goes, not an earlier folder whose name merely begins alike.
    QTest::newRow("look-alike folder first") << "books\\englishman\\english\\p.str"
                                             << "english"
                                             << "books\\englishman\\p.str";
    QTest::newRow("top-level folder is no language folder") << "english\\goals.str"
                                                            << "english"
                                                            << "english\\goals.str";
    QTest::newRow("other language") << "intrface\\french\\goals.str"
                                    << "english"
                                    << "intrface\\french\\goals.str";
}

void TestInstallPlan::withoutLanguageFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(WithoutLanguageFolder(path, name), expected);
}

// Members ending in .EXE or .dll are dropped whatever their case. They are neither extracted nor
// backed up, even though the game folder holds both files. expectedTotal counts only what is
// extracted: 10 + 5 = 15. The mission brings its own flag file, so no flag file is written and no
// numbered copy is made.
void TestInstallPlan::exeAndDllMembersAreLeftOut()
{
    InstallPlanInput in;
    in.gameDir = G;
    in.members = members({{"tool.EXE", 100}, {"miss20.mis", 10}, {"lib.dll", 50}, {"obj\\a.bin", 5}});
    in.missnumber = 20;
    in.misfile = "miss20.mis";
    in.hasmissflag = true;
    const FakeFolder folder({"tool.exe", "lib.DLL"});
    const InstallPlan plan = PlanInstallation(in, folder);
    QCOMPARE(plan.extractList, (QStringList{"miss20.mis", "obj\\a.bin"}));
    QCOMPARE(plan.expectedTotal, qint64(15));
    QVERIFY(plan.backupList.isEmpty());
    QCOMPARE(plan.fileLines, withDir({"miss20.mis", "obj\\a.bin"}));
    QVERIFY(!plan.writeFlagFile);
    QVERIFY(plan.numberedCopy.isEmpty());
}

void TestInstallPlan::existingGameFilesAreBackedUpAsSpeltOnDisk()
{
    InstallPlanInput in;
    in.gameDir = G;
    // "fam" exists only as a folder, so "fam\new.pcx" overwrites nothing and needs no backup.
    in.members = members({{"intrface\\goals.str", 3}, {"fam\\new.pcx", 4}, {"miss20.mis", 1}});
    in.hasmissflag = true;
    in.missnumber = 20;
    const FakeFolder folder({"INTRFACE\\Goals.str"}, {"fam"});
    const InstallPlan plan = PlanInstallation(in, folder);
    // Stored under the spelling on disk, so restoring it recreates the same name.
    QCOMPARE(plan.backupList, QStringList{"INTRFACE\\Goals.str"});
    QCOMPARE(plan.fileLines, withDir({"intrface\\goals.str", "fam\\new.pcx", "miss20.mis"}));
}

void TestInstallPlan::languageFolderMovesUpWithItsBackup()
{
    InstallPlanInput in;
    in.gameDir = G;
    // The member sits in a language folder spelt "English", while languageName is lower case. The
    // move still happens, so the folder name is matched without regard to case.
    in.members = members({{"intrface\\English\\goals.str", 7}, {"miss20.mis", 1}});
    in.languageName = "english";
    in.hasmissflag = true;
    in.missnumber = 20;
    const FakeFolder folder({"intrface\\goals.str"});
    const InstallPlan plan = PlanInstallation(in, folder);
    QCOMPARE(plan.extractList, (QStringList{"intrface\\English\\goals.str", "miss20.mis"}));
    QCOMPARE(plan.moves.size(), 1);
    // Moved from where the extractor wrote it, spelt as the member is.
    QCOMPARE(plan.moves[0].from, G + "intrface\\English\\goals.str");
    QCOMPARE(plan.moves[0].to, G + "intrface\\goals.str");
    QCOMPARE(plan.backupList, QStringList{"intrface\\goals.str"});
    // Where it was extracted first, then its final place in lower case.
    QCOMPARE(plan.fileLines, withDir({"intrface\\English\\goals.str", "intrface\\goals.str", "miss20.mis"}));
    // What stays in the game folder: only the final place.
    QCOMPARE(plan.installedFiles, withDir({"intrface\\goals.str", "miss20.mis"}));
}

// Only the selected language's folder is moved. The french copy stays in its own folder and is
// listed under that path.
void TestInstallPlan::otherLanguagesStayWhereTheyAre()
{
    InstallPlanInput in;
    in.gameDir = G;
    in.members = members({{"intrface\\english\\goals.str", 7}, {"intrface\\french\\goals.str", 7}});
    in.languageName = "english";
    in.hasmissflag = true;
    in.missnumber = 20;
    const InstallPlan plan = PlanInstallation(in, FakeFolder());
    QCOMPARE(plan.moves.size(), 1);
    QCOMPARE(plan.moves[0].to, G + "intrface\\goals.str");
    QVERIFY(plan.fileLines.contains(G + "intrface\\french\\goals.str"));

    in.languageName.clear(); // the archive holds the game's own language folder
    QVERIFY(PlanInstallation(in, FakeFolder()).moves.isEmpty());
}

void TestInstallPlan::mp3BecomesWav()
{
    InstallPlanInput in;
    in.gameDir = G;
    // Only mp3 members count toward mp3Total, here 1000, and the wav member stays as it is.
    in.members = members({{"snd\\Music.MP3", 1000}, {"snd\\other.wav", 10}});
    in.hasmissflag = true;
    in.missnumber = 20;
    // The wav that the conversion will produce already exists, so it is backed up in its on-disk
    // spelling. The file line keeps the member's "Music" spelling with the extension changed, and
    // the mp3 itself is not among the installed files.
    const FakeFolder folder({"snd\\music.wav"});
    const InstallPlan plan = PlanInstallation(in, folder);
    QCOMPARE(plan.mp3List, QStringList{G + "snd\\Music.MP3"}); // where the extractor wrote it
    QCOMPARE(plan.mp3Total, qint64(1000));
    QCOMPARE(plan.backupList, QStringList{"snd\\music.wav"});
    QCOMPARE(plan.fileLines, withDir({"snd\\Music.MP3", "snd\\Music.wav", "snd\\other.wav"}));
    QCOMPARE(plan.installedFiles, withDir({"snd\\Music.wav", "snd\\other.wav"}));
}

// Moving comes before conversion. The mp3 is converted at its moved place, both the mp3 and the
// wav it becomes are backed up, and only the wav remains installed.
void TestInstallPlan::mp3InALanguageFolder()
{
    InstallPlanInput in;
    in.gameDir = G;
    in.members = members({{"snd\\english\\voice.mp3", 10}});
    in.languageName = "english";
    in.hasmissflag = true;
    in.missnumber = 20;
    const InstallPlan plan = PlanInstallation(in, FakeFolder({"snd\\voice.mp3", "snd\\voice.wav"}));
    QCOMPARE(plan.moves[0].to, G + "snd\\voice.mp3");
    QCOMPARE(plan.mp3List, QStringList{G + "snd\\voice.mp3"});
    QCOMPARE(plan.backupList, (QStringList{"snd\\voice.mp3", "snd\\voice.wav"}));
    QCOMPARE(plan.fileLines, withDir({"snd\\english\\voice.mp3", "snd\\voice.mp3", "snd\\voice.wav"}));
    QCOMPARE(plan.installedFiles, withDir({"snd\\voice.wav"}));
}

void TestInstallPlan::flagFileAndNumber_data()
{
    QTest::addColumn<QString>("mis");
    QTest::addColumn<int>("missnumber");
    QTest::addColumn<QStringList>("gameFiles");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QStringList>("backup");
    // A mission whose own file is miss5.mis keeps number 5 and needs no numbered copy.
    QTest::newRow("miss5.mis") << "miss5.mis" << 5 << QStringList{} << 5 << QString() << QStringList{};
    // Numbers are searched upward from 20. MISS21.MIS counts as taken despite its case, so 22 is
    // the first free number and the mission file is copied to miss22.mis.
    QTest::newRow("mymission.mis with miss20/21 present")
        << "mymission.mis" << 0 << QStringList{"miss20.mis", "MISS21.MIS", "miss23.mis"} << 22 << "miss22.mis"
        << QStringList{};
    // With no mission file at all, number 20 is still chosen and its numbered copy is planned.
    QTest::newRow("no mission file at all") << QString() << 0 << QStringList{} << 20 << "miss20.mis" << QStringList{};
    // An existing game flag file is backed up under its disk spelling before the planned one
    // replaces it.
    QTest::newRow("game flag file backed up") << "miss7.mis" << 7 << QStringList{"strings\\MISSFLAG.STR"} << 7
                                              << QString() << QStringList{"strings\\MISSFLAG.STR"};
    // Fills 20 through 254, so 255, the highest number searched, is the only one left.
    QStringList upTo254;
    for (int k = 20; k <= 254; ++k)
        upTo254 << QStringLiteral("miss%1.mis").arg(k);
    QTest::newRow("only 255 free") << "m.mis" << 0 << upTo254 << 255 << "miss255.mis" << QStringList{};
}

// Without a flag file of its own, every row must plan writing one.
void TestInstallPlan::flagFileAndNumber()
{
    QFETCH(QString, mis);
    QFETCH(int, missnumber);
    QFETCH(QStringList, gameFiles);
    QFETCH(int, n);
    QFETCH(QString, copy);
    QFETCH(QStringList, backup);
    InstallPlanInput in;
    in.gameDir = G;
    if (!mis.isEmpty())
        in.members = members({{mis, 100}});
    in.misfile = mis;
    in.missnumber = quint8(missnumber);
    const InstallPlan plan = PlanInstallation(in, FakeFolder(gameFiles));
    QVERIFY(plan.writeFlagFile);
    QCOMPARE(plan.flagNumber, n);
    QCOMPARE(plan.numberedCopy, copy.isEmpty() ? QString() : G + copy);
    QCOMPARE(plan.backupList, backup);
    // The expected order is the mission file, then the flag file, then the numbered copy. Every
    // planned file stays installed, so installedFiles matches fileLines exactly.
    QStringList expected;
    if (!mis.isEmpty())
        expected << G + mis;
    expected << G + "strings\\missflag.str";
    if (!copy.isEmpty())
        expected << G + copy;
    QCOMPARE(plan.fileLines, expected);
    QCOMPARE(plan.installedFiles, expected);
}

// When 20 through 255 are all taken, FreeMissionNumber returns -1. Planning a mission without its
// own flag file then fails, with a message that names 255.
void TestInstallPlan::everyNumberTaken()
{
    QStringList all;
    for (int k = 20; k <= 255; ++k)
        all << QStringLiteral("miss%1.mis").arg(k);
    const FakeFolder folder(all);
    QCOMPARE(FreeMissionNumber(folder), -1);
    InstallPlanInput in;
    in.gameDir = G;
    in.members = members({{"mymission.mis", 1}});
    in.misfile = "mymission.mis";
    try {
        PlanInstallation(in, folder);
        QFAIL("no error");
    } catch (const MbError &e) {
        QVERIFY2(e.text().contains("255"), qPrintable(e.text()));
    }
    // The same folder plans fine once the mission brings its own flag file, since no number is
    // then needed.
    in.hasmissflag = true; // a mission with its own flag file needs no number
    QCOMPARE(PlanInstallation(in, folder).extractList.size(), 1);
}

// The member "Snd" would become a file where the folder "snd" already is, and the names are
// compared without regard to case, so planning throws.
void TestInstallPlan::memberOverAFolderIsRefused()
{
    InstallPlanInput in;
    in.gameDir = G;
    in.members = members({{"obj\\a.bin", 1}, {"Snd", 4}});
    in.hasmissflag = true;
    in.missnumber = 20;
    QVERIFY_THROWS_EXCEPTION(MbError, PlanInstallation(in, FakeFolder({}, {"snd"})));
}

// Three members land on one target: one directly, one through the language folder move, and one in
// upper case. The target is backed up once and listed once, in lower case.
void TestInstallPlan::sameTargetIsBackedUpOnce()
{
    InstallPlanInput in;
    in.gameDir = G;
    in.members = members({{"intrface\\goals.str", 1}, {"intrface\\english\\goals.str", 1}, {"INTRFACE\\GOALS.STR", 1}});
    in.languageName = "english";
    in.hasmissflag = true;
    in.missnumber = 20;
    const InstallPlan plan = PlanInstallation(in, FakeFolder({"intrface\\goals.str"}));
    QCOMPARE(plan.backupList, QStringList{"intrface\\goals.str"});
    // Three members, one file left in the game folder.
    QCOMPARE(plan.installedFiles, withDir({"intrface\\goals.str"}));
}

// Every name the program keeps for itself in a game folder, written every way that lands
// on it: the rule is applied to the place the extractor writes to.
void TestInstallPlan::reservedNamesInEverySpelling_data()
{
    // Each reserved name is varied in several ways: doubled separators, forward slashes, a "."
    // component and a trailing dot. Each variant is written in four cases and behind dot or
    // parent-folder prefixes.
    QTest::addColumn<QString>("member");
    const QStringList reserved{"Mossbarrow.Current", "mossbarrow_backup.zip", "allsaves\\Original_saves.zip",
                               "allsaves\\Mission_saves.zip", "allsaves\\other.txt"};
    const QStringList prefixes{"", "./", ".\\", "././", ".//", ".\\\\", "a/../", "a\\..\\", "a//..//"};
    // Variants can coincide. For example, "mossbarrow_backup.zip" has no backslash, so its
    // doubled, slashed and dotted forms equal the name itself. The set keeps each row tag to one
    // use.
    QSet<QString> rows;
    for (const QString &name : reserved) {
        QString doubled = name;
        doubled.replace(u'\\', QStringLiteral("\\\\"));
        QString slashes = name;
        slashes.replace(u'\\', QStringLiteral("//"));
        QString dotted = name;
        dotted.replace(u'\\', QStringLiteral("\\.\\"));
        for (const QString &form : {name, doubled, slashes, dotted, name + u'.'}) {
            for (const QString &spelt :
                 {form, form.toUpper(), form.toLower(), form.left(1).toLower() + form.mid(1).toUpper()}) {
                for (const QString &p : prefixes) {
                    if (rows.contains(p + spelt))
                        continue;
                    rows.insert(p + spelt);
                    QTest::newRow(qPrintable(p + spelt)) << p + spelt;
                }
            }
        }
    }
}

// Every spelling must produce some problem text. Which reason is given is checked in
// memberProblemReasons.
void TestInstallPlan::reservedNamesInEverySpelling()
{
    QFETCH(QString, member);
    QVERIFY2(!InstallMemberProblem(member).isEmpty(), qPrintable(member));
}

void TestInstallPlan::memberProblemReasons_data()
{
    // The reason is matched as a substring of the problem text. An empty reason means the member
    // must have no problem at all.
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("reason");
    QTest::newRow("marker") << "./Mossbarrow.Current"
                            << "the program's own record of the game folder";
    QTest::newRow("backup") << ".\\MOSSBARROW_BACKUP.ZIP"
                            << "the program's own record of the game folder";
    QTest::newRow("saves archives") << "./allsaves/Original_saves.zip"
                                    << "the program's archive of saved games";
    QTest::newRow("parent folder") << "a/../Mossbarrow.Current"
                                   << "leads out of its folder";
    // The literal is split so the hex escape stops after 7f. As one literal, "\x7fb" would be read
    // as a single escape, because hex escapes take every following hex digit.
    QTest::newRow("delete character") << "strings\\a\x7f"
                                         "b.str"
                                      << "control character";
    QTest::newRow("line break") << "a\nb.txt"
                                << "control character";
    QTest::newRow("wildcard") << "snd\\*.wav"
                              << "no Windows file name can hold";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "absolute";
    QTest::newRow("drive") << "c:\\x.txt"
                           << "drive letter";
    QTest::newRow("device behind a dot folder") << "./snd/./CON.wav"
                                                << "name of a device";
    QTest::newRow("nothing but dots") << "./."
                                      << "empty";
    // The reserved names are reserved only at the top of the game folder. In a subfolder, or under
    // a folder that only begins with "allsaves", a name is an ordinary file.
    QTest::newRow("marker in a subfolder is a plain file") << "docs\\Mossbarrow.Current"
                                                           << "";
    QTest::newRow("a name that only begins alike") << "allsavesx\\a.txt"
                                                   << "";
    QTest::newRow("plain member") << "./intrface//goals.str"
                                  << "";
}

void TestInstallPlan::memberProblemReasons()
{
    QFETCH(QString, member);
    QFETCH(QString, reason);
    const QString problem = InstallMemberProblem(member);
    if (reason.isEmpty())
        QCOMPARE(problem, QString());
    else
        QVERIFY2(problem.contains(reason), qPrintable(problem));
}

// Skipping depends on where the member lands. Dot components, a trailing dot and a trailing blank
// are removed before the extension is checked, and a folder whose name ends in .exe does not make
// its contents skipped.
void TestInstallPlan::skippedMembersByWhereTheyLand_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("skipped");
    QTest::newRow("exe") << "tool.EXE" << true;
    QTest::newRow("dll in a folder") << "bin\\lib.dll" << true;
    QTest::newRow("exe behind a dot component") << "thief2.exe\\." << true;
    QTest::newRow("exe behind a dot folder") << "./thief2.exe" << true;
    QTest::newRow("exe with a trailing dot") << "thief2.exe." << true;
    QTest::newRow("exe with a trailing blank") << "thief2.exe " << true;
    QTest::newRow("exe folder") << "tools.exe\\readme.txt" << false;
    QTest::newRow("other") << "miss20.mis" << false;
}

void TestInstallPlan::skippedMembersByWhereTheyLand()
{
    QFETCH(QString, member);
    QFETCH(bool, skipped);
    QCOMPARE(IsSkippedMember(member), skipped);
}

// Stored names go to the extractor unchanged. The other lists use the normal form, with
// backslashes and no "." components. "thief2.exe\." normalises to an exe and is skipped, so it
// appears nowhere in the plan.
void TestInstallPlan::planWorksOnTheNormalForm()
{
    InstallPlanInput in;
    in.gameDir = G;
    in.members = members({{"./strings//dummy.str", 3}, {".\\snd\\.\\a.mp3", 2}, {"thief2.exe\\.", 9}});
    in.hasmissflag = true;
    in.missnumber = 20;
    const InstallPlan plan = PlanInstallation(in, FakeFolder({"Strings\\Dummy.str"}));
    // The member is extracted by its stored name; everything else is where it lands.
    QCOMPARE(plan.extractList, (QStringList{"./strings//dummy.str", ".\\snd\\.\\a.mp3"}));
    QCOMPARE(plan.backupList, QStringList{"Strings\\Dummy.str"});
    QCOMPARE(plan.fileLines, withDir({"strings\\dummy.str", "snd\\a.mp3", "snd\\a.wav"}));
    QCOMPARE(plan.mp3List, QStringList{G + "snd\\a.mp3"});
}

// The member would treat the existing game file strings\dummy.str as a folder, so planning throws.
void TestInstallPlan::memberUnderAGameFileIsRefused()
{
    InstallPlanInput in;
    in.gameDir = G;
    in.members = members({{"Strings\\Dummy.str\\inner.str", 1}});
    in.hasmissflag = true;
    in.missnumber = 20;
    QVERIFY_THROWS_EXCEPTION(MbError, PlanInstallation(in, FakeFolder({"strings\\dummy.str"}, {"strings"})));
}

void TestInstallPlan::twoSpellingsOfOneBackupAreRefused()
{
    // A game folder with "SND" and "snd" side by side (Linux allows it) and a mission that
    // writes over a file in each: one backup archive cannot keep both apart.
    class TwoSpellings : public GameFolderView
    {
    public:
        // Two distinct files exist in spellings that differ only in case. Any other spelling of
        // the same path resolves to the "SND" one.
        QString existingFile(const QString &rel) const override
        {
            if (rel == "SND\\door.wav" || rel == "snd\\door.wav")
                return rel;
            return rel.compare("sNd\\door.wav", Qt::CaseInsensitive) == 0 ? QStringLiteral("SND\\door.wav") : QString();
        }
        // The folder check ignores case, so both spellings of the folder count as one.
        bool isFolder(const QString &rel) const override { return rel.compare("snd", Qt::CaseInsensitive) == 0; }
    };
    InstallPlanInput in;
    in.gameDir = G;
    in.hasmissflag = true;
    in.missnumber = 20;
    in.members = members({{"Snd\\door.wav", 1}, {"SND\\door.wav", 1}});
    // "Snd" resolves to the "SND" file, so both members target the same file and it is backed up
    // once.
    QCOMPARE(PlanInstallation(in, TwoSpellings()).backupList, QStringList{"SND\\door.wav"});
    // These two members hit two different files on disk that one archive cannot keep apart. The
    // error must name both spellings.
    in.members = members({{"SND\\door.wav", 1}, {"snd\\door.wav", 1}});
    try {
        PlanInstallation(in, TwoSpellings());
        QFAIL("no error");
    } catch (const MbError &e) {
        QVERIFY2(e.text().contains("SND\\door.wav") && e.text().contains("snd\\door.wav"), qPrintable(e.text()));
    }
}

void TestInstallPlan::folderAsTheRemovalWillLeaveIt()
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + '/';
    // Each file is created empty. Only its existence matters to the views.
    for (const QString f : {"old/only.bin", "kept/mission.bin", "kept/game.bin", "SAVES/game0001.sav",
                            "SAVES/notes.txt", "miss20.mis", "strings/dummy.str"}) {
        // QFile::open does not create missing folders, so the parent path is made first.
        QDir().mkpath(QFileInfo(dir + f).absolutePath());
        QFile file(dir + f);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const GameFolderOnDisk now(dir);
    // The installed mission put old\only.bin, kept\mission.bin and miss20.mis there and
    // replaced restored\back.str, which its backup archive holds.
    const GameFolderAfterRemoval after(dir, now,
                                       {"old\\only.bin", "KEPT\\mission.bin", "miss20.mis", "SAVES\\game0001.sav"},
                                       {"restored\\back.str", "strings\\dummy.str"});
    // Files the mission installed are reported missing after removal, and they match without
    // regard to case: "KEPT\mission.bin" removes kept/mission.bin.
    QCOMPARE(after.existingFile("miss20.mis"), QString());
    QCOMPARE(after.existingFile("kept\\mission.bin"), QString());
    QCOMPARE(after.existingFile("kept\\game.bin"), QStringLiteral("kept\\game.bin"));
    QCOMPARE(after.existingFile("saves\\game0001.sav"), QString());
    QCOMPARE(after.existingFile("saves\\notes.txt"), QStringLiteral("SAVES\\notes.txt"));
    // Files in the backup list exist after removal in the backup's spelling, even when nothing is
    // on disk now.
    QCOMPARE(after.existingFile("Restored\\Back.str"), QStringLiteral("restored\\back.str"));
    QCOMPARE(after.existingFile("strings\\dummy.str"), QStringLiteral("strings\\dummy.str"));
    QVERIFY(!after.isFolder("old"));     // emptied and pruned
    QVERIFY(after.isFolder("kept"));     // still holds a game file
    QVERIFY(after.isFolder("restored")); // the backup brings it back
    QVERIFY(after.isFolder("SAVES"));
    QVERIFY(!after.isFolder("miss20.mis"));

    // So a mission whose file takes the place of the emptied folder is planned, and one
    // whose file would replace a folder that stays is refused now.
    InstallPlanInput in;
    in.gameDir = dir;
    in.hasmissflag = true;
    in.missnumber = 20;
    // "old" is emptied by the removal, so a file may take its place, and miss20.mis leaves with
    // the mission. Neither needs a backup.
    in.members = members({{"old", 1}, {"miss20.mis", 1}});
    QCOMPARE(PlanInstallation(in, after).extractList, (QStringList{"old", "miss20.mis"}));
    QCOMPARE(PlanInstallation(in, after).backupList, QStringList{});
    // "kept" still holds game.bin after removal, so a file of that name is refused.
    in.members = members({{"kept", 1}});
    QVERIFY_THROWS_EXCEPTION(MbError, PlanInstallation(in, after));
    // Without its own flag file, the mission gets number 20, because the removal frees miss20.mis.
    in.hasmissflag = false;
    in.missnumber = 0;
    in.members = members({{"mine.mis", 1}});
    QCOMPARE(PlanInstallation(in, after).flagNumber, 20); // miss20.mis goes with the mission
}

QTEST_GUILESS_MAIN(TestInstallPlan)
#include "test_installplan.moc"
