/*
 * Tests the FileAccess layer on a case-sensitive disk. Every call takes a Windows-style path, with
 * backslashes and any letter case, and must match each component against what exists, choosing
 * among several spellings by one fixed rule. init builds a small game tree under a fresh temporary
 * folder before each case. cleanup removes both fault injectors and the tree, so a failure hook
 * set in one case never reaches the next. Further cases cover relative path normalising, wildcard
 * listing, atomic whole-file writes and their refusals, tolerant text reading, change stamps and
 * DOS timestamps.
 */
#include "core/errors.h"
#include "core/fileaccess.h"
#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// The one path the injector fails on; the write and read cases set it to an exactly spelled path
// before installing faultOnTarget.
QString g_faultPath;
// Given to FileAccess as a write or read injector; it reports a fault for the single path in
// g_faultPath and for no other.
bool faultOnTarget(const QString &nativePath)
{
    return nativePath == g_faultPath;
}

// Lists every entry below root, hidden ones included, as paths relative to root. A duplicate
// folder in another case would show up as an extra line.
QStringList tree(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // QDirIterator returns entries in no set order; sorting makes the list comparable.
    out.sort();
    return out;
}

} // namespace

// A game folder as it lies on a Linux disk after a Windows install: folder names in
// whatever case the installer used, asked for in the case the archives use.
class TestFileAccess : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void nativePathResolvesCase_data();
    void nativePathResolvesCase();
    void severalSpellingsPickOneStably();
    void operationsUseExistingSpelling();
    void normalRelativePath_data();
    void normalRelativePath();
    void oneSpellingRule_data();
    void oneSpellingRule();
    void entriesMatchWindowsWildcards_data();
    void entriesMatchWindowsWildcards();
    void writeFileAtomicReplacesWhole();
    void writeFileAtomicRefuses_data();
    void writeFileAtomicRefuses();
    void readTextLines_data();
    void readTextLines();
    void readFailureNamesTheFile();
    void fileStampSeesChanges();
    void dosDateTimeRoundTrip();

private:
    // Held by pointer so that init and cleanup can make and destroy a new folder for every case.
    QTemporaryDir *m_dir = nullptr;
    QString m_root; // ends in "/"
};

void TestFileAccess::init()
{
    m_dir = new QTemporaryDir;
    m_root = m_dir->path() + '/';
    QVERIFY(writeFile(m_root + "Games/Thief2/INTRFACE/English/goals.str", "goals"));
    QVERIFY(writeFile(m_root + "Games/Thief2/Strings/MissFlag.str", "flags"));
    QVERIFY(writeFile(m_root + "Games/Thief2/thief2.exe", "MZ"));
    // An empty upper-case SAVES folder, to be found later by other spellings.
    QVERIFY(QDir().mkpath(m_root + "Games/Thief2/SAVES"));
}

void TestFileAccess::cleanup()
{
    // The injectors are static; they are reset here, so a case that ends early at a failed check
    // cannot leave one installed.
    FileAccess::setFaultInjector(nullptr);
    FileAccess::setReadFaultInjector(nullptr);
    delete m_dir;
    m_dir = nullptr;
}

void TestFileAccess::nativePathResolvesCase_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("expected");
    // Each component that exists takes its on-disk spelling, and the result uses forward slashes.
    QTest::newRow("exact") << "Games/Thief2/thief2.exe"
                           << "Games/Thief2/thief2.exe";
    QTest::newRow("backslashes") << "Games\\Thief2\\Strings\\MissFlag.str"
                                 << "Games/Thief2/Strings/MissFlag.str";
    QTest::newRow("every component in other case") << "games\\thief2\\intrface\\english\\GOALS.STR"
                                                   << "Games/Thief2/INTRFACE/English/goals.str";
    // Only existing components are matched; a new last name keeps the case it was asked in.
    QTest::newRow("new file in existing folder") << "games\\thief2\\intrface\\newmap.pcx"
                                                 << "Games/Thief2/INTRFACE/newmap.pcx";
    // Once one component is missing, everything below it is kept exactly as asked.
    QTest::newRow("new folders below existing ones") << "GAMES\\THIEF2\\obj\\txt16\\a.pcx"
                                                     << "Games/Thief2/obj/txt16/a.pcx";
    // A trailing separator survives as a forward slash.
    QTest::newRow("trailing separator kept") << "games\\thief2\\saves\\"
                                             << "Games/Thief2/SAVES/";
    QTest::newRow("mixed separators") << "games/thief2\\strings/missflag.str"
                                      << "Games/Thief2/Strings/MissFlag.str";
}

void TestFileAccess::nativePathResolvesCase()
{
    QFETCH(QString, asked);
    QFETCH(QString, expected);
    QCOMPARE(FileAccess::nativePath(m_root + asked), m_root + expected);
}

void TestFileAccess::severalSpellingsPickOneStably()
{
    // Both spellings exist, and "Snd" matches neither exactly.
    QVERIFY(QDir().mkpath(m_root + "Games/Thief2/snd"));
    QVERIFY(QDir().mkpath(m_root + "Games/Thief2/SND"));
    const QString first = FileAccess::nativePath(m_root + "games/thief2/Snd/x.wav");
    // With no exact match the lowest spelling by code point wins: 'S' is 0x53 and 's' is 0x73, so
    // SND.
    QCOMPARE(first, m_root + "Games/Thief2/SND/x.wav");
    // Repeated calls give the same answer, so the choice does not depend on listing order.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(FileAccess::nativePath(m_root + "games/thief2/Snd/x.wav"), first);
    // An exact spelling is always taken as it is.
    QCOMPARE(FileAccess::nativePath(m_root + "Games/Thief2/snd/x.wav"), m_root + "Games/Thief2/snd/x.wav");
}

void TestFileAccess::operationsUseExistingSpelling()
{
    // Mixed case, backslashes and a trailing separator, joined with each relative name below.
    const QString game = m_root + "games\\THIEF2\\";
    QVERIFY(FileAccess::fileExists(game + "intrface\\english\\goals.str"));
    QVERIFY(FileAccess::dirExists(game + "intrface\\english"));
    // fileExists is false for a folder, and dirExists is false for a file.
    QVERIFY(!FileAccess::fileExists(game + "intrface\\english"));
    QVERIFY(!FileAccess::dirExists(game + "strings\\missflag.str"));
    QVERIFY(FileAccess::exists(game + "Saves"));
    QCOMPARE(FileAccess::fileSize(game + "STRINGS\\MISSFLAG.STR"), 5);
    // A missing file has size -1.
    QCOMPARE(FileAccess::fileSize(game + "strings\\absent.str"), -1);

    // Writing, creating, copying and moving land in the folders that are there: no
    // second "intrface" or "strings" beside the existing ones.
    QVERIFY(FileAccess::makePath(game + "intrface\\miss20\\english"));
    // Returns nothing; a failure surfaces as an IoError, as the refusal cases below show.
    FileAccess::writeFileAtomic(game + "strings\\missflag.str", "new flags");
    QVERIFY(FileAccess::copyFile(game + "intrface\\english\\goals.str", game + "intrface\\miss20\\goals.str"));
    QVERIFY(FileAccess::moveEntry(game + "intrface\\miss20\\goals.str", game + "saves\\goals.str"));
    QVERIFY(FileAccess::removeFile(game + "THIEF2.EXE"));
    // The new miss20 and english folders keep the asked case, but they sit inside the existing
    // INTRFACE; goals.str has left miss20 for SAVES, and thief2.exe is gone.
    QCOMPARE(tree(m_root + "Games"),
             QStringList({"Thief2", "Thief2/INTRFACE", "Thief2/INTRFACE/English", "Thief2/INTRFACE/English/goals.str",
                          "Thief2/INTRFACE/miss20", "Thief2/INTRFACE/miss20/english", "Thief2/SAVES",
                          "Thief2/SAVES/goals.str", "Thief2/Strings", "Thief2/Strings/MissFlag.str"}));
    QCOMPARE(readFile(m_root + "Games/Thief2/Strings/MissFlag.str"), QByteArray("new flags"));
    // removeEmptyDir matches case as well, so ENGLISH finds the english folder just made.
    QVERIFY(FileAccess::removeEmptyDir(game + "INTRFACE\\MISS20\\ENGLISH"));
    QVERIFY(!FileAccess::removeEmptyDir(game + "intrface\\english")); // not empty: stays
    // Names come back in their on-disk spelling.
    QCOMPARE(FileAccess::entries(game + "intrface"), QStringList({"English", "miss20"}));
}

void TestFileAccess::normalRelativePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "intrface\\goals.str"
                           << "intrface\\goals.str";
    QTest::newRow("forward slashes") << "a/b/c.txt"
                                     << "a\\b\\c.txt";
    QTest::newRow("dot slash") << "./Mossbarrow.Current"
                               << "Mossbarrow.Current";
    QTest::newRow("dot backslash") << ".\\mossbarrow_backup.zip"
                                   << "mossbarrow_backup.zip";
    // Single-dot components drop out anywhere, after either separator.
    QTest::newRow("dots inside") << "a/./b/.\\./c"
                                 << "a\\b\\c";
    // Doubled separators collapse to one.
    QTest::newRow("doubled separators") << "allsaves//x\\\\y.zip"
                                        << "allsaves\\x\\y.zip";
    QTest::newRow("trailing separator") << "snd\\"
                                        << "snd";
    // The leading separator is dropped, so the result is always relative.
    QTest::newRow("leading separator dropped") << "/etc/x"
                                               << "etc\\x";
    // Normalising is textual only: ".." stays and is not resolved against "a".
    QTest::newRow("dot dot kept") << "a/../b"
                                  << "a\\..\\b";
    QTest::newRow("letter case kept") << "SND\\Door.WAV"
                                      << "SND\\Door.WAV";
    QTest::newRow("hidden name kept") << ".hidden/.x"
                                      << ".hidden\\.x";
    // A path made only of dots becomes the empty string.
    QTest::newRow("only dots") << "./."
                               << "";
}

void TestFileAccess::normalRelativePath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(FileAccess::normalRelativePath(path), expected);
}

void TestFileAccess::oneSpellingRule_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("expected");
    const QStringList two{"snd", "SND"};
    // An exact match always wins, even when a lower spelling exists.
    QTest::newRow("exact first") << two << "snd"
                                 << "snd";
    QTest::newRow("exact first, other") << two << "SND"
                                        << "SND";
    QTest::newRow("else the lowest") << two << "Snd"
                                     << "SND";
    // "Snd" is lowest: 'S' (0x53) sorts before 's' (0x73), and the first letter decides.
    QTest::newRow("lowest whatever the order") << QStringList{"sNd", "Snd", "snD"} << "SND"
                                               << "Snd";
    // Case folding covers letters beyond ASCII; U+00C4 sorts before U+00E4, so the upper-case
    // spelling wins.
    QTest::newRow("beyond ASCII") << QStringList{"\u00e4rger", "\u00c4RGER"} << "\u00c4rger"
                                  << "\u00c4RGER";
    // With no case-insensitive match the result is a null QString.
    QTest::newRow("none") << two << "snd2" << QString();
}

// The rule, and the file access layer's paths, which must follow it everywhere.
void TestFileAccess::oneSpellingRule()
{
    QFETCH(QStringList, names);
    QFETCH(QString, wanted);
    QFETCH(QString, expected);
    QCOMPARE(FileAccess::chooseSpelling(wanted, names), expected);
    // Reversing the input must not change the choice.
    std::reverse(names.begin(), names.end());
    QCOMPARE(FileAccess::chooseSpelling(wanted, names), expected);
    // The same names become real folders, so nativePath must apply the identical rule; with no
    // match it keeps the asked spelling.
    for (const QString &n : names)
        QVERIFY(QDir().mkpath(m_root + "spell/" + n));
    QCOMPARE(FileAccess::nativePath(m_root + "spell/" + wanted + "/x"),
             m_root + "spell/" + (expected.isNull() ? wanted : expected) + "/x");
}

void TestFileAccess::entriesMatchWindowsWildcards_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("kinds");
    QTest::addColumn<QStringList>("expected");
    // As on Windows, "*.*" also matches names without a dot such as README. The results are sorted
    // by code point, so 'R', '[' and 'a' come in that order.
    QTest::newRow("star dot star is everything")
        << "*.*" << int(FileAccess::AllEntries)
        << QStringList({"README", "[draft] b.zip", "a.ZIP", "c.zipx", "d.zip", "game0001.sav", "x?.zip"});
    // The extension matches in any case, and the pattern must cover the whole name, so c.zipx is
    // left out.
    QTest::newRow("extension, any case") << "*.zip" << int(FileAccess::AllEntries)
                                         << QStringList({"[draft] b.zip", "a.ZIP", "d.zip", "x?.zip"});
    // Files leaves out the folder d.zip; Dirs below returns only it.
    QTest::newRow("files only") << "*.zip" << int(FileAccess::Files)
                                << QStringList({"[draft] b.zip", "a.ZIP", "x?.zip"});
    QTest::newRow("folders only") << "*" << int(FileAccess::Dirs) << QStringList({"d.zip"});
    // '?' stands for exactly one character, so x?.zip, with two before the dot, is left out.
    QTest::newRow("question mark is one character")
        << "?.zip" << int(FileAccess::AllEntries) << QStringList({"a.ZIP", "d.zip"});
    // Brackets match only themselves and form no character class.
    QTest::newRow("brackets are plain characters")
        << "[draft]*" << int(FileAccess::AllEntries) << QStringList({"[draft] b.zip"});
    QTest::newRow("no match") << "*.mis" << int(FileAccess::AllEntries) << QStringList();
}

void TestFileAccess::entriesMatchWindowsWildcards()
{
    QFETCH(QString, pattern);
    QFETCH(int, kinds);
    QFETCH(QStringList, expected);
    const QString dir = m_root + "FMs/";
    // "x?.zip" is a legal file name on Linux, with a literal question mark.
    for (const char *f : {"a.ZIP", "[draft] b.zip", "c.zipx", "README", "game0001.sav", "x?.zip"})
        QVERIFY(writeFile(dir + f, "z"));
    QVERIFY(QDir().mkpath(dir + "d.zip"));
    // The folder is asked for as "fms" while it was made as "FMs".
    QCOMPARE(FileAccess::entries(m_root + "fms", pattern, kinds), expected);
}

void TestFileAccess::writeFileAtomicReplacesWhole()
{
    const QString path = m_root + "Games/Thief2/Mossbarrow.Current";
    // Every line, the last included, ends in CR LF.
    FileAccess::writeTextLinesAtomic(path, {"/fm/a.zip", "1048576", "/g/intrface/goals.str"});
    QCOMPARE(readFile(path), QByteArray("/fm/a.zip\r\n1048576\r\n/g/intrface/goals.str\r\n"));
    // Shorter content replaces the file whole; no tail of the old text remains.
    FileAccess::writeFileAtomic(path, "short");
    QCOMPARE(readFile(path), QByteArray("short"));
}

void TestFileAccess::writeFileAtomicRefuses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only file") << "readonly";
    QTest::newRow("folder in the way") << "folder";
    QTest::newRow("disk full") << "full";
    QTest::newRow("folder missing") << "nofolder";
}

void TestFileAccess::writeFileAtomicRefuses()
{
    QFETCH(QString, kind);
    QString path = m_root + "Games/Thief2/dromed.cfg";
    QVERIFY(writeFile(path, "old"));
    if (kind == "readonly")
        QVERIFY(FileAccess::setReadOnly(path, true));
    if (kind == "folder") {
        QFile::remove(path);
        // A folder now sits where the file should go.
        QVERIFY(QDir().mkdir(path));
    }
    if (kind == "full") {
        // The write injector fails writes to the target, as a full disk would.
        g_faultPath = path;
        FileAccess::setFaultInjector(faultOnTarget);
    }
    if (kind == "nofolder")
        path = m_root + "Games/Thief2/absent/dromed.cfg";
    try {
        FileAccess::writeFileAtomic(path, "new");
        QFAIL("the write did not fail");
    } catch (const IoError &e) {
        // The error text must name the path as it was asked, so the message points at the file.
        QVERIFY2(e.text().contains(path), qPrintable(e.text()));
    }
    if (kind == "readonly" || kind == "full")
        QCOMPARE(readFile(path), QByteArray("old"));
    // No temporary file is left beside the target.
    QCOMPARE(FileAccess::entries(m_root + "Games/Thief2", "dromed*"), QStringList({"dromed.cfg"}));
}

void TestFileAccess::readTextLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList({"a", "b"});
    QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList({"a", "b"});
    QTest::newRow("no final line end") << QByteArray("a\r\nb") << QStringList({"a", "b"});
    // Empty lines inside are kept, but the final CR LF adds no empty line at the end.
    QTest::newRow("empty lines kept") << QByteArray("\r\n\r\nc\r\n") << QStringList({"", "", "c"});
    // Leading blanks are not trimmed.
    QTest::newRow("blanks kept") << QByteArray(" Original\r\n-1\r\n") << QStringList({" Original", "-1"});
    // An empty file yields an empty list.
    QTest::newRow("empty file") << QByteArray() << QStringList();
    // The UTF-8 byte order mark is dropped, and the rest is decoded as UTF-8.
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF/fm/Caf\xC3\xA9.zip\r\n")
                                     << QStringList({QStringLiteral("/fm/Caf\u00e9.zip")});
    // A byte that is not valid UTF-8 is read through a single-byte legacy code page instead of
    // failing.
    QTest::newRow("legacy code page") << QByteArray("C:\\FMs\\Caf\xE9.zip\r\n")
                                      << QStringList({QStringLiteral("C:\\FMs\\Caf\u00e9.zip")});
}

void TestFileAccess::readTextLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    const QString path = m_root + "Games/Thief2/install.cfg";
    QVERIFY(writeFile(path, bytes));
    // The file is read back through an upper-case path.
    QCOMPARE(FileAccess::readTextLines(m_root + "GAMES/THIEF2/INSTALL.CFG"), lines);
}

void TestFileAccess::readFailureNamesTheFile()
{
    const QString path = m_root + "Games/Thief2/install.cfg";
    QVERIFY(writeFile(path, "language english\r\n"));
    g_faultPath = path;
    // The read injector fails reads of this one file.
    FileAccess::setReadFaultInjector(faultOnTarget);
    try {
        FileAccess::readTextLines(path);
        QFAIL("the read did not fail");
    } catch (const IoError &e) {
        // The read error names the file, just as the write error does.
        QVERIFY2(e.text().contains(path), qPrintable(e.text()));
    }
    // Removed before the next checks, so their failures come from the file system itself.
    FileAccess::setReadFaultInjector(nullptr);
    // A missing file and a folder both raise IoError on a read.
    QVERIFY_THROWS_EXCEPTION(IoError, FileAccess::readFile(m_root + "Games/Thief2/absent.cfg"));
    QVERIFY_THROWS_EXCEPTION(IoError, FileAccess::readFile(m_root + "Games/Thief2/SAVES"));
}

void TestFileAccess::fileStampSeesChanges()
{
    const QString path = m_root + "Games/Thief2/install.cfg";
    // A missing file gives a stamp with exists false.
    QCOMPARE(FileAccess::fileStamp(path).exists, false);
    QVERIFY(writeFile(path, "one"));
    const FileAccess::FileStamp a = FileAccess::fileStamp(path);
    QVERIFY(a.exists && a.isFile);
    // Two stamps of an unchanged file compare equal.
    QCOMPARE(FileAccess::fileStamp(path), a);
    // Same size, replaced by a rename, within the same second: still another version.
    FileAccess::writeFileAtomic(path, "two");
    QVERIFY(!(FileAccess::fileStamp(path) == a));
    // A folder, asked for in other case, has a stamp with exists true and isFile false.
    const FileAccess::FileStamp dir = FileAccess::fileStamp(m_root + "games/thief2/saves");
    QVERIFY(dir.exists && !dir.isFile);
}

void TestFileAccess::dosDateTimeRoundTrip()
{
    // 2004-08-15 13:37:42 (seconds are stored in steps of two).
    const quint32 dos = (quint32(2004 - 1980) << 25) | (8u << 21) | (15u << 16) | (13u << 11) | (37u << 5) | 21u;
    const QDateTime t = FileAccess::fromDosDateTime(dos);
    QCOMPARE(t, QDateTime(QDate(2004, 8, 15), QTime(13, 37, 42)));
    // The round trip is exact because 42 is even.
    QCOMPARE(FileAccess::toDosDateTime(t), dos);
    const QString path = m_root + "Games/Thief2/SAVES/game0001.sav";
    QVERIFY(writeFile(path, "save"));
    // Set through a different spelling and read through the exact one, so both calls resolve case.
    QVERIFY(FileAccess::setDosDateTime(m_root + "games/thief2/saves/GAME0001.SAV", dos));
    QCOMPARE(FileAccess::dosDateTime(path), qint64(dos));
    // A missing file gives -1.
    QCOMPARE(FileAccess::dosDateTime(m_root + "Games/Thief2/SAVES/absent.sav"), qint64(-1));
    // Before 1980 there is no DOS date: the earliest one stands in.
    QCOMPARE(FileAccess::toDosDateTime(QDateTime(QDate(1970, 1, 2), QTime(0, 0))), (1u << 21) | (1u << 16));
}

// Runs the cases under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestFileAccess)
#include "test_fileaccess.moc"
