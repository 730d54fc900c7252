// The pictures of HTML readmes: which archive member an <img> source names, which data:
// sources are small enough, and how the reader keeps them.

#include "notes/htmlreader.h"
#include "notes/readmeimages.h"

#include <QtTest>

// The member lookup is checked against one fixed list of archive members. Inline data: sources are
// checked for their decoded bytes, and the HTML reader is checked for how it records pictures.
class TestReadmeImages : public QObject
{
    Q_OBJECT

private slots:
    void memberOfSource_data();
    void memberOfSource();
    void inlineImages_data();
    void inlineImages();
    void readerKeepsSourcesAndAlternativeTexts();
    void readerKeepsAPictureWithoutText();
    void readerNamesAtMostSoManyPictures();
};

void TestReadmeImages::memberOfSource_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("readme");
    QTest::addColumn<QString>("member"); // empty: none

    // Matching ignores case, and the found member keeps its stored spelling, so "shot.png" gives
    // "Shot.PNG".
    QTest::newRow("beside the readme") << "shot.png"
                                       << "readme.htm"
                                       << "Shot.PNG";
    // The source is resolved against the readme's folder, and either slash counts as a separator.
    // The folder's case need not match either, so "Docs" finds "docs\Pics\map.gif".
    QTest::newRow("relative to the readme's folder") << "pics/map.gif"
                                                     << "Docs\\readme.htm"
                                                     << "docs\\Pics\\map.gif";
    // "." segments are dropped and backslashes act as separators in the source too.
    QTest::newRow("backslashes and dots") << ".\\pics\\.\\map.gif"
                                          << "docs/readme.htm"
                                          << "docs\\Pics\\map.gif";
    // ".." may go up from the readme's folder as long as it stays inside the archive root.
    QTest::newRow("up inside the archive") << "../shot.png"
                                           << "docs\\readme.htm"
                                           << "Shot.PNG";
    // Percent escapes are decoded before matching, so %20 finds "my shot.jpg".
    QTest::newRow("percent escapes") << "my%20shot.jpg"
                                     << "readme.htm"
                                     << "my shot.jpg";
    // A query or fragment after the path is ignored.
    QTest::newRow("query and fragment ignored") << "shot.png?v=2#top"
                                                << "readme.htm"
                                                << "Shot.PNG";
    // ".." from a readme at the root would leave the archive, so no member is returned.
    QTest::newRow("up out of the archive") << "../shot.png"
                                           << "readme.htm"
                                           << "";
    // Escaped dots are decoded before the ".." check, so %2e%2e is refused just like "..".
    QTest::newRow("escaped way out") << "%2e%2e/%2e%2e/etc/passwd"
                                     << "docs\\readme.htm"
                                     << "";
    // Leaving the root at any step refuses the source, even when later segments would come back
    // inside.
    QTest::newRow("way out and back in") << "../../docs/../shot.png"
                                         << "docs\\readme.htm"
                                         << "";
    // Sources with a scheme, protocol-relative and absolute paths, a drive letter and data: URLs
    // never name a member.
    QTest::newRow("http") << "http://example.com/shot.png"
                          << "readme.htm"
                          << "";
    QTest::newRow("https") << "HTTPS://example.com/shot.png"
                           << "readme.htm"
                           << "";
    QTest::newRow("protocol-relative") << "//example.com/shot.png"
                                       << "readme.htm"
                                       << "";
    QTest::newRow("file url") << "file:///etc/passwd"
                              << "readme.htm"
                              << "";
    QTest::newRow("root") << "/shot.png"
                          << "readme.htm"
                          << "";
    QTest::newRow("backslash root") << "\\shot.png"
                                    << "readme.htm"
                                    << "";
    QTest::newRow("drive letter") << "C:\\shot.png"
                                  << "readme.htm"
                                  << "";
    QTest::newRow("data") << "data:image/png;base64,AAAA"
                          << "readme.htm"
                          << "";
    // An escape that decodes to a control character refuses the source.
    QTest::newRow("control character") << "shot%0a.png"
                                       << "readme.htm"
                                       << "";
    QTest::newRow("missing member") << "other.png"
                                    << "readme.htm"
                                    << "";
    // A name that is only a folder prefix of members is not a member.
    QTest::newRow("a folder is no member") << "docs"
                                           << "readme.htm"
                                           << "";
    QTest::newRow("empty") << "  "
                           << "readme.htm"
                           << "";
}

void TestReadmeImages::memberOfSource()
{
    QFETCH(QString, source);
    QFETCH(QString, readme);
    QFETCH(QString, member);
    // Members are spelt with backslashes and mixed case, so the separator and case handling above
    // is really exercised.
    const QStringList members{"readme.htm", "Shot.PNG", "docs\\readme.htm", "docs\\Pics\\map.gif", "my shot.jpg"};
    const std::optional<QString> found = ReadmeImageMember(source, readme, members);
    // value_or turns "no member" into an empty string, matching the empty entries of the member
    // column.
    QCOMPARE(found.value_or(QString()), member);
}

void TestReadmeImages::inlineImages_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("bytes"); // empty: none

    // Eight base64 characters decode to the six bytes expected, and the media type must start with
    // image/.
    QTest::newRow("base64") << "data:image/png;base64,iVBORw0K" << QByteArray("\x89PNG\r\n", 6);
    QTest::newRow("upper case scheme") << "DATA:image/gif;base64,R0lGODlh" << QByteArray("GIF89a");
    // Without ;base64 the data is percent-decoded. %00 gives a zero byte, which the explicit
    // length 4 keeps in the expected array.
    QTest::newRow("escaped") << "data:image/bmp,BM%00%01" << QByteArray("BM\0\1", 4);
    QTest::newRow("not an image") << "data:text/html;base64,PGI+" << QByteArray();
    QTest::newRow("broken base64") << "data:image/png;base64,@@@@" << QByteArray();
    QTest::newRow("no comma") << "data:image/png;base64" << QByteArray();
    QTest::newRow("a member") << "shot.png" << QByteArray();
    // The raw data is three bytes over MaxInlineBytes, and the test expects no bytes for it.
    QTest::newRow("too large") << "data:image/png;base64," +
                                      QString::fromLatin1(QByteArray(ReadmeImages::MaxInlineBytes + 3, 'x').toBase64())
                               << QByteArray();
}

void TestReadmeImages::inlineImages()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, bytes);
    QCOMPARE(InlineImageBytes(source).value_or(QByteArray()), bytes);
}

void TestReadmeImages::readerKeepsSourcesAndAlternativeTexts()
{
    const HtmlReader reader("<html><body><p>Look: <img src=\"pics/a.png\" alt=\"the map\"> and "
                            "<IMG SRC='http://example.com/b.png'>, then text.</p></body></html>");
    const NotesDocument &doc = reader.document();
    // Both sources are recorded in document order, the remote one included, and member lookup is a
    // separate step.
    QCOMPARE(doc.imageSources, (std::vector<QString>{"pics/a.png", "http://example.com/b.png"}));
    // The plain text gives what shows in a picture's place without it.
    QCOMPARE(reader.plainText(), QStringLiteral("Look: [the map] and , then text."));
    {
        const NotesParagraph &p = doc.paragraphs.front();
        std::vector<int> images;
        qsizetype covered = 0;
        // The run lengths must add up to the paragraph text, and the runs carry the two picture
        // indices 0 and 1, which are positions in imageSources.
        for (const NotesRun &r : p.runs) {
            covered += r.length;
            if (r.image >= 0)
                images.push_back(r.image);
        }
        QCOMPARE(covered, p.text.size());
        QCOMPARE(images, (std::vector<int>{0, 1}));
    }
}

void TestReadmeImages::readerKeepsAPictureWithoutText()
{
    // A paragraph of one picture without alternative text is still a paragraph.
    const HtmlReader reader("<html><body><p><img src=\"title.png\"></p><p>Text</p></body></html>");
    const NotesDocument &doc = reader.document();
    QCOMPARE(doc.paragraphs.size(), size_t(2));
    QCOMPARE(doc.paragraphs.front().text, QString());
    // The picture gets a run of its own even though the paragraph text is empty.
    QCOMPARE(doc.paragraphs.front().runs.size(), size_t(1));
    QCOMPARE(doc.paragraphs.front().runs.front().image, 0);
}

void TestReadmeImages::readerNamesAtMostSoManyPictures()
{
    QByteArray html = "<html><body><p>";
    // Each picture's alt text is its own index, so the last one, number MaxImages + 4, can be
    // found in the plain text.
    for (int i = 0; i < ReadmeImages::MaxImages + 5; ++i)
        html += "<img src=\"p" + QByteArray::number(i) + ".png\" alt=\"" + QByteArray::number(i) + "\">";
    html += "</p></body></html>";
    const HtmlReader reader(html);
    // Only the first MaxImages sources are recorded, and the pictures beyond them get no source.
    QCOMPARE(int(reader.document().imageSources.size()), ReadmeImages::MaxImages);
    // The ones beyond show their text.
    QVERIFY(reader.plainText().endsWith(QStringLiteral("[%1]").arg(ReadmeImages::MaxImages + 4)));
}

QTEST_GUILESS_MAIN(TestReadmeImages)
#include "test_readmeimages.moc"
