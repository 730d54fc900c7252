#include "inspection/missionfilescan.h"

#include "inspection/darktaggedfile.h"
#include "inspection/streamcontains.h"

#include <QtEndian>
#include <algorithm>

namespace {

const QByteArray kGameSystemChunk("GAM_FILE");
// What DarkGameSystemNameFromChunk looks at: the chunk header and 261 bytes of data.
constexpr qint64 NamedBytes = DarkTaggedFile::ChunkHeaderSize + 261;
// Far more than a mission's table (a few hundred entries) and its odd game-system names.
constexpr qint64 MaxTableBytes = 4 * 1024 * 1024;
constexpr size_t MaxNamed = 64;

} // namespace

MissionFileScan::MissionFileScan(QByteArrayView marker) : m_marker(marker.toByteArray()) {}

void MissionFileScan::fill(Capture &c, QByteArrayView block) const
{
    // The block holds the bytes from m_pos on; the capture needs those from
    // c.start + c.bytes.size() on.
    const qint64 from = c.start + c.bytes.size();
    const qint64 missing = c.wanted - c.bytes.size();
    if (missing <= 0 || from < m_pos || from >= m_pos + block.size())
        return;
    const qint64 at = from - m_pos;
    c.bytes.append(block.sliced(qsizetype(at), qsizetype(std::min<qint64>(missing, block.size() - at))));
}

void MissionFileScan::takeHeader(QByteArrayView block)
{
    if (m_tableOffset >= 0 || m_tableLost)
        return;
    m_head.append(block.first(std::min<qsizetype>(block.size(), 4 - m_head.size())));
    if (m_head.size() < 4)
        return;
    m_tableOffset = qFromLittleEndian<quint32>(m_head.constData());
    // Offsets before this block are gone already; only a garbage file puts its table there.
    if (m_tableOffset < m_pos)
        m_tableLost = true;
    m_table = Capture{m_tableOffset, 4, {}};
}

void MissionFileScan::searchIn(QByteArrayView bytes, qint64 start)
{
    if (!m_markerFound && !m_marker.isEmpty() && FindBytes(bytes, m_marker) >= 0)
        m_markerFound = true;
    for (qsizetype at = FindBytes(bytes, kGameSystemChunk); at >= 0; at = FindBytes(bytes, kGameSystemChunk, at + 1)) {
        const qint64 where = start + at;
        if (where <= m_lastNamedAt)
            continue;
        m_lastNamedAt = where;
        // Beyond that many, the one the table names may be missing: gameSystemName says so.
        if (m_named.size() >= MaxNamed)
            break;
        // The rest comes from the blocks that follow (fill).
        m_named.push_back(Capture{where, NamedBytes,
                                  bytes.sliced(at, std::min<qsizetype>(bytes.size() - at, NamedBytes)).toByteArray()});
    }
}

void MissionFileScan::search(QByteArrayView block)
{
    // The seam (the tail of the block before and the start of this one) holds what
    // straddles the boundary; the block itself is searched where it lies, uncopied.
    const qsizetype keep = std::max(m_marker.size(), kGameSystemChunk.size()) - 1;
    if (!m_tail.isEmpty())
        searchIn(m_tail + block.first(std::min(keep, block.size())).toByteArray(), m_pos - m_tail.size());
    searchIn(block, m_pos);
    if (block.size() >= keep)
        m_tail = block.last(keep).toByteArray();
    else
        m_tail = (m_tail + block.toByteArray()).right(keep);
}

void MissionFileScan::feed(QByteArrayView block)
{
    if (block.isEmpty())
        return;
    takeHeader(block);
    search(block);
    for (Capture &c : m_named)
        if (c.start + c.bytes.size() >= m_pos) // captures made from this window are complete up to its end
            fill(c, block);
    if (m_tableOffset >= 0 && !m_tableLost) {
        fill(m_table, block);
        // The count is known: the whole table is wanted.
        if (m_table.wanted == 4 && m_table.bytes.size() == 4) {
            const qint64 count = qFromLittleEndian<quint32>(m_table.bytes.constData());
            m_table.wanted = 4 + count * DarkTaggedFile::TableEntrySize;
            if (m_table.wanted > MaxTableBytes)
                m_tableLost = true;
            else
                fill(m_table, block);
        }
    }
    m_pos += block.size();
}

std::optional<QString> MissionFileScan::gameSystemName() const
{
    if (m_pos < 4 || m_tableOffset < 0)
        return QString();
    if (m_tableLost) {
        // A table that does not fit in the file is no table, whatever its size.
        if (m_table.wanted > 4 && m_tableOffset + m_table.wanted > m_pos)
            return QString();
        return std::nullopt;
    }
    bool valid = false;
    const std::vector<DarkTaggedFile::Place> places =
        DarkTaggedFile::readTable(m_pos, m_tableOffset, m_table.bytes, &valid);
    for (const DarkTaggedFile::Place &p : places) {
        if (p.name != kGameSystemChunk)
            continue;
        const qint64 headerAt = p.dataOffset - DarkTaggedFile::ChunkHeaderSize;
        const qint64 need =
            DarkTaggedFile::ChunkHeaderSize + std::min<qint64>(p.size, NamedBytes - DarkTaggedFile::ChunkHeaderSize);
        for (const Capture &c : m_named)
            if (c.start == headerAt && c.bytes.size() >= need)
                return DarkGameSystemNameFromChunk(QByteArrayView(c.bytes).sliced(
                    DarkTaggedFile::ChunkHeaderSize, need - DarkTaggedFile::ChunkHeaderSize));
        return std::nullopt;
    }
    return QString();
}
