/*
 * Fills a QTest data table with archive member names and with whether each may be written under a
 * base folder, so that the same rows drive the checks of every archive format. A _data slot calls
 * addMemberNameRows, and the test slot then fetches the columns "member" and "safe" by those
 * names.
 */
#pragma once

// The member names an archive may hold, hostile ones among them, and whether each may be
// written under a folder: one table, run against every archive format the component
// reads (test_zipnames on the rule itself and zip archives, test_archiveformats on 7z).
#include <QString>
#include <QTest>

inline void addMemberNameRows()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << QStringLiteral("intrface\\goals.str") << true;
    QTest::newRow("forward slashes") << QStringLiteral("a/b/c.txt") << true;
    QTest::newRow("dots inside a name") << QStringLiteral("a..b.txt") << true;
    QTest::newRow("hidden file") << QStringLiteral(".hidden") << true;
    QTest::newRow("single dot folder") << QStringLiteral(".\\a.txt") << true;
    // Unlike the Prn and com9.dat rows below, these names only contain device-like parts or use
    // the numbers 10 and 0, and they are expected to pass.
    QTest::newRow("device-like names") << QStringLiteral("icon.txt\\console.log\\com10.txt\\lpt0") << true;
    QTest::newRow("non-ascii") << QStringLiteral("M\u00e4rchen\\\u65e5.txt") << true;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("three dots") << QStringLiteral("a\\...\\b") << false;
    QTest::newRow("parent at end") << QStringLiteral("a\\..") << false;
    QTest::newRow("unc") << QStringLiteral("\\\\server\\share\\x") << false;
    QTest::newRow("colon") << QStringLiteral("file.txt:stream") << false;
    QTest::newRow("prn") << QStringLiteral("Prn") << false;
    QTest::newRow("com9 with extension") << QStringLiteral("x\\com9.dat") << false;
    // The superscript one is a distinct character from the digit 1, yet the name is still expected
    // to be refused like COM1.
    QTest::newRow("superscript port") << QStringLiteral("COM\u00b9") << false;
    QTest::newRow("conout") << QStringLiteral("CONOUT$") << false;
    // The NUL character is put in with arg, between "a" and "b".
    QTest::newRow("nul char") << QString(QStringLiteral("a%1b")).arg(QChar(0)) << false;
    QTest::newRow("unit separator") << QStringLiteral("a\x1f") << false;
    QTest::newRow("delete") << QStringLiteral("snd\\door\x7f.wav") << false;
    QTest::newRow("next line (C1)") << QStringLiteral("snd\\door\u0085.wav") << false;
    QTest::newRow("empty") << QString() << false;
    // Once the dot parts are dropped, nothing is left to name a file, so the row is refused like
    // the empty name above it.
    QTest::newRow("nothing but dots and separators") << QStringLiteral("./.") << false;
    QTest::newRow("parent behind dot folders") << QStringLiteral("./a/.//../../x") << false;
    // Empty and dot parts between doubled separators must not hide the aux part. The next row
    // shows that doubled separators alone pass.
    QTest::newRow("device behind doubled separators") << QStringLiteral("a//.\\\\aux") << false;
    QTest::newRow("doubled separators") << QStringLiteral("a//b\\\\c.txt") << true;
}
