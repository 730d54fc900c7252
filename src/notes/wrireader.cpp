#include "notes/wrireader.h"

#include "core/textcodec.h"

#include <QList>

#include <algorithm>

namespace {

constexpr qsizetype PageSize = 128;

quint16 word16(QByteArrayView d, qsizetype at)
{
    if (at < 0 || at + 2 > d.size())
        return 0;
    return quint16(uchar(d[at]) | (uchar(d[at + 1]) << 8));
}

quint32 word32(QByteArrayView d, qsizetype at)
{
    return quint32(word16(d, at)) | (quint32(word16(d, at + 2)) << 16);
}

struct Range
{
    qint64 from;
    qint64 to;
};

// Text ranges [from, to) that hold pictures or objects rather than text.
QList<Range> pictureParagraphs(QByteArrayView d, qint64 textEnd, bool isWrite)
{
    QList<Range> pictures;
    const qint64 firstPage = word16(d, 18); // pnPara
    const qint64 lastPage = word16(d, 20);  // pnFntb: the next table's first page
    const qint64 pages = d.size() / PageSize;
    qint64 from = PageSize;
    for (qint64 pn = firstPage; pn > 0 && pn < lastPage && pn < pages; ++pn) {
        const QByteArrayView page = d.sliced(pn * PageSize, PageSize);
        const int count = std::min<int>(uchar(page[127]), (127 - 4) / 6);
        for (int i = 0; i < count; ++i) {
            const qint64 limit = word32(page, 4 + 6 * i);
            const int property = word16(page, 8 + 6 * i);
            if (limit <= from || limit > textEnd + 1)
                continue;
            bool picture = false;
            if (isWrite && property != 0xFFFF && 4 + property < 127) {
                // The paragraph properties store only the bytes that differ from the
                // defaults; byte 16 (rhc) carries the picture flag.
                const int length = uchar(page[4 + property]);
                if (length > 16 && 5 + property + 16 < 128 && (uchar(page[5 + property + 16]) & 0x10))
                    picture = true;
            }
            // A picture or object paragraph starts with its header, whose first word
            // is the mapping mode: a text byte is never followed by a zero byte.
            const quint16 mm = word16(d, from);
            if (from + 2 <= textEnd && (mm == 0x88 || mm == 0xE3 || mm == 0xE4))
                picture = true;
            if (picture)
                pictures.append({from, std::min(limit, textEnd)});
            from = limit;
        }
    }
    return pictures;
}

} // namespace

namespace WriReader {

bool isWriDocument(QByteArrayView data)
{
    if (data.size() < PageSize)
        return false;
    const quint16 ident = word16(data, 0);
    return (ident == 0xBE31 || ident == 0xBE32) && word16(data, 2) == 0 && word16(data, 4) == 0xAB00;
}

QString toPlainText(QByteArrayView data)
{
    if (!isWriDocument(data))
        return {};
    const qint64 textEnd = std::min<qint64>(std::max<qint64>(word32(data, 14), PageSize), data.size());
    const bool isWrite = word16(data, 96) != 0; // pnMac is 0 in Word for DOS files
    const QList<Range> pictures = pictureParagraphs(data, textEnd, isWrite);

    QByteArray bytes;
    bytes.reserve(std::min<qint64>(textEnd - PageSize, MaxTextLength));
    qsizetype next = 0;
    for (qint64 i = PageSize; i < textEnd && bytes.size() < MaxTextLength;) {
        while (next < pictures.size() && pictures[next].to <= i)
            ++next;
        if (next < pictures.size() && pictures[next].from <= i) {
            i = pictures[next].to;
            continue;
        }
        const uchar c = uchar(data[i++]);
        switch (c) {
        case '\r':
            break; // paragraphs end in CR LF; LF makes the line end
        case '\n':
        case 0x0B: // line break inside a paragraph
        case 0x0C: // page break
            bytes.append('\n');
            break;
        case '\t':
            bytes.append('\t');
            break;
        default:
            if (c >= 0x20) // 0x01 page number, 0x1F soft hyphen, padding
                bytes.append(char(c));
            break;
        }
    }
    while (bytes.endsWith('\n'))
        bytes.chop(1);
    QString text = decodeTextBytes(bytes);
    if (text.size() > MaxTextLength)
        text.truncate(MaxTextLength);
    return text;
}

} // namespace WriReader
