// fm.ini: its keys, and the release date in every form the file writes it.
#include "notes/fmini.h"

#include <QTest>

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows that its
// namesake fetches with QFETCH.
class TestFmIni : public QObject
{
    Q_OBJECT
private slots:
    void releaseDate_data();
    void releaseDate();
    void keys();
};

void TestFmIni::releaseDate_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("date"); // ISO; empty: none
    // 0x5F5E1000 is 1600000000, the same number as the decimal row. Both are expected to give
    // 2020-09-13, so the value is read as seconds since the Unix epoch.
    QTest::newRow("hex with prefix") << "0x5F5E1000"
                                     << "2020-09-13";
    QTest::newRow("hex without prefix") << "5F5E1000"
                                        << "2020-09-13";
    // Eight characters that are all decimal digits are still read as hex here: 0x50000000 is
    // 1342177280 seconds, which is 2012-07-13.
    QTest::newRow("hex digits only") << "50000000"
                                     << "2012-07-13";
    QTest::newRow("decimal") << "1600000000"
                             << "2020-09-13";
    // Nine digits are read as decimal, unlike the eight-digit row above: 999999999 seconds gives
    // 2001-09-09.
    QTest::newRow("nine decimal digits") << "999999999"
                                         << "2001-09-09";
    QTest::newRow("iso date") << "2020-09-13"
                              << "2020-09-13";
    QTest::newRow("european date") << "13.09.2020"
                                   << "2020-09-13";
    QTest::newRow("american date") << "09/13/2020"
                                   << "2020-09-13";
    QTest::newRow("written out") << "13 September 2020"
                                 << "2020-09-13";
    QTest::newRow("written out, month first") << "September 13, 2020"
                                              << "2020-09-13";
    QTest::newRow("blanks around") << "  0x5F5E1000 "
                                   << "2020-09-13";
    // Zero, a value too large for a date, text and empty input must all give no date rather than
    // an epoch or overflowed one.
    QTest::newRow("before Thief") << "0"
                                  << "";
    QTest::newRow("far future") << "0xFFFFFFFFFFFF"
                                << "";
    QTest::newRow("text") << "soon"
                          << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestFmIni::releaseDate()
{
    QFETCH(QString, value);
    QFETCH(QString, date);
    const std::optional<QDate> d = FmIni::parseReleaseDate(value);
    // Turning a missing date into an empty string lets the single date column cover both found and
    // not-found rows.
    QCOMPARE(d ? d->toString(Qt::ISODate) : QString(), date);
}

void TestFmIni::keys()
{
    // The input mixes \r\n, \n and lone \r line ends. It names NiceName twice in different case,
    // carries a literal backslash-n in Descr, and lists tags split by comma and semicolon with an
    // empty entry and a repeat. It ends with a line that has no key and a line that has no '='.
    const FmIni ini =
        FmIni::parse(QStringLiteral("[fm]\r\nNiceName = The Keep \r\nnicename=Second\r\ninfofile=docs/readme.htm\n"
                                    "Descr=One.\\nTwo.\rTags=heist, city;author:Me,,heist\nReleaseDate=5F5E1000\n"
                                    "Game=thief2\n=x\nnonsense"));
    // The first NiceName wins over the later nicename, and the blank around its value is trimmed.
    QCOMPARE(ini.niceName, QStringLiteral("The Keep"));
    QCOMPARE(ini.infoFile, QStringLiteral("docs/readme.htm"));
    QCOMPARE(ini.description, QStringLiteral("One.\nTwo."));
    // Empty tags and the second "heist" are dropped, and the order of first appearance is kept.
    QCOMPARE(ini.tags, (QStringList{"heist", "city", "author:Me"}));
    QCOMPARE(ini.releaseDate, std::optional<QDate>(QDate(2020, 9, 13)));
    QVERIFY(!ini.isEmpty());
    // A file whose only key is Game counts as empty, so Game alone does not make the file useful.
    QVERIFY(FmIni::parse(QStringLiteral("Game=thief1")).isEmpty());
}

QTEST_GUILESS_MAIN(TestFmIni)
#include "test_fmini.moc"
