#include "inspection/titleslookup.h"

#include "core/textcodec.h"

#include <QStringDecoder>

QByteArray DosUmlautBytesToAnsi(QByteArray bytes)
{
    for (char &c : bytes) {
        switch (static_cast<unsigned char>(c)) {
        case 0x81: c = char(0xFC); break; // ü
        case 0x84: c = char(0xE4); break; // ä
        case 0x8E: c = char(0xC4); break; // Ä
        case 0x94: c = char(0xF6); break; // ö
        case 0x99: c = char(0xD6); break; // Ö
        case 0x9A: c = char(0xDC); break; // Ü
        case 0xE1: c = char(0xDF); break; // ß
        default: break;
        }
    }
    return bytes;
}

QString DecodeTitlesText(const QByteArray &bytes)
{
    if (isValidUtf8(bytes))
        return decodeTextBytes(bytes);
    return decodeTextBytes(DosUmlautBytesToAnsi(bytes), "windows-1252");
}

QStringList SplitTitleLines(const QString &text)
{
    QStringList lines;
    QString line;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r' || c == u'\n' || c == 0x85 || c == 0x2028 || c == 0x2029) {
            lines << line;
            line.clear();
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            continue;
        }
        if (c != 0)
            line += QChar(c);
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

QString LookUpTitle(const QStringList &lines, int missionNumber)
{
    const QString key = QStringLiteral("title_%1:").arg(missionNumber);
    QString found = QStringLiteral("\"\"");
    for (const QString &line : lines) {
        if (!line.contains(key))
            continue;
        const qsizetype quote = line.indexOf(u'"');
        QString s = line.mid(quote < 0 ? 0 : quote, MaxTitleLength);
        // Trailing blanks and the DOS end-of-file mark would not survive the settings
        // file; dropping them here keeps the first showing equal to later ones.
        qsizetype end = s.size();
        while (end > 0 && s.at(end - 1).unicode() <= 0x20)
            --end;
        s.truncate(end);
        found = s;
    }
    return found;
}

QString LookUpTitle(const QByteArray &titlesBytes, int missionNumber)
{
    return LookUpTitle(SplitTitleLines(DecodeTitlesText(titlesBytes)), missionNumber);
}
