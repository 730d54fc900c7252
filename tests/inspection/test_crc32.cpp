/*
 * Tests the CRC-32 helpers: CrcText formats a value as "$" and eight lowercase hex digits,
 * FileCrc32 hashes a file into that text, and IsInstalledArchive compares an archive with a game
 * record's installed archive name and identity. Expected checksums come from fixed check values or
 * from a table-driven reference over seeded pseudo-random bytes, at sizes of exactly 8192, one
 * byte past it, and several 256 KiB spans plus a remainder. All files go into one temporary folder
 * owned by the test object. Any path that cannot be opened is expected to give the all-zero text,
 * the same as an empty file.
 */
#include "core/errors.h"
#include "core/gamerecords.h"
#include "inspection/crc32.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <tuple>

namespace {

// Deterministic filler: the same size and seed always give the same bytes, so the data-driven rows
// are reproducible. Each byte is the low eight bits of one 32-bit draw.
QByteArray noise(qsizetype size, quint32 seed)
{
    // Uninitialized skips zero-filling, since the loop overwrites every byte.
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char(rng.generate());
    return b;
}

// The table method, bit by bit, as an independent reference.
quint32 referenceCrc(const QByteArray &bytes)
{
    // Entry n is n after eight shift steps, each xoring in the reflected CRC-32 polynomial when
    // the bit shifted out is 1. For example, n = 0 never has a low bit set, so it stays 0.
    quint32 table[256];
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    // Starts from all ones and inverts at the end. With no bytes the loop never runs, and
    // 0xFFFFFFFF ^ 0xFFFFFFFF gives 0, the "$00000000" of the empty row.
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace

// m_tmp lives as long as the test object, so every slot writes into the same folder; fileCrc
// rewrites data.bin for each row.
class TestCrc32 : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

private slots:
    // The rows pin down the format: always eight digits, zero-padded on the left, in lowercase.
    // For example, 0x1F becomes "$0000001f".
    void crcText_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0u << QStringLiteral("$00000000");
        QTest::newRow("leading zero nibbles") << 0x1Fu << QStringLiteral("$0000001f");
        QTest::newRow("check value") << 0xCBF43926u << QStringLiteral("$cbf43926");
        QTest::newRow("all ones") << 0xFFFFFFFFu << QStringLiteral("$ffffffff");
        QTest::newRow("high nibble only") << 0x10000000u << QStringLiteral("$10000000");
    }
    void crcText()
    {
        QFETCH(quint32, value);
        QFETCH(QString, text);
        QCOMPARE(CrcText(value), text);
    }

    void fileCrc_data()
    {
        // The expected text: published check values, else the independent table method.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("crc");
        // An empty file hashes to 0, which is the same text the failure cases expect, so this row
        // alone cannot tell an empty file from an unreadable one.
        QTest::newRow("empty") << QByteArray() << QStringLiteral("$00000000");
        QTest::newRow("digits 1 to 9") << QByteArray("123456789") << QStringLiteral("$cbf43926");
        QTest::newRow("the quick brown fox")
            << QByteArray("The quick brown fox jumps over the lazy dog") << QStringLiteral("$414fa339");
        // The expected text comes from the reference, so these rows check agreement rather than
        // fixed values. The last size is 3 * 262144 + 17 = 786449 bytes. Each row has its own
        // seed, so no two rows hold the same data.
        for (const auto &[name, size, seed] : {std::tuple{"one block of 8192", 8192, 1u},
                                               {"8193 bytes", 8193, 2u},
                                               {"several large blocks and a rest", 3 * 256 * 1024 + 17, 3u}}) {
            const QByteArray bytes = noise(size, seed);
            QTest::newRow(name) << bytes << CrcText(referenceCrc(bytes));
        }
    }
    void fileCrc()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, crc);
        // Every row uses the same name, so writeFile has to replace the previous row's content.
        const QString file = m_tmp.filePath(QStringLiteral("data.bin"));
        QVERIFY(TestSupport::writeFile(file, bytes));
        QCOMPARE(FileCrc32(file), crc);
    }
    // Checks the reference itself against the check value. Without this, a wrong table would make
    // the noise rows compare two wrong values and still pass.
    void referenceMethodGivesTheCheckValue() { QCOMPARE(referenceCrc("123456789"), 0xCBF43926u); }

    void unopenableFileGivesFailureText_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << m_tmp.filePath(QStringLiteral("nothere.zip"));
        QTest::newRow("folder") << m_tmp.path();
        // The same " Original" literal that installedArchive uses for the original game; here it
        // has to be treated like any path that cannot be opened.
        QTest::newRow("original row") << QStringLiteral(" Original");
        QTest::newRow("empty path") << QString();
    }
    void unopenableFileGivesFailureText()
    {
        QFETCH(QString, path);
        // Every failure gives the zero text, not an error.
        QCOMPARE(FileCrc32(path), QStringLiteral("$00000000"));
    }

    void pathCaseIsResolved()
    {
        // The file is created with mixed-case names and a forward slash, but it is looked up with
        // backslashes and different case. The test expects FileCrc32 to find it anyway and to
        // return the check value of the nine digits.
        QVERIFY(TestSupport::writeFile(m_tmp.filePath(QStringLiteral("Missions/Abc.ZIP")), "123456789"));
        QCOMPARE(FileCrc32(m_tmp.filePath(QStringLiteral("missions\\abc.zip"))), QStringLiteral("$cbf43926"));
    }

    void installedArchive_data()
    {
        QTest::addColumn<QString>("archiveName"); // file created under the temp folder; empty: none
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("installedArchive");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<bool>("installed");
        const QByteArray digits("123456789");
        // The nine-digit file is 9 bytes long, so an identity of "9" matches by size. Only the
        // part after the last backslash or a drive colon is compared with the file name, and the
        // comparison is case-sensitive.
        QTest::newRow("same name and size") << QStringLiteral("mission.zip") << digits
                                            << QStringLiteral("D:\\fm\\mission.zip") << QStringLiteral("9") << true;
        QTest::newRow("same name, checksum identity")
            << QStringLiteral("mission.zip") << digits << QStringLiteral("/other/place/mission.zip")
            << QStringLiteral("$cbf43926") << true;
        QTest::newRow("same name, other size and checksum")
            << QStringLiteral("mission.zip") << digits << QStringLiteral("D:\\fm\\mission.zip") << QStringLiteral("10")
            << false;
        QTest::newRow("name differs in case") << QStringLiteral("mission.zip") << digits
                                              << QStringLiteral("D:\\fm\\Mission.zip") << QStringLiteral("9") << false;
        QTest::newRow("other name, same size") << QStringLiteral("mission.zip") << digits
                                               << QStringLiteral("D:\\fm\\other.zip") << QStringLiteral("9") << false;
        QTest::newRow("drive colon ends the folder part")
            << QStringLiteral("mission.zip") << digits << QStringLiteral("D:mission.zip") << QStringLiteral("9")
            << true;
        // Rows with an empty archiveName create no file and leave archive as " Original". These
        // rows show that only a record whose installed archive is " Original" counts as installed.
        QTest::newRow("original, no marker file")
            << QString() << QByteArray() << QStringLiteral(" Original") << QStringLiteral("$00000000") << true;
        QTest::newRow("original, mission installed")
            << QString() << QByteArray() << QStringLiteral("D:\\fm\\mission.zip") << QStringLiteral("12345") << false;
        QTest::newRow("original, marker says original")
            << QString() << QByteArray() << QStringLiteral(" Original") << QStringLiteral("-1") << true;
    }
    void installedArchive()
    {
        QFETCH(QString, archiveName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, installedArchive);
        QFETCH(QString, identity);
        QFETCH(bool, installed);
        QString archive = QStringLiteral(" Original");
        if (!archiveName.isEmpty()) {
            archive = m_tmp.filePath(archiveName);
            QVERIFY(TestSupport::writeFile(archive, bytes));
        }
        thiefdata game;
        game.installedArchive = installedArchive;
        game.installedIdentity = identity;
        // The test first checks the single-record overload, then the table overload. In the table,
        // only index 2 holds the record, so indexes 0, 1 and 3 must all give false.
        QCOMPARE(IsInstalledArchive(archive, game), installed);

        GameRecordTable records;
        records[2] = game;
        QCOMPARE(IsInstalledArchive(archive, records, 2), installed);
        QCOMPARE(IsInstalledArchive(archive, records, 1), false);
        QCOMPARE(IsInstalledArchive(archive, records, 0), false);
        QCOMPARE(IsInstalledArchive(archive, records, 3), false);
    }

    // With equal names and sizes the file is not read at all. A named pipe without a
    // writer shows it: its size is 0, and opening it for reading would block.
    void sizeMatchDoesNotReadTheFile()
    {
        // mkfifo comes from sys/stat.h, so this test only builds where POSIX named pipes exist.
        const QString archive = m_tmp.filePath(QStringLiteral("pipe.zip"));
        QVERIFY(::mkfifo(QFile::encodeName(archive).constData(), 0600) == 0);
        thiefdata game;
        game.installedArchive = QStringLiteral("D:\\fm\\pipe.zip");
        // An identity of "0" equals the pipe's reported size. A true result therefore shows the
        // name and size matched without the pipe ever being opened.
        game.installedIdentity = QStringLiteral("0");
        QVERIFY(IsInstalledArchive(archive, game));
        game.installedArchive = QStringLiteral("D:\\fm\\other.zip");
        QVERIFY(!IsInstalledArchive(archive, game));
        QFile::remove(archive);
    }
};

QTEST_GUILESS_MAIN(TestCrc32)
#include "test_crc32.moc"
