/*
 * Reads a WAVE file's RIFF header, then seeks from one chunk header to the next, filling a
 * WavInfo. The result stays invalid and not whole on any short read, a wrong tag, or a "data"
 * chunk before the format. The walk ends at the first "data" chunk, so chunks after it are never
 * looked at.
 */
#include "installation/wavinfo.h"

#include "core/fileaccess.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace {

quint32 le32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}
quint16 le16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

} // namespace

WavInfo ReadWavInfo(const QString &path)
{
    WavInfo info;
    // Read-only look at the chunk headers: nothing here writes, and the path is made
    // native the same way as every other.
    QFile f(FileAccess::nativePath(path));
    if (!f.open(QIODevice::ReadOnly))
        return info;
    info.fileSize = f.size();

    char riff[12];
    if (f.read(riff, 12) != 12 || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return info;
    // The RIFF size counts everything after its own eight bytes. Adding 8 gives the file length
    // the header claims: 36 + 8 = 44 for a PCM wav with no samples.
    const qint64 riffEnd = qint64(le32(riff + 4)) + 8;

    bool haveFormat = false;
    qint64 pos = 12;
    // A whole 8-byte chunk header must be left in the file. A file that ends inside one leaves the
    // result invalid.
    while (pos + 8 <= info.fileSize) {
        char chunk[8];
        if (!f.seek(pos) || f.read(chunk, 8) != 8)
            return info;
        const qint64 size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            char fmt[16];
            if (size < 16 || f.read(fmt, 16) != 16)
                return info;
            info.formatTag = le16(fmt);
            info.channels = le16(fmt + 2);
            info.sampleRate = int(le32(fmt + 4));
            info.blockAlign = le16(fmt + 12);
            info.bitsPerSample = le16(fmt + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return info;
            info.valid = true;
            info.dataOffset = pos + 8;
            info.dataBytes = size;
            // Whole only when the claimed RIFF length equals the real size exactly and the stated
            // data bytes fit in the file.
            info.whole = riffEnd == info.fileSize && info.dataOffset + size <= info.fileSize;
            return info;
        }
        pos += 8 + size + (size & 1); // chunks are padded to even sizes
    }
    return info;
}
