// 7z and RAR archives through the archive component: the same member list, reads,
// extraction and refusals as a zip, whatever the format.
#include "core/fileaccess.h"
#include "platform/membernametable.h"
#include "platform/zipcomponent.h"
#include "support/recordingmessageservice.h"
#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

using TestSupport::FixtureMember;
using TestSupport::SevenZipMember;

namespace {

// Fixture RAR archives are read from the source tree, not from the temporary folder, so they are
// shared by every test and never rewritten.
QString rarFixture(const QString &name)
{
    return TestSupport::sourceDir() + QStringLiteral("/tests/fixtures/rar/") + name;
}

// Keeps the component's own order, so each comparison below checks the listing order as well as
// the names.
QStringList memberPaths(const ZipComponent &zip)
{
    QStringList out;
    for (const ZipMember &m : zip.members())
        out << m.path;
    return out;
}

QByteArray text(int n, char c)
{
    // The result is n + 10 bytes long, e.g. text(10, 'g') is 20 bytes. The sizes and totals
    // compared below count on this.
    return QByteArray(n, c) + "\nend of " + QByteArray(1, c) + '\n';
}

// Every file below a folder, relative, "/" between folders.
QStringList filesBelow(const QString &folder)
{
    // Hidden and system files are included so that nothing written by an extraction escapes the
    // count. The list is sorted so that it can be compared regardless of the order the iterator
    // walks.
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

quint32 le32(const QByteArray &b, qsizetype at)
{
    // Each byte is widened through quint8 first, so a byte of 0x80 or above does not sign-extend
    // into the higher bits.
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}
void setLe32(QByteArray &b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A 7z archive whose LZMA2 coder is named by an id no program knows, its checksums
// made right again, so that it is a well-formed archive of an unknown method.
bool withUnknownMethod(QByteArray &archive)
{
    // The 64-bit header offset is made of two 32-bit halves at bytes 12 and 16. The header then
    // begins 32 bytes past that offset, and its size is read from byte 20.
    const qint64 offset = qint64(le32(archive, 12)) | qint64(le32(archive, 16)) << 32;
    const qsizetype header = qsizetype(32 + offset);
    const qsizetype size = qsizetype(le32(archive, 20));
    // A header that reaches past the end of the data gives false, which fails the QVERIFY in the
    // caller rather than reading out of range.
    if (header + size > archive.size())
        return false;
    // The coder bytes are searched from the header's start, and a match past its end is rejected
    // too, so only a coder id inside the header is changed.
    const qsizetype coder = archive.indexOf(QByteArray("\x21\x21\x01", 3), header);
    if (coder < 0 || coder >= header + size)
        return false;
    archive[coder + 1] = char(0x7E);
    // The header checksum at byte 28 is recomputed first, because bytes 12 to 31, whose checksum
    // goes to byte 8 next, include it. In the other order, the checksum at byte 8 would no longer
    // match.
    setLe32(archive, 28, quint32(crc32(0, reinterpret_cast<const Bytef *>(archive.constData() + header), uInt(size))));
    setLe32(archive, 8, quint32(crc32(0, reinterpret_cast<const Bytef *>(archive.constData() + 12), 20)));
    return true;
}

} // namespace

// Each slot builds or opens an archive and checks the component's listing, reads, extraction and
// refusals, along with the error text and the messages it shows.
class TestArchiveFormats : public QObject
{
    Q_OBJECT

private:
    // All archives and extraction folders built by the slots live here and are removed with the
    // test object.
    QTemporaryDir m_tmp;
    RecordingMessageService m_messages;
    // Installs m_messages as the message service for the whole run, so that messages shown by the
    // component can be counted instead of being displayed.
    std::unique_ptr<ScopedMessageService> m_scope;
    QString path(const QString &name) const { return m_tmp.filePath(name); }
    // Removing the folder first keeps files left by an earlier row from counting in filesBelow.
    QString freshFolder(const QString &name) const
    {
        QDir(path(name)).removeRecursively();
        QDir().mkpath(path(name));
        return path(name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_scope = std::make_unique<ScopedMessageService>(&m_messages);
    }
    // Each slot starts with no recorded messages, so a count of 1 refers to that slot alone.
    void init() { m_messages.clear(); }

    // Every 7z method a mission may come in, and the two RAR versions: the same member
    // list (folders left out, "\" between folders) and the same bytes.
    void listsAndReadsEveryMethod_data()
    {
        QTest::addColumn<QString>("method");
        for (const char *m : {"lzma2", "lzma1", "ppmd", "bzip2", "deflate", "store"})
            QTest::newRow(m) << QString::fromLatin1(m);
    }
    void listsAndReadsEveryMethod()
    {
        QFETCH(QString, method);
        const QString archive = path(QStringLiteral("m-%1.7z").arg(method));
        // The folder entry "intrface/" is expected to vanish from the listing, and "/" inside
        // names to become "\".
        const QList<FixtureMember> members{{QStringLiteral("intrface/"), {}, 0, true},
                                           {QStringLiteral("miss20.mis"), text(70000, 'm')},
                                           {QStringLiteral("intrface/goals.str"), text(10, 'g')},
                                           {QStringLiteral("Notes/M\u00e4rchen \u65e5.txt"), text(3, 'n')},
                                           {QStringLiteral("empty.txt"), QByteArray()}};
        QVERIFY(TestSupport::make7z(archive, members, method.toLatin1().constData()));
        ZipComponent zip;
        zip.setZipFileName(archive);
        QVERIFY2(zip.lastError().isEmpty(), qPrintable(zip.lastError()));
        QCOMPARE(memberPaths(zip),
                 (QStringList{"miss20.mis", "intrface\\goals.str", "Notes\\M\u00e4rchen \u65e5.txt", "empty.txt"}));
        // The first listed member is miss20.mis, whose text(70000) is 70010 bytes.
        QCOMPARE(zip.members()[0].size, 70000 + 10);
        QVERIFY(zip.members()[0].dosDateTime != 0);
        // Any order, any spelling of the path.
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("INTRFACE/GOALS.STR")), text(10, 'g'));
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("miss20.mis")), text(70000, 'm'));
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("notes\\m\u00e4rchen \u65e5.txt")), text(3, 'n'));
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("empty.txt")), QByteArray());
        // Successful reads, the empty member among them, must leave no error behind.
        QVERIFY(zip.lastError().isEmpty());
        // A missing member gives empty bytes, an error naming the archive and exactly one shown
        // message naming the member.
        QVERIFY(zip.ExtractToMemory(QStringLiteral("nosuch.txt")).isEmpty());
        QVERIFY(zip.lastError().contains(archive));
        QVERIFY(m_messages.shown.size() == 1 && m_messages.shown[0].text.contains(QStringLiteral("nosuch.txt")));
    }

    void readsRarFour()
    {
        ZipComponent zip;
        zip.setZipFileName(rarFixture(QStringLiteral("test_read_format_rar.rar")));
        QVERIFY2(zip.lastError().isEmpty(), qPrintable(zip.lastError()));
        // The link is listed (so that an extraction can refuse it by name), folders are not.
        QCOMPARE(memberPaths(zip), (QStringList{"test.txt", "testlink", "testdir\\test.txt"}));
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("testdir\\test.txt")), QByteArray("test text document\r\n"));
        // An empty result with "link" in the error means the link's contents are never handed out.
        QVERIFY(zip.ExtractToMemory(QStringLiteral("testlink")).isEmpty());
        QVERIFY2(zip.lastError().contains(QStringLiteral("link")), qPrintable(zip.lastError()));
    }

    void readsRarFiveAndSolidRar()
    {
        ZipComponent zip;
        zip.setZipFileName(rarFixture(QStringLiteral("test_read_format_rar5_compressed.rar")));
        QCOMPARE(memberPaths(zip), QStringList{"test.bin"});
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("test.bin")).size(), 1200);

        // Setting a new name on the same component replaces the listing from the first archive.
        zip.setZipFileName(rarFixture(QStringLiteral("test_read_format_rar5_multiple_files_solid.rar")));
        QCOMPARE(memberPaths(zip), (QStringList{"test1.bin", "test2.bin", "test3.bin", "test4.bin"}));
        // The fourth member is read before the first, so a solid archive must also serve
        // out-of-order reads.
        const QByteArray fourth = zip.ExtractToMemory(QStringLiteral("test4.bin"));
        const QByteArray first = zip.ExtractToMemory(QStringLiteral("test1.bin"));
        QCOMPARE(fourth.size(), 4096);
        QCOMPARE(first.size(), 4096);
        QVERIFY(zip.lastError().isEmpty());

        const QString out = freshFolder(QStringLiteral("rar-out"));
        // "*.*" selects every member, so Extract must write all four and return 4.
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = out;
        QCOMPARE(zip.Extract(), 4);
        QCOMPARE(TestSupport::readFile(out + QStringLiteral("/test4.bin")), fourth);
    }

    // A solid archive gives every member announced in one pass: the members read after
    // the first come from memory, not from a new reading of the archive.
    void solidArchiveIsReadInOnePass()
    {
        const QString archive = path(QStringLiteral("solid.7z"));
        QList<FixtureMember> members;
        // Twelve members, a.txt to l.txt, of 50010 bytes each make the solid archive.
        for (char c = 'a'; c <= 'l'; ++c)
            members.append({QStringLiteral("%1.txt").arg(QLatin1Char(c)), text(50000, c)});
        QVERIFY(TestSupport::make7z(archive, members));
        for (const bool announced : {true, false}) {
            ZipComponent zip;
            zip.setZipFileName(archive);
            int reads = 0;
            // Each TotalSize event is counted as one pass over the archive.
            zip.OnProgress = [&](int kind, qint64, const QString &) {
                reads += kind == ZipComponent::TotalSize ? 1 : 0;
            };
            // Only k, c and g are announced; the other nine members are not asked for.
            if (announced)
                zip.PrepareReads({QStringLiteral("k.txt"), QStringLiteral("c.txt"), QStringLiteral("g.txt")});
            QCOMPARE(zip.ExtractToMemory(QStringLiteral("k.txt")), text(50000, 'k'));
            QCOMPARE(zip.ExtractToMemory(QStringLiteral("c.txt")), text(50000, 'c'));
            QCOMPARE(zip.ExtractToMemory(QStringLiteral("g.txt")), text(50000, 'g'));
            QCOMPARE(zip.ExtractToMemory(QStringLiteral("c.txt")), text(50000, 'c'));
            // With the names announced, all four reads, the repeated c.txt among them, cost one
            // pass. Without them, each read makes its own pass.
            QCOMPARE(reads, announced ? 1 : 4);
            // A new name forgets what was kept.
            zip.setZipFileName(archive);
            reads = 0;
            QCOMPARE(zip.ExtractToMemory(QStringLiteral("c.txt")), text(50000, 'c'));
            QCOMPARE(reads, 1);
        }
    }

    void extractsWithFoldersTimesAndProgress()
    {
        const QString archive = path(QStringLiteral("extract.7z"));
        QVERIFY(TestSupport::make7z(archive, QList<FixtureMember>{{QStringLiteral("strings/"), {}, 0, true},
                                                                  {QStringLiteral("strings/titles.str"), text(20, 't')},
                                                                  {QStringLiteral("miss20.mis"), text(300000, 'm')},
                                                                  {QStringLiteral("snd/door.wav"), text(7, 'w')}}));
        const QString out = freshFolder(QStringLiteral("extract-out"));
        QDir().mkpath(out + QStringLiteral("/STRINGS")); // the game's own spelling is used
        ZipComponent zip;
        zip.setZipFileName(archive);
        // Names are given with "\" and in another case than in the archive. snd/door.wav is not
        // named, so it must not be written.
        zip.FSpecArgs = {QStringLiteral("strings\\titles.str"), QStringLiteral("MISS20.MIS")};
        zip.ExtrBaseDir = out;
        qint64 total = -1, done = 0;
        zip.OnProgress = [&](int kind, qint64 size, const QString &) {
            if (kind == ZipComponent::TotalSize)
                total = size;
            if (kind == ZipComponent::ProgressUpdate)
                done += size;
        };
        // An empty string from CheckExtraction means that no member stands in the way of the
        // extraction.
        QCOMPARE(zip.CheckExtraction(), QString());
        QCOMPARE(zip.Extract(), 2);
        QVERIFY2(zip.lastError().isEmpty(), qPrintable(zip.lastError()));
        QCOMPARE(filesBelow(out), (QStringList{"STRINGS/titles.str", "miss20.mis"}));
        QCOMPARE(TestSupport::readFile(out + QStringLiteral("/miss20.mis")), text(300000, 'm'));
        // Only the two selected files count: text(300000) is 300010 bytes and text(20) is 30, so
        // 300000 + 10 + 20 + 10.
        QCOMPARE(total, qint64(300000 + 10 + 20 + 10));
        // The ProgressUpdate sizes must add up to exactly the announced total, neither more nor
        // less.
        QCOMPARE(done, total);
        // The written file must carry this fixed second, so the extraction sets its time rather
        // than leaving the time of writing.
        QCOMPARE(QFileInfo(out + QStringLiteral("/miss20.mis")).lastModified().toSecsSinceEpoch(), 1700000000);
    }

    // The table of member names the zip path refuses, run against 7z: a hostile name is
    // refused before anything is written, by the check and by the extraction.
    void hostileNamesAreRefusedAsInZip_data() { addMemberNameRows(); }
    void hostileNamesAreRefusedAsInZip()
    {
        QFETCH(QString, member);
        QFETCH(bool, safe);
        const QString archive = path(QStringLiteral("hostile.7z"));
        // Names that libarchive's 7z writer cannot store are skipped rather than counted as
        // failures.
        if (!TestSupport::make7z(archive,
                                 QList<FixtureMember>{{QStringLiteral("aaa.txt"), "first"}, {member, "payload"}}))
            QSKIP("libarchive's 7z writer does not store this name");
        ZipComponent zip;
        // Errors are not reported here, so refusals from the many rows do not reach the message
        // service.
        zip.reportErrors = false;
        zip.setZipFileName(archive);
        QVERIFY2(zip.lastError().isEmpty(), qPrintable(zip.lastError()));
        QCOMPARE(zip.count(), 2);
        QString stored = member;
        // The component lists names with "\" between folders, so the stored form is compared in
        // that spelling.
        stored.replace(u'/', u'\\');
        if (zip.members()[1].path != stored)
            QSKIP("7z keeps this name in another form");
        const QString out = freshFolder(QStringLiteral("hostile-out/base"));
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = out;
        const QString problem = zip.CheckExtraction();
        // The check must find a problem exactly for the rows marked unsafe.
        QCOMPARE(problem.isEmpty(), safe);
        const int written = zip.Extract();
        if (safe) {
            QCOMPARE(written, 2);
        } else {
            QVERIFY2(problem.contains(archive), qPrintable(problem));
            QCOMPARE(written, 0);
            // The parent of base is searched, so a name that climbs one folder up and writes there
            // is caught as well.
            QCOMPARE(filesBelow(path(QStringLiteral("hostile-out"))), QStringList());
        }
    }

    void linksAreNeverWritten_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("link");
        // An empty archive path tells the test slot to build the 7z archive itself.
        QTest::newRow("7z") << QString() << QStringLiteral("link.txt");
        QTest::newRow("RAR 4") << rarFixture(QStringLiteral("test_read_format_rar.rar")) << QStringLiteral("testlink");
        QTest::newRow("RAR 5") << rarFixture(QStringLiteral("test_read_format_rar5_symlink.rar"))
                               << QStringLiteral("symlink.txt");
    }
    void linksAreNeverWritten()
    {
        QFETCH(QString, archive);
        QFETCH(QString, link);
        if (archive.isEmpty()) {
            archive = path(QStringLiteral("link.7z"));
            // The archive is built with a.txt and the link named in the row as its second member.
            QVERIFY(TestSupport::make7zOf(
                archive, QList<SevenZipMember>{{QStringLiteral("a.txt"), "a"}, {link, "/etc/passwd", true}}));
        }
        ZipComponent zip;
        zip.setZipFileName(archive);
        QVERIFY(memberPaths(zip).contains(link));
        const QString out = freshFolder(QStringLiteral("link-out"));
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = out;
        const QString problem = zip.CheckExtraction();
        // The refusal must name both the link member and the reason.
        QVERIFY2(problem.contains(link) && problem.contains(QStringLiteral("link")), qPrintable(problem));
        QCOMPARE(zip.Extract(), 0);
        QCOMPARE(filesBelow(out), QStringList());
        // Exactly one message is shown for the refused extraction, and it names the archive.
        QCOMPARE(m_messages.shown.size(), 1);
        QVERIFY(m_messages.shown[0].text.contains(archive));
    }

    // Refusals name the archive; nothing crashes, nothing is written.
    void encryptedArchivesAreRefused()
    {
        const QString data = rarFixture(QStringLiteral("test_read_format_rar_encryption_data.rar"));
        ZipComponent zip;
        zip.setZipFileName(data);
        // With only the data encrypted, the names can still be listed, but no contents can be
        // read.
        QCOMPARE(memberPaths(zip), (QStringList{"foo.txt", "bar.txt"}));
        QVERIFY(zip.ExtractToMemory(QStringLiteral("foo.txt")).isEmpty());
        QVERIFY2(zip.lastError().contains(data) && zip.lastError().contains(QStringLiteral("encrypted")),
                 qPrintable(zip.lastError()));
        const QString out = freshFolder(QStringLiteral("encrypted-out"));
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = out;
        QVERIFY(zip.CheckExtraction().contains(QStringLiteral("encrypted")));
        QCOMPARE(zip.Extract(), 0);
        QCOMPARE(filesBelow(out), QStringList());

        const QString headers = rarFixture(QStringLiteral("test_read_format_rar_encryption_header.rar"));
        // Messages are cleared so that the count below refers to the header-encrypted archive
        // alone.
        m_messages.clear();
        zip.setZipFileName(headers);
        // With the headers encrypted, not even the names can be read, so the list stays empty and
        // the error asks for a password.
        QCOMPARE(zip.count(), 0);
        QVERIFY2(zip.lastError().contains(headers) && zip.lastError().contains(QStringLiteral("password")),
                 qPrintable(zip.lastError()));
        QCOMPARE(m_messages.shown.size(), 1);
    }

    void damagedArchivesAreRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("listed"); // the member list can still be read
        QTest::newRow("signature only") << QStringLiteral("signature") << false;
        QTest::newRow("cut in the data") << QStringLiteral("cut data") << false;
        QTest::newRow("cut before the end") << QStringLiteral("cut end") << false;
        QTest::newRow("data overwritten") << QStringLiteral("noise") << true;
        // libarchive knows the methods of a 7z archive from its header: one it cannot
        // unpack refuses the archive when its list is read, before anything is written.
        QTest::newRow("unknown method") << QStringLiteral("method") << false;
    }
    // Builds a valid 7z archive, damages it one way per row, then checks that the damage is
    // refused and never leaves a partly written file.
    void damagedArchivesAreRefused()
    {
        QFETCH(QString, damage);
        QFETCH(bool, listed);
        const QString archive = path(QStringLiteral("damaged.7z"));
        QList<FixtureMember> members;
        for (char c = 'a'; c <= 'd'; ++c)
            members.append({QStringLiteral("%1.txt").arg(QLatin1Char(c)),
                            TestSupport::readFile(rarFixture(QStringLiteral("test_read_format_rar5_compressed.rar")))
                                    .repeated(50) +
                                QByteArray(1, c)});
        QVERIFY(TestSupport::make7z(archive, members));
        QByteArray bytes = TestSupport::readFile(archive);
        // "signature" keeps 6 bytes, "cut data" a third of the archive, and "cut end" drops its
        // last 3 bytes.
        if (damage == QLatin1String("signature"))
            bytes = bytes.left(6);
        else if (damage == QLatin1String("cut data"))
            bytes = bytes.left(bytes.size() / 3);
        else if (damage == QLatin1String("cut end"))
            bytes.chop(3);
        else if (damage == QLatin1String("noise"))
            for (qsizetype i = 64; i < 400; ++i)
                bytes[i] = char(i * 7);
        else
            QVERIFY(withUnknownMethod(bytes));
        QVERIFY(TestSupport::writeFile(archive, bytes));

        ZipComponent zip;
        zip.setZipFileName(archive);
        // The list must have all four members exactly in the rows marked listed.
        QVERIFY2((zip.count() == 4) == listed, qPrintable(zip.lastError()));
        // An archive whose list cannot be read must name itself in the error and show one message,
        // and the slot ends there.
        if (!listed) {
            QVERIFY2(zip.lastError().contains(archive), qPrintable(zip.lastError()));
            QCOMPARE(m_messages.shown.size(), 1);
            return;
        }
        QVERIFY(zip.ExtractToMemory(QStringLiteral("c.txt")).isEmpty());
        QVERIFY2(zip.lastError().contains(archive), qPrintable(zip.lastError()));
        const QString out = freshFolder(QStringLiteral("damaged-out"));
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = out;
        // Fewer than four files may be written, because at least the damaged member must fail.
        QVERIFY(zip.Extract() < 4);
        QVERIFY2(zip.lastError().contains(archive), qPrintable(zip.lastError()));
        // No half file is left where a whole one belongs.
        for (const QString &f : filesBelow(out))
            QVERIFY2(QFileInfo(out + u'/' + f).size() == members[f.at(0).unicode() - 'a'].data.size(), qPrintable(f));
    }

    // The bytes decide: a zip named .7z is read as a zip. A name ending in ".zip" is a zip
    // without a look (a folder of zips is listed without opening each twice): a 7z so
    // named is refused as no zip archive, naming it.
    void theBytesDecideTheFormat()
    {
        const QString zipNamed7z = path(QStringLiteral("really-a-zip.7z"));
        const QString sevenNamedZip = path(QStringLiteral("really-a-7z.zip"));
        QVERIFY(TestSupport::makeZip(zipNamed7z, {{QStringLiteral("a.txt"), "zip"}}));
        QVERIFY(TestSupport::make7z(sevenNamedZip, QList<FixtureMember>{{QStringLiteral("a.txt"), "7z"}}));
        ZipComponent zip;
        // The zip bytes behind the .7z name are read as a zip.
        zip.setZipFileName(zipNamed7z);
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("a.txt")), QByteArray("zip"));
        zip.setZipFileName(sevenNamedZip);
        // The 7z archive named .zip is refused: it lists nothing and its error names the file.
        QCOMPARE(zip.count(), 0);
        QVERIFY(zip.lastError().contains(sevenNamedZip));
        // The refusal's message is cleared so that the check below sees no message from the
        // missing file.
        m_messages.clear();
        // A name that is no file is an empty list, as for a zip.
        zip.setZipFileName(path(QStringLiteral("nothing.7z")));
        // A path with no file behind it gives an empty list with neither an error nor a message.
        QCOMPARE(zip.count(), 0);
        QCOMPARE(zip.lastError(), QString());
        QVERIFY(m_messages.shown.isEmpty());
    }

    // What bsdtar writes, as a player's tool would.
    void readsWhatBsdtarWrites()
    {
        const QString folder = freshFolder(QStringLiteral("tool/in"));
        QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/strings/titles.str"), "title_20: \"Tool\"\r\n"));
        QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/miss20.mis"), text(1000, 'x')));
        const QString archive = path(QStringLiteral("tool/tool.7z"));
        QString error;
        // A failure to run bsdtar fails the slot with bsdtar's own error text.
        if (!TestSupport::bsdtar7z(folder, archive, &error))
            QFAIL(qPrintable(error));
        ZipComponent zip;
        zip.setZipFileName(archive);
        QStringList paths = memberPaths(zip);
        // The listing is sorted because the member order in bsdtar's output is not fixed by this
        // test.
        paths.sort();
        QCOMPARE(paths, (QStringList{"miss20.mis", "strings\\titles.str"}));
        // The member is found with "\" between folders even though the archive was written from
        // "/" paths on disk.
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("strings\\titles.str")), QByteArray("title_20: \"Tool\"\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestArchiveFormats)
#include "test_archiveformats.moc"
