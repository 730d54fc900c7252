#include "catalogue/ui/textwidthcache.h"

#include <algorithm>

namespace {
// Enough for many rebuilds of a large list; beyond it the widths start over.
constexpr qsizetype MaxKeptWidths = 200000;
} // namespace

void TextWidthCache::useFont(const QFont &font)
{
    if (m_ready && font == m_font)
        return;
    m_font = font;
    m_metrics = QFontMetrics(font);
    m_widths.clear();
    m_widestLatin1 = 0;
    for (char16_t c = 0x20; c <= 0xFF; ++c) {
        if (c >= 0x7F && c < 0xA0)
            continue;
        m_widestLatin1 = std::max(m_widestLatin1, m_metrics.horizontalAdvance(QChar(c)));
    }
    m_ready = true;
}

int TextWidthCache::width(const QString &text)
{
    if (!m_ready)
        useFont(QFont());
    const auto it = m_widths.constFind(text);
    if (it != m_widths.cend())
        return *it;
    if (m_widths.size() >= MaxKeptWidths)
        m_widths.clear();
    const int w = m_metrics.horizontalAdvance(text);
    ++m_shaped;
    m_widths.insert(text, w);
    return w;
}

int TextWidthCache::boundOf(const QString &text) const
{
    // Control characters and anything beyond Latin-1 may come from another font, or
    // be drawn as a box of its own width.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u > 0xFF || (u >= 0x7F && u < 0xA0))
            return -1;
    }
    return int(text.size()) * (m_widestLatin1 + 1);
}

void TextWidthCache::fit(int &atLeast, const QString &text, int extra)
{
    if (!m_ready)
        useFont(QFont());
    const int bound = boundOf(text);
    if (bound >= 0 && bound + extra <= atLeast)
        return;
    atLeast = std::max(atLeast, width(text) + extra);
}
