// Member names of archives: the safety check, how a name is compared and shown, which
// members a specification selects, how stored names are decoded, and the NUL bytes only
// the raw central directory shows.
#include "platform/zipcentraldirectory.h"
#include "platform/zipcomponent.h"
#include "platform/zipmembername.h"
#include "platform/zipmemberselector.h"
#include "platform/zipnamedecoder.h"
#include "platform/zipreader.h"
#include "support/testsupport.h"
#include "platform/membernametable.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <zip.h>

// Registers RawMember with the meta-type system so that lists of it can serve as a QTest data
// column in nulBytesInTheCentralDirectory.
Q_DECLARE_METATYPE(TestSupport::RawMember)

namespace {

// Appends value little-endian, lowest byte first, in exactly `bytes` bytes, and drops any higher
// bytes: put(b, 0x1234, 2) appends 0x34 and then 0x12.
void put(QByteArray &b, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b += char((value >> (8 * i)) & 0xFF);
}

// The same archive with a zip64 end record and locator before its end record, whose
// counts then say "look there", as zip64 writers do.
QByteArray withZip64End(const QByteArray &archive)
{
    // Assumes that the end record has no comment, so it fills the last 22 bytes. Its fields at
    // offsets 10, 12 and 16 hold the total entry count, the directory size and the directory
    // offset.
    const qsizetype e = archive.size() - 22;
    const quint64 entries = qFromLittleEndian<quint16>(archive.constData() + e + 10);
    const quint64 cdSize = qFromLittleEndian<quint32>(archive.constData() + e + 12);
    const quint64 cdOffset = qFromLittleEndian<quint32>(archive.constData() + e + 16);
    // Everything before the end record is kept as it is, so the directory offset copied into the
    // zip64 record still points at the same bytes.
    QByteArray out = archive.left(e);
    // The zip64 record starts where the old end record started, and the locator written below must
    // name this offset.
    const quint64 record = quint64(out.size());
    put(out, 0x06064b50, 4);
    // The zip64 record's size field counts the bytes that follow it. Without extensible data that
    // is 44: two versions, two disk numbers, two eight-byte counts, the size and the offset.
    put(out, 44, 8);
    put(out, 45, 2);
    put(out, 45, 2);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, entries, 8);
    put(out, entries, 8);
    put(out, cdSize, 8);
    put(out, cdOffset, 8);
    // The locator holds the disk with the zip64 record, that record's offset, and a total of one
    // disk.
    put(out, 0x07064b50, 4);
    put(out, 0, 4);
    put(out, record, 8);
    put(out, 1, 4);
    // The classic end record keeps its signature and zero disk numbers but sets every count, size
    // and offset to its all-ones maximum. These are the values that send readers to the zip64
    // record.
    put(out, 0x06054b50, 4);
    put(out, 0, 4);
    put(out, 0xFFFF, 2);
    put(out, 0xFFFF, 2);
    put(out, 0xFFFFFFFF, 4);
    put(out, 0xFFFFFFFF, 4);
    put(out, 0, 2);
    return out;
}

// Any ".mis" anywhere in the path counts, in any letter case, so both "miss20.MIS" and
// "fm\\miss20.mis" are mission files.
bool holdsMissionFile(const QString &path)
{
    return path.contains(QLatin1String(".mis"), Qt::CaseInsensitive);
}

// What the member list libzip reads says: 1 a file member holds ".mis", 0 none does, -1
// the archive cannot be read.
int libzipVerdict(const QString &archive)
{
    // With reportErrors off, a failed open shows up only as a non-empty lastError, which the check
    // below turns into -1.
    ZipComponent zip;
    zip.reportErrors = false;
    zip.setZipFileName(archive);
    if (!zip.lastError().isEmpty())
        return -1;
    const QList<ZipMember> &members = zip.members();
    return std::any_of(members.cbegin(), members.cend(), [](const ZipMember &m) { return holdsMissionFile(m.path); })
               ? 1
               : 0;
}

// Asks the raw directory reader alone. The tests read a negative answer as "left to libzip";
// otherwise they expect the same 1 or 0 that libzipVerdict gives.
int plainVerdict(const QString &archive)
{
    return ZipReader::findPlainMemberPath(archive, QFileInfo(archive).size(), holdsMissionFile);
}

// Builds one extra field: a two-byte id, a two-byte data length, then the data. For example,
// field(0x5455, five bytes) yields nine bytes.
QByteArray field(quint16 id, const QByteArray &data)
{
    QByteArray b;
    put(b, id, 2);
    put(b, quint64(data.size()), 2);
    return b + data;
}

} // namespace

class TestZipNames : public QObject
{
    Q_OBJECT

private:
    // One folder serves every test of the object. Each test writes its own file name in it and
    // rewrites that file for each data row.
    QTemporaryDir m_tmp;

private slots:
    void unsafeMemberReasonTable_data();
    void unsafeMemberReasonTable();
    void keyAndPrintable();
    void selection_data();
    void selection();
    void decodesNamesOfEveryLength_data();
    void decodesNamesOfEveryLength();
    void nulBytesInTheCentralDirectory_data();
    void nulBytesInTheCentralDirectory();
    void plainDirectoryOrLibzip_data();
    void plainDirectoryOrLibzip();
    void plainDirectoryNeverAcceptsWhatLibzipRefuses();
};

void TestZipNames::unsafeMemberReasonTable_data()
{
    addMemberNameRows();
}

void TestZipNames::unsafeMemberReasonTable()
{
    QFETCH(QString, member);
    QFETCH(bool, safe);
    // An empty reason means the name is accepted, which must agree with the row's expected
    // verdict.
    QCOMPARE(ZipMemberName::unsafeReason(member).isEmpty(), safe);
    // The component answers its callers with the same rule.
    QCOMPARE(ZipComponent::unsafeMemberReason(member), ZipMemberName::unsafeReason(member));
    // A control character is named as what it is, whichever one it is.
    bool control = false;
    // Sets control if any character is in the Unicode control category, which covers line ends,
    // DEL and the C1 codes alike.
    for (const QChar c : member)
        control = control || c.category() == QChar::Other_Control;
    if (control)
        QCOMPARE(ZipComponent::unsafeMemberReason(member), QStringLiteral("the name holds a control character"));
}

void TestZipNames::keyAndPrintable()
{
    // key lower-cases the name and turns every separator into a backslash, so two spellings of one
    // path compare equal.
    QCOMPARE(ZipMemberName::key(QStringLiteral("INTRFACE/Miss20\\GOALS.str")),
             QStringLiteral("intrface\\miss20\\goals.str"));
    // Case folding reaches beyond ASCII: capital sharp s becomes ß and Ä becomes ä.
    QCOMPARE(ZipMemberName::key(QStringLiteral("\u00c4RGER/\u1e9e")), QStringLiteral("\u00e4rger\\\u00df"));
    // printable writes each control character, C1 codes such as U+0085 included, as a backslash, x
    // and two hex digits. Printable non-ASCII letters are left as they are.
    QCOMPARE(ZipMemberName::printable(QStringLiteral("a\nb\rc\x7f\u0085.txt")),
             QStringLiteral("a\\x0ab\\x0dc\\x7f\\x85.txt"));
    QCOMPARE(ZipMemberName::printable(QStringLiteral("M\u00e4rchen\\\u65e5.txt")),
             QStringLiteral("M\u00e4rchen\\\u65e5.txt"));
    // normalForm drops "." components and the empty ones between doubled separators, then joins
    // the rest with backslashes.
    QCOMPARE(ZipMemberName::normalForm(QStringLiteral("./a//b/./c.txt")), QStringLiteral("a\\b\\c.txt"));
}

void TestZipNames::selection_data()
{
    QTest::addColumn<QStringList>("specs");
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("selected");
    // "*.*" selects even a member whose name has no dot at all.
    QTest::newRow("star dot star") << QStringList{"*.*"} << "snd\\deep\\a" << true;
    QTest::newRow("star") << QStringList{"*"} << "a.txt" << true;
    QTest::newRow("no specification") << QStringList{} << "a.txt" << false;
    QTest::newRow("empty specification") << QStringList{""} << "a.txt" << false;
    QTest::newRow("path, other case and separator")
        << QStringList{"INTRFACE/GOALS.STR"} << "intrface\\goals.str" << true;
    QTest::newRow("path is whole") << QStringList{"goals.str"} << "intrface\\goals.str" << false;
    QTest::newRow("wildcard, other separator") << QStringList{"saves/*.sav"} << "SAVES\\game0.SAV" << true;
    QTest::newRow("wildcard reaches into folders") << QStringList{"*.txt"} << "snd\\deep\\a.txt" << true;
    QTest::newRow("one of several") << QStringList{"x.txt", "saves\\game?.sav"} << "saves\\game1.sav" << true;
    // "?" stands for exactly one character, so game10 fails where game1 matches.
    QTest::newRow("none of several") << QStringList{"x.txt", "saves\\game?.sav"} << "saves\\game10.sav" << false;
    // The member matcher used to take a "*" of the pattern for the character where the
    // member's name held one.
    QTest::newRow("star in the member's name") << QStringList{"saves\\*.sav"} << "saves\\*x.sav" << true;
}

void TestZipNames::selection()
{
    QFETCH(QStringList, specs);
    QFETCH(QString, member);
    QFETCH(bool, selected);
    QCOMPARE(ZipMemberSelector(specs).matches(member), selected);
    // Each row is checked again with forward slashes in the member's name, so the separator a
    // member uses never decides the result.
    QCOMPARE(ZipMemberSelector(specs).matches(QString(member).replace(u'\\', u'/')), selected);
}

// The decoder copies ASCII names sixteen bytes at a time, the last block overlapping the
// one before; every length and every place of a separator or a non-ASCII byte is tried.
void TestZipNames::decodesNamesOfEveryLength_data()
{
    QTest::addColumn<QByteArray>("insert");
    QTest::addColumn<QString>("expected");
    QTest::newRow("separator") << QByteArray("/") << QStringLiteral("\\");
    QTest::newRow("utf-8") << QByteArray("\xc3\xa4") << QStringLiteral("\u00e4");
    QTest::newRow("cp437") << QByteArray("\x84") << QStringLiteral("\u00e4");
}

void TestZipNames::decodesNamesOfEveryLength()
{
    QFETCH(QByteArray, insert);
    QFETCH(QString, expected);
    const QString archive = m_tmp.filePath(QStringLiteral("lengths.zip"));
    QList<QByteArray> names;
    QList<QString> want;
    // Builds one name for every length from 1 to 40 and every position of the inserted bytes, 820
    // names in all.
    for (int length = 1; length <= 40; ++length) {
        for (int at = 0; at < length; ++at) {
            QByteArray name;
            QString text;
            for (int i = 0; i < length; ++i) {
                // The filler letter depends on both position and length, so neighbouring names
                // differ. For length 3 at position 1 it is 'a' + 10, that is 'k'.
                const char c = char('a' + (i * 7 + length) % 26);
                // A multi-byte insert makes the stored name longer in bytes than length, which
                // shifts the later ASCII run across the sixteen-byte blocks.
                if (i == at) {
                    name += insert;
                    text += expected;
                } else if (i == length - 1 && at != length - 1 && length % 3 == 0) {
                    name += '/'; // a second separator now and then, also at the very end
                    text += u'\\';
                } else {
                    name += c;
                    text += QLatin1Char(c);
                }
            }
            names << name;
            want << text;
        }
    }
    QFile::remove(archive);
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    QVERIFY(z);
    for (const QByteArray &n : names) {
        // Each member holds a single byte, because only its name is under test.
        zip_source_t *src = zip_source_buffer(z, "x", 1, 0);
        QVERIFY(zip_file_add(z, n.constData(), src, ZIP_FL_ENC_RAW) >= 0);
    }
    QCOMPARE(zip_close(z), 0);
    z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
    QVERIFY(z);
    ZipNameDecoder decoder;
    // out starts longer than any expected name. A decoder that overwrote only the front of its
    // output instead of replacing it would leave a tail and fail here.
    QString out = QStringLiteral("a longer text left from the name before");
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Reading the name with ZIP_FL_ENC_RAW hands the decoder the stored bytes and leaves the
        // conversion to it.
        decoder.decode(out, z, zip_uint64_t(i), zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_RAW));
        if (out != want[i]) {
            // QFAIL returns from the test, so the archive is discarded first.
            zip_discard(z);
            QFAIL(qPrintable(QStringLiteral("%1 decoded as %2").arg(want[i], out)));
        }
    }
    // A null name must empty the output rather than keep the previous name.
    decoder.decode(out, z, 0, nullptr);
    QCOMPARE(out, QString());
    zip_discard(z);
}

void TestZipNames::nulBytesInTheCentralDirectory_data()
{
    using TestSupport::RawMember;
    QTest::addColumn<QList<RawMember>>("members");
    QTest::addColumn<bool>("zip64");
    QTest::addColumn<QList<quint64>>("expected");
    const QList<RawMember> members{
        {"fine.txt", "a"}, {QByteArray("evil.txt\0.jpg", 13), "b"}, {"also/fine.txt", "c"}, {QByteArray("\0", 1), "d"}};
    QTest::newRow("end record") << members << false << QList<quint64>{1, 3};
    QTest::newRow("zip64 end record") << members << true << QList<quint64>{1, 3};
    QTest::newRow("none") << QList<RawMember>{{"fine.txt", "a"}} << false << QList<quint64>{};
}

void TestZipNames::nulBytesInTheCentralDirectory()
{
    QFETCH(QList<TestSupport::RawMember>, members);
    QFETCH(bool, zip64);
    QFETCH(QList<quint64>, expected);
    const QString archive = m_tmp.filePath(QStringLiteral("nul.zip"));
    QVERIFY(TestSupport::makeRawZip(archive, members));
    if (zip64)
        QVERIFY(TestSupport::writeFile(archive, withZip64End(TestSupport::readFile(archive))));
    // The order of the result is not relied on, so it is sorted before the comparison.
    QList<quint64> got = ZipCentralDirectory::entriesWithNulInName(archive).values();
    std::sort(got.begin(), got.end());
    QCOMPARE(got, expected);
    // What cannot be parsed is left to libzip: no entry is named, nothing crashes.
    const QByteArray bytes = TestSupport::readFile(archive);
    // Cuts the file at ten bytes, at half, 30 bytes short of the end and one byte short. A damaged
    // directory may name fewer of the entries, but never more than the whole file does.
    for (const qsizetype cut : {qsizetype(10), bytes.size() / 2, bytes.size() - 30, bytes.size() - 1}) {
        QVERIFY(TestSupport::writeFile(archive, bytes.left(cut)));
        QVERIFY(ZipCentralDirectory::entriesWithNulInName(archive).size() <= expected.size());
    }
    QVERIFY(ZipCentralDirectory::entriesWithNulInName(m_tmp.filePath(QStringLiteral("missing.zip"))).isEmpty());
}

void TestZipNames::plainDirectoryOrLibzip_data()
{
    using TestSupport::RawMember;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("plain"); // read from the raw directory, without libzip
    QTest::addColumn<int>("found");  // 1 a file member holds ".mis", 0 none, -1 unreadable
    const QString scratch = m_tmp.filePath(QStringLiteral("scratch.zip"));
    // Each call rebuilds the one scratch file and returns its bytes, so every row carries archive
    // contents rather than a path.
    const auto raw = [&](const QList<RawMember> &members) {
        TestSupport::makeRawZip(scratch, members);
        return TestSupport::readFile(scratch);
    };
    const QByteArray mission = raw({{"intrface/goals.str", "g"}, {"miss20.MIS", "m"}});
    QTest::newRow("mission") << mission << true << 1;
    QTest::newRow("no mission") << raw({{"readme.txt", "r"}, {"snd/a.wav", "w"}}) << true << 0;
    QTest::newRow("empty archive") << raw({}) << true << 0;
    // A trailing "/" makes the member a folder, and the row expects its ".mis" not to count.
    QTest::newRow("mission file only as a folder") << raw({{"miss20.mis/", ""}, {"a.txt", "a"}}) << true << 0;
    QTest::newRow("in a subfolder, backslashes") << raw({{"fm\\miss20.mis", "m"}}) << true << 1;
    RawMember extra{"miss20.mis", "m"};
    extra.extra = field(0x5455, QByteArray(5, 'x'));
    QTest::newRow("ordinary extra field") << raw({extra}) << true << 1;
    RawMember unicodePath{"miss20.txt", "m"};
    // A Unicode path field carries a version byte of 1, a four-byte zero CRC and a name other than
    // the stored one. The row requires the raw reader to decline and accepts any libzip verdict.
    unicodePath.extra = field(0x7075, QByteArray("\x01\0\0\0\0miss20.mis", 15));
    QTest::newRow("Unicode path field: libzip") << raw({unicodePath}) << false << -2;
    RawMember broken{"miss20.mis", "m"};
    // The header of this extra field claims nine bytes of data, but only two follow.
    broken.extra = QByteArray("\x55\x54\x09\x00xy", 6);
    QTest::newRow("malformed extra field: libzip") << raw({broken}) << false << -2;
    QTest::newRow("name beyond ASCII: libzip") << raw({{"Sch\x94nau.mis", "m"}}) << false << 1;
    QTest::newRow("NUL in a name: libzip") << raw({{QByteArray("a.mis\0b", 7), "m"}}) << false << -2;
    QByteArray commented = mission;
    // In a comment-free archive the end record's comment length ends two bytes from the end.
    // Setting it to 3 and appending three bytes makes a real comment.
    commented[commented.size() - 2] = 3;
    QTest::newRow("comment: libzip") << commented + "abc" << false << 1;
    // A hundred bytes in front of the archive shift every offset that the directory records.
    QTest::newRow("stub before: libzip") << QByteArray(100, 'S') + mission << false << -2;
    QTest::newRow("zip64 end record: libzip") << withZip64End(mission) << false << 1;
    QByteArray badEntry = mission;
    // The last central header signature belongs to the second entry. Changing its 'K' breaks that
    // header, so neither reader accepts the archive.
    const qsizetype second = badEntry.lastIndexOf(QByteArrayView("PK\x01\x02", 4));
    badEntry[second + 1] = 'X';
    QTest::newRow("second entry damaged") << badEntry << false << -1;
    QTest::newRow("cut in the directory") << mission.left(mission.size() - 30) << false << -1;
    // The file holds only an end record signature, far short of the 22 bytes a full end record
    // needs.
    QTest::newRow("too short") << QByteArray("PK\x05\x06") << false << -1;
}

void TestZipNames::plainDirectoryOrLibzip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, plain);
    QFETCH(int, found);
    const QString archive = m_tmp.filePath(QStringLiteral("plain.zip"));
    QVERIFY(TestSupport::writeFile(archive, bytes));
    const int fromLibzip = libzipVerdict(archive);
    if (found != -2) // -2: whatever libzip makes of it
        QCOMPARE(fromLibzip, found);
    // Where the row says the raw reader applies, it must agree with libzip; elsewhere it must
    // decline with -1.
    QCOMPARE(plainVerdict(archive), plain ? fromLibzip : -1);
    // The component answers as libzip's member list does, whichever way it read it.
    ZipComponent zip;
    zip.reportErrors = false;
    // Whichever reader the component used, it finds a mission file just when libzip does, and
    // reports an error just when libzip cannot read the archive.
    QCOMPARE(zip.HasMemberPath(archive, holdsMissionFile), fromLibzip == 1);
    QCOMPARE(zip.lastError().isEmpty(), fromLibzip != -1);
}

// Every single damaged byte of the directory and end record: what the raw reader reads,
// libzip reads too and finds the same; everything else is left to libzip.
void TestZipNames::plainDirectoryNeverAcceptsWhatLibzipRefuses()
{
    const QString archive = m_tmp.filePath(QStringLiteral("flip.zip"));
    QVERIFY(TestSupport::makeRawZip(
        archive, {{"readme.txt", "some text"}, {"intrface/", ""}, {"miss20.mis", "mission"}, {"snd/x.wav", "wave"}}));
    const QByteArray good = TestSupport::readFile(archive);
    // Flipping starts at the first central header, so the local headers and the data stay intact.
    const qsizetype directory = good.indexOf(QByteArrayView("PK\x01\x02", 4));
    QVERIFY(directory > 0);
    int plainReads = 0;
    for (qsizetype i = directory; i < good.size(); ++i) {
        // Each byte is tried with its lowest bit, its highest bit and all of its bits inverted.
        for (const uchar flip : {uchar(0x01), uchar(0x80), uchar(0xFF)}) {
            QByteArray bytes = good;
            bytes[i] = char(uchar(bytes[i]) ^ flip);
            QVERIFY(TestSupport::writeFile(archive, bytes));
            const int plain = plainVerdict(archive);
            // A declined archive is left to libzip and needs no comparison.
            if (plain < 0)
                continue;
            ++plainReads;
            if (plain != libzipVerdict(archive))
                QFAIL(qPrintable(QStringLiteral("byte %1 ^ %2: raw reader says %3, libzip %4")
                                     .arg(i)
                                     .arg(flip)
                                     .arg(plain)
                                     .arg(libzipVerdict(archive))));
        }
    }
    // Bytes that change nothing the reader checks (dates, checksums, name letters) pass.
    QVERIFY(plainReads > 0);
}

QTEST_GUILESS_MAIN(TestZipNames)
#include "test_zipnames.moc"
