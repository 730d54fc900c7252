/*
 * Table-driven tests for the path and text helpers from core/helpers and core/textcodec. Each
 * _data slot lists inputs with expected results, and the slot of the same name fetches one row and
 * compares; QtTest runs the pair once per row. Only the file-size test touches the disk, and it
 * builds its files in a fresh QTemporaryDir for every row. The rows pin down edge cases: empty
 * input, letter case, mixed separators, wildcard names, and UTF-8 sequences split across the 64
 * KiB pieces the checker reads.
 */
#include "core/helpers.h"
#include "core/textcodec.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestHelpers : public QObject
{
    Q_OBJECT
private slots:
    void withTrailingBackslash_data();
    void withTrailingBackslash();
    void removeFirst_data();
    void removeFirst();
    void fileSizeOf_data();
    void fileSizeOf();
    void pathParts_data();
    void pathParts();
    void trimBlanks_data();
    void trimBlanks();
    void validUtf8InPieces_data();
    void validUtf8InPieces();
};

void TestHelpers::withTrailingBackslash_data()
{
    // Expected results append DirSeparator, so the rows hold on either platform. Paths that
    // already end in a backslash or slash are left as they are.
    const QString sep(DirSeparator);
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // Empty input stays empty instead of becoming a lone separator.
    QTest::newRow("empty stays empty") << ""
                                       << "";
    QTest::newRow("Windows folder") << "C:\\Games\\Thief"
                                    << "C:\\Games\\Thief" + sep;
    QTest::newRow("Windows folder with backslash") << "C:\\Games\\Thief\\"
                                                   << "C:\\Games\\Thief\\";
    QTest::newRow("Linux folder") << "/home/player/thief"
                                  << "/home/player/thief" + sep;
    QTest::newRow("Linux folder with slash") << "/home/player/thief/"
                                             << "/home/player/thief/";
    QTest::newRow("root") << "/"
                          << "/";
    // Only a backslash or slash at the end counts as a separator; a trailing blank still gets one
    // appended.
    QTest::newRow("trailing blank is not a separator") << "/fm "
                                                       << "/fm " + sep;
}

void TestHelpers::withTrailingBackslash()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(WithTrailingBackslash(path), expected);
}

void TestHelpers::removeFirst_data()
{
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // RemoveFirst(sub, text) drops the first occurrence of sub. "miss" does not occur in "20.mis",
    // so the text comes back unchanged.
    QTest::newRow("mission number") << "miss"
                                    << "20.mis"
                                    << "20.mis";
    QTest::newRow("first of two") << ".mis"
                                  << "miss20.mis.mis"
                                  << "miss20.mis";
    // "\english" starts at index 8 of "intrface\english\goals.str"; removing it leaves
    // "intrface\goals.str".
    QTest::newRow("language folder") << "\\english"
                                     << "intrface\\english\\goals.str"
                                     << "intrface\\goals.str";
    QTest::newRow("case-sensitive") << "MISS"
                                    << "miss20.mis"
                                    << "miss20.mis";
    QTest::newRow("absent") << "xyz"
                            << "miss20.mis"
                            << "miss20.mis";
    QTest::newRow("whole text") << "abc"
                                << "abc"
                                << "";
    // Only the match at index 0 of "aaa" is removed, leaving one "a"; the overlapping match at
    // index 1 is not taken as well.
    QTest::newRow("overlapping") << "aa"
                                 << "aaa"
                                 << "a";
    // An empty sub removes nothing.
    QTest::newRow("empty sub") << ""
                               << "abc"
                               << "abc";
    QTest::newRow("empty text") << "a"
                                << ""
                                << "";
}

void TestHelpers::removeFirst()
{
    QFETCH(QString, sub);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(RemoveFirst(sub, text), expected);
}

void TestHelpers::fileSizeOf_data()
{
    QTest::addColumn<QString>("asked"); // relative to a folder holding the files below
    QTest::addColumn<qint64>("expected");
    QTest::newRow("file") << "FMs/mission.zip" << qint64(1000);
    // The lookup ignores letter case and accepts backslashes, so "fms\MISSION.ZIP" finds
    // FMs/mission.zip.
    QTest::newRow("other letter case") << "fms\\MISSION.ZIP" << qint64(1000);
    QTest::newRow("empty file") << "FMs/empty.zip" << qint64(0);
    // A folder reports 0 while a missing path reports -1, so the two can be told apart.
    QTest::newRow("folder") << "FMs/folder.zip" << qint64(0);
    QTest::newRow("missing") << "FMs/absent.zip" << qint64(-1);
    QTest::newRow("missing folder") << "absent/mission.zip" << qint64(-1);
    // Wildcards are matched and the first match's size is returned. m*.zip matches only
    // mission.zip, which is 1000 bytes.
    QTest::newRow("pattern, first match") << "FMs/m*.zip" << qint64(1000);
    QTest::newRow("pattern, no match") << "FMs/*.mis" << qint64(-1);
    // A Linux file name may hold "?": that very file comes first, not "x1.zip".
    QTest::newRow("name with a question mark") << "FMs/x?.zip" << qint64(7);
    // In another letter case the exact name is no longer hit directly, yet the row still expects
    // 7, the size of "x?.zip", and not 3, the size of "x1.zip".
    QTest::newRow("question mark as pattern") << "FMs/x?.ZIP" << qint64(7);
    // An empty path is not taken as the current folder; it gives -1.
    QTest::newRow("empty path") << "" << qint64(-1);
}

void TestHelpers::fileSizeOf()
{
    QFETCH(QString, asked);
    QFETCH(qint64, expected);
    QTemporaryDir dir;
    const QString root = dir.path() + '/';
    QVERIFY(TestSupport::writeFile(root + "FMs/mission.zip", QByteArray(1000, 'm')));
    QVERIFY(TestSupport::writeFile(root + "FMs/empty.zip", QByteArray()));
    QVERIFY(TestSupport::writeFile(root + "FMs/x1.zip", QByteArray(3, 'x')));
    // Both x1.zip and x?.zip fit the pattern x?.zip. Their sizes, 3 and 7, show which one the
    // lookup returned.
    QVERIFY(TestSupport::writeFile(root + "FMs/x?.zip", QByteArray(7, 'q')));
    QVERIFY(QDir().mkpath(root + "FMs/folder.zip"));
    // An empty asked path is passed on as it is, not joined to root, so the empty-path row really
    // tests an empty string.
    QCOMPARE(FileSizeOf(asked.isEmpty() ? asked : root + asked), expected);
}

void TestHelpers::pathParts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("ext");
    // ExtractFilePath keeps the trailing separator. ExtractFileExt keeps the dot and the letter
    // case of the name.
    QTest::newRow("Windows") << "C:\\FMs\\Mission.zip"
                             << "Mission.zip"
                             << "C:\\FMs\\"
                             << ".zip";
    QTest::newRow("Linux") << "/home/fm/a.b.ZIP"
                           << "a.b.ZIP"
                           << "/home/fm/"
                           << ".ZIP";
    QTest::newRow("member path") << "intrface\\english\\goals.str"
                                 << "goals.str"
                                 << "intrface\\english\\"
                                 << ".str";
    // Both separators count, and the last one of either kind splits the folder from the name.
    QTest::newRow("mixed") << "/fm/x\\y.mis"
                           << "y.mis"
                           << "/fm/x\\"
                           << ".mis";
    QTest::newRow("no folder") << "readme"
                               << "readme"
                               << ""
                               << "";
    // The extension comes from the name only, so a dot in the folder gives none.
    QTest::newRow("dot in folder only") << "/fm.d/readme"
                                        << "readme"
                                        << "/fm.d/"
                                        << "";
    // A path that ends in a separator has an empty name and no extension.
    QTest::newRow("folder only") << "/fm/"
                                 << ""
                                 << "/fm/"
                                 << "";
}

void TestHelpers::pathParts()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, ext);
    QCOMPARE(ExtractFileName(path), name);
    QCOMPARE(ExtractFilePath(path), folder);
    QCOMPARE(ExtractFileExt(path), ext);
}

void TestHelpers::trimBlanks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blanks") << "  english  "
                            << "english";
    // Control characters at either end are trimmed like blanks: here tab, CR, LF and \x01.
    QTest::newRow("control characters") << "\t\r\nenglish\x01\r"
                                        << "english";
    QTest::newRow("inner kept") << " a b "
                                << "a b";
    QTest::newRow("nothing left") << " \t "
                                  << "";
    // U+00A0 lies above the control range, so it is kept.
    QTest::newRow("non-breaking space is not a control character") << "\u00a0x"
                                                                   << "\u00a0x";
}

void TestHelpers::trimBlanks()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TrimBlanks(text), expected);
}

void TestHelpers::validUtf8InPieces_data()
{
    // The check reads long texts in pieces of 64 KiB: characters across the seams.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    // A three-byte and a four-byte UTF-8 sequence, used to straddle the seam.
    const QByteArray euro("\xE2\x82\xAC");
    const QByteArray face("\xF0\x9F\x98\x80");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ascii") << QByteArray("[options]\n") << true;
    QTest::newRow("legacy byte") << QByteArray("caf\xe9") << false;
    // With 65536 - shift leading bytes, the character starts 1 to 3 bytes before the seam. For the
    // four-byte face that is every possible split. The three-byte euro is split at shifts 1 and 2,
    // and at shift 3 it ends exactly at the seam.
    for (int shift = 1; shift <= 3; ++shift) {
        QTest::addRow("euro across the seam, %d", shift) << QByteArray(65536 - shift, 'a') + euro + "tail" << true;
        QTest::addRow("face across the seam, %d", shift) << QByteArray(65536 - shift, 'a') + face << true;
    }
    // Only 3 of the face's 4 bytes stand at the very end. The text is invalid even though no seam
    // is involved, since 70000 lies in the second piece.
    QTest::newRow("cut off at the end") << QByteArray(70000, 'a') + face.left(3) << false;
    // The euro's first byte is the last byte of the first piece. "b" stands where its third byte
    // belongs, so the text is invalid.
    QTest::newRow("cut off at the seam") << QByteArray(65535, 'a') + euro.left(2) + "b" << false;
    // A continuation byte opens the second piece with no lead byte before it.
    QTest::newRow("stray continuation after the seam") << QByteArray(65536, 'a') + "\x82" << false;
}

void TestHelpers::validUtf8InPieces()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(isValidUtf8(bytes), valid);
}

QTEST_GUILESS_MAIN(TestHelpers)
#include "test_helpers.moc"
