#include "core/errors.h"
#include "installation/installplan.h"

#include <QHash>
#include <QSet>
#include <QtTest>

// A game folder that exists only in memory: files (spelt as on disk) and folders.
class FakeFolder : public GameFolderView
{
public:
    FakeFolder(QStringList files = {}, QStringList folders = {})
    {
        for (const QString &f : files)
            m_files.insert(f.toLower(), f);
        for (const QString &d : folders)
            m_folders.insert(d.toLower());
    }
    QString existingFile(const QString &rel) const override { return m_files.value(rel.toLower()); }
    bool isFolder(const QString &rel) const override { return m_folders.contains(rel.toLower()); }

private:
    QHash<QString, QString> m_files;
    QSet<QString> m_folders;
};

static const QString G = QStringLiteral("/games/t2/");

static QList<ZipMember> members(const QList<QPair<QString, qint64>> &list)
{
    QList<ZipMember> out;
    for (const auto &p : list)
        out.append({p.first, p.second, 0});
    return out;
}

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
};

void TestInstallPlan::chooseLanguage_data()
{
    QTest::addColumn<int>("gameLanguage");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("expected");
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

void TestInstallPlan::withoutLanguageFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("goals") << "intrface\\english\\goals.str" << "english" << "intrface\\goals.str";
    QTest::newRow("deeper") << "intrface\\miss20\\english\\goals.str" << "english" << "intrface\\miss20\\goals.str";
    // The folder itself goes, not an earlier folder whose name merely begins alike.
    QTest::newRow("look-alike folder first") << "books\\englishman\\english\\p.str" << "english"
                                             << "books\\englishman\\p.str";
    QTest::newRow("top-level folder is no language folder") << "english\\goals.str" << "english" << "english\\goals.str";
    QTest::newRow("other language") << "intrface\\french\\goals.str" << "english" << "intrface\\french\\goals.str";
}

void TestInstallPlan::withoutLanguageFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(WithoutLanguageFolder(path, name), expected);
}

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
    in.members = members({{"intrface\\English\\goals.str", 7}, {"miss20.mis", 1}});
    in.languageName = "english";
    in.hasmissflag = true;
    in.missnumber = 20;
    const FakeFolder folder({"intrface\\goals.str"});
    const InstallPlan plan = PlanInstallation(in, folder);
    QCOMPARE(plan.extractList, (QStringList{"intrface\\English\\goals.str", "miss20.mis"}));
    QCOMPARE(plan.moves.size(), 1);
    QCOMPARE(plan.moves[0].from, G + "intrface\\english\\goals.str");
    QCOMPARE(plan.moves[0].to, G + "intrface\\goals.str");
    QCOMPARE(plan.backupList, QStringList{"intrface\\goals.str"});
    // Where it was extracted first, then its final place in lower case.
    QCOMPARE(plan.fileLines, withDir({"intrface\\English\\goals.str", "intrface\\goals.str", "miss20.mis"}));
    // What stays in the game folder: only the final place.
    QCOMPARE(plan.installedFiles, withDir({"intrface\\goals.str", "miss20.mis"}));
}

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
    in.members = members({{"snd\\Music.MP3", 1000}, {"snd\\other.wav", 10}});
    in.hasmissflag = true;
    in.missnumber = 20;
    const FakeFolder folder({"snd\\music.wav"});
    const InstallPlan plan = PlanInstallation(in, folder);
    QCOMPARE(plan.mp3List, QStringList{G + "snd\\music.mp3"});
    QCOMPARE(plan.mp3Total, qint64(1000));
    QCOMPARE(plan.backupList, QStringList{"snd\\music.wav"});
    QCOMPARE(plan.fileLines, withDir({"snd\\Music.MP3", "snd\\Music.wav", "snd\\other.wav"}));
    QCOMPARE(plan.installedFiles, withDir({"snd\\Music.wav", "snd\\other.wav"}));
}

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
    QTest::newRow("miss5.mis") << "miss5.mis" << 5 << QStringList{} << 5 << QString() << QStringList{};
    QTest::newRow("mymission.mis with miss20/21 present")
        << "mymission.mis" << 0 << QStringList{"miss20.mis", "MISS21.MIS", "miss23.mis"} << 22 << "miss22.mis"
        << QStringList{};
    QTest::newRow("no mission file at all") << QString() << 0 << QStringList{} << 20 << "miss20.mis" << QStringList{};
    QTest::newRow("game flag file backed up") << "miss7.mis" << 7 << QStringList{"strings\\MISSFLAG.STR"} << 7
                                              << QString() << QStringList{"strings\\MISSFLAG.STR"};
    QStringList upTo254;
    for (int k = 20; k <= 254; ++k)
        upTo254 << QStringLiteral("miss%1.mis").arg(k);
    QTest::newRow("only 255 free") << "m.mis" << 0 << upTo254 << 255 << "miss255.mis" << QStringList{};
}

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
    QStringList expected;
    if (!mis.isEmpty())
        expected << G + mis;
    expected << G + "strings\\missflag.str";
    if (!copy.isEmpty())
        expected << G + copy;
    QCOMPARE(plan.fileLines, expected);
    QCOMPARE(plan.installedFiles, expected);
}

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
    in.hasmissflag = true; // a mission with its own flag file needs no number
    QCOMPARE(PlanInstallation(in, folder).extractList.size(), 1);
}

void TestInstallPlan::memberOverAFolderIsRefused()
{
    InstallPlanInput in;
    in.gameDir = G;
    in.members = members({{"obj\\a.bin", 1}, {"Snd", 4}});
    in.hasmissflag = true;
    in.missnumber = 20;
    QVERIFY_THROWS_EXCEPTION(MbError, PlanInstallation(in, FakeFolder({}, {"snd"})));
}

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

QTEST_GUILESS_MAIN(TestInstallPlan)
#include "test_installplan.moc"
