#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// A file of the Dark engine in its tagged layout: a mission (.mis), a game system (.gam),
// a saved game. All numbers are 32-bit little-endian.
//
//   header   at 0: the offset of the table of contents, then words and padding up to
//            byte 272 (the games end it with DE AD BE EF; not needed here)
//   table    at that offset: the number of entries, then per entry a 12-byte chunk name
//            (NUL-padded, bytes after the first NUL are junk), the chunk's offset and the
//            length of its data
//   chunk    at its offset: a 24-byte header (the name again, version major and minor,
//            a zero word), then the data
//
// Built for hostile input: nothing is read outside the given bytes, every count and
// offset is checked before use, and any garbage is accepted. A table that does not fit
// in the file leaves no chunks; an entry whose chunk does not fit is left out.
class DarkTaggedFile
{
public:
    static constexpr qsizetype ChunkHeaderSize = 24;
    static constexpr qsizetype NameSize = 12;
    static constexpr qsizetype TableEntrySize = NameSize + 8;

    // The bytes must outlive the reader: it keeps a view on them.
    explicit DarkTaggedFile(QByteArrayView bytes);

    // Where a chunk's data lies in the file.
    struct Place
    {
        QByteArray name;
        qint64 dataOffset = 0;
        qint64 size = 0;
    };
    // The table of contents alone, for a file read as a stream: the bytes from the
    // table's offset on (at least its count and entries) and the file's size. Empty and
    // *valid false when the table does not fit in the file; entries whose chunk does not
    // fit are left out, as the reader does.
    static std::vector<Place> readTable(qint64 fileSize, qint64 tableOffset, QByteArrayView table, bool *valid);

    // Whether a table of contents was found in the bytes.
    bool isValid() const { return m_valid; }
    // The names of the chunks that fit in the file, in table order.
    QList<QByteArray> chunkNames() const;
    bool hasChunk(QByteArrayView name) const { return chunk(name).has_value(); }
    // The data of the first chunk of that name that fits in the file.
    std::optional<QByteArrayView> chunk(QByteArrayView name) const;

private:
    struct Entry
    {
        QByteArray name;
        qsizetype dataOffset = 0;
        qsizetype size = 0;
    };
    QByteArrayView m_bytes;
    std::vector<Entry> m_entries;
    bool m_valid = false;
};

// The game system a mission file names (chunk "GAM_FILE": a NUL-terminated file name
// such as "dark.gam"), reduced to its file name; empty when the bytes are no tagged file,
// have no such chunk, or the name is empty or not printable.
QString DarkGameSystemName(QByteArrayView missionFile);
// The same from the data of the "GAM_FILE" chunk alone (its first 261 bytes suffice).
QString DarkGameSystemNameFromChunk(QByteArrayView gameSystemChunk);

// The symbolic names of a game system or mission (chunk "P$SymName": per object its
// 32-bit id, the length of its value, and the value: a 32-bit text length and the text),
// in file order; nullopt when the bytes hold no readable such chunk. Names are cut at
// their first NUL and read as Latin-1; a truncated last entry ends the list.
std::optional<QStringList> DarkSymbolicNames(QByteArrayView tagged);
