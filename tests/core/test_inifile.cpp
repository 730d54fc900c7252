/*
 * Tests IniFile, the settings reader and writer. The tests cover parsing of strings, integers and
 * booleans, section and key names that ignore letter case, writes that keep the file's layout,
 * refusal of names and values that would change the file's structure, damaged or unusable files,
 * and batched writes. Each test works on a file in its own QTemporaryDir. Faults come from
 * FileAccess injectors installed through ScopedFault, and FileAccessCounter counts the real reads
 * and writes of one path to show when IniFile serves from memory. Reads follow the file as it is
 * on disk now. Each write outside a batch rewrites the file at once, while a BatchScope defers its
 * writes to one rewrite at commit or when the scope ends.
 */
#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/inifile.h"
#include "core/languageslots.h"
#include "core/languagetable.h"
#include "support/fileaccesscounter.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// The target path for the injectors, set by ScopedFault before an injector is installed.
QString g_faultPath;
// Returning true for the target path makes that access fail.
bool faultOnTarget(const QString &nativePath)
{
    return nativePath == g_faultPath;
}

// Installs a fault on one path for one test and removes it again.
struct ScopedFault
{
    // onRead picks the read injector, and otherwise the write injector is installed. One fault
    // therefore covers reading or writing the path, never both.
    ScopedFault(const QString &path, bool onRead)
    {
        g_faultPath = path;
        if (onRead)
            FileAccess::setReadFaultInjector(faultOnTarget);
        else
            FileAccess::setFaultInjector(faultOnTarget);
    }
    // Both injectors are cleared whichever one was set. A test that leaves early through a failed
    // QCOMPARE still leaves no fault behind.
    ~ScopedFault()
    {
        FileAccess::setReadFaultInjector(nullptr);
        FileAccess::setFaultInjector(nullptr);
        g_faultPath.clear();
    }
};

// A file's modification is only noticed when its stamp changes; make sure it does even
// on file systems with coarse time stamps.
void rewriteBehindTheBack(const QString &path, const QByteArray &bytes)
{
    const QString tmp = path + QStringLiteral(".other");
    QVERIFY(writeFile(tmp, bytes));
    // The old file is removed first because QFile::rename does not overwrite an existing target.
    QFile::remove(path);
    QVERIFY(QFile::rename(tmp, path));
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    void readString_data();
    void readString();
    void readInteger_data();
    void readInteger();
    void readBool_data();
    void readBool();
    void namesIgnoreCase();
    void writeKeepsLayout();
    void blankEdgedValuesRoundTrip_data();
    void blankEdgedValuesRoundTrip();
    void eraseSectionAndDeleteKey();
    void readSectionHasNoByteLimit();
    void unusableFileReadsAsDefaults_data();
    void unusableFileReadsAsDefaults();
    void damagedFileKeepsReadableLines_data();
    void damagedFileKeepsReadableLines();
    void damagedFileIsNotChangedWithoutItsCopy();
    void failedWrite_data();
    void failedWrite();
    void injection_data();
    void injection();
    void refusalSaysWhyInTheLanguage();
    void writeReachesFileAtOnce();
    void reloadsWhenChangedOnDisk();
    void batchWritesOnce();
    void batchWritesWhenErrorLeaves();
    void batchFailureKeepsFirstError();
};

void TestIniFile::readString_data()
{
    QTest::addColumn<QByteArray>("stored"); // the line after "key="
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QByteArray("The Title") << "The Title";
    // Unquoted values lose their leading and trailing blanks and tabs.
    QTest::newRow("blanks around are dropped") << QByteArray("   padded \t") << "padded";
    QTest::newRow("double quotes stripped") << QByteArray("\"The Title\"") << "The Title";
    QTest::newRow("single quotes stripped") << QByteArray("'The Title'") << "The Title";
    // Inside a matching pair of quotes, blanks are kept and only the quotes are dropped.
    QTest::newRow("quotes keep inner blanks") << QByteArray("\" inner \"") << " inner ";
    QTest::newRow("empty quotes") << QByteArray("\"\"") << "";
    QTest::newRow("mismatched quotes kept") << QByteArray("\"The Title'") << "\"The Title'";
    QTest::newRow("lone quote kept") << QByteArray("\"") << "\"";
    // Only the outermost pair is stripped: ""x"" becomes "x".
    QTest::newRow("only one pair stripped") << QByteArray("\"\"x\"\"") << "\"x\"";
    QTest::newRow("equals in value") << QByteArray("a=b") << "a=b";
    QTest::newRow("present but empty") << QByteArray("") << "";
    // Values are limited to 1023 characters, so storing 1024 gives back the first 1023.
    QTest::newRow("1023 kept") << QByteArray(1023, 'x') << QString(1023, u'x');
    QTest::newRow("1024 cut") << QByteArray(1024, 'x') << QString(1023, u'x');
    // The limit applies after the quotes are stripped: 2000 quoted y's give back 1023 y's.
    QTest::newRow("cut after quotes") << ("\"" + QByteArray(2000, 'y') + "\"") << QString(1023, u'y');
    // 1022 letters and then characters outside the basic plane: the cut never leaves
    // half a character behind.
    QTest::newRow("cut keeps characters whole")
        << (QByteArray(1022, 'z') + QString(QStringLiteral("\U0001F600\U0001F600")).toUtf8()) << QString(1022, u'z');
    // Non-ASCII UTF-8 decodes to the same characters.
    QTest::newRow("utf-8") << QString(QStringLiteral("Caf\u00e9 \u65e5\u672c")).toUtf8()
                           << QStringLiteral("Caf\u00e9 \u65e5\u672c");
}

void TestIniFile::readString()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    // The section is written with CRLF line ends. Asking for another key or another section falls
    // back to the default.
    QVERIFY(writeFile(path, "[m.1]\r\nkey=" + stored + "\r\n"));
    IniFile ini(path);
    QCOMPARE(ini.ReadString("m.1", "key", "default"), expected);
    QCOMPARE(ini.ReadString("m.1", "other", "default"), QString("default"));
    QCOMPARE(ini.ReadString("m.2", "key", "default"), QString("default"));
}

void TestIniFile::readInteger_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << "42" << 42;
    QTest::newRow("negative") << "-3" << -3;
    QTest::newRow("plus sign") << "+8" << 8;
    // Hex may be written with 0x, 0X or $, followed by at least one hex digit and nothing else.
    QTest::newRow("0x prefix") << "0x7" << 7;
    QTest::newRow("0X prefix") << "0X1f" << 31;
    QTest::newRow("dollar hex") << "$10" << 16;
    // Hex is taken as a 32-bit pattern in a signed int, so $FFFFFFFF reads as -1. Nine hex digits
    // do not fit and give the default 9999.
    QTest::newRow("hex is the 32-bit pattern") << "$FFFFFFFF" << -1;
    QTest::newRow("hex too wide") << "$100000000" << 9999;
    // Every failed conversion returns the default, here 9999.
    QTest::newRow("0x alone is not hex") << "0x" << 9999;
    QTest::newRow("dollar alone") << "$" << 9999;
    QTest::newRow("no second prefix") << "$0x10" << 9999;
    QTest::newRow("not hex digits") << "0xG" << 9999;
    // The whole value must be a number. Trailing junk, a decimal point or an inner blank make the
    // conversion fail.
    QTest::newRow("junk after digits") << "7abc" << 9999;
    QTest::newRow("decimal point") << "1.5" << 9999;
    QTest::newRow("inner blank") << "1 2" << 9999;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    QTest::newRow("smallest") << "-2147483648" << int(-2147483648ll);
    // One above the int maximum already overflows, and overflow gives the default instead of
    // wrapping.
    QTest::newRow("overflow") << "2147483648" << 9999;
    QTest::newRow("far overflow") << "99999999999999999999999" << 9999;
    QTest::newRow("sign alone") << "-" << 9999;
    QTest::newRow("empty") << "" << 9999;
    // A stored 9999 reads the same as the default, so the default cannot reveal whether the key
    // was present.
    QTest::newRow("marker stored") << "9999" << 9999;
    // Quotes are stripped before conversion, as in ReadString.
    QTest::newRow("quoted number") << "\"5\"" << 5;
}

void TestIniFile::readInteger()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    // The key name contains a blank, and this file uses LF line ends.
    QVERIFY(writeFile(path, "[options]\ncompression level=" + stored.toUtf8() + "\n"));
    IniFile ini(path);
    QCOMPARE(ini.ReadInteger("options", "compression level", 9999), expected);
    QCOMPARE(ini.ReadInteger("options", "absent", 9999), 9999);
}

void TestIniFile::readBool_data()
{
    QTest::addColumn<QString>("stored"); // "<absent>" for no key
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("expected");
    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("0") << "0" << true << false;
    // The value is read as a number: any non-zero value is true, and a zero written in hex is
    // false.
    QTest::newRow("any other number is true") << "-7" << false << true;
    QTest::newRow("hex zero") << "0x0" << true << false;
    // Words are not numbers, so they fall back to the default; "true" with a default of false
    // gives false.
    QTest::newRow("words do not convert") << "true" << false << false;
    QTest::newRow("words take the default") << "no" << true << true;
    QTest::newRow("absent, default true") << "<absent>" << true << true;
    QTest::newRow("absent, default false") << "<absent>" << false << false;
}

void TestIniFile::readBool()
{
    QFETCH(QString, stored);
    QFETCH(bool, def);
    QFETCH(bool, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    QByteArray text = "[m.1]\n";
    if (stored != "<absent>")
        text += "finished=" + stored.toUtf8() + "\n";
    QVERIFY(writeFile(path, text));
    IniFile ini(path);
    QCOMPARE(ini.ReadBool("m.1", "finished", def), expected);
}

void TestIniFile::namesIgnoreCase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    // The file spells the section "Mission directories" and the key "Title", and the writes below
    // use other cases.
    QVERIFY(writeFile(path, "[Mission directories]\n/a=1\n[m.100]\nTitle=\"The Title\"\n"));
    IniFile ini(path);
    ini.WriteBool("mission directories", "/b", true);
    ini.WriteString("M.100", "TITLE", "Other");
    // The new key joins the existing section and follows /a in file order.
    QCOMPARE(ini.ReadSection("MISSION DIRECTORIES"), QStringList({"/a", "/b"}));
    QCOMPARE(ini.ReadString("m.100", "title", "_"), QString("Other"));
    // One section each, under the spelling the file had first; one key, likewise.
    QCOMPARE(ini.ReadSections(), QStringList({"Mission directories", "m.100"}));
    QCOMPARE(ini.ReadSection("m.100"), QStringList({"Title"}));
    // A second accessor rereads the file, to show that the merge reached the disk and not just
    // memory.
    IniFile fresh(path);
    QCOMPARE(fresh.ReadSections(), QStringList({"Mission directories", "m.100"}));

    // Letters beyond ASCII as well, also in names that mix both; keys with their values.
    const QString other = dir.filePath("o.ini");
    // Section names hold non-ASCII letters, a key line has blanks around it, and two keys differ
    // only in letter case.
    QVERIFY(writeFile(other, "[\xc3\x84rger Mission.zip 100]\n Type = 0 \ntitle=\"A \"\ntype=1\n[\xce\xa3 b]\nk=v\n"));
    IniFile mixed(other);
    // A lower-case non-ASCII letter in the asked name matches its upper-case form in the file.
    // "TYPE" takes the first of the two case-equal keys, so the result is 0 and not 1.
    QCOMPARE(mixed.ReadInteger(QStringLiteral("\u00e4RGER MISSION.ZIP 100"), "TYPE", -1), 0);
    QCOMPARE(mixed.ReadString(QStringLiteral("\u03c3 B"), "K", "_"), QString("v"));
    // Only true case variants match; "s" is a different letter.
    QCOMPARE(mixed.ReadString(QStringLiteral("s B"), "K", "_"), QString("_"));
    const QList<QPair<QString, QString>> values{{"Type", "0"}, {"title", "A "}, {"type", "1"}};
    // Pairs come back in file order with the keys spelled as stored, and both case-equal keys are
    // kept. The asked section name is trimmed, and the quoted value keeps its inner blank.
    QCOMPARE(mixed.ReadSectionValues(QStringLiteral(" \u00e4rger mission.zip 100 ")), values);
    QVERIFY(mixed.ReadSectionValues("absent").isEmpty());
}

void TestIniFile::writeKeepsLayout()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    QVERIFY(writeFile(path, "; kept comment\n[options]\nthief1dir=/games/t1\n\n; about missions\n[m.1]\ntype=1\n"));
    IniFile ini(path);
    ini.WriteString("options", "thief1dir", "/games/thief"); // replaced in place
    ini.WriteInteger("options", "compression level", 5);     // appended to its section
    ini.WriteInteger("m.2", "type", 0);                      // new section at the end
    // The comments and the blank line before "; about missions" stay. The new key goes after the
    // last key of its section, ahead of that blank line, and the new section gets a blank line
    // before it.
    QCOMPARE(QString::fromUtf8(readFile(path)),
             QString("; kept comment\n[options]\nthief1dir=/games/thief\ncompression level=5\n\n"
                     "; about missions\n[m.1]\ntype=1\n\n[m.2]\ntype=0\n"));
}

void TestIniFile::blankEdgedValuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    // Bare values lose their edge blanks on read, so these rows pass only if the writer stores
    // them in a form that brings the blanks back.
    QTest::newRow("leading blank: an Original row's name") << " Original (Thief 1)";
    QTest::newRow("trailing blank") << "The file ";
    QTest::newRow("only blanks") << "   ";
    QTest::newRow("tab") << "\tx";
    // Quotes inside the value as well: stripping one pair on read must not remove these.
    QTest::newRow("quotes inside blanks") << " \"x\" ";
    QTest::newRow("empty") << "";
}

void TestIniFile::blankEdgedValuesRoundTrip()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    {
        // This accessor goes out of scope before the next one opens, so the value is read back
        // from the file.
        IniFile ini(path);
        ini.WriteString("options", "last selection", value);
    }
    IniFile fresh(path);
    QCOMPARE(fresh.ReadString("options", "last selection", "@"), value);
}

void TestIniFile::eraseSectionAndDeleteKey()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    // Two sections differ only in letter case, and both belong to one name.
    QVERIFY(writeFile(path, "[window]\ntop=1\nleft=2\n[options]\nlanguage=2\n[WINDOW]\nheight=3\n"));
    IniFile ini(path);
    // Every section matching "Window" in any case is erased; the file keeps only the other
    // section.
    ini.EraseSection("Window");
    QCOMPARE(ini.ReadSections(), QStringList({"options"}));
    QCOMPARE(ini.ReadInteger("window", "top", 9999), 9999);
    QCOMPARE(QString::fromUtf8(readFile(path)), QString("[options]\nlanguage=2\n"));

    {
        // The counter watches this path. An erase of a section that is gone and a delete of an
        // absent key must not rewrite the file.
        TestSupport::FileAccessCounter counter(path);
        ini.EraseSection("window"); // nothing to erase: the file is left alone
        ini.DeleteKey("options", "absent");
        QCOMPARE(counter.writes(), 0);
    }

    // Deleting the last key leaves the section header in place.
    ini.DeleteKey("OPTIONS", "Language");
    QCOMPARE(ini.ReadSection("options"), QStringList());
    QVERIFY(ini.SectionExists("options"));

    // Erased and written again within the same run, as the setup dialog does.
    ini.WriteBool("mission directories", "/fm/a", true);
    // The erase uses a different letter case than the write, and the key written before the erase
    // is gone afterwards.
    ini.EraseSection("Mission directories");
    ini.WriteBool("mission directories", "/fm/b", true);
    IniFile fresh(path);
    QCOMPARE(fresh.ReadSection("mission directories"), QStringList({"/fm/b"}));
}

void TestIniFile::readSectionHasNoByteLimit()
{
    // 400 directories of ~60 characters: far above the 8192 bytes one platform call once
    // returned; every one of them must come back, in file order.
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    QStringList dirs;
    {
        IniFile ini(path);
        // All 400 writes reach the disk in one rewrite at commit.
        IniFile::BatchScope batch(ini);
        for (int i = 0; i < 400; ++i) {
            // Zero-padded to four digits, so file order matches the order of the list.
            dirs << QStringLiteral("/home/player/fan missions/collection %1/somewhere deeper/")
                        .arg(i, 4, 10, QChar(u'0'));
            ini.WriteBool("mission directories", dirs.back(), true);
        }
        batch.commit();
    }
    IniFile fresh(path);
    QCOMPARE(fresh.ReadSection("mission directories"), dirs);
}

void TestIniFile::unusableFileReadsAsDefaults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("empty") << "empty";
    QTest::newRow("binary") << "binary";
    QTest::newRow("unreadable") << "unreadable";
    QTest::newRow("folder in its place") << "folder";
}

void TestIniFile::unusableFileReadsAsDefaults()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("MSBSetting.ini");
    // Five ways the file can be unusable. "binary" holds NUL bytes and bytes that are not UTF-8,
    // with only a bracket fragment near the end.
    if (kind == "empty")
        QVERIFY(writeFile(path, ""));
    else if (kind == "binary")
        QVERIFY(writeFile(path, QByteArray(300, '\0') + QByteArray("\x01\x02\xff\n\0\0[\0", 8)));
    else if (kind == "unreadable")
        QVERIFY(writeFile(path, "[options]\ncompression level=7\n"));
    else if (kind == "folder")
        QVERIFY(QDir().mkdir(path));
    // Only the unreadable case gets a fault, and the pointer keeps it installed until the test
    // ends.
    std::unique_ptr<ScopedFault> fault;
    if (kind == "unreadable")
        fault = std::make_unique<ScopedFault>(path, true);

    // Opening does not throw on these files. Every read gives its default, and ReadSection gives
    // an empty list.
    IniFile ini(path);
    QCOMPARE(ini.ReadInteger("options", "compression level", 9999), 9999);
    QCOMPARE(ini.ReadString("options", "last selection", "@"), QString("@"));
    QCOMPARE(ini.ReadBool("m.1", "finished", true), true);
    QCOMPARE(ini.ReadSection("mission directories"), QStringList());
}

namespace {

// A player's settings as the program writes them.
const QByteArray kPlayerSettings = "[options]\n"
                                   "thief1dir=/games/Thief Gold\n"
                                   "thief2dir=/games/Thief 2\n"
                                   "compression level=5\n"
                                   "\n[mission directories]\n"
                                   "/fm/one=1\n"
                                   "/fm/two=1\n"
                                   "\n[Calendra.1234]\n"
                                   "type=2\n"
                                   "title=\"Calendra's Legacy\"\n"
                                   "finished=1\n"
                                   "\n[Rocksbourg.5678]\n"
                                   "type=1\n"
                                   "finished=1\n";

} // namespace

void TestIniFile::damagedFileKeepsReadableLines_data()
{
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QString>("lostSection"); // the key that can no longer be read
    QTest::addColumn<QString>("lostKey");
    QByteArray oneByte = kPlayerSettings;
    // One NUL replaces the "L" of "Legacy", and only that line is lost.
    oneByte[oneByte.indexOf("Legacy")] = '\0';
    QTest::newRow("one NUL in a title") << oneByte << "Calendra.1234"
                                        << "title";
    // 4096 NULs follow intact text. Nothing is lost, so both lost columns stay empty.
    QByteArray tail = kPlayerSettings + QByteArray(4096, '\0');
    QTest::newRow("a block of NULs after a crash") << tail << QString() << QString();
    QByteArray header = kPlayerSettings;
    // A NUL three bytes into "Rocksbourg" breaks the header itself.
    header[header.indexOf("Rocksbourg") + 3] = '\0';
    // The header is damaged: its keys must not fall into the section before it.
    QTest::newRow("NUL in a section header") << header << "Rocksbourg.5678"
                                             << "type";
    QByteArray legacy = kPlayerSettings;
    // The title gets a byte that is not UTF-8 plus a NUL. The length 8 keeps the NUL, which a C
    // string would cut off.
    legacy.replace(QByteArrayView("Legacy"), QByteArrayView("L\xe9gacy\0", 8)); // not UTF-8 either
    QTest::newRow("NUL in a legacy code page file") << legacy << "Calendra.1234"
                                                    << "title";
}

void TestIniFile::damagedFileKeepsReadableLines()
{
    QFETCH(QByteArray, damaged);
    QFETCH(QString, lostSection);
    QFETCH(QString, lostKey);
    QTemporaryDir dir;
    const QString path = dir.filePath("MSBSetting.ini");
    QVERIFY(writeFile(path, damaged));

    // These checks must hold both before and after the repair, and the lost key gives its default.
    auto checkReadable = [&](IniFile &ini) {
        QCOMPARE(ini.ReadString("options", "thief1dir", ""), QString("/games/Thief Gold"));
        QCOMPARE(ini.ReadString("options", "thief2dir", ""), QString("/games/Thief 2"));
        QCOMPARE(ini.ReadSection("mission directories"), QStringList({"/fm/one", "/fm/two"}));
        QCOMPARE(ini.ReadBool("Calendra.1234", "finished", false), true);
        QCOMPARE(ini.ReadInteger("Calendra.1234", "type", 0), 2);
        if (lostKey != "title")
            QCOMPARE(ini.ReadString("Calendra.1234", "title", "_"), QString("Calendra's Legacy"));
        if (lostSection != "Rocksbourg.5678")
            QCOMPARE(ini.ReadInteger("Rocksbourg.5678", "type", 0), 1);
        if (!lostKey.isEmpty())
            QCOMPARE(ini.ReadString(lostSection, lostKey, "default"), QString("default"));
    };
    IniFile ini(path);
    checkReadable(ini);
    // The same key is read as an integer and as a string from the damaged file.
    QCOMPARE(ini.ReadInteger("Calendra.1234", "finished", 0), 1);
    QCOMPARE(ini.ReadString("Calendra.1234", "finished", ""), QString("1"));
    QCOMPARE(ini.ReadSection("Calendra.1234").contains("type"), true);

    // The first write keeps the file as it was beside it, then repairs it.
    ini.WriteInteger("options", "language", 2);
    // The copy is the damaged file byte for byte, NULs included.
    QCOMPARE(readFile(path + ".bak"), damaged);
    // The rewritten file drops the NULs and keeps every readable line.
    QVERIFY(!readFile(path).contains('\0'));
    IniFile fresh(path);
    checkReadable(fresh);
    QCOMPARE(fresh.ReadInteger("options", "language", 0), 2);
    // The copy is made once: a later write leaves it as it is.
    QVERIFY(writeFile(path + ".bak", "older"));
    fresh.WriteInteger("options", "language", 3);
    QCOMPARE(readFile(path + ".bak"), QByteArray("older"));
}

void TestIniFile::damagedFileIsNotChangedWithoutItsCopy()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("MSBSetting.ini");
    QByteArray damaged = kPlayerSettings;
    damaged[damaged.indexOf("Legacy")] = '\0';
    QVERIFY(writeFile(path, damaged));
    IniFile ini(path);
    // The copy sits beside the file's absolute path with .bak appended. The write injector fails
    // only that copy.
    const QString backup = QFileInfo(path).absoluteFilePath() + ".bak";
    {
        ScopedFault fault(backup, false);
        try {
            // Without its copy, the damaged file must not be rewritten. The write throws
            // SettingsWriteError, naming both the file and the copy.
            ini.WriteInteger("options", "language", 2);
            QFAIL("the damaged file was rewritten without a copy");
        } catch (const SettingsWriteError &e) {
            QVERIFY2(e.text().contains(QFileInfo(path).absoluteFilePath()), qPrintable(e.text()));
            QVERIFY2(e.text().contains(backup), qPrintable(e.text()));
        }
    }
    // Nothing changed on disk, no .bak was left, and the value that failed to write is not held in
    // memory either.
    QCOMPARE(readFile(path), damaged);
    QVERIFY(!QFile::exists(backup));
    QCOMPARE(ini.ReadInteger("options", "language", 0), 0);
    QCOMPARE(ini.ReadString("options", "thief2dir", ""), QString("/games/Thief 2"));
}

void TestIniFile::failedWrite_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only file") << "readonly";
    QTest::newRow("folder in its place") << "folder";
    QTest::newRow("disk full") << "full";
    QTest::newRow("unreadable file is not overwritten") << "unreadable";
}

void TestIniFile::failedWrite()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("MSBSetting.ini");
    const QByteArray before = "[options]\ncompression level=7\n";
    if (kind == "folder")
        QVERIFY(QDir().mkdir(path));
    else
        QVERIFY(writeFile(path, before));
    if (kind == "readonly")
        QVERIFY(FileAccess::setReadOnly(path, true));
    std::unique_ptr<ScopedFault> fault;
    // Disk full is a write fault on the file. Unreadable is a read fault, and the write must not
    // go ahead when the current contents cannot be read.
    if (kind == "full" || kind == "unreadable")
        fault = std::make_unique<ScopedFault>(path, kind == "unreadable");

    IniFile ini(path);
    // Every cause gives this exact text with the absolute path.
    const QString expected =
        QStringLiteral("Unable to write to %1").arg(QDir(dir.path()).absoluteFilePath("MSBSetting.ini"));
    // Runs one operation and requires SettingsWriteError with the expected text; a normal return
    // fails the test.
    auto expectFailure = [&](auto &&op) {
        try {
            op();
            QFAIL("the write did not fail");
        } catch (const SettingsWriteError &e) {
            QCOMPARE(e.text(), expected);
        }
    };
    expectFailure([&] { ini.WriteInteger("options", "compression level", 3); });
    expectFailure([&] { ini.WriteString("m.1", "title", "\"x\""); });
    // In the two skipped cases the file reads as empty, and an erase of an absent section writes
    // nothing, so it would not throw.
    if (kind != "folder" && kind != "unreadable")
        expectFailure([&] { ini.EraseSection("options"); });

    // The fault is removed before the checks, so the accessor can read the file again.
    fault.reset();
    if (kind != "folder") {
        QCOMPARE(readFile(path), before);
        // The accessor holds what is on disk, not the writes that failed.
        QCOMPARE(ini.ReadInteger("options", "compression level", 9999), 7);
        QCOMPARE(ini.ReadString("m.1", "title", "_"), QString("_"));
    }
    // Nothing is left behind beside the file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"MSBSetting.ini"}));
}

void TestIniFile::injection_data()
{
    // Names and values from outside: archive file names become section names, directory
    // paths become keys, titles and names become values. Each either comes back exactly
    // or is refused before anything is written; none adds a section, key or line.
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("refused");
    // Fixed values, used wherever a row varies only one of section, key or value.
    const QString s = "m.100", k = "/fm/dir", v = "1";
    // Refused in section names: line breaks, "]", NUL and the empty name.
    QTest::newRow("section: line break") << "evil\n[options]\ncompression level=1\n[x" << k << v << true;
    QTest::newRow("section: carriage return") << "a\rb" << k << v << true;
    QTest::newRow("section: closing bracket") << "a]\ncompression level=1" << k << v << true;
    QTest::newRow("section: bracket alone") << "a]b" << k << v << true;
    QTest::newRow("section: NUL") << QString("a") + QChar(0) + "b" << k << v << true;
    QTest::newRow("section: empty") << "" << k << v << true;
    // Accepted in section names: "[", "=", a leading blank and ";" all read back exactly.
    QTest::newRow("section: opening bracket") << "[x" << k << v << false;
    QTest::newRow("section: equals") << "a=b.100" << k << v << false;
    QTest::newRow("section: leading blank") << " odd name.100" << k << v << false;
    QTest::newRow("section: semicolon") << ";x.100" << k << v << false;
    QTest::newRow("key: line break") << s << "/fm\n[options]" << v << true;
    // A key cannot hold "=", begin with "[", end in a blank or be empty. Brackets inside it and a
    // leading ";" are fine.
    QTest::newRow("key: equals") << s << "/fm/a=b" << v << true;
    QTest::newRow("key: leading bracket") << s << "[options]" << v << true;
    QTest::newRow("key: trailing blank") << s << "/fm/dir " << v << true;
    QTest::newRow("key: empty") << s << "" << v << true;
    QTest::newRow("key: brackets inside") << s << "/fm/[new]/x]" << v << false;
    QTest::newRow("key: semicolon") << s << ";/fm" << v << false;
    QTest::newRow("key: unicode") << s << "/fm/\u65e5\u672c\u8a9e/Caf\u00e9" << v << false;
    QTest::newRow("value: line break") << s << k << "x\n[options]\ncompression level=1" << true;
    QTest::newRow("value: carriage return") << s << k << "x\r[evil]" << true;
    // U+2028 is refused in a value, like a line break.
    QTest::newRow("value: line separator") << s << k << "x\u2028y" << true;
    // A value may look like a header or a key line, because it stays on its own line after "=".
    QTest::newRow("value: section header") << s << k << "[options]" << false;
    QTest::newRow("value: key and equals") << s << k << "type=2" << false;
    QTest::newRow("value: closing bracket") << s << k << "]" << false;
    QTest::newRow("value: blank-edged") << s << k << "  x  " << false;
}

void TestIniFile::injection()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    const QByteArray before = "[options]\ncompression level=5\n";
    QVERIFY(writeFile(path, before));
    IniFile ini(path);
    if (refused) {
        // The refusal comes before any write, so the file is byte for byte as before.
        QVERIFY_THROWS_EXCEPTION(SettingsValueError, ini.WriteString(section, key, value));
        QCOMPARE(readFile(path), before);
        return;
    }
    ini.WriteString(section, key, value);
    IniFile fresh(path);
    // Exactly one new section with one key, and the existing key keeps its value.
    QCOMPARE(fresh.ReadSections(), QStringList({"options", section}));
    QCOMPARE(fresh.ReadSection("options"), QStringList({"compression level"}));
    QCOMPARE(fresh.ReadSection(section), QStringList({key}));
    QCOMPARE(fresh.ReadString(section, key, "@"), value);
    QCOMPARE(fresh.ReadInteger("options", "compression level", 9999), 5);
}

// A refusal is one text of the language table with the name, the file and the reason,
// itself a text of the table; the program's English where the table has none.
void TestIniFile::refusalSaysWhyInTheLanguage()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    IniFile ini(path);
    const auto refusal = [&](const QString &section, const QString &key, const QString &value) {
        try {
            ini.WriteString(section, key, value);
        } catch (const SettingsValueError &e) {
            return e.text();
        }
        return QString();
    };
    // Cleared so the program's built-in English texts are used.
    ClearLanguageTable();
    QCOMPARE(refusal("m.1", "/fm/a=b", "1"),
             QStringLiteral("The name \"/fm/a=b\" cannot be stored in %1: it contains \"=\".").arg(path));
    // Section names use their own wording, "The section name", in the same pattern.
    QCOMPARE(refusal("a]b", "k", "1"),
             QStringLiteral("The section name \"a]b\" cannot be stored in %1: it contains \"]\".").arg(path));
    QCOMPARE(refusal("m.1", "k ", "1"),
             QStringLiteral("The name \"k \" cannot be stored in %1: it begins or ends with a blank.").arg(path));
    // Only the main text and the "contains" reason are set here.
    SetLang(Text::KeyNotStored, QStringLiteral("Der Name „%1“ kann nicht in %2 gespeichert werden: %3."));
    SetLang(Text::ReasonContains, QStringLiteral("er enthält „%1“"));
    // In the set text, %1 is the name, %2 the file and %3 the reason, which has its own %1 for the
    // character.
    QCOMPARE(refusal("m.1", "/fm/a=b", "1"),
             QStringLiteral("Der Name „/fm/a=b“ kann nicht in %1 gespeichert werden: er enthält „=“.").arg(path));
    // Cleared again so that later tests see the English texts.
    ClearLanguageTable();
    // None of the refused writes created the file.
    QVERIFY(!QFile::exists(path));
}

void TestIniFile::writeReachesFileAtOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    TestSupport::FileAccessCounter counter(path);
    IniFile ini(path);
    QVERIFY(!QFile::exists(path)); // opening writes nothing
    ini.WriteString("options", "thief1dir", "/games/t1");
    QCOMPARE(readFile(path), QByteArray("[options]\nthief1dir=/games/t1\n"));
    ini.WriteString("options", "thief1dir", "/games/t1"); // unchanged: no rewrite
    // Only one write in all: the unchanged value did not trigger a rewrite.
    QCOMPARE(counter.writes(), 1);
}

void TestIniFile::reloadsWhenChangedOnDisk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    QVERIFY(writeFile(path, "[options]\nlanguage=1\n"));
    auto counter = std::make_unique<TestSupport::FileAccessCounter>(path);
    IniFile ini(path);
    {
        QCOMPARE(ini.ReadInteger("options", "language", 0), 1);
        QCOMPARE(ini.ReadInteger("options", "language", 0), 1);
        QCOMPARE(counter->reads(), 1); // reads come from memory while the file stays the same

        // The replaced file is noticed on the next read, which costs one more read.
        rewriteBehindTheBack(path, "[options]\nlanguage=3\n");
        QCOMPARE(ini.ReadInteger("options", "language", 0), 3);
        QCOMPARE(counter->reads(), 2);
        // The counter is dropped here, so the accesses below are not counted.
        counter.reset();
    }

    // A write merges into what is on disk now, not into the old copy.
    rewriteBehindTheBack(path, "[options]\nlanguage=3\nthief2dir=/t2\n");
    // The write merges into the current file, so thief2dir, written behind the accessor's back,
    // survives.
    ini.WriteInteger("options", "compression level", 4);
    IniFile fresh(path);
    QCOMPARE(fresh.ReadString("options", "thief2dir", ""), QString("/t2"));
    QCOMPARE(fresh.ReadInteger("options", "compression level", 0), 4);

    QFile::remove(path);
    // With the file gone, reads give their defaults instead of the contents last held in memory.
    QCOMPARE(ini.ReadInteger("options", "language", 0), 0);
}

void TestIniFile::batchWritesOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    TestSupport::FileAccessCounter counter(path);
    IniFile ini(path);
    {
        IniFile::BatchScope batch(ini);
        for (int i = 0; i < 100; ++i) {
            IniFile::BatchScope inner(ini); // nested scopes write with the outermost
            ini.WriteInteger(QString("m%1.%2").arg(i).arg(i * 10), "type", 0);
            inner.commit();
        }
        // Nothing is on disk before commit.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(ini.ReadInteger("m5.50", "type", -1), 0); // reads see the batch's writes
        batch.commit();
        QVERIFY(QFile::exists(path));
        batch.commit(); // once only
    }
    // One rewrite covers all 100 sections.
    QCOMPARE(counter.writes(), 1);
    IniFile again(path);
    QCOMPARE(again.ReadSections().size(), 100);
    QCOMPARE(again.ReadInteger("m5.50", "type", -1), 0);
}

void TestIniFile::batchWritesWhenErrorLeaves()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    TestSupport::FileAccessCounter counter(path);
    IniFile ini(path);
    try {
        IniFile::BatchScope batch(ini);
        ini.WriteInteger("a.1", "type", 0);
        ini.WriteInteger("b.2", "type", 0);
        ini.WriteInteger("c\n[d].3", "type", 0); // refused: the scan ends here
        QFAIL("the bad name was accepted");
    } catch (const SettingsValueError &) {
    }
    // The exception left the scope, and its end wrote the two accepted sections in one rewrite.
    QCOMPARE(counter.writes(), 1);
    IniFile again(path);
    // Only the sections written before the refusal are in the file.
    QCOMPARE(again.ReadSections(), QStringList({"a.1", "b.2"}));
}

void TestIniFile::batchFailureKeepsFirstError()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    QVERIFY(writeFile(path, "[options]\nlanguage=1\n"));
    IniFile ini(path);
    // The rewrite at the end of the scope fails too; the error the caller sees is the
    // one that left the scope first.
    ScopedFault fault(QFileInfo(path).absoluteFilePath(), false);
    try {
        IniFile::BatchScope batch(ini);
        ini.WriteInteger("a.1", "type", 0);
        // The scope's own failing rewrite, made while this exception is in flight, is swallowed,
        // so the catch below sees "first".
        throw IoError("first");
    } catch (const IoError &e) {
        QCOMPARE(e.text(), QString("first"));
    }
    // The commit reports the failed rewrite to its caller.
    QVERIFY_THROWS_EXCEPTION(SettingsWriteError, [&] {
        IniFile::BatchScope batch(ini);
        ini.WriteInteger("a.1", "type", 0);
        batch.commit();
    }());
    // After the failed commit the file still holds its original text.
    QCOMPARE(readFile(path), QByteArray("[options]\nlanguage=1\n"));
    // A scope that ends without commit and without an error in flight never throws from
    // its destructor: the write fails quietly and what is on disk stays the truth.
    {
        IniFile::BatchScope batch(ini);
        ini.WriteInteger("a.1", "type", 0);
    }
    QCOMPARE(readFile(path), QByteArray("[options]\nlanguage=1\n"));
    // The failed write is not kept in memory either, so the key reads as absent.
    QCOMPARE(ini.ReadInteger("a.1", "type", -1), -1);
    // A compile-time check that the BatchScope destructor is declared not to throw.
    static_assert(std::is_nothrow_destructible_v<IniFile::BatchScope>);
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
