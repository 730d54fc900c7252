#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>

// The widths of texts in one font, for sizing columns to their widest text. Shaping a
// text is what costs; a list of thousands of rows is sized again on every rebuild with
// mostly the same texts. So a width once measured is kept (until the font changes), and
// a text that cannot be wider than the widest found so far is not measured at all: a
// text of Latin-1 characters is at most as wide as its length times the widest of them
// (plus a pixel a character for rounding and kerning).
class TextWidthCache
{
public:
    // Starts over when the font is another one.
    void useFont(const QFont &font);

    // The width of the text in the font (QFontMetrics::horizontalAdvance).
    int width(const QString &text);

    // Raises at least to the text's width + extra when that is larger; measures only when
    // the text can be larger.
    void fit(int &atLeast, const QString &text, int extra);

    // Widths measured so far (tests and benchmarks).
    int measuredCount() const { return int(m_widths.size()); }
    int shapedCount() const { return m_shaped; }

private:
    // An upper bound of the text's width; -1 when there is none cheaper than measuring.
    int boundOf(const QString &text) const;

    QFont m_font;
    QFontMetrics m_metrics{QFont()};
    bool m_ready = false;
    int m_widestLatin1 = 0;
    QHash<QString, int> m_widths;
    int m_shaped = 0;
};
