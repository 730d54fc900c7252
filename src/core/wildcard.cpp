#include "core/wildcard.h"

namespace {

// One character of the text from position i: a surrogate pair is one character.
qsizetype characterLength(QStringView text, qsizetype i)
{
    return i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

} // namespace

WildcardPattern::WildcardPattern(const QString &pattern)
    : m_folded(pattern.toCaseFolded()), m_all(pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
{}

// Both texts are case-folded. The last "*" met is the only one that ever needs to take
// more characters: one pass with one point to come back to, no recursion.
bool WildcardPattern::matchesFolded(QStringView text) const
{
    if (m_all)
        return true;
    const QStringView pattern(m_folded);
    qsizetype p = 0, t = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'?') {
            ++p;
            t += characterLength(text, t);
        } else if (p < pattern.size() && pattern[p] != u'*' && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            p = starP + 1;
            starT += characterLength(text, starT);
            t = starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}
