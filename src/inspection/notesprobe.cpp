#include "inspection/notesprobe.h"

#include <QByteArrayView>
#include <QList>
#include <QStringView>
#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

bool IsHiddenRtfDestination(std::string_view w)
{
    static constexpr std::string_view names[] = {
        "fonttbl",   "colortbl",  "stylesheet", "info",    "pict",       "object",    "objdata",
        "objclass",  "fldinst",   "listtable",  "listoverridetable",     "revtbl",    "rsidtbl",
        "generator", "filetbl",   "xmlnstbl",   "themedata",             "colorschememapping",
        "datastore", "latentstyles", "header",  "headerl", "headerr",    "headerf",   "footer",
        "footerl",   "footerr",   "footerf",    "footnote", "annotation", "bkmkstart"};
    return std::ranges::find(names, w) != std::end(names);
}

namespace {

// Control words that put a character (or a break) into the text.
bool producesText(std::string_view w)
{
    static constexpr std::string_view names[] = {
        "par",    "line",  "tab",   "cell",      "sect",      "page",    "emdash", "endash", "bullet",
        "lquote", "rquote", "ldblquote", "rdblquote", "emspace", "enspace", "qmspace", "u"};
    return std::ranges::find(names, w) != std::end(names);
}

bool richTextShowsText(QByteArrayView b)
{
    const qsizetype n = b.size();
    qsizetype i = 0;
    qint64 depth = 0;
    qint64 skipFrom = -1; // while >= 0, everything at this depth or deeper is hidden
    bool groupStart = false;
    while (i < n) {
        const char c = b[i];
        if (c == '{') {
            ++depth;
            groupStart = true;
            ++i;
            continue;
        }
        if (c == '}') {
            --depth;
            if (skipFrom >= 0 && depth < skipFrom)
                skipFrom = -1;
            groupStart = false;
            ++i;
            continue;
        }
        if (c == '\\') {
            ++i;
            if (i >= n)
                break;
            const bool atGroupStart = groupStart;
            groupStart = false;
            if (isLetter(b[i])) {
                const qsizetype wordStart = i;
                while (i < n && isLetter(b[i]))
                    ++i;
                const std::string_view word(b.data() + wordStart, size_t(std::min<qsizetype>(i - wordStart, 32)));
                bool negative = false;
                if (i < n && b[i] == '-') {
                    negative = true;
                    ++i;
                }
                qint64 param = 0;
                while (i < n && isDigit(b[i])) {
                    if (param < 1000000000000LL)
                        param = param * 10 + (b[i] - '0');
                    ++i;
                }
                if (i < n && b[i] == ' ')
                    ++i;
                if (word == "bin") {
                    // Raw bytes follow; they are data, never text.
                    if (!negative)
                        i += qsizetype(std::min<qint64>(param, n - i));
                    continue;
                }
                if (skipFrom >= 0)
                    continue;
                if (atGroupStart && IsHiddenRtfDestination(word)) {
                    skipFrom = depth;
                    continue;
                }
                if (producesText(word) && depth > 0)
                    return true;
                continue;
            }
            const char sym = b[i++];
            if (skipFrom >= 0)
                continue;
            if (sym == '*') {
                if (atGroupStart)
                    skipFrom = depth;
                continue;
            }
            if (depth <= 0)
                continue;
            // \'hh, escaped braces and backslash, non-breaking space and hyphen, and a
            // backslash before a line end (a paragraph) all put something into the text.
            if (sym == '\'' || sym == '{' || sym == '}' || sym == '\\' || sym == '~' || sym == '_' || sym == '\n'
                || sym == '\r')
                return true;
            continue;
        }
        ++i;
        if (c == '\r' || c == '\n')
            continue;
        groupStart = false;
        if (skipFrom >= 0 || depth <= 0)
            continue;
        return true;
    }
    return false;
}

} // namespace

bool IsRichTextNotes(const QByteArray &bytes) { return bytes.startsWith("{\\rtf"); }

bool NotesShowText(const QByteArray &bytes)
{
    if (IsRichTextNotes(bytes))
        return richTextShowsText(bytes);
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    return !view.isEmpty();
}

NotesPlace NotesPlaceOf(QStringView lowerPath)
{
    const qsizetype last = std::max(lowerPath.lastIndexOf(u'\\'), lowerPath.lastIndexOf(u'/'));
    if (last < 0)
        return NotesPlace::Documents;
    const QList<QStringView> folders = lowerPath.first(last).split(u'\\');
    for (QStringView folder : folders) {
        for (QStringView word : folder.split(u'/'))
            if (word == u"books" || word == u"strings" || word == u"intrface" || word == u"subtitles")
                return NotesPlace::Never;
    }
    const QStringView first = folders.first().split(u'/').first();
    return first == u"docs" || first == u"doc" || first == u"readme" ? NotesPlace::Documents : NotesPlace::Elsewhere;
}
