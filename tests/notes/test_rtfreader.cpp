// The RTF reader on documents as word processors write them, and on broken ones: the
// document it reads (paragraphs, runs, formats) and its text. Widget-free.

#include "notes/rtfreader.h"
#include "notes/rtfsamples.h"

#include <QtTest>

using namespace RtfSamples;

namespace {

// Where the first occurrence of a text starts: its paragraph and its position there.
struct Place
{
    // Points into the searched document's paragraph list, so a Place is only usable while that
    // document lives and is unchanged; null means the text was not found.
    const NotesParagraph *paragraph = nullptr;
    // Offset in UTF-16 code units within the paragraph's text; stays -1 when nothing is found.
    qsizetype at = -1;
};

// Each paragraph is searched on its own, in document order, and the first hit wins. A text that
// spans a paragraph break is never found. The default Place, with a null paragraph and -1, is
// returned when no paragraph holds the text.
Place find(const NotesDocument &doc, const QString &text)
{
    for (const NotesParagraph &p : doc.paragraphs) {
        const qsizetype at = p.text.indexOf(text);
        if (at >= 0)
            return {&p, at};
    }
    return {};
}

// The character format of the first character of the first occurrence of a text.
NotesCharFormat formatAt(const NotesDocument &doc, const QString &text)
{
    // If the text is missing, a default-constructed format comes back. A check like
    // !formatAt(...).bold therefore also passes for absent text, so the tests pair these checks
    // with text comparisons.
    const Place place = find(doc, text);
    if (!place.paragraph)
        return {};
    // The loop tracks where each run starts, and the first run whose end lies past the wanted
    // offset holds the character. Example: runs of length 3 and 4 with place.at 5 give pos 0 (5 <
    // 3 fails), then pos 3 (5 < 7), so the second run's format is used.
    qsizetype pos = 0;
    for (const NotesRun &run : place.paragraph->runs) {
        if (place.at < pos + run.length)
            return doc.formats.at(size_t(run.format));
        pos += run.length;
    }
    // Reached only when the runs are shorter than the paragraph text, which runsCoverText would
    // report.
    return {};
}

// Returns Left for a missing text too, so a check for Left cannot tell a left-aligned paragraph
// from one that was not found.
NotesAlignment alignmentOf(const NotesDocument &doc, const QString &text)
{
    const Place place = find(doc, text);
    return place.paragraph ? place.paragraph->format.alignment : NotesAlignment::Left;
}

// Every paragraph's runs cover its text exactly and name formats that exist.
bool runsCoverText(const NotesDocument &doc)
{
    // A paragraph with no runs passes only if its text is empty.
    for (const NotesParagraph &p : doc.paragraphs) {
        qsizetype length = 0;
        for (const NotesRun &run : p.runs) {
            // Every run must be at least one character long and name an existing format. A
            // zero-length or dangling run fails the check even if the lengths still add up.
            if (run.length <= 0 || run.format < 0 || size_t(run.format) >= doc.formats.size())
                return false;
            length += run.length;
        }
        // Example: text "abcd" with runs of 1 and 3 passes, while runs of 1 and 2 leave a
        // character with no format and fail.
        if (length != p.text.size())
            return false;
    }
    return true;
}

} // namespace

// QtTest drives each slot with a _data companion once per row added there, and QFETCH reads that
// row's columns by name and type. The other slots run once.
class TestRtfReader : public QObject
{
    Q_OBJECT

private slots:
    void detectsRtf_data();
    void detectsRtf();
    void visibleText_data();
    void visibleText();
    void formattingOfWordPadAndWord();
    void colourTableAndHighlight();
    void lineBreaksAndAlignment();
    void shiftJisDoubleByteEscapesDecodeTogether();
    void codePages_data();
    void codePages();
    void unicodeSkipCounts_data();
    void unicodeSkipCounts();
    void brokenDocuments_data();
    void brokenDocuments();
    void deepNestingIsBounded();
    void fiftyMegabyteDocuments_data();
    void fiftyMegabyteDocuments();
    void manyParagraphsAndRunsAreBounded();
    void showsText_data();
    void showsText();
    void hiddenDestinations();
};

// A document counts as RTF only when it opens with the RTF group, allowing a UTF-8 byte-order mark
// and blank lines first. Text before it, or a brace opening some other control word, is not
// enough.
void TestRtfReader::detectsRtf_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("isRtf");
    QTest::newRow("wordpad") << wordPadGerman << true;
    QTest::newRow("bom and blank line") << QByteArray("\xEF\xBB\xBF\r\n{\\rtf1 x}") << true;
    QTest::newRow("urtf") << QByteArray("{\\urtf1 x}") << true;
    QTest::newRow("plain text") << QByteArray("Readme for my mission") << false;
    QTest::newRow("text about rtf") << QByteArray("see {\\rtf1 x}") << false;
    QTest::newRow("brace without rtf") << QByteArray("{\\ansi x}") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestRtfReader::detectsRtf()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, isRtf);
    // isRtf is static, so detection needs no reader and no parse of the document.
    QCOMPARE(RtfReader::isRtf(data), isRtf);
}

void TestRtfReader::visibleText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");

    // Paragraphs join with a newline in the plain text, and no newline follows the last one.
    QTest::newRow("wordpad umlauts") << wordPadGerman
                                     << QStringLiteral("Grüße aus München! Fett und kursiv.\nZweite Zeile");
    QTest::newRow("word preamble, header, quotes")
        << wordDocument << QStringLiteral("Die Mission\nStraße, „Zitat“ und 5 €.Unterstrichen durch");
    QTest::newRow("libreoffice unicode") << libreOffice << QStringLiteral("Grüße – Průvodce\n日本語");
    QTest::newRow("textedit backslash newline") << textEdit << QStringLiteral("Erste\nZweite\n\nVierte");
    QTest::newRow("japanese wordpad cp932") << wordPadJapanese << QStringLiteral("日本語のテキスト\n表示 ソフト");
    QTest::newRow("japanese word \\u with \\uc2") << wordJapaneseUnicode << QStringLiteral("日本語");
    QTest::newRow("word table") << wordTable << QStringLiteral("Vorher\nName\tAutor\n\tAnna\nNachher");
    QTest::newRow("pictures skipped") << pictures << QStringLiteral("Vorher MitteDahinterEnde");

    // Control words for typographic characters become their Unicode characters. The optional
    // hyphen \- leaves nothing, as "jk" shows, and \_ becomes the non-breaking hyphen.
    QTest::newRow("tabs and special characters")
        << rtf(R"(a\tab b\emdash c\endash d\bullet e\lquote f\rquote g\ldblquote h\rdblquote i\~j\-k\_l)")
        << QStringLiteral("a\tb—c–d•e‘f’g“h”i jk‑l");
    QTest::newRow("escaped braces and backslash") << rtf(R"(\{x\} \\ y)") << QStringLiteral("{x} \\ y");
    // Unknown control words vanish together with their numeric parameter, including a negative
    // one, and the single space that ends a word is consumed. So "a\foo123 b" reads as "ab".
    QTest::newRow("unknown words ignored") << rtf(R"(a\foo123 b\xyz c\qwerty-5 d)") << QStringLiteral("abcd");
    // The \* marker makes an unknown destination disappear whole, nested groups included. Without
    // it, the group at the next row keeps its text.
    QTest::newRow("unknown star destination skipped")
        << rtf(R"({\*\mynewthing secret {\b nested}}shown)") << QStringLiteral("shown");
    QTest::newRow("unknown plain group shown") << rtf(R"({\mygroup text})") << QStringLiteral("text");
    QTest::newRow("tables of fonts, colours, styles and info stay out")
        << QByteArray(
               R"({\rtf1\ansi{\fonttbl\f0\fswiss Helvetica;\f1\fmodern Courier;}{\colortbl;\red1\green2\blue3;}{\stylesheet{\s1 Heading 1;}}{\info{\title T}{\author A}{\company C}}body})")
        << QStringLiteral("body");
    // \v hides text until \v0 or until the group that set it ends; "b" comes back because the
    // group closed.
    QTest::newRow("hidden text") << rtf(R"(a{\v hidden}b\v c\v0 d)") << QStringLiteral("abd");
    // The field instruction, here a hyperlink or PAGE, stays hidden, while its result text is
    // shown with its own formatting.
    QTest::newRow("field result shown, instruction not")
        << rtf(R"(see {\field{\*\fldinst { HYPERLINK "http://x" }}{\fldrslt {\ul link}}} and {\field{\fldinst PAGE}{\fldrslt 1}}.)")
        << QStringLiteral("see link and 1.");
    QTest::newRow("headers, footers, footnotes skipped")
        << rtf(R"({\header head\par}{\footer foot}text{\footnote\chftn note}.)") << QStringLiteral("text.");
    // The \pntext group carries the bullet and tab actually displayed, while the \*\pn destination
    // describing it is skipped, so the bullet appears once.
    QTest::newRow("list bullet text shown, old bullet destination not")
        << rtf(R"({\*\pn\pnlvlblt{\pntxtb\'b7}}{\pntext\f1\'b7\tab}item\par)") << QStringLiteral("·\titem");
    // A \par directly followed by \sect ends one paragraph, not two. A trailing \sect after
    // "three" adds no empty paragraph.
    QTest::newRow("page and section breaks end a paragraph once")
        << rtf(R"(one\page two\par\sect three\sect)") << QStringLiteral("one\ntwo\nthree");
    // The first \par ends "a" and the second ends an empty paragraph, which gives the trailing
    // newline. Nothing opens a third paragraph.
    QTest::newRow("final paragraph mark opens no empty paragraph") << rtf(R"(a\par\par)") << QStringLiteral("a\n");
    // The explicit length of 7 keeps the embedded NUL byte, which a C string would end at. Control
    // bytes 0x01 and 0x00 are dropped, while 0x7f is kept.
    QTest::newRow("literal control characters dropped") << rtf(QByteArray("a\x01\x7f"
                                                                          "b\x00"
                                                                          "c",
                                                                          7))
                                                        << QStringLiteral("a\x7f"
                                                                          "bc");
    // Nested cells become tab-separated text, and \nestrow inside the \*\nesttableprops
    // destination still ends their row as a paragraph. The \nonesttables alternative is not shown.
    QTest::newRow("nested table row in its properties")
        << rtf(R"(\intbl a\nestcell b\nestcell{\*\nesttableprops\trowd\cellx100\cellx200\nestrow}{\nonesttables\par}outer\cell\row)")
        << QStringLiteral("a\tb\nouter");
    // Here the nested cells' text sits inside the row-properties destination itself and is still
    // shown, between the outer cells "x" and "y".
    QTest::newRow("nested table cells written inside the row properties")
        << rtf(R"(\intbl x\cell{\*\nesttableprops\trowd\cellx100\cellx200 inner\nestcell two\nestcell\nestrow}y\cell\row)")
        << QStringLiteral("x\tinner\ttwo\ny");
}

// Both the free function and the reader's document must give the same text, and every run must
// account for that text exactly.
void TestRtfReader::visibleText()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QCOMPARE(rtfToPlainText(data), text);
    // The document holds exactly that text.
    RtfReader reader(data);
    QCOMPARE(reader.document().plainText(), text);
    QVERIFY(runsCoverText(reader.document()));
}

void TestRtfReader::formattingOfWordPadAndWord()
{
    // The expected fonts, sizes and styles come from the bundled WordPad and Word samples.
    RtfReader wordPad(wordPadGerman);
    const NotesDocument &doc = wordPad.document();
    QVERIFY(formatAt(doc, "Fett").bold);
    QVERIFY(!formatAt(doc, "Fett").italic);
    QVERIFY(formatAt(doc, "kursiv").italic);
    QVERIFY(!formatAt(doc, "kursiv").bold);
    QCOMPARE(formatAt(doc, "Grüße").pointSize, 11.0);
    QCOMPARE(formatAt(doc, "Grüße").fontFamily, QString("Calibri"));
    QVERIFY(!formatAt(doc, "Grüße").fixedPitch);

    RtfReader word(wordDocument);
    const NotesDocument &w = word.document();
    const NotesCharFormat heading = formatAt(w, "Die Mission");
    QVERIFY(heading.bold);
    QCOMPARE(heading.pointSize, 16.0);
    // Colours are optional. An explicit blue differs from an unset foreground, which is
    // std::nullopt.
    QCOMPARE(heading.foreground, std::optional<NotesColour>(NotesColour{0, 0, 255}));
    QVERIFY(formatAt(w, "Unterstrichen").underline);
    QVERIFY(!formatAt(w, "Stra").underline);
    QVERIFY(formatAt(w, "durch").strike);
    QCOMPARE(formatAt(w, "durch").foreground, std::optional<NotesColour>(NotesColour{255, 0, 0}));
    QCOMPARE(alignmentOf(w, "Die Mission"), NotesAlignment::Centre);
    QCOMPARE(alignmentOf(w, "Zitat"), NotesAlignment::Justify);
    // Indents and spacing in twips, as the document gives them.
    QCOMPARE(find(w, "Zitat").paragraph->format.spaceAfter, 160);

    // The font's name is decoded in its own code page.
    RtfReader japanese(wordPadJapanese);
    // The font name bytes use the font's own code page, so a Japanese font name reads correctly
    // even though font tables are hidden text.
    QCOMPARE(formatAt(japanese.document(), "日本").fontFamily, QString("ＭＳ ゴシック"));
    // A fixed-pitch font, and superscript and subscript.
    RtfReader more(
        R"({\rtf1{\fonttbl{\f0\fmodern Courier;}{\f1\fprq1 Fixed;}}\f0 a\f1 b\f0\super c\sub d\nosupersub e})");
    // Either the modern font family (Courier) or pitch flag \fprq1 (Fixed) is enough to mark a
    // font fixed-pitch.
    QVERIFY(formatAt(more.document(), "a").fixedPitch);
    QVERIFY(formatAt(more.document(), "b").fixedPitch);
    // \super and \sub switch the vertical position, and \nosupersub returns it to Normal for "e".
    QCOMPARE(formatAt(more.document(), "c").position, NotesCharFormat::Position::Superscript);
    QCOMPARE(formatAt(more.document(), "d").position, NotesCharFormat::Position::Subscript);
    QCOMPARE(formatAt(more.document(), "e").position, NotesCharFormat::Position::Normal);
}

void TestRtfReader::colourTableAndHighlight()
{
    // Riched20 writes "\colortbl ;" with an automatic first entry.
    const QByteArray data = R"({\rtf1\ansi\deff0{\fonttbl{\f0\fnil Courier New;}}
{\colortbl ;\red0\green0\blue0;\red255\green255\blue0;\red41\green105\blue225;}
\pard\f0\fs17\cf0\highlight0 Normal\par
\cf3 Colored\par
\cf0\highlight2 Highlighted\cb0 Back\par
\cf99 Unknown\par})";
    // The leading ";" makes entry 0 the automatic colour. \cf3 picks the third listed colour
    // (41,105,225), and \highlight2 picks (255,255,0).
    RtfReader reader(data);
    const NotesDocument &doc = reader.document();
    QCOMPARE(doc.plainText(), QStringLiteral("Normal\nColored\nHighlightedBack\nUnknown"));
    // \cf0 selects the automatic entry, so no explicit foreground is stored.
    QVERIFY(!formatAt(doc, "Normal").foreground);
    QCOMPARE(formatAt(doc, "Colored").foreground, std::optional<NotesColour>(NotesColour{41, 105, 225}));
    QCOMPARE(formatAt(doc, "Highlighted").background, std::optional<NotesColour>(NotesColour{255, 255, 0}));
    // \cb0 clears the background that \highlight2 set, so "Back" has none.
    QVERIFY(!formatAt(doc, "Back").background);
    // Index 99 lies beyond the four-entry table, and the colour is left unset rather than failing.
    QVERIFY(!formatAt(doc, "Unknown").foreground);
    QVERIFY(!formatAt(doc, "Normal").fixedPitch);
    // \fs counts half points, so \fs17 gives 8.5 points.
    QCOMPARE(formatAt(doc, "Normal").pointSize, 8.5);
}

void TestRtfReader::lineBreaksAndAlignment()
{
    // \pard resets paragraph properties, so "left" loses \qr. The final \qj applies to a paragraph
    // closed only by the end of the document.
    const QByteArray data = rtf(R"(\pard\qc centred\line second\par\pard\qr right\par\pard left\par\qj just)");
    RtfReader reader(data);
    const NotesDocument &doc = reader.document();
    QCOMPARE(doc.paragraphs.size(), size_t(4)); // \line stays inside its paragraph
    // In the document, \line is a Unicode line separator inside the paragraph text.
    QCOMPARE(doc.paragraphs.front().text, QStringLiteral("centred") + QChar(QChar::LineSeparator) + "second");
    QCOMPARE(alignmentOf(doc, "centred"), NotesAlignment::Centre);
    QCOMPARE(alignmentOf(doc, "right"), NotesAlignment::Right);
    QCOMPARE(alignmentOf(doc, "left"), NotesAlignment::Left);
    QCOMPARE(alignmentOf(doc, "just"), NotesAlignment::Justify); // the last paragraph, without \par
    // The plain-text conversion turns that line separator into a newline, so five lines come out
    // of four paragraphs.
    QCOMPARE(rtfToPlainText(data), QStringLiteral("centred\nsecond\nright\nleft\njust"));
}

void TestRtfReader::shiftJisDoubleByteEscapesDecodeTogether()
{
    // A trail byte 0x5C may come as an escaped backslash, and an ASCII trail byte as
    // a plain letter; both still belong to their lead byte.
    const QByteArray data =
        R"({\rtf1\ansi\ansicpg932{\fonttbl{\f0\fcharset128 Gothic;}}\f0 \'95\\\'8e\'a6 \'83e\'83\'4c{\b \'83\'58}\'83\'67})";
    // Each lead byte must be joined with the next byte however that byte arrives, whether as an
    // escaped backslash, a literal letter, or an escape inside a new group. Otherwise the pairs
    // would decode as separate single-byte characters.
    QCOMPARE(rtfToPlainText(data), QStringLiteral("表示 テキスト"));
    // A lead byte without its trail byte becomes one replacement character.
    QCOMPARE(rtfToPlainText(R"({\rtf1\ansi\ansicpg932 a\'83}b)"), QStringLiteral("a\uFFFD"));
}

// Rows cover each source of a code page: \ansicpg, a font's \fcharset or \cpg, the default font,
// the \mac and \pc character sets, and the fallbacks.
void TestRtfReader::codePages_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    QTest::newRow("ansicpg1251 without fonts")
        << QByteArray(R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2})") << QStringLiteral("Привет");
    // The same byte \'fc gives different letters per font. \plain resets the font to the default
    // \f0, so the last byte reads as in the first font again.
    QTest::newRow("fcharset204 in a 1252 document")
        << QByteArray(
               R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset204 Arial CYR;}}\f0 \'fc \f1 \'fc\plain \'fc})")
        << QStringLiteral("ü ьü");
    QTest::newRow("default font's charset")
        << QByteArray(R"({\rtf1\ansi\deff1{\fonttbl{\f1\fcharset238 Arial CE;}}\'9a})") << QStringLiteral("š");
    // A font's \cpg wins over its \fcharset.
    QTest::newRow("cpg overrides the charset")
        << QByteArray(R"({\rtf1\ansi{\fonttbl{\f2\fcharset0\cpg1253 Greek;}}\f2\'e1})") << QStringLiteral("α");
    // Charset 1, the default charset, defers to the document's \ansicpg.
    QTest::newRow("default charset uses ansicpg")
        << QByteArray(R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset1 X;}}\f0\'e4})") << QStringLiteral("д");
    QTest::newRow("symbol font bullet") << QByteArray(R"({\rtf1\ansi{\fonttbl{\f3\fcharset2 Symbol;}}{\f3\'b7}\tab x})")
                                        << QStringLiteral("•\tx");
    QTest::newRow("mac") << QByteArray(R"({\rtf1\mac \'8a})") << QStringLiteral("ä");
    QTest::newRow("pc") << QByteArray(R"({\rtf1\pc \'81})") << QStringLiteral("ü");
    // A code page with no decoder falls back to windows-1252 rather than dropping text.
    QTest::newRow("unknown code page falls back to 1252")
        << QByteArray(R"({\rtf1\ansi\ansicpg99999 \'fc})") << QStringLiteral("ü");
    // Selecting \f7, which the font table never defines, leaves the document's \ansicpg in force.
    QTest::newRow("undefined font") << QByteArray(R"({\rtf1\ansi\ansicpg1251\f7 \'e4})") << QStringLiteral("д");
}

void TestRtfReader::codePages()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QCOMPARE(rtfToPlainText(data), text);
}

void TestRtfReader::unicodeSkipCounts_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("uc1 default, ? fallback") << QByteArray(R"(\u252?x)") << QStringLiteral("üx");
    QTest::newRow("uc1 escape fallback") << QByteArray(R"(\u252\'fcx)") << QStringLiteral("üx");
    QTest::newRow("uc0 no fallback") << QByteArray(R"(\uc0\u252 x)") << QStringLiteral("üx");
    QTest::newRow("uc2 two escapes") << QByteArray(R"(\uc2\u26085\'93\'fax)") << QStringLiteral("日x");
    QTest::newRow("uc2 two letters") << QByteArray(R"(\uc2\u252 ABx)") << QStringLiteral("üx");
    // Negative values are read as 16-bit unsigned: -21504 + 65536 = 44032, which is U+AC00.
    QTest::newRow("negative value") << QByteArray(R"(\u-21504?x)") << QStringLiteral("가x");
    // -10179 + 65536 = 0xD83D and -8704 + 65536 = 0xDE00. These form a high/low surrogate pair
    // that combines into U+1F600.
    QTest::newRow("surrogate pair") << QByteArray(R"(\u-10179?\u-8704?x)") << QStringLiteral("😀x");
    // A surrogate with no partner becomes U+FFFD.
    QTest::newRow("lone high surrogate") << QByteArray(R"(\u-10179?x)") << QStringLiteral("\uFFFDx");
    QTest::newRow("lone low surrogate") << QByteArray(R"(\u-8704?x)") << QStringLiteral("\uFFFDx");
    // The skip count of 3 only consumes "a" before the group ends, and skipping stops at the group
    // boundary, so "bc" is shown.
    QTest::newRow("skip ends at group end") << QByteArray(R"({\uc3\u252 a}bc)") << QStringLiteral("übc");
    QTest::newRow("uc is scoped to its group") << QByteArray(R"({\uc0\u252}\u252?x)") << QStringLiteral("üüx");
    // A whole control word counts as one skipped character, so \bullet is the fallback and
    // produces nothing.
    QTest::newRow("control word counts as one") << QByteArray(R"(\u8226\bullet x)") << QStringLiteral("•x");
    QTest::newRow("fallback after line end") << QByteArray("\\u252\r\n?x") << QStringLiteral("üx");
    // -3913 + 65536 = 0xF0B7, a private-use code that is shown as a bullet.
    QTest::newRow("symbol private use bullet") << QByteArray(R"(\u-3913?x)") << QStringLiteral("•x");
    // 8233 is U+2029, which ends the paragraph.
    QTest::newRow("paragraph separator becomes a line break") << QByteArray(R"(a\u8233?b)") << QStringLiteral("a\nb");
}

void TestRtfReader::unicodeSkipCounts()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QCOMPARE(rtfToPlainText(rtf(body)), text);
    // The same wrapped document is parsed by a reader to check its runs as well as its text.
    const QByteArray data = rtf(body);
    RtfReader reader(data);
    QVERIFY(runsCoverText(reader.document()));
}

// Broken input must never stop the reader; it keeps what it read and returns.
void TestRtfReader::brokenDocuments_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    // Nothing is read after the outermost group closes, so extra braces and " c" are ignored.
    QTest::newRow("extra closing braces") << QByteArray(R"({\rtf1 a{\b b}}}} c)") << QStringLiteral("ab");
    QTest::newRow("document closed early") << QByteArray(R"({\rtf1 a}b})") << QStringLiteral("a");
    // At end of input, groups still open are closed and their text is kept.
    QTest::newRow("missing closing braces") << QByteArray(R"({\rtf1 a{\b b{\i c)") << QStringLiteral("abc");
    QTest::newRow("ends in a backslash") << QByteArray("{\\rtf1 a\\") << QStringLiteral("a");
    QTest::newRow("ends in an escape") << QByteArray("{\\rtf1 a\\'") << QStringLiteral("a");
    QTest::newRow("ends in half an escape") << QByteArray("{\\rtf1 a\\'4") << QStringLiteral("a");
    // A \' with non-hex digits drops the escape marker and keeps the following letters as text.
    QTest::newRow("bad escape digits") << QByteArray(R"({\rtf1 a\'zzb})") << QStringLiteral("azzb");
    QTest::newRow("huge numbers")
        << QByteArray(
               R"({\rtf1 \fs99999999999999999999 a\cf-99999999999 b\uc99999999999\u99999999999 c\li-9999999999\fi99999999999 d\f99999999999 e})")
        << QStringLiteral("ab");
    // The \bin count exceeds the remaining data, so everything after it is consumed as binary.
    QTest::newRow("huge bin count") << QByteArray(R"({\rtf1 a\bin99999999999 bc})") << QStringLiteral("a");
    // A negative count skips nothing, and "bc" stays text.
    QTest::newRow("negative bin count") << QByteArray(R"({\rtf1 a\bin-5 bc})") << QStringLiteral("abc");
    // A 100,000-letter control word is dropped as one unknown word.
    QTest::newRow("long control word") << QByteArray("{\\rtf1 a\\" + QByteArray(100000, 'x') + " b}")
                                       << QStringLiteral("ab");
    QTest::newRow("long parameter") << QByteArray("{\\rtf1 a\\b" + QByteArray(100000, '9') + " b}")
                                    << QStringLiteral("ab");
    // The font table never closes, so the input ends inside a hidden destination and no text comes
    // out.
    QTest::newRow("unterminated font table") << QByteArray(R"({\rtf1{\fonttbl{\f0\fcharset204 A)") << QString();
    // \* outside a destination group still hides what follows up to the group's end.
    QTest::newRow("star outside a group") << QByteArray(R"({\rtf1 a\*\foo b})") << QStringLiteral("a");
    QTest::newRow("only braces") << QByteArray("{\\rtf1 {{{}}}{}}") << QString();
}

void TestRtfReader::brokenDocuments()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    RtfReader reader(data);
    QCOMPARE(reader.plainText(), text);
    // isEmpty must agree with the text: a document without visible text counts as empty.
    QCOMPARE(reader.document().isEmpty(), text.isEmpty());
    QVERIFY(runsCoverText(reader.document()));
}

void TestRtfReader::deepNestingIsBounded()
{
    // 100,000 nested groups: groups beyond the depth limit are skipped whole, and the
    // text around them keeps its own formatting.
    const int depth = 100000;
    // The bold group opens before the deep nesting and closes after it. " still bold" therefore
    // tests that formatting survives the skipped levels.
    const QByteArray data = "{\\rtf1\\ansi start {\\b bold" + QByteArray(depth, '{') + "deep" + QByteArray(depth, '}') +
                            " still bold} plain}";
    RtfReader reader(data);
    const NotesDocument &doc = reader.document();
    QCOMPARE(doc.plainText(), QStringLiteral("start bold still bold plain"));
    QVERIFY(formatAt(doc, "still").bold);
    QVERIFY(!formatAt(doc, "plain").bold);

    // Up to the limit, nesting is read as usual.
    const int allowed = RtfReader::MaxGroupDepth - 1;
    // The outer document group plus allowed - 1 inner groups give exactly MaxGroupDepth - 1 open
    // groups around "x".
    const QByteArray ok = "{\\rtf1 " + QByteArray(allowed - 1, '{') + "x" + QByteArray(allowed - 1, '}') + "}";
    QCOMPARE(rtfToPlainText(ok), QStringLiteral("x"));

    // Opened and never closed.
    QCOMPARE(rtfToPlainText("{\\rtf1 a" + QByteArray(depth, '{') + "b"), QStringLiteral("a"));
}

// Documents are made in the test itself, one at a time, to keep the memory down.
static QByteArray fiftyMegabytes(const QString &kind)
{
    // 50 MiB of payload; each kind grows past this size.
    const qsizetype size = 50 * 1024 * 1024;
    QByteArray data;
    data.reserve(size + 100);
    if (kind == "picture") {
        // The picture's hex data is one 50 MiB run inside a hidden \pict destination, and only the
        // text around it should appear.
        data = "{\\rtf1\\ansi Before{\\pict\\pngblip " + QByteArray(size, 'a') + "}After\\par}";
    } else if (kind == "text") {
        const QByteArray para = "Lorem \\b ipsum\\b0  dolor \\'fc\\'e4 \\u8364? sit amet.\\par\n";
        data = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
        // The loop appends whole paragraphs, so the document ends a little past the size with a
        // complete \par.
        while (data.size() < size)
            data += para;
    } else if (kind == "unclosed") {
        // The group never closes, so the reader must stop on its text limit instead of waiting for
        // a brace.
        data = "{\\rtf1 x{" + QByteArray(size, 'y');
    } else if (kind == "code pages") {
        // Another code page before every character: decoders are not made without end.
        data = "{\\rtf1";
        // i runs 1, 2, …, 99999 and then wraps: for example 99999 % 99999 + 1 = 1 and 5 % 99999 +
        // 1 = 6. This keeps selecting different code pages.
        for (int i = 1; data.size() < size; i = i % 99999 + 1)
            data += "\\ansicpg" + QByteArray::number(i) + "\\'80";
        data += "}";
    } else if (kind == "words") {
        data = "{\\rtf1 a";
        while (data.size() < size)
            data += "\\b\\i0\\ul\\foo12\\'";
        data += "}";
    }
    return data;
}

void TestRtfReader::fiftyMegabyteDocuments_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("truncated");
    // start and end are the expected prefix and suffix of the text, and truncated is the expected
    // result of reader.truncated().
    QTest::newRow("a 50 MB picture") << "picture" << QStringLiteral("BeforeAfter") << QStringLiteral("BeforeAfter")
                                     << false;
    // An empty end matches any text, because the cut point inside the text is not predictable.
    QTest::newRow("50 MB of text") << "text" << QStringLiteral("Lorem ipsum dolor üä € sit amet.\nLorem") << QString()
                                   << true;
    QTest::newRow("50 MB of one unclosed group")
        << "unclosed" << QStringLiteral("xyyy") << QStringLiteral("yyy") << true;
    QTest::newRow("50 MB of code page changes") << "code pages" << QStringLiteral("€€€") << QString() << true;
    // Only format changes follow "a", so the text stays "a" and nothing is truncated.
    QTest::newRow("50 MB of control words") << "words" << QStringLiteral("a") << QStringLiteral("a") << false;
}

void TestRtfReader::fiftyMegabyteDocuments()
{
    QFETCH(QString, kind);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, truncated);
    const QByteArray data = fiftyMegabytes(kind);
    RtfReader reader(data);
    const QString text = reader.plainText();
    QCOMPARE(reader.truncated(), truncated);
    QVERIFY(text.size() <= RtfReader::MaxTextLength);
    // On failure, the first 80 characters of the text are printed to show where reading went
    // wrong.
    QVERIFY2(text.startsWith(start), qPrintable(text.left(80)));
    QVERIFY(text.endsWith(end));
    QVERIFY(runsCoverText(reader.document()));
}

void TestRtfReader::manyParagraphsAndRunsAreBounded()
{
    // A viewer slows down badly with hundreds of thousands of paragraphs or format
    // changes; both are bounded, and the text is still read in order.
    QByteArray pars = "{\\rtf1 ";
    // 200,000 paragraphs is well past MaxParagraphs, so truncated() must report the cut.
    for (int i = 0; i < 200000; ++i)
        pars += "p\\par ";
    RtfReader paragraphs(pars);
    QVERIFY(paragraphs.truncated());
    QVERIFY(paragraphs.document().paragraphs.size() <= size_t(RtfReader::MaxParagraphs));
    // The count must come within ten of the limit, so the reader cannot stop far too early.
    QVERIFY(paragraphs.document().paragraphs.size() > size_t(RtfReader::MaxParagraphs - 10));

    QByteArray runs = "{\\rtf1 ";
    // 200,000 bold/plain pairs give 400,000 format changes. The text is kept whole, as the
    // not-truncated check shows, while runs are capped at MaxRuns.
    for (int i = 0; i < 200000; ++i)
        runs += "\\b a\\b0 b";
    runs += "}";
    RtfReader formats(runs);
    QVERIFY(!formats.truncated());
    const NotesDocument &doc = formats.document();
    // Two characters per pair: 2 × 200,000 = 400,000.
    QCOMPARE(doc.plainText().size(), 400000);
    QVERIFY(formatAt(doc, "ab").bold);
    QVERIFY(doc.paragraphs.front().runs.size() <= size_t(RtfReader::MaxRuns));
    // Even past the run cap, the runs must still cover every character with a valid format.
    QVERIFY(runsCoverText(doc));
}

void TestRtfReader::showsText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("shows");
    QTest::newRow("a word") << QByteArray("{\\rtf1 Hi}") << true;
    QTest::newRow("empty document") << QByteArray("{\\rtf1}") << false;
    QTest::newRow("nothing") << QByteArray() << false;
    QTest::newRow("comment") << QByteArray("{\\rtf1{\\comment hidden}}") << false;
    QTest::newRow("index entry") << QByteArray("{\\rtf1{\\xe x}}") << false;
    QTest::newRow("table of contents entry") << QByteArray("{\\rtf1{\\tc x}}") << false;
    QTest::newRow("shape property") << QByteArray("{\\rtf1{\\sp{\\sn a}{\\sv b}}}") << false;
    QTest::newRow("byte-order mark before the document")
        << QByteArray("\xEF\xBB\xBF{\\rtf1{\\comment hidden}}") << false;
    QTest::newRow("blank before the document") << QByteArray(" \r\n{\\rtf1{\\comment hidden}}") << false;
    QTest::newRow("hidden text") << QByteArray("{\\rtf1\\v secret}") << false;
    // A single \par closes an empty paragraph and shows nothing, while a second one yields a
    // visible blank line.
    QTest::newRow("one paragraph mark opens no paragraph") << QByteArray("{\\rtf1\\pard\\par}") << false;
    QTest::newRow("two paragraph marks") << QByteArray("{\\rtf1\\par\\par}") << true;
    QTest::newRow("a line break") << QByteArray("{\\rtf1\\line}") << true;
    QTest::newRow("a tab") << QByteArray("{\\rtf1\\tab}") << true;
    QTest::newRow("an empty table cell") << QByteArray("{\\rtf1\\intbl\\cell x}") << true;
    QTest::newRow("a unicode letter") << QByteArray("{\\rtf1\\u12354?}") << true;
    QTest::newRow("a code page letter") << QByteArray("{\\rtf1\\'fc}") << true;
    QTest::newRow("picture only") << QByteArray("{\\rtf1{\\pict\\pngblip 89504e47}{\\*\\shppict{\\pict 00}}}") << false;
    // Bytes after \bin are binary data, not text, whether inside a picture or directly in the
    // document.
    QTest::newRow("binary data is not text") << QByteArray("{\\rtf1{\\pict\\bin4 abcd}\\bin3 xyz}") << false;
    QTest::newRow("text after the document") << QByteArray("{\\rtf1}trailing") << false;
    QTest::newRow("unbalanced braces") << QByteArray("{\\rtf1}}}}}x") << false;
    // Text lying only beyond the depth limit is skipped and does not count, while "x" before the
    // nesting does count.
    QTest::newRow("deep nesting") << QByteArray("{\\rtf1") + QByteArray(200000, '{') + "x" << false;
    QTest::newRow("text after deep nesting") << QByteArray("{\\rtf1 x") + QByteArray(200000, '{') << true;
    // Visible text after a megabyte of hidden picture data must still be found.
    QTest::newRow("text after a megabyte of picture")
        << QByteArray("{\\rtf1{\\pict ") + QByteArray(1 << 20, 'a') + "}late}" << true;
}

void TestRtfReader::showsText()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, shows);
    // showsText is static and answers without building a document; the reader's document is then
    // checked to give the same answer.
    QCOMPARE(RtfReader::showsText(data), shows);
    // The same answer as the whole document gives.
    RtfReader reader(data);
    QCOMPARE(!reader.document().isEmpty(), shows);
}

void TestRtfReader::hiddenDestinations()
{
    // These destinations hide their content. fldinst is listed here, while field and fldrslt
    // further down stay visible, which matches how fields are shown.
    for (const char *word : {"fonttbl", "colortbl", "stylesheet", "info", "pict", "comment", "xe", "tc", "sp", "header",
                             "footnote", "fldinst"})
        QVERIFY2(RtfReader::isHiddenDestination(word), word);
    for (const char *word : {"b", "par", "field", "fldrslt", "pntext", "object", "rtf", ""})
        QVERIFY2(!RtfReader::isHiddenDestination(word), word);
}

// QTEST_GUILESS_MAIN builds main around a QCoreApplication, so the tests need no GUI.
QTEST_GUILESS_MAIN(TestRtfReader)
#include "test_rtfreader.moc"
