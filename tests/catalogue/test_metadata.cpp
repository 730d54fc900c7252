/*
 * Checks the helpers that turn a mission row and the settings file into what the list shows: the
 * settings section name built from a row's name and size, the row fields loaded from that section,
 * the decoding of legacy-encoded titles, and the megabyte and day-number text made by ListFormat.
 * Rows are string lists indexed by MissionColumn and built by archiveRow. The settings tests write
 * a temporary MSBSetting.ini, wrap it in IniFile and Settings, and call LoadRowMetadata on a row.
 * Each data-driven slot gets its cases from the matching _data function through QFETCH columns.
 */
#include "catalogue/listformat.h"
#include "catalogue/missioncolumns.h"
#include "catalogue/missionmetadata.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "core/textcodec.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a row with all Count columns present and empty, so indexing any column is in range; only
// Name, Directory and Size are set, as for an archive row before its metadata is loaded.
QStringList archiveRow(const QString &name, const QString &size)
{
    QStringList r(MissionColumn::Count);
    r[MissionColumn::Name] = name;
    r[MissionColumn::Directory] = QStringLiteral("/fms/");
    r[MissionColumn::Size] = size;
    return r;
}

} // namespace

class TestMetadata : public QObject
{
    Q_OBJECT
private slots:
    void sectionName_data();
    void sectionName();
    void loadRowMetadata_data();
    void loadRowMetadata();
    void originalRowKindLeftAlone();
    void classicSettingsTitles_data();
    void classicSettingsTitles();
    void dosUmlauts();
    void removeChars();
    void decodeMissionText_data();
    void decodeMissionText();

    void megabytes_data();
    void megabytes();
    void megabytesLocale();
    void dayNumber();
};

// With a size, the section is the name, a dot and the size, and every "]" is removed while "["
// stays ("[T1] Heist]" with "1000" gives "[T1 Heist.1000"). Without a size the row is an Original
// one: its leading blank is dropped, "]" is kept, and the name is cut to 30 characters, so the
// 33-character name loses "XYZ".
void TestMetadata::sectionName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("section");
    QTest::newRow("archive") << "Cold Feet"
                             << "2345678"
                             << "Cold Feet.2345678";
    QTest::newRow("] removed, [ kept") << "[T1] Heist]"
                                       << "1000"
                                       << "[T1 Heist.1000";
    QTest::newRow("another archive") << "Into the Maw"
                                     << "1234"
                                     << "Into the Maw.1234";
    QTest::newRow("Original Thief 1") << " Original (Thief 1)"
                                      << ""
                                      << "Original (Thief 1)";
    QTest::newRow("Original Thief 2") << " Original (Thief 2)"
                                      << ""
                                      << "Original (Thief 2)";
    QTest::newRow("long name without size") << " 123456789012345678901234567890XYZ"
                                            << ""
                                            << "123456789012345678901234567890";
    QTest::newRow("] kept without size") << " Orig]"
                                         << ""
                                         << "Orig]";
}

void TestMetadata::sectionName()
{
    QFETCH(QString, name);
    QFETCH(QString, size);
    QFETCH(QString, section);
    QCOMPARE(MissionSectionName(archiveRow(name, size)), section);
}

// In every row here the expected Kind is the stored type followed by "1": "0" when no type is
// stored, and the raw text when it is no number ("x1"). Finished becomes "F" only for finished=1,
// and the date is copied as text. A missing or empty quoted title falls back to the Name, and
// quotes are stripped. The "quoted title" row finds its section even though the case differs.
void TestMetadata::loadRowMetadata_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("expected"); // kind, title, finished, date
    QTest::newRow("nothing stored") << QByteArray() << QStringList{"01", "Into the Maw", "", ""};
    QTest::newRow("all stored") << QByteArray("[Into the Maw.1234]\ntitle=Die Gruft\ntype=2\nfinished=1\ndate=36526\n")
                                << QStringList{"21", "Die Gruft", "F", "36526"};
    QTest::newRow("quoted title") << QByteArray("[into the maw.1234]\ntitle=\"The Maw\"\ntype=1\n")
                                  << QStringList{"11", "The Maw", "", ""};
    QTest::newRow("empty quoted title") << QByteArray("[Into the Maw.1234]\ntitle=\"\"\n")
                                        << QStringList{"01", "Into the Maw", "", ""};
    QTest::newRow("type not a number") << QByteArray("[Into the Maw.1234]\ntype=x\nfinished=0\n")
                                       << QStringList{"x1", "Into the Maw", "", ""};
    QTest::newRow("UTF-8 title") << QByteArray("[Into the Maw.1234]\ntitle=Gr\xC3\xB6\xC3\x9F"
                                               "e\n")
                                 << QStringList{"01",
                                                QString::fromUtf8("Gr\xC3\xB6\xC3\x9F"
                                                                  "e"),
                                                "", ""};
    // A section for another size belongs to another archive, so the row reads as if nothing were
    // stored.
    QTest::newRow("other size, other section")
        << QByteArray("[Into the Maw.999]\ntitle=Old\ntype=2\n") << QStringList{"01", "Into the Maw", "", ""};
}

void TestMetadata::loadRowMetadata()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("MSBSetting.ini");
    // With no data no file is written, which covers a settings file that does not exist.
    if (!ini.isEmpty())
        QVERIFY(TestSupport::writeFile(path, ini));
    IniFile file(path);
    Settings settings(file);
    QStringList row = archiveRow("Into the Maw", "1234");
    // Stale Kind, Finished and Date values prove that each field is overwritten by the load, or
    // cleared when nothing is stored, rather than kept.
    row[MissionColumn::Kind] = "stale";
    row[MissionColumn::Finished] = "F";
    row[MissionColumn::Date] = "1";
    LoadRowMetadata(settings, row);
    QCOMPARE(row[MissionColumn::Kind], expected[0]);
    QCOMPARE(row[MissionColumn::Title], expected[1]);
    QCOMPARE(row[MissionColumn::Finished], expected[2]);
    QCOMPARE(row[MissionColumn::Date], expected[3]);
    // Name and Size form the section key and must come through the load unchanged.
    QCOMPARE(row[MissionColumn::Name], QString("Into the Maw"));
    QCOMPARE(row[MissionColumn::Size], QString("1234"));
}

// An Original row's name starts with a blank, and its section is found without it. Finished is
// still read, but the stored type does not replace Kind "20". The Title falls back to the Name,
// blank included.
void TestMetadata::originalRowKindLeftAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("MSBSetting.ini");
    QVERIFY(TestSupport::writeFile(path, "[Original (Thief 2)]\nfinished=1\ntype=1\n"));
    IniFile file(path);
    Settings settings(file);
    QStringList row(MissionColumn::Count);
    row[MissionColumn::Name] = " Original (Thief 2)";
    row[MissionColumn::Kind] = "20";
    LoadRowMetadata(settings, row);
    QCOMPARE(row[MissionColumn::Kind], QString("20"));
    QCOMPARE(row[MissionColumn::Finished], QString("F"));
    QCOMPARE(row[MissionColumn::Title], QString(" Original (Thief 2)"));
}

void TestMetadata::classicSettingsTitles_data()
{
    // A settings file and what the row's title and Thief 1's folder read as.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("thief1dir");
    // The folder value holds one byte above ASCII that is not among the seven DOS bytes, so it
    // shows how plain values are read, apart from titles.
    const QByteArray t1 = "[options]\nthief1dir=C:\\Spiele\\Caf\xE9\n";
    // In a legacy file the titles go through the DOS byte mapping before they are decoded, while
    // thief1dir, which IniFile reads directly, does not.
    QTest::newRow("classic: DOS letters") << t1 + "[Into the Maw.1234]\ntitle=\"Die Gr\x94\xE1"
                                                  "e \x84\x81\"\n"
                                          << QString::fromUtf8("Die Größe äü") << QString::fromUtf8("C:\\Spiele\\Café");
    QTest::newRow("classic: other letters in the code page")
        << t1 + "[Into the Maw.1234]\ntitle=\"Caf\xE9 \x93x\"\n"
        << QString::fromUtf8("Café “x") << QString::fromUtf8("C:\\Spiele\\Café");
    QTest::newRow("classic: a title in UTF-8") << t1 + "[Into the Maw.1234]\ntitle=\"Gr\xC3\xB6\xC3\x9F"
                                                       "e\"\n"
                                               << QString::fromUtf8("Größe") << QString::fromUtf8("C:\\Spiele\\Café");
    // A file that is valid UTF-8 is read as UTF-8 throughout, and none of its bytes goes through
    // the DOS mapping.
    QTest::newRow("UTF-8 file: never mapped")
        << QByteArray("[options]\nthief1dir=/g/Caf\xC3\xA9\n[Into the Maw.1234]\ntitle=\"\xE2\x80\x9Dx\"\n")
        << QString::fromUtf8("”x") << QString::fromUtf8("/g/Café");
}

void TestMetadata::classicSettingsTitles()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, title);
    QFETCH(QString, thief1dir);
    QTemporaryDir dir;
    const QString path = dir.filePath("MSBSetting.ini");
    QVERIFY(TestSupport::writeFile(path, ini));
    IniFile file(path);
    Settings settings(file);
    // Reading thief1dir before and after ReadLegacyTitlesAsMissionText shows that the rule changes
    // only how titles decode, not other values.
    QCOMPARE(file.ReadString("options", "thief1dir", QString()), thief1dir); // read before the rule is set
    ReadLegacyTitlesAsMissionText(settings);
    QStringList row = archiveRow("Into the Maw", "1234");
    LoadRowMetadata(settings, row);
    QCOMPARE(row[MissionColumn::Title], title);
    QCOMPARE(file.ReadString("options", "thief1dir", QString()), thief1dir);

    // The next write stores the file in UTF-8, the titles as they were read.
    file.WriteInteger("options", "compression level", 5);
    // After the write the whole file must be valid UTF-8 and hold the decoded title. Loading it
    // again with the rule applied must give the same title, so the rule does not map a title that
    // is now UTF-8 a second time.
    const QByteArray written = TestSupport::readFile(path);
    QVERIFY(isValidUtf8(written));
    QVERIFY(QString::fromUtf8(written).contains(title));
    IniFile againFile(path);
    Settings again(againFile);
    ReadLegacyTitlesAsMissionText(again);
    row = archiveRow("Into the Maw", "1234");
    LoadRowMetadata(again, row);
    QCOMPARE(row[MissionColumn::Title], title);
    QCOMPARE(againFile.ReadString("options", "thief1dir", QString()), thief1dir);
}

// All 256 byte values go through DosUmlautsToAnsi. Exactly the seven bytes in changes are replaced
// by their paired value, every other byte comes back as itself, and the length stays the same.
void TestMetadata::dosUmlauts()
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    const QByteArray mapped = DosUmlautsToAnsi(all);
    QCOMPARE(mapped.size(), 256);
    const QHash<int, int> changes{{0x81, 0xFC}, {0x84, 0xE4}, {0x8E, 0xC4}, {0x94, 0xF6},
                                  {0x99, 0xD6}, {0x9A, 0xDC}, {0xE1, 0xDF}};
    for (int i = 0; i < 256; ++i)
        QCOMPARE(int(uchar(mapped[i])), changes.value(i, i));
}

// RemoveChars drops every occurrence of every character in its second argument, for QString and
// QByteArray alike, and keeps the rest in order; an empty input gives an empty result.
void TestMetadata::removeChars()
{
    QCOMPARE(RemoveChars(QString("]a]b]]"), QString("]")), QString("ab"));
    QCOMPARE(RemoveChars(QString("[x]"), QString("]")), QString("[x"));
    QCOMPARE(RemoveChars(QByteArray("a]b\x94"), QByteArray("]\x94")), QByteArray("ab"));
    QCOMPARE(RemoveChars(QString(), QString("]")), QString());
}

// DecodeMissionText keeps raw text that is valid UTF-8. Other text is first passed through the DOS
// byte mapping and then read in the legacy code page, so 0xE1 becomes the DOS sharp s, while a
// byte outside the mapping, such as 0xE9 here, keeps its code-page letter.
void TestMetadata::decodeMissionText_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("text");
    QTest::newRow("DOS o umlaut") << QByteArray("Gr\x94\xE1"
                                                "e")
                                  << QString::fromUtf8("Gr\xC3\xB6\xC3\x9F"
                                                       "e");
    QTest::newRow("UTF-8 untouched") << QByteArray("Gr\xC3\xB6\xC3\x9F"
                                                   "e")
                                     << QString::fromUtf8("Gr\xC3\xB6\xC3\x9F"
                                                          "e");
    QTest::newRow("legacy 0xE1 is the DOS sharp s")
        << QByteArray("Ca\xE1 x\xE9") << QString::fromUtf8("Ca\xC3\x9F x\xC3\xA9");
    // 0x8E 0xA9 maps to bytes that happen to be valid UTF-8; still the legacy reading.
    QTest::newRow("mapped bytes stay legacy") << QByteArray("\x8E\xA9") << QString::fromUtf8("\xC3\x84\xC2\xA9");
    QTest::newRow("plain ASCII") << QByteArray("The Maw") << QString("The Maw");
}

void TestMetadata::decodeMissionText()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, text);
    QCOMPARE(DecodeMissionText(raw), text);
}

// The shown value is the byte count divided by 1048576. Below five integer digits it keeps five
// significant digits with two decimals (1234.5678 gives 1234.6, so "1234.60"; 9999.9995 rounds to
// "10000.00"). Five integer digits round to whole megabytes (12345.76 gives "12346.00"). From six
// digits on it is written as mantissa E exponent with at most five significant digits and no
// trailing zeros (123456.5 gives "1.2346E5"), and 99999.57 rounds up into that form as "1E5".
void TestMetadata::megabytes_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("shown");
    QTest::newRow("1 MB") << "1048576"
                          << "1.00 MB";
    QTest::newRow("half") << "524288"
                          << "0.50 MB";
    QTest::newRow("one and a half") << "1572864"
                                    << "1.50 MB";
    QTest::newRow("zero") << "0"
                          << "0.00 MB";
    QTest::newRow("tiny rounds to zero") << "5000"
                                         << "0.00 MB";
    QTest::newRow("half of a hundredth rounds up") << "5243"
                                                   << "0.01 MB"; // 0.0050001...
    QTest::newRow("just below a half hundredth") << "5242"
                                                 << "0.00 MB"; // 0.00499916
    QTest::newRow("five significant digits") << QString::number(qint64(1234.5678 * 1048576)) << "1234.60 MB";
    QTest::newRow("four integer digits round to 1 decimal")
        << QString::number(9999 * 1048576LL + 1048000) << "10000.00 MB";
    QTest::newRow("five integer digits") << QString::number(12345 * 1048576LL + 800000) << "12346.00 MB";
    QTest::newRow("rounds up into six digits") << QString::number(99999 * 1048576LL + 600000) << "1E5 MB";
    QTest::newRow("six integer digits") << QString::number(123456 * 1048576LL + 524288) << "1.2346E5 MB";
    QTest::newRow("exponent trailing zeros dropped") << QString::number(120000 * 1048576LL) << "1.2E5 MB";
    QTest::newRow("huge") << QString::number(7 * 1048576LL * 1000000000LL) << "7E9 MB";
    // Blanks around the number are ignored, and a minus sign is kept.
    QTest::newRow("blank around") << " 1048576 "
                                  << "1.00 MB";
    QTest::newRow("negative") << "-1048576"
                              << "-1.00 MB";
}

void TestMetadata::megabytes()
{
    QFETCH(QString, size);
    QFETCH(QString, shown);
    // QLocale::c() fixes the decimal point, so the expected strings do not depend on the machine's
    // locale.
    const auto text = ListFormat::FormatMegabytes(size, QLocale::c());
    QVERIFY(text.has_value());
    QCOMPARE(*text, shown);
}

// The locale picks the decimal separator, a comma for German. An empty string, a fractional byte
// count or non-digits give no value at all instead of text.
void TestMetadata::megabytesLocale()
{
    QCOMPARE(*ListFormat::FormatMegabytes("1572864", QLocale(QLocale::German, QLocale::Germany)), QString("1,50 MB"));
    QVERIFY(!ListFormat::FormatMegabytes("", QLocale::c()));
    QVERIFY(!ListFormat::FormatMegabytes("12.5", QLocale::c()));
    QVERIFY(!ListFormat::FormatMegabytes("abc", QLocale::c()));
}

// Day numbers count from the epoch that the second compare pins as day 0, so negative numbers fall
// before it. FormatDayNumber uses the locale's short date format, and the two locales must differ.
// Empty or fractional input gives no value, and so do numbers that are too large or too far before
// the epoch.
void TestMetadata::dayNumber()
{
    QCOMPARE(ListFormat::DayNumberToDate(36526), QDate(2000, 1, 1));
    QCOMPARE(ListFormat::DateToDayNumber(QDate(1899, 12, 30)), 0);
    QCOMPARE(ListFormat::DayNumberToDate(-1), QDate(1899, 12, 29));
    const QLocale de(QLocale::German, QLocale::Germany);
    QCOMPARE(*ListFormat::FormatDayNumber("36526", de), de.toString(QDate(2000, 1, 1), QLocale::ShortFormat));
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    QCOMPARE(*ListFormat::FormatDayNumber("36526", us), us.toString(QDate(2000, 1, 1), QLocale::ShortFormat));
    QVERIFY(*ListFormat::FormatDayNumber("36526", de) != *ListFormat::FormatDayNumber("36526", us));
    QVERIFY(!ListFormat::FormatDayNumber("", de));
    QVERIFY(!ListFormat::FormatDayNumber("1.5", de));
    QVERIFY(!ListFormat::FormatDayNumber("99999999999", de));
    QVERIFY(!ListFormat::FormatDayNumber("-700000", de));
    QVERIFY(ListFormat::FormatDayNumber("2958465", de)); // 9999-12-31
}

QTEST_GUILESS_MAIN(TestMetadata)
#include "test_metadata.moc"
