/*
 * Checks the mission flag lines built for a mission number and game, and how WriteMissionFlags
 * writes them to disk. The data rows fix the list: mission 1 reads "skip" in game 2 and
 * "no_loadout" in game 1, missions 2 to n-1 read "skip", and mission n gets the end line. The file
 * tests check CRLF endings, that an older and longer file is replaced whole, and that a missing
 * folder raises an IoError.
 */
#include "core/errors.h"
#include "installation/missionflags.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QtTest>

class TestMissionFlags : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void fileIsWrittenWithCrLf();
    void replacesAnEarlierFileWhole();
    void missingFolderRaises();
};

// One skip line for each mission from `from` to `to`, both included; skips(2, 19) gives eighteen
// lines.
static QStringList skips(int from, int to)
{
    QStringList out;
    for (int k = from; k <= to; ++k)
        out << QStringLiteral("miss_%1: \"skip\"").arg(k);
    return out;
}

void TestMissionFlags::lines_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("game");
    QTest::addColumn<QStringList>("expected");
    const QString end = QStringLiteral(": \"no_briefing, no_loadout, end\"");
    QTest::newRow("20, Thief 2") << 20 << 2
                                 << (QStringList{"miss_1: \"skip\""} + skips(2, 19) + QStringList{"miss_20" + end});
    QTest::newRow("20, Thief 1") << 20 << 1
                                 << (QStringList{"miss_1: \"no_loadout\""} + skips(2, 19) +
                                     QStringList{"miss_20" + end});
    QTest::newRow("2, Thief 2") << 2 << 2 << QStringList{"miss_1: \"skip\"", "miss_2" + end};
    // With n = 1 in game 1, mission 1 gets both its no_loadout line and the end line.
    QTest::newRow("1, Thief 1: two lines for mission 1")
        << 1 << 1 << QStringList{"miss_1: \"no_loadout\"", "miss_1" + end};
    // n = 0 still starts with the mission 1 line and then ends at miss_0.
    QTest::newRow("0, Thief 2") << 0 << 2 << QStringList{"miss_1: \"skip\"", "miss_0" + end};
    QTest::newRow("3, Thief 1") << 3 << 1 << QStringList{"miss_1: \"no_loadout\"", "miss_2: \"skip\"", "miss_3" + end};
    QTest::newRow("255, Thief 2") << 255 << 2
                                  << (QStringList{"miss_1: \"skip\""} + skips(2, 254) + QStringList{"miss_255" + end});
}

void TestMissionFlags::lines()
{
    QFETCH(int, n);
    QFETCH(int, game);
    QFETCH(QStringList, expected);
    QCOMPARE(MissionFlagLines(n, game), expected);
}

void TestMissionFlags::fileIsWrittenWithCrLf()
{
    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + "/strings");
    // The path mixes "/" and "\\", and the file is read back under "/" only, so the backslash has
    // to work as a separator.
    WriteMissionFlags(tmp.path() + "/strings\\missflag.str", 10, 2);
    const QByteArray bytes = TestSupport::readFile(tmp.path() + "/strings/missflag.str");
    QVERIFY(bytes.startsWith("miss_1: \"skip\"\r\nmiss_2: \"skip\"\r\n"));
    QVERIFY(bytes.endsWith("miss_9: \"skip\"\r\nmiss_10: \"no_briefing, no_loadout, end\"\r\n"));
    // Equal counts of "\r\n" and '\n' show that every line break carries its CR: ten lines for n =
    // 10.
    QCOMPARE(bytes.count("\r\n"), 10);
    QCOMPARE(bytes.count('\n'), 10);
}

void TestMissionFlags::replacesAnEarlierFileWhole()
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/missflag.str";
    // The old file is 5000 bytes, longer than the new content, so an exact match shows that none
    // of its tail is left.
    QVERIFY(TestSupport::writeFile(path, QByteArray(5000, 'x')));
    WriteMissionFlags(path, 2, 1);
    QCOMPARE(TestSupport::readFile(path),
             QByteArray("miss_1: \"no_loadout\"\r\nmiss_2: \"no_briefing, no_loadout, end\"\r\n"));
}

void TestMissionFlags::missingFolderRaises()
{
    QTemporaryDir tmp;
    try {
        WriteMissionFlags(tmp.path() + "/strings\\missflag.str", 20, 2);
        QFAIL("no error raised");
    } catch (const IoError &e) {
        QVERIFY2(e.text().contains("missflag.str"), qPrintable(e.text()));
    }
    // The failed write leaves no folder behind.
    QVERIFY(!QFileInfo::exists(tmp.path() + "/strings"));
}

QTEST_GUILESS_MAIN(TestMissionFlags)
#include "test_missionflags.moc"
