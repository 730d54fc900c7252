/*
 * Decodes a titles file, splits it into lines and finds a mission's title in them. It also orders
 * the language variants of a mission text so that the game's own language comes first. The byte
 * overload of LookUpTitle chains decoding, splitting and lookup.
 */
#include "inspection/titleslookup.h"

#include "catalogue/missionmetadata.h"
#include "core/gamerecords.h"
#include "notes/textencoding.h"

#include <algorithm>
#include <array>

QString DecodeTitlesText(const QByteArray &bytes)
{
    return DecodeDetectedText(bytes, DecodeMissionText);
}

QStringList SplitTitleLines(const QString &text)
{
    QStringList lines;
    QString line;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        // Besides CR and LF, NEL (0x85) and the Unicode line and paragraph separators end a line.
        // Empty lines are kept: "a\n\nb" gives "a", "", "b".
        if (c == u'\r' || c == u'\n' || c == 0x85 || c == 0x2028 || c == 0x2029) {
            lines << line;
            line.clear();
            // CR LF counts as one break, so "a\r\nb" gives two lines, not three.
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            continue;
        }
        // A NUL is dropped without ending the line.
        if (c != 0)
            line += QChar(c);
    }
    // Text ending in a line break adds no empty last line.
    if (!line.isEmpty())
        lines << line;
    return lines;
}

QString LookUpTitle(const QStringList &lines, int missionNumber)
{
    // The colon keeps mission 2's key "title_2:" from matching a line for title_20.
    const QString key = QStringLiteral("title_%1:").arg(missionNumber);
    QString found = QStringLiteral("\"\"");
    // The loop goes on past a match, so the last matching line wins.
    for (const QString &line : lines) {
        if (!line.contains(key))
            continue;
        const qsizetype quote = line.indexOf(u'"');
        // The quotes are kept: a line title_20: "The Keep" gives "The Keep" with its quotation
        // marks. The cut to MaxTitleLength happens before trimming.
        QString s = line.mid(quote < 0 ? 0 : quote, MaxTitleLength);
        // Trailing blanks and the DOS end-of-file mark would not survive the settings
        // file; dropping them here keeps the first showing equal to later ones.
        qsizetype end = s.size();
        // Every character at or below 0x20 counts as a blank here, including tabs and the 0x1A
        // end-of-file mark.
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

QStringList OrderByLanguage(const QStringList &paths, QStringView baseFolder, int gameLanguage)
{
    // A language outside 1 to 4 leaves own empty, so no path goes into the first group.
    const QString own = gameLanguage >= 1 && gameLanguage <= 4 ? GameLanguageNames[size_t(gameLanguage)] : QString();
    std::array<QStringList, 4> groups;
    for (const QString &path : paths) {
        const QString p = path.toLower();
        const qsizetype last = p.lastIndexOf(u'\\');
        const QStringView folder = last < 0 ? QStringView() : QStringView(p).first(last);
        // Example: "Strings\French\titles.str" gives folder "strings\french" and parent "french".
        // A path without a folder gives an empty folder and parent.
        const QStringView parent = folder.sliced(folder.lastIndexOf(u'\\') + 1);
        int group = 3;
        if (!own.isEmpty() && parent == own)
            group = 0;
        else if (parent == u"english")
            group = 1;
        else if (folder == baseFolder)
            group = 2;
        groups[size_t(group)] << path;
    }
    // Each group keeps its input order.
    return groups[0] + groups[1] + groups[2] + groups[3];
}
