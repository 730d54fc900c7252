#pragma once
// Windows Write documents built in code, for the tests of the Write reader and of the
// notes viewer.

#include <QByteArray>
#include <QList>
#include <QtEndian>

namespace WriSamples {

// A Windows Write 3.x document: header page, text, one character property page, one
// paragraph property page with a FOD for each paragraph. A paragraph marked as a
// picture gets paragraph properties whose rhc byte has the picture bit.
struct WriParagraph
{
    QByteArray bytes;
    bool pictureFlag = false;
};

inline void put16(QByteArray &d, int at, quint16 v)
{
    qToLittleEndian(v, d.data() + at);
}

inline void put32(QByteArray &d, int at, quint32 v)
{
    qToLittleEndian(v, d.data() + at);
}

inline QByteArray makeWri(const QList<WriParagraph> &paragraphs, bool write = true)
{
    QByteArray text;
    for (const WriParagraph &p : paragraphs)
        text += p.bytes;
    const int fcMac = 128 + int(text.size());
    const int pnChar = (fcMac + 127) / 128;
    const int pnPara = pnChar + 1;
    const int pnFntb = pnPara + 1;
    const int pages = pnFntb + 1;
    QByteArray d(pages * 128, '\0');
    put16(d, 0, 0xBE31);
    put16(d, 4, 0xAB00);
    put32(d, 14, quint32(fcMac));
    put16(d, 18, quint16(pnPara));
    for (int at : {20, 22, 24, 26, 28})
        put16(d, at, quint16(pnFntb));
    put16(d, 96, write ? quint16(pages) : 0);
    d.replace(128, text.size(), text);

    QByteArray page(128, '\0');
    put32(page, 0, 128);
    // One FPROP for pictures, near the page's end: 17 bytes, rhc (byte 16) = 0x10.
    const int pictureProp = 100;
    page[4 + pictureProp] = 17;
    page[4 + pictureProp + 1] = 61;
    page[4 + pictureProp + 1 + 16] = 0x10;
    int fc = 128;
    for (int i = 0; i < paragraphs.size(); ++i) {
        fc += int(paragraphs[i].bytes.size());
        put32(page, 4 + 6 * i, quint32(fc));
        put16(page, 8 + 6 * i, paragraphs[i].pictureFlag ? quint16(pictureProp) : quint16(0xFFFF));
    }
    page[127] = char(paragraphs.size());
    d.replace(pnPara * 128, 128, page);
    return d;
}

// A bitmap picture paragraph as Write stores it: a 40-byte header starting with the
// mapping mode 0xE3, then the bitmap bytes (which here look like text on purpose).
inline QByteArray bitmapParagraph()
{
    QByteArray header(40, '\0');
    put16(header, 0, 0xE3);
    put16(header, 30, 40);
    const QByteArray bits = "SECRET BITMAP \xff\xfe\x01\x02\r\n more bits";
    put32(header, 32, quint32(bits.size()));
    return header + bits + "\r\n";
}

inline QByteArray oleParagraph()
{
    QByteArray header(40, '\0');
    put16(header, 0, 0xE4);
    static const char data[] = "PBrush\0OLE DATA\xd0\xcf\x11\xe0\r\n";
    return header + QByteArray(data, sizeof data - 1);
}

} // namespace WriSamples
