// The Write reader on documents built here: the text, pictures and objects left out,
// and broken tables.

#include "notes/wrireader.h"
#include "notes/wrisamples.h"

#include <QtTest>

using namespace WriSamples;

class TestWriReader : public QObject
{
    Q_OBJECT

private slots:
    void writeDocumentText_data();
    void writeDocumentText();
    void writeDocumentWithBrokenTables();
};

void TestWriReader::writeDocumentText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    // The bitmap paragraph is flagged as a picture, and its bytes hold readable text and a line
    // break, yet none of them may appear. The OLE paragraph is left out too, even though its FOD
    // carries no picture flag.
    QTest::newRow("pictures and objects left out") << makeWri({{"Before the picture\r\n"},
                                                               {bitmapParagraph(), true},
                                                               {"Between\r\n"},
                                                               {oleParagraph()},
                                                               {"After\r\n"}})
                                                   << QStringLiteral("Before the picture\nBetween\nAfter");
    // Traced: "two\r\n" ends a paragraph, the lone \x0c gives one more empty line, \x1f vanishes
    // from "hy\x1fphen", \x01 is dropped, and the last \r\n leaves no trailing newline.
    QTest::newRow("line break, page break, soft hyphen, page number")
        << makeWri({{"one\x0btwo\r\n"},
                    {"\x0c"
                     "three hy\x1fphen page \x01\r\n"}})
        << QStringLiteral("one\ntwo\n\nthree hyphen page ");
    // With write false, makeWri stores 0 where the page count goes, yet the text must still come
    // out.
    QTest::newRow("word for dos layout") << makeWri({{"Word text\r\n"}, {"more\r\n"}}, false)
                                         << QStringLiteral("Word text\nmore");
    // These six bytes begin as makeWri's header does but stop far short of a 128-byte header page,
    // so the expected result is an empty string.
    QTest::newRow("not a write document") << QByteArray("\x31\xbe\0\0\0\xab", 6) << QString();
}

void TestWriReader::writeDocumentText()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    // Paragraph ends come out as \n and the final paragraph end is dropped, as every expected
    // string in the table shows.
    QCOMPARE(WriReader::toPlainText(data), text);
}

void TestWriReader::writeDocumentWithBrokenTables()
{
    QByteArray d = makeWri({{"Text that stays\r\n"}, {bitmapParagraph(), true}});
    // The text end beyond the file, the property pages out of the file.
    QByteArray broken = d;
    // Offset 14 is where makeWri stores the end of the text. Offsets 18 and 20 hold page numbers,
    // here set far past the last 128-byte page.
    put32(broken, 14, 0x7fffffff);
    put16(broken, 18, 0xfff0);
    put16(broken, 20, 0xffff);
    QVERIFY(WriReader::toPlainText(broken).startsWith(QStringLiteral("Text that stays\n")));
    // Every FOD count, limit and property offset at its worst.
    QByteArray fods = d;
    // The paragraph property page number is read back from the header, so the overwrite below hits
    // that page whatever the text length.
    const int pnPara = qFromLittleEndian<quint16>(fods.constData() + 18);
    // Bytes 4 to 126 hold the FODs and the FPROPs. Bytes 0 to 3, the first fc, keep their value.
    for (int i = 4; i < 127; ++i)
        fods[pnPara * 128 + i] = char(0xff);
    // Byte 127 is the FOD count, so the page now claims 255 six-byte FODs, more than one page can
    // hold.
    fods[pnPara * 128 + 127] = char(0xff);
    QVERIFY(WriReader::toPlainText(fods).startsWith(QStringLiteral("Text that stays\n")));
    // Cut off inside the text.
    QVERIFY(WriReader::toPlainText(d.left(140)).startsWith(QStringLiteral("Text that st")));
    // 127 bytes is one short of the 128-byte header page that makeWri writes, so the data must not
    // count as a Write document.
    QVERIFY(!WriReader::isWriDocument(d.left(127)));
}

QTEST_GUILESS_MAIN(TestWriReader)
#include "test_wrireader.moc"
