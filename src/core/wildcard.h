#pragma once

#include <QString>
#include <QStringView>

// The program's one wildcard matcher, Windows style: "*" matches any run of characters,
// "?" any one character, and every other character only itself ("[" included), without
// regard to letter case. "*" and "*.*" match every name, also one without a dot, as on
// Windows. The text is matched whole, and the matcher knows no folder separators: a "*"
// runs across them, so a pattern over a whole archive member path reaches into folders.
class WildcardPattern
{
public:
    explicit WildcardPattern(const QString &pattern);

    bool matches(QStringView text) const { return m_all || matchesFolded(fold(text)); }

    // For a caller that asks several patterns about one text: the text in the form the
    // matcher compares, made once, then given to matchesFolded.
    static QString fold(QStringView text) { return text.toString().toCaseFolded(); }
    bool matchesFolded(QStringView foldedText) const;

    bool matchesEverything() const { return m_all; }
    // Does the text hold a wildcard character at all?
    static bool hasWildcard(QStringView text) { return text.contains(u'*') || text.contains(u'?'); }

private:
    QString m_folded;
    bool m_all;
};
