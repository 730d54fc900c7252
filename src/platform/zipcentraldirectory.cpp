#include "platform/zipcentraldirectory.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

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

} // namespace

QSet<quint64> entriesWithNulInName(const QString &nativePath)
{
    QSet<quint64> out;
    QFile f(nativePath);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const qint64 size = f.size();
    const qint64 tailSize = std::min<qint64>(size, 22 + 65535 + 20);
    if (tailSize < 22 || !f.seek(size - tailSize))
        return out;
    const QByteArray tail = f.read(tailSize);
    const qsizetype e = tail.lastIndexOf(QByteArrayView("PK\x05\x06", 4));
    if (e < 0 || e + 22 > tail.size())
        return out;
    quint64 entries = le16(tail.constData() + e + 10);
    quint64 cdSize = le32(tail.constData() + e + 12);
    quint64 cdOffset = le32(tail.constData() + e + 16);
    if ((entries == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) && e >= 20 &&
        tail.mid(e - 20, 4) == QByteArrayView("PK\x06\x07", 4)) {
        const quint64 z64 = le64(tail.constData() + e - 20 + 8);
        if (!f.seek(qint64(z64)))
            return out;
        const QByteArray rec = f.read(56);
        if (rec.size() < 56 || !rec.startsWith(QByteArrayView("PK\x06\x06", 4)))
            return out;
        entries = le64(rec.constData() + 32);
        cdSize = le64(rec.constData() + 40);
        cdOffset = le64(rec.constData() + 48);
    }
    if (cdSize > quint64(size) || cdSize > 512u * 1024 * 1024 || !f.seek(qint64(cdOffset)))
        return out;
    const QByteArray cd = f.read(qint64(cdSize));
    qsizetype pos = 0;
    for (quint64 i = 0; i < entries && pos + 46 <= cd.size(); ++i) {
        const char *rec = cd.constData() + pos;
        if (le32(rec) != 0x02014b50)
            break;
        const qsizetype nameLength = le16(rec + 28);
        const qsizetype next = pos + 46 + nameLength + le16(rec + 30) + le16(rec + 32);
        if (pos + 46 + nameLength > cd.size())
            break;
        if (std::memchr(rec + 46, 0, size_t(nameLength)))
            out.insert(i);
        pos = next;
    }
    return out;
}

} // namespace ZipCentralDirectory
