// The notes viewer: rich text, then Write documents, then plain text; emptiness; the
// widget itself.

#include "notes/notesfile.h"
#include "notes/rtfreader.h"
#include "notes/wrisamples.h"
#include "platform/ui/richtextviewer.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QScrollBar>
#include <QTextCursor>
#include <QtEndian>
#include <QtTest>

using namespace WriSamples;

namespace {

// Encodes the image into memory in the named format. The result is empty if saving fails.
QByteArray imageBytes(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The pictures the viewer's document shows: their names and sizes, in order.
QList<QSize> shownPictures(QTextDocument *document)
{
    // Walks every fragment of every block and, for each image fragment, looks up the picture
    // registered under its name. The sizes come out in document order.
    QList<QSize> sizes;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QString name = it.fragment().charFormat().toImageFormat().name();
                sizes << document->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>().size();
            }
    return sizes;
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
    void htmlShowsOnlyThePicturesItIsGiven();
};

void TestRtfViewer::isAReadOnlyViewerOnButtonFace()
{
    // Checks that the viewer is read-only, always shows both scroll bars, uses the button colour
    // as its base and keeps no undo history.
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
    // Typing into the viewport reaches a read-only view, so the loaded text stays "notes".
    QTest::keyClicks(viewer.viewport(), "typed");
    QCOMPARE(viewer.toPlainText(), QStringLiteral("notes"));
}

void TestRtfViewer::loadsAsRichTextWriteOrPlainText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("tryRtf");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    // The format column holds the enum as an int, so it can be a test column and be compared with
    // the returned format.
    const int rich = int(RichTextViewer::Format::RichText);
    const int plain = int(RichTextViewer::Format::PlainText);
    const int wri = int(RichTextViewer::Format::WriteDocument);

    QTest::newRow("rich text") << wordPad << true << rich << QStringLiteral("Grüße Fett");
    // With tryRtf false, the same kind of RTF bytes are shown as plain text, exactly as they are.
    QTest::newRow("rich text not tried") << QByteArray("{\\rtf1 a\\par b}") << false << plain
                                         << QStringLiteral("{\\rtf1 a\\par b}");
    // A Write document built from two paragraphs. Its \r\n line ends become one line break between
    // the paragraphs in the text.
    QTest::newRow("write document") << makeWri({{"Mission notes\r\n"}, {"Second \x92line\x92\r\n"}}) << true << wri
                                    << QStringLiteral("Mission notes\nSecond ’line’");
    QTest::newRow("plain utf-8") << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                               "e\nzwei")
                                 << true << plain << QStringLiteral("Grüße\nzwei");
    // These bytes are not valid UTF-8, and the expected text reads them as windows-1252.
    QTest::newRow("plain windows-1252") << QByteArray("Gr\xfc\xdf"
                                                      "e \x80 \x93quoted\x94")
                                        << true << plain << QStringLiteral("Grüße € “quoted”");
    QTest::newRow("plain utf-8 with bom") << QByteArray("\xEF\xBB\xBF"
                                                        "caf\xc3\xa9")
                                          << true << plain << QStringLiteral("café");
    // The explicit length of 12 (2 bytes of byte-order mark plus 10 bytes of text) is needed
    // because the literal holds NUL bytes. Without it, the array would end at the first NUL.
    QTest::newRow("plain utf-16le with bom") << QByteArray("\xFF\xFE"
                                                           "h\0i\0\r\0\n\0\xFC\0",
                                                           12)
                                             << true << plain << QStringLiteral("hi\nü");
    // \r\n, a lone \r and a lone \n each become one line break. The tab is kept and the final \x1a
    // is dropped.
    QTest::newRow("dos line ends and end-of-file mark")
        << QByteArray("one\r\ntwo\rthree\n\tfour\x1a") << true << plain << QStringLiteral("one\ntwo\nthree\n\tfour");
    // The length of 8 keeps the NUL byte in the data. The NUL, the control bytes, \x7f and \x81
    // are all dropped, leaving "abc".
    QTest::newRow("binary bytes are no text") << QByteArray("a\0b\x01\x02"
                                                            "c\x7f\x81",
                                                            8)
                                              << true << plain << QStringLiteral("abc");
    QTest::newRow("empty") << QByteArray() << true << plain << QString();
}

void TestRtfViewer::loadsAsRichTextWriteOrPlainText()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, tryRtf);
    QFETCH(int, format);
    QFETCH(QString, text);
    RichTextViewer viewer;
    // loadFromBytes returns the format it chose. formatOf makes the same choice without loading,
    // and notesPlainText gives the same text without a widget.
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
    // A single paragraph mark counts as empty, while two paragraph marks (the row below) count as
    // text.
    QTest::newRow("rich text with only a paragraph mark") << QByteArray("{\\rtf1 \\par}") << true;
    QTest::newRow("rich text with only a picture") << QByteArray("{\\rtf1 {\\pict\\pngblip 89504e47}}") << true;
    QTest::newRow("rich text with only hidden text") << QByteArray("{\\rtf1 \\v secret}") << true;
    QTest::newRow("rich text with two paragraph marks") << QByteArray("{\\rtf1 \\par\\par}") << false;
    // In plain text, a blank or a line end alone is content, not emptiness.
    QTest::newRow("a blank") << QByteArray(" ") << false;
    QTest::newRow("a line end") << QByteArray("\r\n") << false;
    QTest::newRow("text") << QByteArray("x") << false;
    QTest::newRow("write document without text") << makeWri({}) << true;
    QTest::newRow("write document with only a picture") << makeWri({{bitmapParagraph(), true}}) << true;
    // Comments, index and table-of-contents entries and shape properties hold text that is never
    // shown, so these documents count as empty. This holds even after a byte-order mark or a
    // leading blank.
    QTest::newRow("rich text with only a comment") << QByteArray("{\\rtf1{\\comment hidden}}") << true;
    QTest::newRow("rich text after a byte-order mark") << QByteArray("\xEF\xBB\xBF{\\rtf1{\\xe x}}") << true;
    QTest::newRow("rich text after a blank") << QByteArray(" {\\rtf1{\\tc x}}") << true;
    QTest::newRow("rich text with a shape property") << QByteArray("{\\rtf1{\\sp{\\sn a}{\\sv b}}}") << true;
    // 300 nested groups that never close leave the "x" unshown, so the document counts as empty.
    QTest::newRow("rich text too deep to show") << QByteArray("{\\rtf1") + QByteArray(300, '{') + "x" << true;
}

void TestRtfViewer::emptiness()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, empty);
    RichTextViewer viewer;
    QVERIFY(viewer.isEmpty());
    // Loading text first shows that a later empty load clears what was there, instead of keeping
    // the old notes.
    viewer.loadFromBytes("previous notes");
    QVERIFY(!viewer.isEmpty());
    viewer.loadFromBytes(data);
    QCOMPARE(viewer.isEmpty(), empty);
    // The analysis's answer, without a viewer, is the viewer's.
    QCOMPARE(notesShowText(data), !empty);
    // clear empties the viewer whatever was loaded.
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
    // Big, bold, italic, underlined Courier, which the plain load that follows must not carry
    // over.
    viewer.loadFromBytes("{\\rtf1{\\fonttbl{\\f0 Courier;}}\\f0\\fs72\\b\\i\\ul bold}");
    viewer.loadFromBytes("plain");
    QTextCursor c(viewer.document());
    c.movePosition(QTextCursor::NextCharacter);
    const QTextCharFormat f = c.charFormat();
    QVERIFY(f.fontWeight() != int(QFont::Bold));
    QVERIFY(!f.fontItalic());
    QVERIFY(!f.fontUnderline());
    // Plain text sets no point size or font family of its own.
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
    // seek(4) skips "skip". The viewer reads from the stream's current position, and the test
    // checks that it read on to the end.
    buffer.seek(4);
    QCOMPARE(viewer.loadFromStream(&buffer), RichTextViewer::Format::RichText);
    QCOMPARE(viewer.toPlainText(), QStringLiteral("new text"));
    QVERIFY(buffer.atEnd());
    // A null stream loads nothing and leaves the viewer empty.
    viewer.loadFromStream(nullptr);
    QVERIFY(viewer.isEmpty());
}

void TestRtfViewer::addLineAddsParagraphs()
{
    // The Original row's two texts go in as one line holding a line feed.
    RichTextViewer viewer;
    // Rich bold text is loaded and then cleared, so the check on the added lines shows that none
    // of its format is left.
    viewer.loadFromBytes("{\\rtf1 \\b bold}");
    viewer.clear();
    viewer.addLine(QStringLiteral("Original game\nNo mission installed"));
    QCOMPARE(viewer.toPlainText(), QStringLiteral("Original game\nNo mission installed"));
    QCOMPARE(viewer.document()->blockCount(), 2);
    // \r\n inside one line splits it into paragraphs, just as \n does.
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
    // Reserving the full 50 MiB up front saves repeated reallocation while the text is built.
    text.reserve(50 * 1024 * 1024 + line.size());
    while (text.size() < 50 * 1024 * 1024)
        text += line;
    viewer.loadFromBytes(text);
    QVERIFY(!viewer.isEmpty());
    // The text is cut at MaxTextLength. The expected start shows the \xfc byte read as ü.
    QVERIFY(viewer.toPlainText().size() <= RtfReader::MaxTextLength);
    QVERIFY(viewer.toPlainText().startsWith(QStringLiteral("A line of a far too long readme with ü.\nA line")));

    // Fifty megabytes of line ends.
    viewer.loadFromBytes(QByteArray(50 * 1024 * 1024, '\n'));
    // 50 MiB of line feeds would make that many paragraphs, but the block count stops at
    // MaxParagraphs.
    QVERIFY(viewer.document()->blockCount() <= RtfReader::MaxParagraphs);
    // And a multi-byte character cut at the limit leaves the rest valid UTF-8.
    QByteArray utf8 = "x";
    // Three-byte characters repeated up to four times MaxTextLength bytes, so the cut can fall
    // inside a character. A broken cut would leave U+FFFD behind.
    while (utf8.size() < 4 * RtfReader::MaxTextLength)
        utf8 += "\xe6\x97\xa5"; // 日
    viewer.loadFromBytes(utf8);
    QVERIFY(viewer.toPlainText().startsWith(QStringLiteral("x日日")));
    QVERIFY(!viewer.toPlainText().contains(QChar(0xFFFD)));
}

void TestRtfViewer::htmlShowsOnlyThePicturesItIsGiven()
{
    // Files a readme might reach for on this disk, beside the working folder and by path.
    QTemporaryDir dir;
    // A 5×7 picture saved in a temporary folder that becomes the working folder. The scope guard
    // restores the old working folder when the function returns, even when a check fails.
    QImage red(5, 7, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(dir.filePath("local.png")));
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const auto back = qScopeGuard([&] { QDir::setCurrent(cwd); });

    // Seven pictures: by a name the viewer is given, by a relative path on disk, by a file URL,
    // over the network, and as an SVG, a 5000×2 BMP and a broken PNG that are all given by name.
    const QByteArray html = "<html><body><p>A <img src=\"map.png\" alt=\"map\"> B "
                            "<img src=\"local.png\" alt=\"local\"> <img src=\"file://" +
                            dir.filePath("local.png").toUtf8() +
                            "\" alt=\"file\"> <img src=\"http://127.0.0.1:9/x.png\" alt=\"net\"> "
                            "<img src=\"svg.svg\" alt=\"svg\"> <img src=\"huge.bmp\" alt=\"huge\"> "
                            "<img src=\"junk.png\" alt=\"junk\"></p></body></html>";
    QImage map(12, 9, QImage::Format_RGB32);
    map.fill(Qt::blue);
    NotesImages images;
    images.insert("map.png", imageBytes(map, "PNG"));
    images.insert("svg.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
                             "<image href=\"local.png\" width=\"4\" height=\"4\"/></svg>");
    // Given to the viewer, yet the expected result shows it only by its alt text.
    images.insert("huge.bmp", imageBytes(QImage(5000, 2, QImage::Format_RGB32), "BMP"));
    images.insert("junk.png", "\x89PNG not really");

    TOLEEdit viewer;
    // The overload that takes pictures reads the bytes as HTML.
    QCOMPARE(viewer.loadFromBytes(html, images), TOLEEdit::Format::Html);
    viewer.resize(400, 300);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    // Only the picture it was given shows; the others stand as their text.
    QCOMPARE(shownPictures(viewer.document()), QList<QSize>{QSize(12, 9)});
    const QString text = viewer.toPlainText();
    QVERIFY(!text.contains("[map]"));
    for (const char *alt : {"[local]", "[file]", "[net]", "[svg]", "[huge]", "[junk]"})
        QVERIFY2(text.contains(QLatin1String(alt)), alt);
    // Asked for anything by name, the document finds nothing on the disk.
    for (const QUrl &name : {QUrl("local.png"), QUrl::fromLocalFile(dir.filePath("local.png"))}) {
        // Looked up by relative name or by file URL, the document returns neither an image nor
        // bytes for the picture on disk.
        const QVariant found = viewer.document()->resource(QTextDocument::ImageResource, name);
        QVERIFY(found.value<QImage>().isNull());
        QVERIFY(found.toByteArray().isEmpty());
    }

    // Without pictures (the plain overload), the same readme shows none; a new document
    // keeps nothing of the last one's.
    viewer.loadFromBytes(html);
    QVERIFY(shownPictures(viewer.document()).isEmpty());
    // map.png also falls back to its alt text here, because this load was given no pictures.
    QVERIFY(viewer.toPlainText().contains("[map]"));
}

QTEST_MAIN(TestRtfViewer)
#include "test_rtfviewer.moc"
