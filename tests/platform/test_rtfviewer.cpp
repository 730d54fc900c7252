// The notes viewer: rich text, then Write documents, then plain text; emptiness; the
// widget itself. Also the Write reader on documents built here.

#include "platform/ui/richtextviewer.h"
#include "notes/rtfreader.h"
#include "notes/wrireader.h"

#include <QBuffer>
#include <QScrollBar>
#include <QTextCursor>
#include <QtEndian>
#include <QtTest>

namespace {

// A Windows Write 3.x document: header page, text, one character property page, one
// paragraph property page with a FOD for each paragraph. A paragraph marked as a
// picture gets paragraph properties whose rhc byte has the picture bit.
struct WriParagraph
{
    QByteArray bytes;
    bool pictureFlag = false;
};

void put16(QByteArray &d, int at, quint16 v)
{
    qToLittleEndian(v, d.data() + at);
}

void put32(QByteArray &d, int at, quint32 v)
{
    qToLittleEndian(v, d.data() + at);
}

QByteArray makeWri(const QList<WriParagraph> &paragraphs, bool write = true)
{
    QByteArray text;
    for (const WriParagraph &p : paragraphs)
        text += p.bytes;
    const int fcMac = 128 + int(text.size());
    const int pnChar = (fcMac + 127) / 128;
    const int pnPara = pnChar + 1;
    const int pnFntb = pnPara + 1;
    const int pages = pnFntb + 1;
    QByteArray d(pages * 128, '\0');
    put16(d, 0, 0xBE31);
    put16(d, 4, 0xAB00);
    put32(d, 14, quint32(fcMac));
    put16(d, 18, quint16(pnPara));
    for (int at : {20, 22, 24, 26, 28})
        put16(d, at, quint16(pnFntb));
    put16(d, 96, write ? quint16(pages) : 0);
    d.replace(128, text.size(), text);

    QByteArray page(128, '\0');
    put32(page, 0, 128);
    // One FPROP for pictures, near the page's end: 17 bytes, rhc (byte 16) = 0x10.
    const int pictureProp = 100;
    page[4 + pictureProp] = 17;
    page[4 + pictureProp + 1] = 61;
    page[4 + pictureProp + 1 + 16] = 0x10;
    int fc = 128;
    for (int i = 0; i < paragraphs.size(); ++i) {
        fc += int(paragraphs[i].bytes.size());
        put32(page, 4 + 6 * i, quint32(fc));
        put16(page, 8 + 6 * i, paragraphs[i].pictureFlag ? quint16(pictureProp) : quint16(0xFFFF));
    }
    page[127] = char(paragraphs.size());
    d.replace(pnPara * 128, 128, page);
    return d;
}

// A bitmap picture paragraph as Write stores it: a 40-byte header starting with the
// mapping mode 0xE3, then the bitmap bytes (which here look like text on purpose).
QByteArray bitmapParagraph()
{
    QByteArray header(40, '\0');
    put16(header, 0, 0xE3);
    put16(header, 30, 40);
    const QByteArray bits = "SECRET BITMAP \xff\xfe\x01\x02\r\n more bits";
    put32(header, 32, quint32(bits.size()));
    return header + bits + "\r\n";
}

QByteArray oleParagraph()
{
    QByteArray header(40, '\0');
    put16(header, 0, 0xE4);
    static const char data[] = "PBrush\0OLE DATA\xd0\xcf\x11\xe0\r\n";
    return header + QByteArray(data, sizeof data - 1);
}

const QByteArray wordPad = R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fnil\fcharset0 Calibri;}}
\viewkind4\uc1\pard\f0\fs22 Gr\'fc\'dfe \b Fett\b0\par
}
)";

} // namespace

class TestRtfViewer : public QObject
{
    Q_OBJECT

private slots:
    void isAReadOnlyViewerOnButtonFace();
    void loadsAsRichTextWriteOrPlainText_data();
    void loadsAsRichTextWriteOrPlainText();
    void emptiness_data();
    void emptiness();
    void richTextShowsFormatting();
    void plainTextAfterRichTextKeepsNoFormatting();
    void loadReplacesAndStreamReadsToEnd();
    void addLineAddsParagraphs();
    void hugePlainTextIsBounded();
    void writeDocumentText_data();
    void writeDocumentText();
    void writeDocumentWithBrokenTables();
};

void TestRtfViewer::isAReadOnlyViewerOnButtonFace()
{
    TOLEEdit viewer;
    QVERIFY(viewer.isReadOnly());
    QCOMPARE(viewer.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(viewer.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(viewer.palette().color(QPalette::Base), viewer.palette().color(QPalette::Button));
    QVERIFY(!viewer.isUndoRedoEnabled());

    // Typing changes nothing.
    viewer.loadFromBytes("notes");
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QTest::keyClicks(viewer.viewport(), "typed");
    QCOMPARE(viewer.toPlainText(), QStringLiteral("notes"));
}

void TestRtfViewer::loadsAsRichTextWriteOrPlainText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("tryRtf");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    const int rich = int(RichTextViewer::Format::RichText);
    const int plain = int(RichTextViewer::Format::PlainText);
    const int wri = int(RichTextViewer::Format::WriteDocument);

    QTest::newRow("rich text") << wordPad << true << rich << QStringLiteral("Grüße Fett");
    QTest::newRow("rich text not tried") << QByteArray("{\\rtf1 a\\par b}") << false << plain
                                         << QStringLiteral("{\\rtf1 a\\par b}");
    QTest::newRow("write document")
        << makeWri({{"Mission notes\r\n"}, {"Second \x92line\x92\r\n"}}) << true << wri
        << QStringLiteral("Mission notes\nSecond ’line’");
    QTest::newRow("plain utf-8") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e\nzwei") << true << plain
                                 << QStringLiteral("Grüße\nzwei");
    QTest::newRow("plain windows-1252") << QByteArray("Gr\xfc\xdf" "e \x80 \x93quoted\x94") << true << plain
                                        << QStringLiteral("Grüße € “quoted”");
    QTest::newRow("plain utf-8 with bom") << QByteArray("\xEF\xBB\xBF" "caf\xc3\xa9") << true << plain
                                          << QStringLiteral("café");
    QTest::newRow("plain utf-16le with bom") << QByteArray("\xFF\xFE" "h\0i\0\r\0\n\0\xFC\0", 12) << true
                                             << plain << QStringLiteral("hi\nü");
    QTest::newRow("dos line ends and end-of-file mark")
        << QByteArray("one\r\ntwo\rthree\n\tfour\x1a") << true << plain
        << QStringLiteral("one\ntwo\nthree\n\tfour");
    QTest::newRow("binary bytes are no text") << QByteArray("a\0b\x01\x02" "c\x7f\x81", 8) << true << plain
                                              << QStringLiteral("abc");
    QTest::newRow("empty") << QByteArray() << true << plain << QString();
}

void TestRtfViewer::loadsAsRichTextWriteOrPlainText()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, tryRtf);
    QFETCH(int, format);
    QFETCH(QString, text);
    RichTextViewer viewer;
    QCOMPARE(int(viewer.loadFromBytes(data, tryRtf)), format);
    QCOMPARE(viewer.toPlainText(), text);
    QCOMPARE(int(RichTextViewer::formatOf(data, tryRtf)), format);
    // Without a widget, the same text.
    QCOMPARE(notesPlainText(data, tryRtf), text);
}

void TestRtfViewer::emptiness_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("empty");
    QTest::newRow("nothing") << QByteArray() << true;
    QTest::newRow("empty rich text") << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}}") << true;
    QTest::newRow("rich text with only a paragraph mark") << QByteArray("{\\rtf1 \\par}") << true;
    QTest::newRow("rich text with only a picture") << QByteArray("{\\rtf1 {\\pict\\pngblip 89504e47}}") << true;
    QTest::newRow("rich text with only hidden text") << QByteArray("{\\rtf1 \\v secret}") << true;
    QTest::newRow("rich text with two paragraph marks") << QByteArray("{\\rtf1 \\par\\par}") << false;
    QTest::newRow("a blank") << QByteArray(" ") << false;
    QTest::newRow("a line end") << QByteArray("\r\n") << false;
    QTest::newRow("text") << QByteArray("x") << false;
    QTest::newRow("write document without text") << makeWri({}) << true;
}

void TestRtfViewer::emptiness()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, empty);
    RichTextViewer viewer;
    QVERIFY(viewer.isEmpty());
    viewer.loadFromBytes("previous notes");
    QVERIFY(!viewer.isEmpty());
    viewer.loadFromBytes(data);
    QCOMPARE(viewer.isEmpty(), empty);
    viewer.clear();
    QVERIFY(viewer.isEmpty());
}

void TestRtfViewer::richTextShowsFormatting()
{
    RichTextViewer viewer;
    viewer.loadFromBytes(wordPad);
    QTextCursor c = viewer.document()->find("Fett");
    QVERIFY(!c.isNull());
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
    c = viewer.document()->find("Grüße");
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Normal));
    QCOMPARE(viewer.textCursor().position(), 0); // shown from the top
}

void TestRtfViewer::plainTextAfterRichTextKeepsNoFormatting()
{
    RichTextViewer viewer;
    viewer.loadFromBytes("{\\rtf1{\\fonttbl{\\f0 Courier;}}\\f0\\fs72\\b\\i\\ul bold}");
    viewer.loadFromBytes("plain");
    QTextCursor c(viewer.document());
    c.movePosition(QTextCursor::NextCharacter);
    const QTextCharFormat f = c.charFormat();
    QVERIFY(f.fontWeight() != int(QFont::Bold));
    QVERIFY(!f.fontItalic());
    QVERIFY(!f.fontUnderline());
    QVERIFY(!f.hasProperty(QTextFormat::FontPointSize));
    QVERIFY(!f.hasProperty(QTextFormat::FontFamilies));
}

void TestRtfViewer::loadReplacesAndStreamReadsToEnd()
{
    RichTextViewer viewer;
    viewer.loadFromBytes("old text");
    QByteArray bytes = "skip{\\rtf1 new \\b text}";
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    buffer.seek(4);
    QCOMPARE(viewer.loadFromStream(&buffer), RichTextViewer::Format::RichText);
    QCOMPARE(viewer.toPlainText(), QStringLiteral("new text"));
    QVERIFY(buffer.atEnd());
    viewer.loadFromStream(nullptr);
    QVERIFY(viewer.isEmpty());
}

void TestRtfViewer::addLineAddsParagraphs()
{
    // The Original row's two texts go in as one line holding a line feed.
    RichTextViewer viewer;
    viewer.loadFromBytes("{\\rtf1 \\b bold}");
    viewer.clear();
    viewer.addLine(QStringLiteral("Original game\nNo mission installed"));
    QCOMPARE(viewer.toPlainText(), QStringLiteral("Original game\nNo mission installed"));
    QCOMPARE(viewer.document()->blockCount(), 2);
    viewer.addLine(QStringLiteral("third\r\nfourth"));
    QCOMPARE(viewer.toPlainText(), QStringLiteral("Original game\nNo mission installed\nthird\nfourth"));
    QTextCursor c(viewer.document());
    c.movePosition(QTextCursor::NextCharacter);
    QVERIFY(c.charFormat().fontWeight() != int(QFont::Bold));
}

void TestRtfViewer::hugePlainTextIsBounded()
{
    RichTextViewer viewer;
    const QByteArray line = "A line of a far too long readme with \xfc.\r\n";
    QByteArray text;
    text.reserve(50 * 1024 * 1024 + line.size());
    while (text.size() < 50 * 1024 * 1024)
        text += line;
    viewer.loadFromBytes(text);
    QVERIFY(!viewer.isEmpty());
    QVERIFY(viewer.toPlainText().size() <= RtfReader::MaxTextLength);
    QVERIFY(viewer.toPlainText().startsWith(QStringLiteral("A line of a far too long readme with ü.\nA line")));

    // Fifty megabytes of line ends.
    viewer.loadFromBytes(QByteArray(50 * 1024 * 1024, '\n'));
    QVERIFY(viewer.document()->blockCount() <= RtfReader::MaxParagraphs);
    // And a multi-byte character cut at the limit leaves the rest valid UTF-8.
    QByteArray utf8 = "x";
    while (utf8.size() < 4 * RtfReader::MaxTextLength)
        utf8 += "\xe6\x97\xa5"; // 日
    viewer.loadFromBytes(utf8);
    QVERIFY(viewer.toPlainText().startsWith(QStringLiteral("x日日")));
    QVERIFY(!viewer.toPlainText().contains(QChar(0xFFFD)));
}

void TestRtfViewer::writeDocumentText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    QTest::newRow("pictures and objects left out")
        << makeWri({{"Before the picture\r\n"}, {bitmapParagraph(), true}, {"Between\r\n"}, {oleParagraph()},
                    {"After\r\n"}})
        << QStringLiteral("Before the picture\nBetween\nAfter");
    QTest::newRow("line break, page break, soft hyphen, page number")
        << makeWri({{"one\x0btwo\r\n"}, {"\x0c" "three hy\x1fphen page \x01\r\n"}})
        << QStringLiteral("one\ntwo\n\nthree hyphen page ");
    QTest::newRow("word for dos layout") << makeWri({{"Word text\r\n"}, {"more\r\n"}}, false)
                                         << QStringLiteral("Word text\nmore");
    QTest::newRow("not a write document") << QByteArray("\x31\xbe\0\0\0\xab", 6) << QString();
}

void TestRtfViewer::writeDocumentText()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QCOMPARE(WriReader::toPlainText(data), text);
}

void TestRtfViewer::writeDocumentWithBrokenTables()
{
    QByteArray d = makeWri({{"Text that stays\r\n"}, {bitmapParagraph(), true}});
    // The text end beyond the file, the property pages out of the file.
    QByteArray broken = d;
    put32(broken, 14, 0x7fffffff);
    put16(broken, 18, 0xfff0);
    put16(broken, 20, 0xffff);
    QVERIFY(WriReader::toPlainText(broken).startsWith(QStringLiteral("Text that stays\n")));
    // Every FOD count, limit and property offset at its worst.
    QByteArray fods = d;
    const int pnPara = qFromLittleEndian<quint16>(fods.constData() + 18);
    for (int i = 4; i < 127; ++i)
        fods[pnPara * 128 + i] = char(0xff);
    fods[pnPara * 128 + 127] = char(0xff);
    QVERIFY(WriReader::toPlainText(fods).startsWith(QStringLiteral("Text that stays\n")));
    // Cut off inside the text.
    QVERIFY(WriReader::toPlainText(d.left(140)).startsWith(QStringLiteral("Text that st")));
    QVERIFY(!WriReader::isWriDocument(d.left(127)));
}

QTEST_MAIN(TestRtfViewer)
#include "test_rtfviewer.moc"
