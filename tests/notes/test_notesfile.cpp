// A notes file as the viewer reads it, without the viewer: which reader, what text, and
// whether it shows anything. The analysis chooses the notes by these answers.

#include "notes/notesfile.h"

#include <QtTest>

// Each row names the bytes, whether they must be detected as RTF, and whether the viewer must show
// anything.
class TestNotesFile : public QObject
{
    Q_OBJECT

private slots:
    void showsText_data();
    void showsText();
    void plainTextAndLines();
};

void TestNotesFile::showsText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("rtf");
    QTest::addColumn<bool>("shows");
    // Empty input, a byte-order mark alone and a lone 0x1A end-of-file mark show nothing, while a
    // line break or a single blank counts as text.
    QTest::newRow("nothing") << QByteArray() << false << false;
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF") << false << false;
    QTest::newRow("a line break is text") << QByteArray("\r\n") << false << true;
    QTest::newRow("a blank is text") << QByteArray(" ") << false << true;
    QTest::newRow("a dos end-of-file mark only") << QByteArray("\x1a") << false << false;
    // A header with font table, colour table, generator, info group and formatting words but no
    // body text shows nothing.
    QTest::newRow("rtf without body")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                      "{\\*\\generator Msftedit 5.41;}{\\info{\\author Me}}\\viewkind4\\uc1\\pard\\f0\\fs20}")
        << true << false;
    QTest::newRow("rtf with a word") << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Hi}") << true << true;
    // One paragraph mark ends the paragraph it closes and opens none: the viewer is empty.
    QTest::newRow("rtf with a paragraph only") << QByteArray("{\\rtf1\\pard\\par}") << true << false;
    // The second paragraph mark leaves an empty paragraph after the first, so the viewer has
    // something to show.
    QTest::newRow("rtf with two paragraphs") << QByteArray("{\\rtf1\\pard\\par\\par}") << true << true;
    QTest::newRow("rtf with a unicode letter") << QByteArray("{\\rtf1\\u12354?}") << true << true;
    QTest::newRow("rtf with a code page letter") << QByteArray("{\\rtf1\\'fc}") << true << true;
    QTest::newRow("rtf picture only") << QByteArray("{\\rtf1{\\pict\\pngblip 89504e47}{\\*\\shppict{\\pict 00}}}")
                                      << true << false;
    // The \bin count skips exactly that many bytes as data, both inside a picture and outside it,
    // so "abcd" and "xyz" are not text.
    QTest::newRow("rtf binary data is not text")
        << QByteArray("{\\rtf1{\\pict\\bin4 abcd}\\bin3 xyz}") << true << false;
    // A \bin length far beyond any integer must neither crash nor make the following bytes text.
    QTest::newRow("rtf huge binary length") << QByteArray("{\\rtf1\\bin99999999999999999999 abc}") << true << false;
    // Text after the outer group closes, and extra closing braces, are outside the document and
    // are not shown.
    QTest::newRow("text after the document") << QByteArray("{\\rtf1}trailing") << true << false;
    QTest::newRow("unbalanced braces") << QByteArray("{\\rtf1}}}}}x") << true << false;
    // Groups beyond the reader's depth limit are skipped whole.
    QTest::newRow("deep nesting") << QByteArray("{\\rtf1") + QByteArray(200000, '{') + "x" << true << false;
    // Comment, index entry, table-of-contents entry and shape property groups are destinations
    // whose text is not shown.
    QTest::newRow("rtf comment") << QByteArray("{\\rtf1{\\comment hidden}}") << true << false;
    QTest::newRow("rtf index entry") << QByteArray("{\\rtf1{\\xe x}}") << true << false;
    QTest::newRow("rtf table of contents entry") << QByteArray("{\\rtf1{\\tc x}}") << true << false;
    QTest::newRow("rtf shape property") << QByteArray("{\\rtf1{\\sp{\\sn a}{\\sv b}}}") << true << false;
    // The viewer reads these as rich text too.
    QTest::newRow("rtf after a byte-order mark")
        << QByteArray("\xEF\xBB\xBF{\\rtf1{\\comment hidden}}") << true << false;
    QTest::newRow("rtf after a blank") << QByteArray(" {\\rtf1}") << true << false;
    QTest::newRow("rtf after a line end, with text") << QByteArray("\r\n{\\rtf1 x}") << true << true;
    // RTF is detected only after leading blanks, line ends or a byte-order mark, so any other text
    // before {\rtf1 makes the file plain text.
    QTest::newRow("rtf-like text further in") << QByteArray("x{\\rtf1}") << false << true;
}

void TestNotesFile::showsText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, rtf);
    QFETCH(bool, shows);
    QCOMPARE(notesFormatOf(bytes) == NotesFormat::RichText, rtf);
    QCOMPARE(notesShowText(bytes), shows);
    // Where RTF is not tried, every byte that is not a control character shows.
    QCOMPARE(notesShowText(bytes, false), !notesLines(bytes, NotesFormat::PlainText).isEmpty());
}

void TestNotesFile::plainTextAndLines()
{
    QCOMPARE(notesPlainText("{\\rtf1 a\\par b}"), QStringLiteral("a\nb"));
    // Passing false turns off RTF detection, so the same bytes come back as plain text, control
    // words included.
    QCOMPARE(notesPlainText("{\\rtf1 a\\par b}", false), QStringLiteral("{\\rtf1 a\\par b}"));
    // CR LF and a lone CR each become one newline, and a trailing 0x1A is dropped.
    QCOMPARE(notesPlainText("one\r\ntwo\rthree\x1a"), QStringLiteral("one\ntwo\nthree"));
    // Line splitting applies only to plain text, so an RTF file gives an empty string.
    QCOMPARE(notesLines("{\\rtf1 a}", NotesFormat::RichText), QString());
    QCOMPARE(notesLines("one\r\ntwo", NotesFormat::PlainText), QStringLiteral("one\ntwo"));
}

QTEST_GUILESS_MAIN(TestNotesFile)
#include "test_notesfile.moc"
