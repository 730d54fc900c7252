#include "inspection/streamcontains.h"

#include <QIODevice>
#include <algorithm>
#include <limits>

bool StreamContains(QByteArrayView text, QByteArrayView bytes)
{
    if (text.isEmpty())
        return false;
    return bytes.indexOf(text) >= 0;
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
        if (QByteArrayView(window).indexOf(text) >= 0)
            return true;
        if (window.size() > keep)
            window.remove(0, window.size() - keep);
    }
    return false;
}
