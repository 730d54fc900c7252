#include "inspection/streamcontains.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <limits>

qsizetype FindBytes(QByteArrayView bytes, QByteArrayView text, qsizetype from)
{
    // Also where nothing is left to search: an empty view may hold no storage at all,
    // which memmem must not be given.
    if (text.isEmpty() || from < 0 || from > bytes.size() || bytes.size() - from < text.size())
        return -1;
#ifdef __GLIBC__
    // The C library's memmem is several times faster than the general search over a large
    // mission file, where the first selection spent a sixth of its time searching.
    const char *const at = static_cast<const char *>(
        ::memmem(bytes.data() + from, size_t(bytes.size() - from), text.data(), size_t(text.size())));
    return at ? qsizetype(at - bytes.data()) : -1;
#else
    return bytes.indexOf(text, from);
#endif
}

bool StreamContains(QByteArrayView text, QByteArrayView bytes)
{
    if (text.isEmpty())
        return false;
    return FindBytes(bytes, text) >= 0;
}

bool StreamContains(QByteArrayView text, QIODevice *stream, qint64 maxBytes)
{
    if (!stream || text.isEmpty() || !stream->isReadable())
        return false;
    constexpr qint64 ChunkSize = 64 * 1024;
    // Each chunk is searched together with the tail of the one before, so an occurrence
    // that straddles a chunk boundary is found too.
    const qsizetype keep = text.size() - 1;
    QByteArray window;
    window.reserve(ChunkSize + keep);
    qint64 left = maxBytes < 0 ? std::numeric_limits<qint64>::max() : maxBytes;
    while (left > 0) {
        const qint64 want = std::min(ChunkSize, left);
        const qsizetype before = window.size();
        window.resize(before + want);
        const qint64 got = stream->read(window.data() + before, want);
        if (got <= 0) {
            window.resize(before);
            break;
        }
        window.resize(before + got);
        left -= got;
        if (FindBytes(window, text) >= 0)
            return true;
        if (window.size() > keep)
            window.remove(0, window.size() - keep);
    }
    return false;
}
