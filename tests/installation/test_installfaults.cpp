// A full disk, a read-only folder or a locked file stops the operation with a message
// naming what failed, and the Original row still brings every game file back.

#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/languagetable.h"
#include "installsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace InstallTest;

namespace {

// Writes to paths holding this text fail as on a full disk (or a locked file), once the
// first few of them have gone through.
QString g_failing;
int g_allowed = 0;
bool failWrites(const QString &native)
{
    if (g_failing.isEmpty() || !native.contains(g_failing, Qt::CaseInsensitive))
        return false;
    return g_allowed-- <= 0;
}

class FaultScope
{
public:
    explicit FaultScope(const QString &pattern, int allowed = 0)
    {
        g_failing = pattern;
        g_allowed = allowed;
        FileAccess::setFaultInjector(failWrites);
    }
    ~FaultScope()
    {
        g_failing.clear();
        FileAccess::setFaultInjector(nullptr);
    }
};

Snapshot withoutReadOnly(Snapshot s)
{
    for (Entry &e : s)
        e.readOnly = false;
    return s;
}

} // namespace

class TestInstallFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fullDisk_data();
    void fullDisk();
    void readOnlyGameFolder();
    void readOnlySubfolder();

private:
    QTemporaryDir *m_tmp = nullptr;
    GameFolder *m_game = nullptr;
    QString m_previous;
    QString m_mission;
    Snapshot m_original;
};

void TestInstallFaults::init()
{
    for (int i = 1; i <= 81; ++i)
        SetLang(i, QStringLiteral("slot %1").arg(i));
    m_tmp = new QTemporaryDir(fastTempRoot() + "/mb-faults-XXXXXX");
    m_game = new GameFolder(m_tmp->path() + "/game", 2);
    m_game->file("thief2.exe", "MZ");
    m_game->file("INTRFACE/goals.str", "original goals");
    m_game->file("strings/missflag.str", "original flags");
    m_game->file("obj/keep.bin", "original object", true);
    m_game->file("SAVES/game0000.sav", "original save");
    m_original = withoutReadOnly(snapshot(m_game->dir()));
    m_previous = makeMission(m_tmp->path() + "/fms", "Previous.zip",
                             {{"miss20.mis", "previous"}, {"obj\\keep.bin", "previous object"}});
    m_mission = makeMission(m_tmp->path() + "/fms", "Next.zip",
                            {{"mymission.mis", "next"},
                             {"intrface\\goals.str", "next goals"},
                             {"obj\\new\\thing.bin", "thing"},
                             {"obj\\new\\zzz.bin", "last member"}});
}

void TestInstallFaults::cleanup()
{
    delete m_game;
    delete m_tmp;
}

void TestInstallFaults::fullDisk_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("allowed");
    QTest::addColumn<bool>("previousInstalled");
    QTest::addColumn<bool>("toOriginal");
    QTest::newRow("backup archive") << "mossbarrow_backup.zip" << 0 << true << false;
    QTest::newRow("marker file") << "Mossbarrow.Current" << 0 << true << false;
    QTest::newRow("marker file, first installation") << "Mossbarrow.Current" << 0 << false << false;
    // Removal writes it twice (under way, then Original); the third write follows the backup.
    QTest::newRow("marker file, after the backup") << "Mossbarrow.Current" << 2 << true << false;
    QTest::newRow("a member of the mission") << "thing.bin" << 0 << true << false;
    QTest::newRow("the last member of the mission") << "zzz.bin" << 0 << false << false;
    // The first write is the game's flag file leaving for the backup archive.
    QTest::newRow("the mission flag file") << "missflag.str" << 1 << true << false;
    QTest::newRow("the game's flag file into the backup") << "missflag.str" << 0 << false << false;
    QTest::newRow("the numbered mission file") << "miss20.mis" << 0 << false << false;
    QTest::newRow("saves archive") << "_saves.zip" << 0 << true << false;
    // The first write is the mission's file being deleted, the second its restore.
    QTest::newRow("restoring the backup") << "keep.bin" << 1 << true << true;
    // A file the player has open elsewhere cannot be deleted.
    QTest::newRow("locked mission file") << "miss20.mis" << 0 << true << true;
}

void TestInstallFaults::fullDisk()
{
    QFETCH(QString, failing);
    QFETCH(int, allowed);
    QFETCH(bool, previousInstalled);
    QFETCH(bool, toOriginal);
    Installer inst;
    if (previousInstalled)
        inst.install(*m_game, m_previous);
    m_game->file("SAVES/game0001.sav", "progress in the installed mission");
    {
        FaultScope fault(failing, allowed);
        try {
            inst.install(*m_game, toOriginal ? OriginalArchiveName : m_mission);
            QFAIL("no error");
        } catch (const MbError &e) {
            QVERIFY2(e.text().contains(failing, Qt::CaseInsensitive), qPrintable(e.text()));
        }
    }
    // Nothing is lost: the Original row puts the game back as it was.
    inst.install(*m_game, OriginalArchiveName);
    const QStringList diff = roundTripDifferences(m_original, withoutReadOnly(snapshot(m_game->dir())));
    QVERIFY2(diff.isEmpty(), qPrintable(diff.join('\n')));
    QCOMPARE(TestSupport::readFile(m_game->dir() + "SAVES/game0000.sav"), QByteArray("original save"));
    // The save made meanwhile is in the saves archive of the mission it belongs to (or
    // of the Original row when no mission was installed).
    ZipComponent z;
    z.setZipFileName(m_game->dir() +
                     (previousInstalled ? "allsaves/Previous_saves.zip" : "allsaves/Original_saves.zip"));
    if (previousInstalled)
        QCOMPARE(z.ExtractToMemory("game0001.sav"), QByteArray("progress in the installed mission"));
    else
        QCOMPARE(TestSupport::readFile(m_game->dir() + "SAVES/game0001.sav"),
                 QByteArray("progress in the installed mission"));
}

void TestInstallFaults::readOnlyGameFolder()
{
    Installer inst;
    inst.install(*m_game, m_previous);
    const Snapshot installed = snapshot(m_game->dir());
    QFile::setPermissions(m_game->dir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
        // Root writes into read-only folders all the same: the fault stands in for it.
        FaultScope fault(::geteuid() == 0 ? QDir(m_game->dir()).absolutePath() : QString());
        try {
            inst.install(*m_game, m_mission);
            QFAIL("no error");
        } catch (const MbError &e) {
            QVERIFY2(e.text().contains("cannot be written") && e.text().contains(QDir(m_game->dir()).absolutePath()),
                     qPrintable(e.text()));
        }
    }
    QFile::setPermissions(m_game->dir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(allDifferences(installed, snapshot(m_game->dir())).isEmpty());
    inst.install(*m_game, OriginalArchiveName);
    QVERIFY(roundTripDifferences(m_original, withoutReadOnly(snapshot(m_game->dir()))).isEmpty());
}

void TestInstallFaults::readOnlySubfolder()
{
    Installer inst;
    const QString intrface = m_game->dir() + "INTRFACE";
    QFile::setPermissions(intrface, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
        FaultScope fault(::geteuid() == 0 ? QStringLiteral("INTRFACE/") : QString());
        try {
            inst.install(*m_game, m_mission);
            QFAIL("no error");
        } catch (const MbError &e) {
            QVERIFY2(e.text().contains("goals.str"), qPrintable(e.text()));
        }
    }
    QFile::setPermissions(intrface, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(TestSupport::readFile(intrface + "/goals.str"), QByteArray("original goals"));
    inst.install(*m_game, OriginalArchiveName);
    const QStringList diff = roundTripDifferences(m_original, withoutReadOnly(snapshot(m_game->dir())));
    QVERIFY2(diff.isEmpty(), qPrintable(diff.join('\n')));
}

QTEST_GUILESS_MAIN(TestInstallFaults)
#include "test_installfaults.moc"
