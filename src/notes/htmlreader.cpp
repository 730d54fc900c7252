/*
 * Turns the bytes of HTML notes into a NotesDocument of paragraphs, character-format runs and
 * image sources. The constructor picks the encoding: a byte-order mark first, then a meta charset,
 * then detection. It then hands the text to Builder, a single forward scan over text, comments,
 * declarations and tags that builds no tree. Builder keeps counters for nested inline styles, a
 * stack of open lists and one open paragraph. It stops once RtfReader's paragraph or text-length
 * limit is reached and marks the document truncated. Character references are decoded both in text
 * and in attribute values.
 */
#include "notes/htmlreader.h"

#include "core/textcodec.h"
#include "notes/readmeimages.h"
#include "notes/rtfreader.h"
#include "notes/textencoding.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>

namespace {

// The Latin-1 character references, U+00A0 to U+00FF in order.
constexpr const char *Latin1Names[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// Built once, on first use. Each Latin-1 name maps to U+00A0 plus its position in the list, then
// named punctuation, typographic and arrow characters are added. Lookups are case-sensitive, so
// "Scaron" and "scaron" differ.
const QHash<QString, char32_t> &entityTable()
{
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> t;
        for (int i = 0; i < int(std::size(Latin1Names)); ++i)
            t.insert(QString::fromLatin1(Latin1Names[i]), char32_t(0xA0 + i));
        const std::pair<const char *, char32_t> more[] = {
            {"amp", u'&'},      {"lt", u'<'},       {"gt", u'>'},       {"quot", u'"'},     {"apos", u'\''},
            {"hellip", 0x2026}, {"mdash", 0x2014},  {"ndash", 0x2013},  {"lsquo", 0x2018},  {"rsquo", 0x2019},
            {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"sbquo", 0x201A},  {"bdquo", 0x201E},  {"bull", 0x2022},
            {"euro", 0x20AC},   {"trade", 0x2122},  {"dagger", 0x2020}, {"Dagger", 0x2021}, {"permil", 0x2030},
            {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"OElig", 0x152},   {"oelig", 0x153},   {"Scaron", 0x160},
            {"scaron", 0x161},  {"Yuml", 0x178},    {"circ", 0x2C6},    {"tilde", 0x2DC},   {"ensp", 0x2002},
            {"emsp", 0x2003},   {"thinsp", 0x2009}, {"larr", 0x2190},   {"rarr", 0x2192},   {"uarr", 0x2191},
            {"darr", 0x2193},   {"hearts", 0x2665}, {"infin", 0x221E},  {"minus", 0x2212}};
        for (const auto &[name, c] : more)
            t.insert(QString::fromLatin1(name), c);
        return t;
    }();
    return table;
}

// A character reference at s[at] ("&..."); the characters it stands for and its length,
// or nothing when it is none (the "&" then stands for itself).
bool readReference(QStringView s, qsizetype at, QString *out, qsizetype *length)
{
    // Scanning stops 40 characters after the "&". The rest of a longer run of digits or letters
    // stays as plain text.
    const qsizetype end = std::min(s.size(), at + 40);
    qsizetype i = at + 1;
    if (i < end && s[i] == u'#') {
        ++i;
        const bool hex = i < end && (s[i] == u'x' || s[i] == u'X');
        if (hex)
            ++i;
        const qsizetype digits = i;
        while (i < end && s[i].unicode() < 0x80 && (hex ? isxdigit(s[i].unicode()) : isdigit(s[i].unicode())))
            ++i;
        bool ok = false;
        const qulonglong parsed = s.sliced(digits, i - digits).toString().toULongLong(&ok, hex ? 16 : 10);
        // Digits that overflow, or exceed U+10FFFF, give U+FFFD: "&#1114112;" is one past the top
        // and becomes U+FFFD.
        char32_t value = ok && parsed <= 0x10FFFF ? char32_t(parsed) : char32_t(0xFFFD);
        // "&#" or "&#x" with no digits is no reference, and the "&" is kept as text.
        if (i == digits)
            return false;
        // NUL and surrogate code points are also replaced by U+FFFD.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            value = 0xFFFD;
        // Windows-1252's letters under their byte values, as browsers read them.
        if (value >= 0x80 && value <= 0x9F) {
            const char byte = char(value);
            // For example, "&#150;" becomes the en dash U+2013, the character byte 0x96 has in
            // that code page.
            const QString w = QStringDecoder("windows-1252")(QByteArrayView(&byte, 1));
            if (w.size() == 1)
                value = w[0].unicode();
        }
        // The ";" is optional: "&#65" and "&#65;" both give "A", and the length includes the ";"
        // only when it is there.
        if (i < s.size() && s[i] == u';')
            ++i;
        *out = QString::fromUcs4(&value, 1);
        *length = i - at;
        return true;
    }
    const qsizetype name = i;
    // Names are ASCII letters and digits only. An unknown name leaves the "&" as text, so "AT&T"
    // stays as written.
    while (i < end && s[i].unicode() < 0x80 && s[i].isLetterOrNumber())
        ++i;
    if (i == name)
        return false;
    const auto found = entityTable().constFind(s.sliced(name, i - name).toString());
    if (found == entityTable().constEnd())
        return false;
    if (i < s.size() && s[i] == u';')
        ++i;
    const char32_t c = *found;
    *out = QString::fromUcs4(&c, 1);
    *length = i - at;
    return true;
}

QString decodeReferences(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        QString ref;
        qsizetype length = 0;
        if (s[i] == u'&' && readReference(s, i, &ref, &length)) {
            out += ref;
            // Skips the rest of the reference. The loop's ++i supplies the last step, so "&amp;"
            // (length 5) moves i on by 5 in all.
            i += length - 1;
        } else {
            out += s[i];
        }
    }
    return out;
}

// One tag: its lower-case name, whether it closes, and its attributes' text.
struct Tag
{
    QString name;
    bool closing = false;
    QString attributes;

    QString attribute(const char *key) const
    {
        // One compiled pattern per attribute name, kept for the program's lifetime. The pattern
        // accepts double-quoted, single-quoted or bare values. It needs the name at the start or
        // after whitespace, so "data-alt" does not match "alt".
        static QHash<QString, QRegularExpression> cache;
        const QString k = QString::fromLatin1(key);
        auto it = cache.find(k);
        if (it == cache.end())
            it = cache.insert(k, QRegularExpression(
                                     QStringLiteral("(?:^|\\s)%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(k),
                                     QRegularExpression::CaseInsensitiveOption));
        const QRegularExpressionMatch m = it->match(attributes);
        if (!m.hasMatch())
            return QString();
        // The first non-empty group wins. An attribute that is present but empty, like alt="",
        // returns an empty string, just as a missing one does.
        for (int g = 1; g <= 3; ++g)
            if (m.capturedLength(g) > 0)
                return decodeReferences(m.capturedView(g));
        return QString();
    }
};

bool isOneOf(const QString &name, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char *n) { return name == QLatin1String(n); });
}

// Tags whose content is never shown.
bool isSkippedContainer(const QString &name)
{
    return isOneOf(name, {"script", "style", "head", "title", "noscript", "iframe", "object", "applet", "embed",
                          "noembed", "noframes", "template", "select", "textarea", "svg", "math"});
}

bool isBlock(const QString &name)
{
    return isOneOf(name, {"p",       "div",  "h1",    "h2",         "h3",      "h4",         "h5",      "h6",
                          "li",      "tr",   "pre",   "blockquote", "table",   "ul",         "ol",      "dl",
                          "dt",      "dd",   "hr",    "center",     "address", "section",    "article", "header",
                          "footer",  "nav",  "aside", "main",       "figure",  "figcaption", "form",    "fieldset",
                          "caption", "body", "html",  "listing",    "xmp",     "plaintext"});
}

class Builder
{
public:
    explicit Builder(NotesDocument &doc) : m_doc(doc) {}

    // Each pass consumes one text run, comment, declaration or tag. The loop stops early once
    // m_full is set, and the last paragraph is closed before the truncated flag is set.
    void run(QStringView html)
    {
        const qsizetype n = html.size();
        qsizetype i = 0;
        while (i < n && !m_full) {
            const QChar c = html[i];
            if (c != u'<') {
                const qsizetype next = html.indexOf(u'<', i);
                // A text run reaches to the next "<", or to the end of the input when none
                // follows.
                const qsizetype stop = next < 0 ? n : next;
                text(decodeReferences(html.sliced(i, stop - i)));
                i = stop;
                continue;
            }
            // An unterminated comment swallows the rest of the input.
            if (html.sliced(i).startsWith(u"<!--")) {
                const qsizetype end = html.indexOf(u"-->", i + 4);
                i = end < 0 ? n : end + 3;
                continue;
            }
            // "<!" and "<?" constructs, such as a doctype, end at the first ">", with no regard
            // for quotes.
            if (i + 1 < n && (html[i + 1] == u'!' || html[i + 1] == u'?')) {
                const qsizetype end = html.indexOf(u'>', i);
                i = end < 0 ? n : end + 1;
                continue;
            }
            // A "<" that starts no tag is text.
            const bool closing = i + 1 < n && html[i + 1] == u'/';
            const qsizetype nameStart = i + (closing ? 2 : 1);
            qsizetype nameEnd = nameStart;
            while (nameEnd < n && html[nameEnd].unicode() < 0x80 && (html[nameEnd].isLetterOrNumber()))
                ++nameEnd;
            // A "<" followed by a non-letter, as in "< 5" or "<3", is emitted as a literal "<",
            // and scanning resumes on the next character.
            if (nameEnd == nameStart || !html[nameStart].isLetter()) {
                text(QStringLiteral("<"));
                ++i;
                continue;
            }
            const qsizetype end = tagEnd(html, nameEnd);
            Tag tag;
            tag.name = html.sliced(nameStart, nameEnd - nameStart).toString().toLower();
            tag.closing = closing;
            tag.attributes = html.sliced(nameEnd, std::max<qsizetype>(0, end - nameEnd)).toString();
            // A tag with no ">" runs to the end of the input.
            i = end < n ? end + 1 : n;
            handle(tag, html, &i);
        }
        endParagraph();
        if (m_full)
            m_doc.truncated = true;
    }

private:
    // Finds the ">" that ends a tag, skipping any ">" inside single or double quotes. Returns the
    // input size when the tag never closes.
    static qsizetype tagEnd(QStringView html, qsizetype from)
    {
        QChar quote;
        for (qsizetype i = from; i < html.size(); ++i) {
            const QChar c = html[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                return i;
            }
        }
        return html.size();
    }

    void handle(const Tag &tag, QStringView html, qsizetype *at)
    {
        const QString &name = tag.name;
        if (isSkippedContainer(name)) {
            if (tag.closing)
                return;
            // Everything up to its end tag is left out, whatever it holds.
            const QString end = QStringLiteral("</") + name;
            // Searches case-insensitively for "</name" from the current position:
            // "<script>a<b</SCRIPT>" resumes after "</SCRIPT>". No nesting is counted, and a
            // missing end tag drops everything that follows.
            const qsizetype close = html.indexOf(end, *at, Qt::CaseInsensitive);
            *at = close < 0 ? html.size() : tagEnd(html, close) + 1;
            return;
        }
        // Opening and closing br alike give a line break within the current paragraph.
        if (name == QLatin1String("br")) {
            lineBreak();
            return;
        }
        // Images are placed inline, without ending the paragraph. Alt text is bracketed: alt="map"
        // gives "[map]".
        if (name == QLatin1String("img")) {
            const QString alt = tag.attribute("alt").simplified();
            image(tag.attribute("src").trimmed(), alt.isEmpty() ? QString() : u'[' + alt + u']');
            return;
        }
        // Opening or closing any block tag ends the current paragraph, so the text that follows
        // starts a new one with the alignment set below.
        if (isBlock(name))
            endParagraph();
        if (name == QLatin1String("hr")) {
            startParagraph();
            // A rule is drawn as a paragraph of its own, made of 24 box-drawing horizontal line
            // characters.
            append(QString(24, QChar(0x2500)));
            endParagraph();
            return;
        }
        // ul, ol, blockquote and dd each push an entry, which indents by one level. Only ol
        // numbers its items. A closing tag pops whatever entry is on top, whatever its kind.
        if (name == QLatin1String("ul") || name == QLatin1String("ol") || name == QLatin1String("blockquote") ||
            name == QLatin1String("dd")) {
            if (tag.closing) {
                if (!m_lists.empty())
                    m_lists.pop_back();
            } else {
                m_lists.push_back(name == QLatin1String("ol") ? 1 : 0);
                if (name != QLatin1String("ol") && name != QLatin1String("ul"))
                    m_lists.back() = -1;
            }
            return;
        }
        // Under "<ol>" the first two items start with "1. " and "2. ". Under ul, blockquote or dd,
        // or outside any list, items start with a bullet.
        if (name == QLatin1String("li") && !tag.closing) {
            startParagraph();
            if (!m_lists.empty() && m_lists.back() > 0)
                append(QString::number(m_lists.back()++) + QStringLiteral(". "));
            else
                append(QStringLiteral("\u2022 "));
            return;
        }
        // Both "<tr>" and "</tr>" reset the cell count, so the first cell of each row adds no tab.
        if (name == QLatin1String("tr")) {
            m_cellsInRow = 0;
            return;
        }
        if ((name == QLatin1String("td") || name == QLatin1String("th")) && !tag.closing) {
            // Cells after the first are separated by a tab in the same paragraph. A th cell also
            // counts as bold until its closing tag.
            if (m_cellsInRow++ > 0) {
                startParagraph();
                append(QStringLiteral("\t"));
            }
            if (name == QLatin1String("th"))
                ++m_bold;
            return;
        }
        if ((name == QLatin1String("td") || name == QLatin1String("th")) && tag.closing) {
            if (name == QLatin1String("th") && m_bold > 0)
                --m_bold;
            return;
        }
        // Each remaining opening tag raises its counter and each closing tag lowers it, clamped at
        // zero, so a stray closing tag leaves the counter at zero.
        const int delta = tag.closing ? -1 : 1;
        auto count = [&](int &counter) { counter = std::max(0, counter + delta); };
        if (name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6') {
            // Headings do not nest: any closing heading resets the level to 0. The level selects
            // both bold and the point size.
            m_heading = tag.closing ? 0 : name[1].digitValue();
            if (!tag.closing)
                m_paragraphAlignment = alignmentOf(tag);
            return;
        }
        if (isOneOf(name, {"p", "div", "center"})) {
            if (!tag.closing)
                m_paragraphAlignment = name == QLatin1String("center") ? NotesAlignment::Centre : alignmentOf(tag);
            else
                m_paragraphAlignment = NotesAlignment::Left;
            return;
        }
        if (isOneOf(name, {"pre", "listing", "xmp", "plaintext"})) {
            count(m_pre);
            return;
        }
        if (isOneOf(name, {"b", "strong"}))
            count(m_bold);
        else if (isOneOf(name, {"i", "em", "cite", "var", "dfn"}))
            count(m_italic);
        else if (isOneOf(name, {"u", "ins"}))
            count(m_underline);
        else if (isOneOf(name, {"s", "strike", "del"}))
            count(m_strike);
        else if (isOneOf(name, {"tt", "code", "kbd", "samp"}))
            count(m_fixed);
        else if (name == QLatin1String("a") && (tag.closing || !tag.attribute("href").isEmpty()))
            count(m_link);
        else if (name == QLatin1String("sup"))
            count(m_sup);
        else if (name == QLatin1String("sub"))
            count(m_sub);
    }

    static NotesAlignment alignmentOf(const Tag &tag)
    {
        const QString align = tag.attribute("align").toLower();
        if (align == QLatin1String("center"))
            return NotesAlignment::Centre;
        if (align == QLatin1String("right"))
            return NotesAlignment::Right;
        if (align == QLatin1String("justify"))
            return NotesAlignment::Justify;
        return NotesAlignment::Left;
    }

    NotesCharFormat currentFormat() const
    {
        NotesCharFormat f;
        // Links show underlined in dark blue, and headings in bold. Superscript wins when sup and
        // sub are both open.
        f.bold = m_bold > 0 || m_heading > 0;
        f.italic = m_italic > 0;
        f.underline = m_underline > 0 || m_link > 0;
        f.strike = m_strike > 0;
        f.fixedPitch = m_fixed > 0 || m_pre > 0;
        // Indexed by heading level, with 0 for body text: body text is 12 points, h1 is 20 and h6
        // is 11.
        static constexpr qreal headingSizes[] = {12, 20, 17, 15, 13, 12, 11};
        f.pointSize = headingSizes[m_heading];
        if (m_link > 0)
            f.foreground = NotesColour{0, 0, 0xCC};
        if (m_sup > 0)
            f.position = NotesCharFormat::Position::Superscript;
        else if (m_sub > 0)
            f.position = NotesCharFormat::Position::Subscript;
        return f;
    }

    int formatIndex(const NotesCharFormat &f)
    {
        // Equal formats are shared. A format already in the document, found by linear search, is
        // reused by its index.
        for (size_t i = 0; i < m_doc.formats.size(); ++i)
            if (m_doc.formats[i] == f)
                return int(i);
        m_doc.formats.push_back(f);
        return int(m_doc.formats.size() - 1);
    }

    void startParagraph()
    {
        if (m_open)
            return;
        // At the paragraph limit no paragraph opens, and m_full stops the whole build.
        if (int(m_doc.paragraphs.size()) >= RtfReader::MaxParagraphs) {
            m_full = true;
            return;
        }
        NotesParagraph p;
        p.format.alignment = m_paragraphAlignment;
        // Deeper lists indent no further: a hostile nesting must not push the text away.
        p.format.leftIndent = 360 * int(std::min<size_t>(m_lists.size(), 8));
        m_doc.paragraphs.push_back(std::move(p));
        m_open = true;
    }

    void endParagraph()
    {
        if (!m_open)
            return;
        NotesParagraph &p = m_doc.paragraphs.back();
        // Trailing blanks and line breaks show nothing.
        while (!p.text.isEmpty() && (p.text.back() == u' ' || p.text.back() == QChar(QChar::LineSeparator))) {
            p.text.chop(1);
            // Each removed character is taken from the last run that still has length. Zero-length
            // text runs at the end are then dropped, while image runs stay.
            for (auto run = p.runs.rbegin(); run != p.runs.rend(); ++run) {
                if (run->length > 0) {
                    --run->length;
                    break;
                }
            }
            while (!p.runs.empty() && p.runs.back().length == 0 && p.runs.back().image < 0)
                p.runs.pop_back();
        }
        // A paragraph that ends empty is removed unless it holds a picture run.
        const bool picture = std::any_of(p.runs.begin(), p.runs.end(), [](const NotesRun &r) { return r.image >= 0; });
        if (p.text.isEmpty() && !picture)
            m_doc.paragraphs.pop_back();
        m_open = false;
        // Whitespace before a paragraph break is not carried into the next paragraph.
        m_pendingSpace = false;
    }

    void append(const QString &s, int image = -1)
    {
        if ((s.isEmpty() && image < 0) || m_full)
            return;
        startParagraph();
        if (m_full)
            return;
        // The limit counts all text across paragraphs. An append that would pass it is dropped
        // whole and ends the build.
        if (m_length + s.size() > RtfReader::MaxTextLength) {
            m_full = true;
            return;
        }
        m_length += s.size();
        NotesParagraph &p = m_doc.paragraphs.back();
        p.text += s;
        const int f = formatIndex(currentFormat());
        // Consecutive text in the same format extends the last run. Each image gets a run of its
        // own, whose length is that of its alt text.
        if (image < 0 && !p.runs.empty() && p.runs.back().format == f && p.runs.back().image < 0)
            p.runs.back().length += s.size();
        else
            p.runs.push_back(NotesRun{s.size(), f, image});
    }

    // A picture: it stands where the tag is, its alternative text in its place for a
    // viewer that does not show it.
    void image(const QString &source, const QString &alt)
    {
        // With no source, or once ReadmeImages::MaxImages pictures are recorded, only the alt text
        // appears, as ordinary text.
        if (source.isEmpty() || int(m_doc.imageSources.size()) >= ReadmeImages::MaxImages) {
            text(alt);
            return;
        }
        // Whitespace seen before the image becomes one space ahead of it, unless the line has just
        // begun.
        if (m_pendingSpace && m_open && !atLineStart(QString()))
            append(QStringLiteral(" "));
        m_pendingSpace = false;
        startParagraph();
        if (m_full)
            return;
        m_doc.imageSources.push_back(source);
        // The run's image field is this picture's index in imageSources.
        append(alt, int(m_doc.imageSources.size()) - 1);
    }

    void lineBreak()
    {
        startParagraph();
        append(QString(QChar(QChar::LineSeparator)));
        // Whitespace right after a break does not put a blank at the start of the new line.
        m_pendingSpace = false;
    }

    void text(const QString &raw)
    {
        // Inside pre, listing, xmp and plaintext, spacing is kept as written: "a\r\nb" becomes
        // "a", a line break, then "b".
        if (m_pre > 0) {
            // Line ends break the line; other control characters (but tabs) go.
            QString line;
            for (qsizetype i = 0; i < raw.size(); ++i) {
                const QChar c = raw[i];
                if (c == u'\r' || c == u'\n') {
                    if (c == u'\r' && i + 1 < raw.size() && raw[i + 1] == u'\n')
                        ++i;
                    append(line);
                    line.clear();
                    lineBreak();
                } else if (c == u'\t' || c.unicode() >= 0x20) {
                    line += c;
                }
            }
            append(line);
            return;
        }
        QString out;
        for (const QChar c : raw) {
            // Outside pre, a run of whitespace collapses into one pending space. It is written
            // only before the next visible character, never at the start of a paragraph, line or
            // cell. Non-breaking spaces count as visible.
            if (c.isSpace() && c != QChar(QChar::Nbsp)) {
                m_pendingSpace = true;
                continue;
            }
            // C0 and C1 control characters are dropped.
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
                continue;
            if (m_pendingSpace && (m_open || !out.isEmpty()) && !atLineStart(out))
                out += u' ';
            m_pendingSpace = false;
            out += c;
        }
        append(out);
    }

    bool atLineStart(const QString &pending) const
    {
        if (!pending.isEmpty())
            return false;
        if (!m_open)
            return true;
        const QString &t = m_doc.paragraphs.back().text;
        // A trailing tab counts as a line start, so no space is put between a cell's tab and its
        // text.
        return t.isEmpty() || t.back() == QChar(QChar::LineSeparator) || t.back() == u'\t';
    }

    NotesDocument &m_doc;
    // True while the last paragraph of m_doc still takes text. A closed paragraph is never
    // reopened.
    bool m_open = false;
    // Set when a paragraph or length limit is hit. Every later append is ignored.
    bool m_full = false;
    bool m_pendingSpace = false;
    // Text characters appended so far, across all paragraphs.
    qsizetype m_length = 0;
    int m_bold = 0, m_italic = 0, m_underline = 0, m_strike = 0, m_fixed = 0, m_link = 0, m_sup = 0, m_sub = 0,
        m_pre = 0, m_heading = 0;
    // Cells seen in the current row. Used only to decide whether a cell is preceded by a tab.
    int m_cellsInRow = 0;
    NotesAlignment m_paragraphAlignment = NotesAlignment::Left;
    std::vector<int> m_lists; // per open list: the next number (ol), 0 (ul), -1 (an indent)
};

// The charset the document declares near its start, or empty.
QByteArray declaredCharset(const QByteArray &data)
{
    // Looks only at the first 4096 bytes, read as Latin-1, for a meta charset, quoted or not.
    // '<meta charset="utf-8">' gives "utf-8", and the http-equiv content form matches too, since
    // "charset=" appears inside it.
    static const QRegularExpression meta(QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:-]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(data.left(4096));
    const QRegularExpressionMatch m = meta.match(head);
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

} // namespace

bool HtmlReader::isHtml(QByteArrayView data)
{
    QByteArrayView v = data;
    // Skips a UTF-8 byte-order mark and leading whitespace. The data must then start with "<".
    if (v.startsWith("\xEF\xBB\xBF"))
        v = v.sliced(3);
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\r' || v.front() == '\n'))
        v = v.sliced(1);
    if (!v.startsWith('<'))
        return false;
    static const QRegularExpression tag(
        QStringLiteral(
            "<(!doctype\\s+html|html|head|body|title|meta|p|br|h[1-6]|div|table|font|center|pre|ul|ol)[\\s/>]"),
        QRegularExpression::CaseInsensitiveOption);
    // Searches only the first 2048 bytes for one of the listed tags followed by whitespace, "/" or
    // ">". So "<p>" counts but "<param>" does not.
    return tag.match(QString::fromLatin1(v.first(std::min<qsizetype>(v.size(), 2048)))).hasMatch();
}

QString HtmlReader::decode(const QByteArray &data)
{
    // A byte-order mark decides the encoding ahead of any declared charset.
    if (data.startsWith("\xEF\xBB\xBF") || data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF"))
        return decodeTextBytes(data);
    const QByteArray declared = declaredCharset(data);
    if (!declared.isEmpty()) {
        QStringDecoder d(declared.constData());
        // "iso-8859-1" is windows-1252 for every browser.
        if (declared.compare("iso-8859-1", Qt::CaseInsensitive) == 0 ||
            declared.compare("latin1", Qt::CaseInsensitive) == 0)
            d = QStringDecoder("windows-1252");
        // An unknown charset name leaves the decoder invalid, and detection from the bytes is used
        // instead.
        if (d.isValid())
            return d(data);
    }
    return DecodeDetectedText(data, [](const QByteArray &b) { return decodeTextBytes(b); });
}

HtmlReader::HtmlReader(const QByteArray &data)
{
    // Only the first MaxTextLength * 4 bytes are decoded, which bounds the work before Builder's
    // own text limit applies.
    const QString html = decode(data.left(RtfReader::MaxTextLength * 4));
    Builder(m_document).run(html);
}
