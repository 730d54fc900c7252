// HTML readmes: what the viewer shows of them, and that nothing in them is loaded or run.
#include "notes/htmlreader.h"
#include "notes/notesfile.h"

#include <QStringEncoder>
#include <QTest>

class TestHtmlReader : public QObject
{
    Q_OBJECT
private slots:
    // Rows check that a byte-order mark and blanks before the first tag are skipped and that tag
    // case does not matter. Text with tags later on, angle-bracket art, and RTF containing <html>
    // must not count as HTML.
    void recognisesHtml_data();
    void recognisesHtml();
    void plainText_data();
    void plainText();
    void formats();
    void charsets_data();
    void charsets();
    void hostileAndHugeInput();
};

void TestHtmlReader::recognisesHtml_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("html");
    QTest::newRow("doctype") << QByteArray("<!DOCTYPE html><p>x") << true;
    QTest::newRow("html tag, bom and blanks") << QByteArray("\xEF\xBB\xBF \r\n<HTML><BODY>x") << true;
    QTest::newRow("fragment with paragraphs") << QByteArray("<p>Hello</p><br>") << true;
    QTest::newRow("plain text") << QByteArray("Hello <b>there</b>") << false;
    QTest::newRow("angle bracket art") << QByteArray("<<<<< The Keep >>>>>") << false;
    QTest::newRow("rtf") << QByteArray("{\\rtf1 <html>}") << false;
}

void TestHtmlReader::recognisesHtml()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, html);
    QCOMPARE(HtmlReader::isHtml(bytes), html);
    // The notes format detection must give the same answer as isHtml for every row.
    QCOMPARE(notesFormatOf(bytes) == NotesFormat::Html, html);
}

void TestHtmlReader::plainText_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("text");
    // Line ends and runs of blanks inside a paragraph collapse to one space. The head's title is
    // dropped, and both a paragraph end and <br> give one newline.
    QTest::newRow("paragraphs and line breaks")
        << QByteArray("<html><head><title>T</title></head><body><p>One\n  two</p><p>Three<br>four</p></body></html>")
        << QStringLiteral("One two\nThree\nfour");
    // Unordered items get a U+2022 bullet, and ordered items are numbered from 1. An <li> left
    // open ends at the next <li> or at the end of its list.
    QTest::newRow("headings and lists")
        << QByteArray("<h1>The Keep</h1><ul><li>Steal<li>Leave</ul><ol><li>a</li><li>b</li></ol>")
        << QStringLiteral("The Keep\n\u2022 Steal\n\u2022 Leave\n1. a\n2. b");
    // Cells of a row are joined by a tab, and rows are separated by a newline.
    QTest::newRow("table rows and cells")
        << QByteArray("<table><tr><th>Game</th><th>Thief 2</th></tr><tr><td>Author</td><td>Me</td></tr></table>")
        << QStringLiteral("Game\tThief 2\nAuthor\tMe");
    // Named, decimal and hex references are decoded, and an unknown name stays as written. &#150;
    // is expected to give an en dash, the windows-1252 character with that code, rather than a C1
    // control.
    QTest::newRow("entities")
        << QByteArray("<p>&lt;Tom &amp; Jerry&gt; caf&eacute; &#233;&#xE9; &copy; &hellip; &bogus; &#150;</p>")
        << QStringLiteral("<Tom & Jerry> café éé © … &bogus; –");
    QTest::newRow("preformatted keeps its lines")
        << QByteArray("<pre>  +--+\n  |  |\n  +--+</pre>") << QStringLiteral("  +--+\n  |  |\n  +--+");
    // The content of style, script, noscript and iframe, and comments, adds no text, so only
    // "Shown" is left.
    QTest::newRow("scripts, styles and comments are not text")
        << QByteArray("<style>p{color:red}</style><script>alert('x')</script><!-- note --><p>Shown</p>"
                      "<noscript>no</noscript><iframe src=http://x/>in</iframe>")
        << QStringLiteral("Shown");
    // A link keeps only its text, and an image shows its alt text in square brackets.
    QTest::newRow("link text stays, image shows its alternative")
        << QByteArray(
               "<p>See <a href=\"http://example.org/\">the site</a> <img src=\"http://x/y.png\" alt=\"map\"></p>")
        << QStringLiteral("See the site [map]");
    // A '<' that does not start a tag is kept as text.
    QTest::newRow("a lone angle bracket") << QByteArray("<p>a < b</p>") << QStringLiteral("a < b");
}

void TestHtmlReader::plainText()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, text);
    QCOMPARE(HtmlReader(html).plainText(), text);
    QCOMPARE(notesPlainText(html), text);
    // Every row has visible text, so the viewer's emptiness check must report text for each one.
    QVERIFY(notesShowText(html));
}

void TestHtmlReader::formats()
{
    const HtmlReader r(QByteArray("<html><body><h1 align=center>Title</h1><p>plain <b>bold</b> <i>it</i> "
                                  "<a href='x'>link</a> <tt>code</tt></p></body></html>"));
    const NotesDocument &d = r.document();
    // The heading and the paragraph are the only two paragraphs, so the html and body wrappers add
    // none.
    QCOMPARE(d.paragraphs.size(), size_t(2));
    const NotesParagraph &h = d.paragraphs[0];
    QCOMPARE(h.format.alignment, NotesAlignment::Centre);
    QVERIFY(d.formats[size_t(h.runs[0].format)].bold);
    QVERIFY(d.formats[size_t(h.runs[0].format)].pointSize > 12);
    // Finds the run holding the first occurrence of word by adding up run lengths. With runs
    // "plain " (6) and "bold" (4), "bold" starts at 6: the first run covers 0 to 5, at becomes 6,
    // and the second run matches. A word not found gives a default format.
    auto formatOf = [&](const QString &word) {
        const NotesParagraph &p = d.paragraphs[1];
        qsizetype at = 0;
        const qsizetype where = p.text.indexOf(word);
        for (const NotesRun &run : p.runs) {
            if (where < at + run.length)
                return d.formats[size_t(run.format)];
            at += run.length;
        }
        return NotesCharFormat();
    };
    QVERIFY(!formatOf("plain").bold);
    QVERIFY(formatOf("bold").bold);
    QVERIFY(formatOf("it").italic);
    // A link is shown underlined and with its own foreground colour.
    QVERIFY(formatOf("link").underline && formatOf("link").foreground.has_value());
    QVERIFY(formatOf("code").fixedPitch);
}

void TestHtmlReader::charsets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString russian = QStringLiteral("Миссия в старом замке");
    // The body is encoded in windows-1251, so only decoding by the declared charset gives back the
    // Russian text.
    QTest::newRow("meta charset") << QByteArray("<html><head><meta charset=\"windows-1251\"></head><body>") +
                                         QStringEncoder("windows-1251")(russian)
                                  << russian;
    QTest::newRow("content type")
        << QByteArray(
               "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\"></head><p>") +
               QStringEncoder("KOI8-R")(russian)
        << russian;
    // Bytes 0x93 and 0x94 have no printable meaning in ISO-8859-1, so the expected curly quotes
    // show the declared charset is read as windows-1252.
    QTest::newRow("iso-8859-1 is read as windows-1252")
        << QByteArray("<meta charset=iso-8859-1><p>\x93quoted\x94 caf\xE9") << QStringLiteral("“quoted” café");
    QTest::newRow("none declared, UTF-8") << (QByteArray("<p>") + russian.toUtf8()) << russian;
    // No charset is declared and the bytes are not UTF-8, so the expected result needs the reader
    // to pick windows-1251 by itself.
    QTest::newRow("none declared, detected")
        << (QByteArray("<p>") + QStringEncoder("windows-1251")(russian + QStringLiteral(", вор должен украсть чашу")))
        << russian + QStringLiteral(", вор должен украсть чашу");
}

void TestHtmlReader::charsets()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(HtmlReader(bytes).plainText(), text);
}

// These inputs only need to be built without crashing or hanging: a tag, attribute quote and
// comment left open, an unclosed script, numeric references that are too large or empty, and
// 100000 '<' characters.
void TestHtmlReader::hostileAndHugeInput()
{
    // Unclosed tags, quotes and comments end the text; nothing hangs, nothing crashes.
    for (const QByteArray &b :
         {QByteArray("<p>a<b"), QByteArray("<p title=\"x>y"), QByteArray("<p>x<!-- never"), QByteArray("<script>"),
          QByteArray("<p>&#99999999999;&#x;&#;&"), QByteArray(100000, '<')})
        HtmlReader r(b);
    // 20000 nested list, item and bold tags that are never closed must not lose the text at the
    // end.
    QByteArray deep;
    for (int i = 0; i < 20000; ++i)
        deep += "<ul><li><b>";
    QVERIFY(HtmlReader(deep + "x").plainText().endsWith(u'x'));
    // 80000 paragraphs must set the truncated flag, so the reader stops at a limit instead of
    // keeping everything.
    const QByteArray many = QByteArray("<html><body>") + QByteArray("<p>line</p>").repeated(80000);
    const HtmlReader big(many);
    QVERIFY(big.document().truncated);
}

QTEST_GUILESS_MAIN(TestHtmlReader)
#include "test_htmlreader.moc"
