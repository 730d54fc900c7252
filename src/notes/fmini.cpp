/*
 * Parses a mission's fm.ini text into an FmIni. parse splits the text on any line-ending style,
 * takes the first line of each of five case-insensitive keys, and hands the ReleaseDate value to
 * parseReleaseDate. parseReleaseDate tries hexadecimal and decimal Unix times before a list of
 * written-out date formats. Every candidate must pass the same year check.
 */
#include "notes/fmini.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

bool plausible(const QDate &d)
{
    // Bounds every accepted date, however it was written, to the years 1998 through 2200.
    return d.isValid() && d.year() >= 1998 && d.year() <= 2200;
}

std::optional<QDate> fromUnixTime(qulonglong seconds)
{
    // Values above 2^40 seconds give nullopt without being converted at all.
    if (seconds > qulonglong(1) << 40)
        return std::nullopt;
    const QDate d = QDateTime::fromSecsSinceEpoch(qint64(seconds), QTimeZone::utc()).date();
    return plausible(d) ? std::optional<QDate>(d) : std::nullopt;
}

// "\n" and "\t" written out in a one-line value.
QString unescaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Only a backslash followed by n or t becomes a character. Any other backslash, including
        // one at the very end, is copied as it stands.
        if (value[i] == u'\\' && i + 1 < value.size() && (value[i + 1] == u'n' || value[i + 1] == u't')) {
            out += value[i + 1] == u'n' ? u'\n' : u'\t';
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

} // namespace

std::optional<QDate> FmIni::parseReleaseDate(const QString &raw)
{
    const QString value = raw.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    static const QRegularExpression hexPrefixed(QStringLiteral("^0[xX]([0-9A-Fa-f]{1,16})$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,20}$"));
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,16}$"));
    bool ok = false;
    if (const QRegularExpressionMatch m = hexPrefixed.match(value); m.hasMatch())
        return fromUnixTime(m.captured(1).toULongLong(&ok, 16));
    if (digits.match(value).hasMatch()) {
        // Decimal when that is a time of the missions' years, else the same digits in
        // hexadecimal (as most writers of the file use).
        if (const auto d = fromUnixTime(value.toULongLong(&ok, 10)); d && ok && value.size() >= 9)
            return d;
        // Reached with fewer than nine digits or an implausible decimal time. For example,
        // "60000000" read as hexadecimal is 1610612736 seconds, which falls in 2021.
        return fromUnixTime(value.toULongLong(&ok, 16));
    }
    // Hexadecimal without the "0x" prefix: digits mixed with the letters A to F.
    if (hex.match(value).hasMatch())
        return fromUnixTime(value.toULongLong(&ok, 16));
    const QLocale c = QLocale::c();
    // Formats are tried in order with the C locale, so month names match only in English, and the
    // first plausible parse wins.
    for (const char *format : {"yyyy-MM-dd", "yyyy-M-d", "d.M.yyyy", "M/d/yyyy", "d MMMM yyyy", "MMMM d, yyyy",
                               "MMMM d yyyy", "d MMM yyyy", "MMM d, yyyy", "yyyy/M/d"}) {
        const QDate d = c.toDate(value, QLatin1String(format));
        if (plausible(d))
            return d;
    }
    return std::nullopt;
}

FmIni FmIni::parse(const QString &text)
{
    FmIni ini;
    // One flag per key, in the order nicename, infofile, descr, tags, releasedate. A later line
    // with the same key is ignored.
    bool seen[5] = {};
    for (const QString &rawLine : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const qsizetype eq = rawLine.indexOf(u'=');
        // A line with no "=", or one that starts with "=", has no key and is skipped.
        if (eq <= 0)
            continue;
        const QString key = rawLine.left(eq).trimmed().toLower();
        const QString value = rawLine.mid(eq + 1).trimmed();
        if (key == QLatin1String("nicename") && !seen[0]) {
            seen[0] = true;
            ini.niceName = value;
        } else if (key == QLatin1String("infofile") && !seen[1]) {
            seen[1] = true;
            ini.infoFile = value;
        } else if (key == QLatin1String("descr") && !seen[2]) {
            seen[2] = true;
            ini.description = unescaped(value).trimmed();
        } else if (key == QLatin1String("tags") && !seen[3]) {
            seen[3] = true;
            // Tags are split on commas and semicolons, trimmed, and kept once each in first-seen
            // order: "a; b,,a" gives "a" and "b".
            for (const QString &tag : value.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts))
                if (const QString t = tag.trimmed(); !t.isEmpty() && !ini.tags.contains(t))
                    ini.tags << t;
        } else if (key == QLatin1String("releasedate") && !seen[4]) {
            seen[4] = true;
            // An unreadable date still marks the key as seen, so a later ReleaseDate line cannot
            // supply one.
            ini.releaseDate = parseReleaseDate(value);
        }
    }
    return ini;
}
