/*
 * Turns the source of an HTML readme's picture into either the archive member it names or the
 * bytes a data: source carries. ReadmeImageMember resolves a relative path against the readme's
 * own folder and matches it to the member list through FileAccess's normal form and name key, so
 * that spelling and letter case follow the rest of the archive's readers. InlineImageBytes decodes
 * a base64 or percent-escaped image payload, checking its size both before and after decoding.
 * Neither function reads anything itself.
 */
#include "notes/readmeimages.h"

#include "core/fileaccess.h"
#include "core/helpers.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// "name:" before any folder separator: a scheme, or a drive letter.
bool hasScheme(const QString &s)
{
    // A letter, then letters, digits, "+", "." or "-", then a colon: both "http:" and a drive such
    // as "C:" match, while "img/a.png" does not.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(s).hasMatch();
}

} // namespace

std::optional<QString> ReadmeImageMember(const QString &source, const QString &readmeMember,
                                         const QStringList &memberPaths)
{
    // Only a path inside the archive: no scheme, drive or root.
    const auto outside = [](const QString &s) {
        // A source starting with "/" or "\" counts as rooted, which also covers "//host".
        return s.isEmpty() || hasScheme(s) || s.startsWith(u'/') || s.startsWith(u'\\');
    };
    QString s = source.trimmed();
    if (outside(s))
        return std::nullopt;
    // The query or fragment is cut before decoding the escapes, so "a.png?v=2" becomes "a.png"
    // while an escaped "%3F" stays part of the name.
    const qsizetype cut = s.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        s.truncate(cut);
    // Escapes are decoded only now, so the tests must run again: "%2Fetc" passed the first test
    // but decodes to "/etc".
    s = QUrl::fromPercentEncoding(s.toUtf8());
    // An escape may spell what the plain text could not.
    if (outside(s) || HasControlCharacter(s))
        return std::nullopt;

    // Example: readme "docs/readme.html" and source "../img/a.png" start from ["docs"], the ".."
    // removes it, and the result is "img\a.png".
    QStringList parts = FileAccess::normalRelativePath(readmeMember).split(u'\\', Qt::SkipEmptyParts);
    if (!parts.isEmpty())
        parts.removeLast(); // the readme's own name: its folder remains
    for (const QString &part : FileAccess::normalRelativePath(s).split(u'\\', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) {
            // A ".." with no folder left to remove would leave the archive.
            if (parts.isEmpty())
                return std::nullopt;
            parts.removeLast();
        } else {
            parts << part;
        }
    }
    // A source that names only the archive's root names no member.
    if (parts.isEmpty())
        return std::nullopt;
    const QString wanted = parts.join(u'\\');
    const QString key = FileAccess::nameKey(wanted);
    QStringList spellings;
    for (const QString &m : memberPaths) {
        const QString normal = FileAccess::normalRelativePath(m);
        // An exact match in normal form wins at once, before any other spelling is considered.
        if (normal == wanted)
            return m;
        // Members whose keys match are kept only as candidates.
        if (FileAccess::nameKey(normal) == key)
            spellings << m;
    }
    if (spellings.isEmpty())
        return std::nullopt;
    // Two spellings of one name: the same choice as every other reader of the archive.
    QStringList normals;
    for (const QString &m : spellings)
        normals << FileAccess::normalRelativePath(m);
    // When the chosen spelling is not among the normal forms, the first candidate is returned.
    const QString chosen = FileAccess::chooseSpelling(wanted, normals);
    return spellings.value(normals.indexOf(chosen), spellings.front());
}

std::optional<QByteArray> InlineImageBytes(const QString &source)
{
    const QString s = source.trimmed();
    if (!s.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype comma = s.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    // The media type sits between "data:" and the first comma, compared in lower case.
    const QString header = s.mid(5, comma - 5).trimmed().toLower();
    if (!header.startsWith(QLatin1String("image/")))
        return std::nullopt;
    const QStringView payload = QStringView(s).sliced(comma + 1);
    // Base64 holds four characters for three bytes; escapes three for one at most.
    const bool base64 = header.endsWith(QLatin1String(";base64"));
    // The length is checked before decoding. With MaxInlineBytes at 65536, base64 allows
    // 65536*4/3+8 = 87389 characters and percent escapes 196608.
    if (payload.size() > (base64 ? ReadmeImages::MaxInlineBytes * 4 / 3 + 8 : ReadmeImages::MaxInlineBytes * 3))
        return std::nullopt;
    QByteArray bytes;
    if (base64) {
        QByteArray text = payload.toLatin1();
        // Blanks and line ends inside the base64 are removed first, because any other character
        // outside the alphabet aborts decoding.
        text.replace(' ', QByteArray()).replace('\n', QByteArray()).replace('\r', QByteArray());
        const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        bytes = *decoded;
    } else {
        bytes = QByteArray::fromPercentEncoding(payload.toUtf8());
    }
    // The size is checked again after decoding, which also rejects an empty payload.
    if (bytes.isEmpty() || bytes.size() > ReadmeImages::MaxInlineBytes)
        return std::nullopt;
    return bytes;
}
