// The pictures of an HTML readme, read from the mission's own archive (zip and 7z) into
// memory: what is read, what is never read, and the limits.

#include "inspection/notesimages.h"
#include "platform/zipcomponent.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds an in-memory PNG of the given size filled with one colour, so the bytes read back can be
// compared exactly with those put into the archive.
QByteArray png(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The readme's sources cover several cases: the map in other case and separators, a relative path
// climbing from docs to the archive root, paths climbing further out, remote and file URLs, a
// missing member, an oversized member, a second spelling of the map, and an inline data picture.
const QByteArray readme = "<html><body><h1>The Keep</h1>"
                          "<p><img src=\"Pics/Map.png\" alt=\"map\"> <img src='..\\cover.png'>"
                          "<img src=\"../../../../etc/hostname\"><img src=\"http://example.com/x.png\">"
                          "<img src=\"file:///etc/hostname\"><img src=\"missing.png\"><img src=\"big.png\">"
                          "<img src=\"pics/map.png\">"
                          "<img src=\"data:image/png;base64,iVBORw0K\"></p></body></html>";

} // namespace

class TestNotesImages : public QObject
{
    Q_OBJECT

private slots:
    void readsThePicturesTheArchiveHolds_data();
    void readsThePicturesTheArchiveHolds();
    void notesThatAreNotHtmlReadNothing();
    void totalIsLimited();
};

// Runs the same checks once on a zip archive and once on a 7z archive.
void TestNotesImages::readsThePicturesTheArchiveHolds_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("zip") << "zip";
    QTest::newRow("7z") << "7z";
}

void TestNotesImages::readsThePicturesTheArchiveHolds()
{
    QFETCH(QString, format);
    QTemporaryDir dir;
    const QByteArray map = png(8, 4, Qt::red);
    const QByteArray cover = png(3, 3, Qt::blue);
    // big.png is one byte over the per-member limit, and the mission file makes five members in
    // all, which the count check below confirms for both formats.
    const QList<TestSupport::FixtureMember> members{
        {"docs/readme.htm", readme},
        {"docs/pics/map.png", map},
        {"cover.png", cover},
        {"docs/big.png", QByteArray(int(ReadmeImages::MaxMemberBytes) + 1, 'x')},
        {"miss20.mis", "mission"}};
    const QString path = dir.filePath("keep." + format);
    QVERIFY(format == "zip" ? TestSupport::makeZip(path, members) : TestSupport::make7z(path, members));

    ZipComponent zip;
    zip.reportErrors = false;
    zip.setZipFileName(path);
    QCOMPARE(zip.count(), 5);
    QStringList read;
    QList<QStringList> prepared;
    // The readme is named with the archive's backslash separator, and relative sources resolve
    // against its folder, docs. The first callback reads one member into memory and logs its name.
    // The second receives the list of members to be read before any read and forwards it to
    // PrepareReads.
    const NotesImages images = ReadNotesImages(
        readme, "docs\\readme.htm", zip.members(),
        [&](const QString &member) {
            read << member;
            return zip.ExtractToMemory(member);
        },
        [&](const QStringList &members) {
            prepared << members;
            zip.PrepareReads(members);
        });
    // Only the two pictures inside the archive, told first, each read once (the map's
    // second spelling included); the small inline one.
    QCOMPARE(prepared, QList<QStringList>{(QStringList{"docs\\pics\\map.png", "cover.png"})});
    QCOMPARE(read, (QStringList{"docs\\pics\\map.png", "cover.png"}));
    // Keys are the sources as written in the readme: both spellings of the map, the cover, and the
    // data picture. The data picture is decoded from its inline base64 without any archive read.
    QCOMPARE(images.size(), 4);
    QCOMPARE(images.value("pics/map.png"), map);
    QCOMPARE(images.value("Pics/Map.png"), map);
    QCOMPARE(images.value("..\\cover.png"), cover);
    QCOMPARE(images.value("data:image/png;base64,iVBORw0K"), QByteArray("\x89PNG\r\n", 6));
}

void TestNotesImages::notesThatAreNotHtmlReadNothing()
{
    int reads = 0;
    const QList<ZipMember> members{{"shot.png", 10, 0}};
    // Called without the prepare callback; the notes hold an img tag, yet nothing is read because
    // they are not HTML.
    const NotesImages images =
        ReadNotesImages("Plain notes <img src=\"shot.png\">", "readme.txt", members, [&](const QString &) {
            ++reads;
            return QByteArray(10, 'x');
        });
    QVERIFY(images.isEmpty());
    QCOMPARE(reads, 0);
}

void TestNotesImages::totalIsLimited()
{
    // Many large pictures: reading stops at the total, and a member that holds more than
    // its listed size is dropped.
    QList<ZipMember> members;
    QByteArray html = "<html><body><p>";
    const qint64 size = ReadmeImages::MaxMemberBytes;
    for (int i = 0; i < 10; ++i) {
        members << ZipMember{QStringLiteral("p%1.png").arg(i), size, 0};
        html += "<img src=\"p" + QByteArray::number(i) + ".png\">";
    }
    members << ZipMember{"liar.png", 4, 0};
    // mid(15) drops the leading "<html><body><p>", which is 15 characters, so liar.png's tag comes
    // first and is read before the ten others.
    html = "<html><body><p><img src=\"liar.png\">" + html.mid(15) + "</p></body></html>";
    qint64 total = 0;
    const NotesImages images = ReadNotesImages(html, "readme.htm", members, [&](const QString &member) {
        // The liar returns 40 bytes against a listed size of 4, so it is dropped; every other
        // member returns exactly its listed size.
        const QByteArray bytes(member == "liar.png" ? 40 : int(size), 'x');
        total += bytes.size();
        return bytes;
    });
    QVERIFY(!images.contains("liar.png"));
    // The total counts the sizes the archive lists, the liar's too.
    QCOMPARE(images.size(), int((ReadmeImages::MaxTotalBytes - 4) / size));
    // Actual bytes may exceed the total only by the liar's 40, since only its listed 4 were
    // counted before reading.
    QVERIFY(total <= ReadmeImages::MaxTotalBytes + 40);
}

QTEST_GUILESS_MAIN(TestNotesImages)
#include "test_notesimages.moc"
