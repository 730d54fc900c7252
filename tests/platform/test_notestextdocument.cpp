// The notes viewer's text document, made from what the RTF reader read: the same text,
// and every format of the document as the text document's own.

#include "notes/rtfreader.h"
#include "notes/rtfsamples.h"
#include "platform/ui/notestextdocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using namespace RtfSamples;

namespace {

// Reads the RTF into a new document and returns only its text, for checks where formatting does
// not matter.
QString documentText(const QByteArray &rtf)
{
    QTextDocument doc;
    RtfReader reader(rtf);
    fillTextDocument(&doc, reader.document());
    return doc.toPlainText();
}

// Fills a document the caller keeps. The tests reuse one document across samples, relying on each
// fill replacing what was there.
void fill(QTextDocument &doc, const QByteArray &rtf)
{
    RtfReader reader(rtf);
    fillTextDocument(&doc, reader.document());
}

// The character format at the start of the first occurrence of a text.
QTextCharFormat formatAt(QTextDocument &doc, const QString &text)
{
    // find selects the first match. If there is none, the cursor is null and a default format is
    // returned, which makes the format checks fail.
    QTextCursor c = doc.find(text);
    if (c.isNull())
        return {};
    // A cursor's charFormat is the format of the character before its position. Moving one
    // character past the selection start therefore reads the match's own first character, not the
    // text in front of it.
    c.setPosition(c.selectionStart() + 1);
    return c.charFormat();
}

Qt::Alignment alignmentOf(QTextDocument &doc, const QString &text)
{
    const QTextCursor c = doc.find(text);
    // The alignment of the block that holds the first match. A missing text gives an empty
    // alignment, which matches none of the expected values.
    return c.isNull() ? Qt::Alignment() : c.block().blockFormat().alignment();
}

} // namespace

class TestNotesTextDocument : public QObject
{
    Q_OBJECT

private slots:
    void sameTextAsTheReader_data();
    void sameTextAsTheReader();
    void formattingOfWordPadAndWord();
    void colourTableAndHighlight();
    void lineBreaksAlignmentAndIndents();
    void deepNestingKeepsTheFormatAround();
    void manyParagraphsAndRunsAreBounded();
    void replacesWhatWasThere();
};

void TestNotesTextDocument::sameTextAsTheReader_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("wordpad umlauts") << wordPadGerman;
    QTest::newRow("word preamble, header, quotes") << wordDocument;
    QTest::newRow("libreoffice unicode") << libreOffice;
    QTest::newRow("textedit backslash newline") << textEdit;
    QTest::newRow("japanese wordpad cp932") << wordPadJapanese;
    QTest::newRow("japanese word \\u with \\uc2") << wordJapaneseUnicode;
    QTest::newRow("word table") << wordTable;
    QTest::newRow("pictures skipped") << pictures;
    QTest::newRow("special characters") << rtf(
        R"(a\tab b\emdash c\endash d\bullet e\lquote f\rquote g\ldblquote h\rdblquote i\~j\-k\_l)");
    QTest::newRow("unicode and surrogates") << rtf(R"(\u252?x\u-10179?\u-8704?x\u-10179?x a\u8233?b)");
    QTest::newRow("final paragraph mark") << rtf(R"(a\par\par)");
    // Braces alone and paragraph marks alone test the comparisons with no visible characters at
    // all.
    QTest::newRow("only braces") << QByteArray("{\\rtf1 {{{}}}{}}");
    QTest::newRow("paragraph marks only") << QByteArray("{\\rtf1 \\par\\par\\par}");
}

void TestNotesTextDocument::sameTextAsTheReader()
{
    QFETCH(QByteArray, data);
    QTextDocument doc;
    RtfReader reader(data);
    fillTextDocument(&doc, reader.document());
    // For every sample the document's text equals the reader's plain text, emptiness agrees, and a
    // non-empty document has exactly one block per paragraph the reader produced.
    QCOMPARE(doc.toPlainText(), reader.plainText());
    QCOMPARE(doc.isEmpty(), reader.document().isEmpty());
    if (!reader.document().isEmpty())
        QCOMPARE(doc.blockCount(), int(reader.document().paragraphs.size()));
}

void TestNotesTextDocument::formattingOfWordPadAndWord()
{
    QTextDocument doc;
    fill(doc, wordPadGerman);
    QCOMPARE(formatAt(doc, "Fett").fontWeight(), int(QFont::Bold));
    QVERIFY(!formatAt(doc, "Fett").fontItalic());
    QVERIFY(formatAt(doc, "kursiv").fontItalic());
    QCOMPARE(formatAt(doc, "kursiv").fontWeight(), int(QFont::Normal));
    QCOMPARE(formatAt(doc, "Grüße").fontPointSize(), 11.0);
    QCOMPARE(formatAt(doc, "Grüße").fontFamilies().toStringList(), QStringList{"Calibri"});

    fill(doc, wordDocument);
    const QTextCharFormat heading = formatAt(doc, "Die Mission");
    QCOMPARE(heading.fontWeight(), int(QFont::Bold));
    QCOMPARE(heading.fontPointSize(), 16.0);
    QCOMPARE(heading.foreground().color(), QColor(0, 0, 255));
    QVERIFY(formatAt(doc, "Unterstrichen").fontUnderline());
    QVERIFY(!formatAt(doc, "Stra").fontUnderline());
    QVERIFY(formatAt(doc, "durch").fontStrikeOut());
    QCOMPARE(formatAt(doc, "durch").foreground().color(), QColor(255, 0, 0));
    QCOMPARE(alignmentOf(doc, "Die Mission"), Qt::Alignment(Qt::AlignHCenter));
    QCOMPARE(alignmentOf(doc, "Zitat"), Qt::Alignment(Qt::AlignJustify));

    fill(doc, wordPadJapanese);
    QCOMPARE(formatAt(doc, "日本").fontFamilies().toStringList(), QStringList{"ＭＳ ゴシック"});

    // The \fmodern family keyword makes the font fixed pitch with a typewriter style hint. \super
    // and \sub set the vertical alignment of the characters that follow.
    fill(doc, R"({\rtf1{\fonttbl{\f0\fmodern Courier;}}\f0 a\super b\sub c})");
    QVERIFY(formatAt(doc, "a").fontFixedPitch());
    QCOMPARE(formatAt(doc, "a").fontStyleHint(), QFont::TypeWriter);
    QCOMPARE(formatAt(doc, "b").verticalAlignment(), QTextCharFormat::AlignSuperScript);
    QCOMPARE(formatAt(doc, "c").verticalAlignment(), QTextCharFormat::AlignSubScript);
}

void TestNotesTextDocument::colourTableAndHighlight()
{
    // Riched20 writes "\colortbl ;" with an automatic first entry.
    const QByteArray data = R"({\rtf1\ansi\deff0{\fonttbl{\f0\fnil Courier New;}}
{\colortbl ;\red0\green0\blue0;\red255\green255\blue0;\red41\green105\blue225;}
\pard\f0\fs17\cf0\highlight0 Normal\par
\cf3 Colored\par
\cf0\highlight2 Highlighted\cb0 Back\par
\cf99 Unknown\par})";
    // Entry 0 of the colour table is the automatic one, so \cf0 sets no foreground. \cf3 is the
    // third listed colour (41,105,225) and \highlight2 is (255,255,0). \cb0 leaves no background,
    // and \cf99, past the end of the table, sets no foreground.
    QTextDocument doc;
    fill(doc, data);
    QCOMPARE(doc.toPlainText(), QStringLiteral("Normal\nColored\nHighlightedBack\nUnknown"));
    QVERIFY(!formatAt(doc, "Normal").hasProperty(QTextFormat::ForegroundBrush));
    QCOMPARE(formatAt(doc, "Colored").foreground().color(), QColor(41, 105, 225));
    QCOMPARE(formatAt(doc, "Highlighted").background().color(), QColor(255, 255, 0));
    QVERIFY(!formatAt(doc, "Back").hasProperty(QTextFormat::BackgroundBrush));
    QVERIFY(!formatAt(doc, "Unknown").hasProperty(QTextFormat::ForegroundBrush));
    // The \fnil font, unlike the \fmodern one above, is not fixed pitch, even though its name is
    // Courier New.
    QVERIFY(formatAt(doc, "Normal").fontFixedPitch() == false);
    // \fs17 counts half points: 17 / 2 = 8.5 points.
    QCOMPARE(formatAt(doc, "Normal").fontPointSize(), 8.5);
}

void TestNotesTextDocument::lineBreaksAlignmentAndIndents()
{
    const QByteArray data = rtf(
        R"(\pard\qc centred\line second\par\pard\qr right\par\pard\li720\fi-360\ri1500\sb150\sa300 left\par\qj just)");
    QTextDocument doc;
    fill(doc, data);
    QCOMPARE(doc.blockCount(), 4); // \line stays inside its paragraph
    QCOMPARE(doc.firstBlock().text(), QStringLiteral("centred") + QChar(QChar::LineSeparator) + "second");
    QCOMPARE(alignmentOf(doc, "centred"), Qt::Alignment(Qt::AlignHCenter));
    QCOMPARE(alignmentOf(doc, "right"), Qt::Alignment(Qt::AlignRight));
    // \pard resets the paragraph, so this one is left-aligned even though the paragraph before it
    // was \qr.
    QCOMPARE(alignmentOf(doc, "left"), Qt::Alignment(Qt::AlignLeft));
    QCOMPARE(alignmentOf(doc, "just"), Qt::Alignment(Qt::AlignJustify)); // the last paragraph, without \par
    // Twips as pixels at 96 dots per inch.
    const QTextBlockFormat left = doc.find("left").block().blockFormat();
    // Each value is twips / 1440 × 96: 720 gives 48, -360 gives -24, 1500 gives 100, 150 gives 10
    // and 300 gives 20.
    QCOMPARE(left.leftMargin(), 48.0);
    QCOMPARE(left.textIndent(), -24.0);
    QCOMPARE(left.rightMargin(), 100.0);
    QCOMPARE(left.topMargin(), 10.0);
    QCOMPARE(left.bottomMargin(), 20.0);
}

void TestNotesTextDocument::deepNestingKeepsTheFormatAround()
{
    // 100000 nested groups. Their text does not reach the document, but once they all close, the
    // bold of the enclosing group applies again to "still bold".
    const int depth = 100000;
    const QByteArray data = "{\\rtf1\\ansi start {\\b bold" + QByteArray(depth, '{') + "deep" + QByteArray(depth, '}') +
                            " still bold} plain}";
    QTextDocument doc;
    fill(doc, data);
    QCOMPARE(doc.toPlainText(), QStringLiteral("start bold still bold plain"));
    QCOMPARE(formatAt(doc, "still").fontWeight(), int(QFont::Bold));
    QCOMPARE(formatAt(doc, "plain").fontWeight(), int(QFont::Normal));
    // When the deep groups never close, only the text before them, "a", survives.
    QCOMPARE(documentText("{\\rtf1 a" + QByteArray(depth, '{') + "b"), QStringLiteral("a"));
}

void TestNotesTextDocument::manyParagraphsAndRunsAreBounded()
{
    QByteArray pars = "{\\rtf1 ";
    // 200000 paragraphs is more than MaxParagraphs. The block count must stop at the limit, no
    // more than 10 below it.
    for (int i = 0; i < 200000; ++i)
        pars += "p\\par ";
    QTextDocument doc;
    fill(doc, pars);
    QVERIFY(doc.blockCount() <= RtfReader::MaxParagraphs);
    QVERIFY(doc.blockCount() > RtfReader::MaxParagraphs - 10);

    QByteArray runs = "{\\rtf1 ";
    // Each pass adds the two characters "ab" with no paragraph mark, giving 400000 characters in
    // one block across 400000 runs. The first "a" is bold.
    for (int i = 0; i < 200000; ++i)
        runs += "\\b a\\b0 b";
    runs += "}";
    fill(doc, runs);
    QCOMPARE(doc.toPlainText().size(), 400000);
    QCOMPARE(formatAt(doc, "ab").fontWeight(), int(QFont::Bold));
}

void TestNotesTextDocument::replacesWhatWasThere()
{
    QTextDocument doc;
    // Old content and two blocks, so the next fill has to replace text and blocks, not add to
    // them.
    doc.setPlainText("old text\nand more");
    fill(doc, "{\\rtf1 new}");
    QCOMPARE(doc.toPlainText(), QStringLiteral("new"));
    // An RTF header with no content leaves the document empty, and filling it does not turn off
    // undo and redo.
    fill(doc, "{\\rtf1}");
    QVERIFY(doc.isEmpty());
    QVERIFY(doc.isUndoRedoEnabled());
}

QTEST_MAIN(TestNotesTextDocument)
#include "test_notestextdocument.moc"
