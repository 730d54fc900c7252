/*
 * Parses a tagged Dark-engine file held in memory into chunk names and data ranges, and reads two
 * chunks from it. The constructor takes the table offset from the first word and passes the table
 * bytes to readTable, which can also be called on its own for a file read as a stream. chunk then
 * slices the kept view by name.
 */
#include "inspection/darktaggedfile.h"

#include <QtEndian>
#include <algorithm>
#include <string_view>

namespace {

// The 32-bit unsigned word at pos; the caller has checked that four bytes are there.
quint32 word(QByteArrayView bytes, qsizetype pos)
{
    return qFromLittleEndian<quint32>(bytes.data() + pos);
}

// Whether [pos, pos + length) lies within size, without overflowing.
bool fits(qsizetype size, qint64 pos, qint64 length)
{
    // Comparing length with size - pos, rather than pos + length with size, keeps the sum from
    // overflowing on huge words.
    return pos >= 0 && length >= 0 && pos <= size && length <= size - pos;
}

QByteArray nameOf(QByteArrayView field)
{
    const std::string_view bytes(field.data(), size_t(field.size()));
    // find gives npos when there is no NUL, so min keeps the whole field.
    return QByteArray(field.data(), qsizetype(std::min(bytes.find('\0'), bytes.size())));
}

} // namespace

DarkTaggedFile::DarkTaggedFile(QByteArrayView bytes) : m_bytes(bytes)
{
    const qsizetype size = bytes.size();
    // Fewer than four bytes, or a table offset past the end, leaves no entries and isValid false.
    if (size < 4)
        return;
    const qint64 table = word(bytes, 0);
    if (!fits(size, table, 4))
        return;
    const std::vector<Place> places = readTable(size, table, bytes.sliced(qsizetype(table)), &m_valid);
    m_entries.reserve(places.size());
    for (const Place &p : places)
        m_entries.push_back(Entry{p.name, qsizetype(p.dataOffset), qsizetype(p.size)});
}

std::vector<DarkTaggedFile::Place> DarkTaggedFile::readTable(qint64 fileSize, qint64 tableOffset, QByteArrayView table,
                                                             bool *valid)
{
    *valid = false;
    std::vector<Place> places;
    if (!fits(fileSize, tableOffset, 4) || table.size() < 4)
        return places;
    const qint64 count = word(table, 0);
    // The whole table must lie in the file: a count that does not fit is garbage.
    if (!fits(fileSize, tableOffset + 4, count * TableEntrySize) || !fits(table.size(), 4, count * TableEntrySize))
        return places;
    *valid = true;
    places.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i) {
        const qsizetype at = qsizetype(4 + i * TableEntrySize);
        const qint64 offset = word(table, at + NameSize);
        const qint64 length = word(table, at + NameSize + 4);
        // Example: offset 1000 and length 50 need the header at 1000 to 1024 and the data at 1024
        // to 1074 inside the file; otherwise only this entry is skipped and the table stays valid.
        if (!fits(fileSize, offset, ChunkHeaderSize) || !fits(fileSize, offset + ChunkHeaderSize, length))
            continue;
        places.push_back(Place{nameOf(table.sliced(at, NameSize)), offset + ChunkHeaderSize, length});
    }
    return places;
}

QList<QByteArray> DarkTaggedFile::chunkNames() const
{
    QList<QByteArray> names;
    names.reserve(qsizetype(m_entries.size()));
    for (const Entry &e : m_entries)
        names << e.name;
    return names;
}

std::optional<QByteArrayView> DarkTaggedFile::chunk(QByteArrayView name) const
{
    // Names are compared byte for byte, case-sensitive; with duplicate names the first in table
    // order wins.
    for (const Entry &e : m_entries)
        if (std::string_view(e.name.constData(), size_t(e.name.size())) ==
            std::string_view(name.data(), size_t(name.size())))
            return m_bytes.sliced(e.dataOffset, e.size);
    return std::nullopt;
}

QString DarkGameSystemName(QByteArrayView missionFile)
{
    const DarkTaggedFile file(missionFile);
    const std::optional<QByteArrayView> data = file.chunk("GAM_FILE");
    return data ? DarkGameSystemNameFromChunk(*data) : QString();
}

QString DarkGameSystemNameFromChunk(QByteArrayView gameSystemChunk)
{
    const QByteArray raw = nameOf(gameSystemChunk);
    // A file name of the game's own folder: printable ASCII, no longer than a path.
    if (raw.isEmpty() || raw.size() > 260)
        return QString();
    for (char c : raw)
        if (uchar(c) < 0x20 || uchar(c) > 0x7E)
            return QString();
    QString name = QString::fromLatin1(raw).trimmed();
    // Either separator counts; with none, sep is -1 and the whole name is kept, so fam\dark.gam
    // gives dark.gam.
    const qsizetype sep = std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'));
    return name.mid(sep + 1);
}

std::optional<QStringList> DarkSymbolicNames(QByteArrayView tagged)
{
    const DarkTaggedFile file(tagged);
    const std::optional<QByteArrayView> data = file.chunk("P$SymName");
    if (!data)
        return std::nullopt;
    const QByteArrayView d = *data;
    const qsizetype size = d.size();
    QStringList names;
    qsizetype pos = 0;
    while (fits(size, pos, 8)) {
        // Each record is a 4-byte id, skipped here, then this length and that many value bytes.
        const qint64 length = word(d, pos + 4);
        pos += 8;
        if (!fits(size, pos, length) || length < 4)
            break;
        const QByteArrayView value = d.sliced(pos, qsizetype(length));
        const qint64 textLength = word(value, 0);
        // The stated text length is capped at the value: length 12 with textLength 20 gives 8 text
        // bytes.
        const QByteArrayView text = value.sliced(4, qsizetype(std::min<qint64>(textLength, length - 4)));
        names << QString::fromLatin1(nameOf(text));
        pos += qsizetype(length);
    }
    return names;
}
