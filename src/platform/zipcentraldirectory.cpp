/*
 * Reads a zip archive's central directory straight from its bytes. forEachPlainEntry() is the
 * strict path: it accepts only an archive whose end record fills the last 22 bytes and whose
 * directory ends right before it. It checks every entry into a list first and only then hands the
 * entries to the callback. entriesWithNulInName() is lenient: it searches the tail for the end
 * record, follows a zip64 locator when fields are saturated, and reads entries until the directory
 * stops making sense. Both share the little-endian readers and readAt().
 */
#include "platform/zipcentraldirectory.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace ZipCentralDirectory {

namespace {

quint32 le32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}
quint16 le16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}
quint64 le64(const char *p)
{
    return qFromLittleEndian<quint64>(p);
}

// Fixed sizes of the end record, a directory entry header and a local header, not counting their
// variable-length parts.
constexpr qsizetype kEndRecordSize = 22;
constexpr qsizetype kEntryHeaderSize = 46;
constexpr qsizetype kLocalHeaderSize = 30;

// Whether an extra-field block is a well-formed chain of fields, none of which changes
// what libzip would make of the entry (a zip64 size, a Unicode path).
bool plainExtraFields(const char *p, qsizetype length)
{
    // Each field is a 16-bit id and a 16-bit length followed by that many bytes. A field running
    // past the block fails, and so does a leftover of 1 to 3 bytes: a block of 9 bytes with one
    // field of length 4 stops at pos 8, which is not 9.
    qsizetype pos = 0;
    while (pos + 4 <= length) {
        const quint16 id = le16(p + pos);
        const qsizetype fieldLength = le16(p + pos + 2);
        if (id == 0x0001 || id == 0x7075 || pos + 4 + fieldLength > length)
            return false;
        pos += 4 + fieldLength;
    }
    return pos == length;
}

// n bytes of the file from offset on; false when it holds fewer.
bool readAt(QFile &f, qint64 offset, qint64 n, std::vector<char> &out)
{
    // out is resized to n before reading, so on failure its contents are not to be used.
    out.resize(size_t(n));
    return f.seek(offset) && f.read(out.data(), n) == n;
}

// Refuses NUL and any byte of 0x80 or above, so each name that passes is plain ASCII.
bool plainName(const char *p, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i) {
        const uchar c = uchar(p[i]);
        if (c == 0 || c >= 0x80)
            return false;
    }
    return true;
}

} // namespace

bool forEachPlainEntry(const QString &nativePath, qint64 size, const std::function<bool(const PlainEntry &)> &onEntry)
{
    // A file smaller than an end record cannot be an archive of this shape.
    if (size < kEndRecordSize)
        return false;
    QFile f(nativePath);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    // Small archives are read whole; of larger ones the end, where the directory of a
    // mission's few hundred members usually lies in full.
    const qint64 tailSize = std::min<qint64>(size, 64 * 1024);
    const qint64 tailStart = size - tailSize;
    std::vector<char> tail;
    if (!readAt(f, tailStart, tailSize, tail))
        return false;
    // The end record closes the file, without a comment.
    const char *end = tail.data() + tailSize - kEndRecordSize;
    if (le32(end) != 0x06054b50 || le16(end + 20) != 0)
        return false;
    const quint16 disk = le16(end + 4);
    const quint16 directoryDisk = le16(end + 6);
    const quint64 entriesHere = le16(end + 8);
    const quint64 entries = le16(end + 10);
    const quint64 cdSize = le32(end + 12);
    const quint64 cdOffset = le32(end + 16);
    // A saturated count, size or offset marks zip64. The directory must end exactly where the end
    // record starts, which rules out a comment, a stub or a gap, and each entry needs at least 46
    // bytes. For example, a 1000-byte file with a 200-byte directory needs cdOffset 778.
    if (disk != 0 || directoryDisk != 0 || entriesHere != entries || entries == 0xFFFF || cdSize == 0xFFFFFFFF ||
        cdOffset == 0xFFFFFFFF || cdOffset + cdSize != quint64(size - kEndRecordSize) ||
        cdSize < entries * kEntryHeaderSize)
        return false;
    std::vector<char> separate;
    const char *cd = nullptr;
    // Because the directory ends at the end record, it lies wholly in the tail when it starts
    // inside it; otherwise it is read on its own.
    if (qint64(cdOffset) >= tailStart) {
        cd = tail.data() + (qint64(cdOffset) - tailStart);
    } else {
        if (!readAt(f, qint64(cdOffset), qint64(cdSize), separate))
            return false;
        cd = separate.data();
    }
    // The whole directory is checked before the first entry is passed on: libzip
    // refuses an archive with one bad entry, wherever it stands.
    std::vector<PlainEntry> checked;
    checked.reserve(size_t(entries));
    qsizetype pos = 0;
    for (quint64 i = 0; i < entries; ++i) {
        // Checked before the fixed fields are read, so that no header read runs past the
        // directory.
        if (pos + kEntryHeaderSize > qsizetype(cdSize))
            return false;
        const char *rec = cd + pos;
        const qsizetype nameLength = le16(rec + 28);
        const qsizetype extraLength = le16(rec + 30);
        const qsizetype commentLength = le16(rec + 32);
        const quint64 compressed = le32(rec + 20);
        const quint64 uncompressed = le32(rec + 24);
        const quint64 localOffset = le32(rec + 42);
        const qsizetype next = pos + kEntryHeaderSize + nameLength + extraLength + commentLength;
        // Checks the entry signature, a non-empty name, that the entry fits in the directory, and
        // starting disk 0. It also checks that no zip64 marker is present and that a local header
        // plus the compressed bytes fit before the directory.
        if (le32(rec) != 0x02014b50 || nameLength == 0 || next > qsizetype(cdSize) || le16(rec + 34) != 0 ||
            compressed == 0xFFFFFFFF || uncompressed == 0xFFFFFFFF || localOffset == 0xFFFFFFFF ||
            localOffset + kLocalHeaderSize + compressed > cdOffset || !plainName(rec + kEntryHeaderSize, nameLength) ||
            !plainExtraFields(rec + kEntryHeaderSize + nameLength, extraLength))
            return false;
        // name views bytes in tail or separate and is valid only until this function returns; a
        // callback must copy whatever it keeps.
        checked.push_back(PlainEntry{QByteArrayView(rec + kEntryHeaderSize, nameLength), uncompressed,
                                     quint8(le16(rec + 4) >> 8), le32(rec + 38)});
        pos = next;
    }
    // The entries must fill the directory exactly; bytes left over mean the count and the size
    // disagree.
    if (pos != qsizetype(cdSize))
        return false;
    // The callback may stop early by returning false, and the result is still true because the
    // directory was read.
    for (const PlainEntry &entry : checked)
        if (!onEntry(entry))
            break;
    return true;
}

QSet<quint64> entriesWithNulInName(const QString &nativePath)
{
    QSet<quint64> out;
    QFile f(nativePath);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const qint64 size = f.size();
    // The tail covers a 22-byte end record, a comment of at most 65535 bytes and a 20-byte zip64
    // locator before them.
    const qint64 tailSize = std::min<qint64>(size, 22 + 65535 + 20);
    std::vector<char> tail;
    if (tailSize < 22 || !readAt(f, size - tailSize, tailSize, tail))
        return out;
    // The last occurrence of the signature in the tail is taken as the end record.
    const qsizetype e = QByteArrayView(tail.data(), tailSize).lastIndexOf(QByteArrayView("PK\x05\x06", 4));
    if (e < 0 || e + 22 > tailSize)
        return out;
    const char *end = tail.data() + e;
    quint64 entries = le16(end + 10);
    quint64 cdSize = le32(end + 12);
    quint64 cdOffset = le32(end + 16);
    // When a field is saturated and a zip64 locator sits just before the end record, the locator's
    // offset at byte 8 leads to the zip64 end record. Its count, size and offset at bytes 32, 40
    // and 48 replace the shorter fields.
    if ((entries == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) && e >= 20 &&
        std::memcmp(end - 20, "PK\x06\x07", 4) == 0) {
        std::vector<char> rec;
        if (!readAt(f, qint64(le64(end - 20 + 8)), 56, rec) || std::memcmp(rec.data(), "PK\x06\x06", 4) != 0)
            return out;
        entries = le64(rec.data() + 32);
        cdSize = le64(rec.data() + 40);
        cdOffset = le64(rec.data() + 48);
    }
    std::vector<char> cd;
    // The directory size is capped at the file size and at 512 MiB before anything is allocated.
    if (cdSize > quint64(size) || cdSize > 512u * 1024 * 1024)
        return out;
    // A directory cut short is read as far as it goes.
    cd.resize(size_t(cdSize));
    if (!f.seek(qint64(cdOffset)))
        return out;
    // A short or failed read shrinks the buffer to what was read, and a result of -1 becomes 0.
    cd.resize(size_t(std::max<qint64>(0, f.read(cd.data(), qint64(cdSize)))));
    const qsizetype cdLength = qsizetype(cd.size());
    qsizetype pos = 0;
    // Both the count and the buffer bound the loop. A wrong signature, or a header or name running
    // past the buffer, ends it with the indices found so far.
    for (quint64 i = 0; i < entries && pos + 46 <= cdLength; ++i) {
        const char *rec = cd.data() + pos;
        if (le32(rec) != 0x02014b50)
            break;
        const qsizetype nameLength = le16(rec + 28);
        // next may point past the buffer when the extra field or comment is cut off; the loop
        // condition then stops.
        const qsizetype next = pos + 46 + nameLength + le16(rec + 30) + le16(rec + 32);
        if (pos + 46 + nameLength > cdLength)
            break;
        // Indices count entries from 0 in directory order.
        if (std::memchr(rec + 46, 0, size_t(nameLength)))
            out.insert(i);
        pos = next;
    }
    return out;
}

} // namespace ZipCentralDirectory
