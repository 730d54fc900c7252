// The program's one wildcard matcher, asked directly and through the file access layer.
#include "core/fileaccess.h"
#include "core/wildcard.h"

#include <QtTest>

class TestWildcard : public QObject
{
    Q_OBJECT
private slots:
    void matchesAsWindowsDoes_data();
    void matchesAsWindowsDoes();
    void hasWildcard();
};

void TestWildcard::matchesAsWindowsDoes_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    // "*.*" also matches a name with no dot, and even the empty name, so the dot in this pattern
    // is not required.
    QTest::newRow("star dot star, no dot") << "*.*"
                                           << "README" << true;
    QTest::newRow("star dot star, empty") << "*.*"
                                          << "" << true;
    QTest::newRow("star alone") << "*"
                                << "a.b.c" << true;
    // Letter case never matters.
    QTest::newRow("extension, other case") << "*.zip"
                                           << "a.ZIP" << true;
    // The pattern must cover the whole text, so the extra "x" fails.
    QTest::newRow("extension is matched whole") << "*.zip"
                                                << "c.zipx" << false;
    QTest::newRow("question mark is one character") << "?.zip"
                                                    << "a.zip" << true;
    QTest::newRow("question mark is not two") << "?.zip"
                                              << "ab.zip" << false;
    // "?" needs exactly one character and never matches none.
    QTest::newRow("question mark is not none") << "a?"
                                               << "a" << false;
    // Square brackets have no meaning and match only themselves.
    QTest::newRow("brackets are plain characters") << "[draft]*"
                                                   << "[draft] b.zip" << true;
    QTest::newRow("brackets are no set") << "[ab]*"
                                         << "a" << false;
    // Separators are ordinary characters: "*" spans folder levels and "?" can match a backslash.
    QTest::newRow("star reaches into folders") << "*.txt"
                                               << "snd\\deep\\a.txt" << true;
    QTest::newRow("folder and star") << "saves\\*.sav"
                                     << "SAVES\\deep\\Game1.SAV" << true;
    QTest::newRow("question mark takes a separator") << "a?c"
                                                     << "a\\c" << true;
    // The final "b" must end the text, and here an "x" follows the last "b".
    QTest::newRow("star needs the text after it") << "*a*b"
                                                  << "xaxbx" << false;
    // A "*" that stops too early must retry further on: the second "*" takes "xa", leaving the
    // closing "b".
    QTest::newRow("star comes back for more") << "*a*b"
                                              << "xaxab" << true;
    // Several stars act as one and may match nothing.
    QTest::newRow("stars in a row") << "a**b"
                                    << "ab" << true;
    QTest::newRow("trailing stars match nothing") << "abc**"
                                                  << "abc" << true;
    QTest::newRow("plain text") << "miss20.mis"
                                << "MISS20.MIS" << true;
    QTest::newRow("plain text is whole") << "miss20.mis"
                                         << "miss20.mist" << false;
    // An empty pattern matches only the empty text.
    QTest::newRow("empty pattern, empty text") << ""
                                               << "" << true;
    QTest::newRow("empty pattern") << ""
                                   << "a" << false;
    // A "*" in the pattern is a wildcard, also where the text holds a "*" at that place.
    QTest::newRow("star in the text") << "a*"
                                      << "a*b" << true;
    // A "*" in the text is just a character that the pattern's "*" absorbs.
    QTest::newRow("star in the text, folder") << "saves\\*.sav"
                                              << "saves\\*x.sav" << true;
    // A literal "?" in the text is matched like any other character.
    QTest::newRow("question mark in the text") << "a?c"
                                               << "a?c" << true;
    // Letter case as Unicode folds it, one character for one.
    QTest::newRow("umlaut") << "\u00c4rger*"
                            << "\u00e4RGER.txt" << true;
    // Folding maps one character to one character: capital sharp s matches ß.
    QTest::newRow("capital sharp s") << "\u00df*"
                                     << "\u1e9e.txt" << true;
    // ß never matches the two letters "ss".
    QTest::newRow("sharp s is not two letters") << "\u00df"
                                                << "ss" << false;
    // Capital sigma matches final sigma, since both fold to the same form.
    QTest::newRow("final sigma") << "*\u03a3"
                                 << "\u03bf\u03c2" << true;
    // The Kelvin sign folds to "k".
    QTest::newRow("kelvin sign") << "k*"
                                 << "\u212aelvin" << true;
    QTest::newRow("cyrillic") << "\u0416*.TXT"
                              << "\u0436\u0443\u043a.txt" << true;
    // A character outside the basic plane is one character, also for "?".
    QTest::newRow("question mark, emoji") << "?.txt"
                                          << "\U0001F600.txt" << true;
    // The emoji counts as one character, so two "?" fail.
    QTest::newRow("two question marks, emoji") << "??.txt"
                                               << "\U0001F600.txt" << false;
    QTest::newRow("star before emoji") << "*\U0001F600"
                                       << "ab\U0001F600" << true;
    // Case folding also applies to characters outside the basic plane.
    QTest::newRow("deseret, other case") << "\U00010400*"
                                         << "\U00010428x" << true;
}

void TestWildcard::matchesAsWindowsDoes()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, matches);
    // Three entry points must agree on every row: the compiled pattern, the pattern against text
    // folded beforehand by fold(), and the file access layer's wildcardMatch.
    const WildcardPattern p(pattern);
    QCOMPARE(p.matches(text), matches);
    QCOMPARE(p.matchesFolded(WildcardPattern::fold(text)), matches);
    QCOMPARE(FileAccess::wildcardMatch(pattern, text), matches);
}

void TestWildcard::hasWildcard()
{
    QVERIFY(WildcardPattern::hasWildcard(u"*.sav"));
    QVERIFY(WildcardPattern::hasWildcard(u"game?.sav"));
    // Brackets are not wildcards, so this name has none.
    QVERIFY(!WildcardPattern::hasWildcard(u"[game].sav"));
    // The empty name holds no wildcard.
    QVERIFY(!WildcardPattern::hasWildcard(u""));
}

QTEST_GUILESS_MAIN(TestWildcard)
#include "test_wildcard.moc"
