/*
 * Checks ReadInstalledMission, which fills one GameRecordTable entry's installedArchive and
 * installedIdentity from the first two lines of a marker file in that entry's gameDir. Later lines
 * in the marker are ignored. init gives each test or data row an empty table and a new temporary
 * directory, and cleanup drops both. cleanup also removes any read fault injector, so a fault set
 * by one test cannot reach the next. Faults come from FileAccess's read fault injector, which
 * compares each native path against g_faultPath; tests set that path before installing the
 * injector.
 */
#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/gamerecords.h"
#include "core/helpers.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QString g_faultPath;
// Read fault injector. Returning true for the marker's path makes that read fail, and
// ReadInstalledMission then raises IoError.
bool faultOnTarget(const QString &nativePath)
{
    return nativePath == g_faultPath;
}
// Deletes the file just before it is opened: another program was quicker.
bool deleteBeforeRead(const QString &nativePath)
{
    // The injector returns false, so the read itself is not faulted; the file has simply vanished
    // by the time it is opened.
    if (nativePath == g_faultPath)
        QFile::remove(nativePath);
    return false;
}
} // namespace

class TestGameRecords : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void markerFile_data();
    void markerFile();
    void unreadableMarkerRaisesNamingTheFile();
    void markerDeletedBetweenRefreshes();
    void unconfiguredGameIsLeftAlone();

private:
    // Owned here. It is created in init so every data row gets an empty directory, and deleted in
    // cleanup.
    QTemporaryDir *m_dir = nullptr;
    GameRecordTable m_records;
};

void TestGameRecords::init()
{
    // Reset so that entries written by one test or row do not leak into the next.
    m_records = GameRecordTable();
    m_dir = new QTemporaryDir;
}

void TestGameRecords::cleanup()
{
    // Cleared before the directory goes, so no later file access is faulted.
    FileAccess::setReadFaultInjector(nullptr);
    delete m_dir;
    m_dir = nullptr;
}

void TestGameRecords::markerFile_data()
{
    QTest::addColumn<QString>("markerName"); // empty: no marker file
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("identity");
    QTest::newRow("two lines") << "Mossbarrow.Current" << QByteArray("C:\\FMs\\Mission.zip\r\n1048576\r\n")
                               << "C:\\FMs\\Mission.zip"
                               << "1048576";
    QTest::newRow("installed files follow")
        << "Mossbarrow.Current"
        << QByteArray("/fm/Mission.zip\r\n2048\r\n/g/t2/intrface/goals.str\r\n/g/t2/miss20.mis\r\n")
        << "/fm/Mission.zip"
        << "2048";
    QTest::newRow("CRC identity") << "Mossbarrow.Current" << QByteArray("/fm/m.zip\r\n$0A1B2C3D\r\n") << "/fm/m.zip"
                                  << "$0A1B2C3D";
    QTest::newRow("Original row") << "Mossbarrow.Current" << QByteArray(" Original\r\n-1\r\n") << " Original"
                                  << "-1";
    // With only the archive line, the identity stays empty instead of taking the no-marker
    // identity.
    QTest::newRow("one line") << "Mossbarrow.Current" << QByteArray("/fm/Mission.zip\r\n") << "/fm/Mission.zip"
                              << "";
    QTest::newRow("one line, no line end") << "Mossbarrow.Current" << QByteArray("/fm/Mission.zip") << "/fm/Mission.zip"
                                           << "";
    QTest::newRow("empty file") << "Mossbarrow.Current" << QByteArray() << ""
                                << "";
    QTest::newRow("LF line ends") << "Mossbarrow.Current" << QByteArray("/fm/a.zip\n12\n") << "/fm/a.zip"
                                  << "12";
    QTest::newRow("non-ASCII path") << "Mossbarrow.Current"
                                    << QString(QStringLiteral("/fm/\u00c9t\u00e9 \u65e5\u672c.zip\r\n9\r\n")).toUtf8()
                                    << QStringLiteral("/fm/\u00c9t\u00e9 \u65e5\u672c.zip") << "9";
    // The marker is still found when its name on disk differs in letter case.
    QTest::newRow("name in other letter case")
        << "MOSSBARROW.CURRENT" << QByteArray("/fm/a.zip\r\n12\r\n") << "/fm/a.zip"
        << "12";
    // An empty marker name writes no file, and the entry gets the no-marker defaults: " Original"
    // with its leading blank, and the fixed identity.
    QTest::newRow("missing") << "" << QByteArray() << " Original"
                             << "$00000000";
    // The trailing slash makes the test create a folder under the marker's name. The expected
    // result is the same as for a missing marker.
    QTest::newRow("folder of that name") << "Mossbarrow.Current/" << QByteArray() << " Original"
                                         << "$00000000";
}

void TestGameRecords::markerFile()
{
    QFETCH(QString, markerName);
    QFETCH(QByteArray, content);
    QFETCH(QString, archive);
    QFETCH(QString, identity);
    // The same value is compared after the read, to show that gameDir is not rewritten.
    const QString gameDir = WithTrailingBackslash(m_dir->path());
    if (markerName.endsWith('/'))
        QVERIFY(QDir().mkpath(gameDir + markerName));
    else if (!markerName.isEmpty())
        QVERIFY(TestSupport::writeFile(gameDir + markerName, content));
    // Entry 2 also gets a language, so the checks below show that the read touches only
    // installedArchive and installedIdentity of that entry and nothing in entry 1.
    m_records[2].gameDir = gameDir;
    m_records[2].gameLanguage = 3;
    ReadInstalledMission(m_records, 2);
    QCOMPARE(m_records[2].installedArchive, archive);
    QCOMPARE(m_records[2].installedIdentity, identity);
    QCOMPARE(m_records[2].gameDir, gameDir);
    QCOMPARE(m_records[2].gameLanguage, quint8(3));
    QCOMPARE(m_records[1].installedArchive, QString()); // the other record is untouched
}

void TestGameRecords::unreadableMarkerRaisesNamingTheFile()
{
    const QString gameDir = WithTrailingBackslash(m_dir->path());
    const QString marker = gameDir + "Mossbarrow.Current";
    QVERIFY(TestSupport::writeFile(marker, "/fm/a.zip\r\n12\r\n"));
    m_records[1].gameDir = gameDir;
    m_records[1].installedArchive = "/fm/before.zip";
    // The path is set before the injector is installed, so the first read already sees the target.
    g_faultPath = marker;
    FileAccess::setReadFaultInjector(faultOnTarget);
    try {
        ReadInstalledMission(m_records, 1);
        QFAIL("no error raised");
    } catch (const IoError &e) {
        // The error text must contain the marker's full path.
        QVERIFY2(e.text().contains(marker), qPrintable(e.text()));
    }
    // A failed read keeps the earlier archive instead of falling back to the no-marker defaults.
    QCOMPARE(m_records[1].installedArchive, QString("/fm/before.zip"));
}

void TestGameRecords::markerDeletedBetweenRefreshes()
{
    const QString gameDir = WithTrailingBackslash(m_dir->path());
    QVERIFY(TestSupport::writeFile(gameDir + "Mossbarrow.Current", "/fm/a.zip\r\n12\r\n"));
    m_records[1].gameDir = gameDir;
    ReadInstalledMission(m_records, 1);
    QCOMPARE(m_records[1].installedArchive, QString("/fm/a.zip"));
    // Deleting the marker between two reads resets the entry to the no-marker defaults instead of
    // keeping the stale archive.
    QVERIFY(QFile::remove(gameDir + "Mossbarrow.Current"));
    ReadInstalledMission(m_records, 1);
    QCOMPARE(m_records[1].installedArchive, OriginalArchiveName);
    QCOMPARE(m_records[1].installedIdentity, NoMarkerIdentity);

    // Deleted after it was seen but before it was read: the same, not an error.
    QVERIFY(TestSupport::writeFile(gameDir + "Mossbarrow.Current", "/fm/b.zip\r\n13\r\n"));
    ReadInstalledMission(m_records, 1);
    QCOMPARE(m_records[1].installedArchive, QString("/fm/b.zip"));
    g_faultPath = gameDir + "Mossbarrow.Current";
    // The marker existed when it was checked but vanishes as it is opened. This must behave like a
    // missing file and not raise IoError.
    FileAccess::setReadFaultInjector(deleteBeforeRead);
    ReadInstalledMission(m_records, 1);
    QCOMPARE(m_records[1].installedArchive, OriginalArchiveName);
    QCOMPARE(m_records[1].installedIdentity, NoMarkerIdentity);
}

void TestGameRecords::unconfiguredGameIsLeftAlone()
{
    m_records[2].installedArchive = "/fm/kept.zip";
    m_records[2].installedIdentity = "5";
    ReadInstalledMission(m_records, 2); // no game directory: nothing changes
    QCOMPARE(m_records[2].installedArchive, QString("/fm/kept.zip"));
    QCOMPARE(m_records[2].installedIdentity, QString("5"));
    // Indices 0 and 3 only need to return without throwing; nothing is compared afterwards.
    ReadInstalledMission(m_records, 0);
    ReadInstalledMission(m_records, 3);

    // Configured but missing on disk: counts as configured, with nothing installed.
    m_records[1].gameDir = WithTrailingBackslash(m_dir->filePath("gone"));
    ReadInstalledMission(m_records, 1);
    QCOMPARE(m_records[1].installedArchive, OriginalArchiveName);
    QCOMPARE(m_records[1].installedIdentity, NoMarkerIdentity);
}

QTEST_GUILESS_MAIN(TestGameRecords)
#include "test_gamerecords.moc"
