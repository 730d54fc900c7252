/*
 * Tests the Wine layer of the program: finding the prefix that holds a folder, reading a prefix's
 * drive links, turning Unix paths into Windows form and back, choosing a code page from the locale
 * and encoding paths with it, building game-file paths with warnings or refusals, and splitting
 * and resolving a launch command. init runs before every test and every data row. It gives each a
 * fresh random folder under one temporary directory, with a prefix made by
 * TestSupport::makeWinePrefix. It also refills the language table with bare templates whose "|"
 * marks show each argument's place. initTestCase puts the process in the C locale, so LC_ALL, set
 * per test through ScopedEnvironmentVariable, alone decides the code page.
 */
#include "support/testsupport.h"

#include "core/errors.h"
#include "core/languageslots.h"
#include "core/languagetable.h"
#include "platform/gamecodepage.h"
#include "platform/gamefilepath.h"
#include "platform/launchcommand.h"
#include "platform/launcher.h"
#include "platform/wineprefix.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>

using TestSupport::ScopedEnvironmentVariable;
using TestSupport::writeFile;

namespace {

// "/a/b/" -> "Z:\a\b\": a Unix path through a Z: drive on "/".
QString onZ(const QString &unixPath)
{
    // The copy is needed because QString::replace works in place and the parameter is const; for
    // "/tmp/r/" the result is "Z:\tmp\r\", the form windowsForm puts in place of "@".
    QString p = unixPath;
    return QStringLiteral("Z:") + p.replace(u'/', u'\\');
}

// Writes the script and leaves only the owner's read, write and execute bits, so FindLaunchProgram
// finds an executable file in the test's PATH; "notexec", written without this helper, lacks the
// execute bit and is passed over.
void makeExecutable(const QString &path, const QByteArray &script)
{
    QVERIFY(writeFile(path, script));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

} // namespace

// Each slot is one test; a *_data slot feeds rows to the slot of the same name, and init runs
// before every row, so no row sees folders an earlier row made.
class TestWinePrefix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void prefixHoldingAFolder();
    void drivesOfAPrefix();
    void windowsForm_data();
    void windowsForm();
    void backToUnix_data();
    void backToUnix();
    void prefixOfAGameFolder();
    void codePageOfALocale_data();
    void codePageOfALocale();
    void wineTakesTheCodePageFromLcAll();
    void charactersACodePageCannotHold_data();
    void charactersACodePageCannotHold();
    void pathsForGameFiles();
    void launchCommandSplitAndFound();
    void launchCommandResolution();

private:
    // Deleted with everything below it when the test object goes; each test only adds its own
    // random subfolder inside it.
    QTemporaryDir m_tmp;
    // Canonical so that expected paths built from it match what the code under test returns after
    // following links, as in the "games-link" and "link" cases.
    QString m_root;   // canonical, ends in "/"
    // Carries no trailing separator, so it compares directly with WinePrefix::root() and
    // WinePrefix::holding().
    QString m_prefix; // a stand-in prefix with c: and z:
};

void TestWinePrefix::initTestCase()
{
    // Wine's code page follows the locale: the tests choose theirs through LC_ALL alone.
    std::setlocale(LC_ALL, "C");
}

void TestWinePrefix::init()
{
    // A random number per call keeps tests and rows apart although m_tmp lives for the whole run;
    // each gets its own prefix, bin and game folders.
    m_root = QFileInfo(m_tmp.path()).canonicalFilePath() + u'/' +
             QString::number(QRandomGenerator::global()->generate()) + u'/';
    QVERIFY(QDir().mkpath(m_root));
    m_prefix = m_root + "prefix";
    QVERIFY(TestSupport::makeWinePrefix(m_prefix));
    // Emptying the table first means every message text comes only from the templates below, so
    // expected strings such as "unreachable <path>|<prefix>" can be compared literally.
    ClearLanguageTable();
    SetLang(Text::UnencodablePath, "refused %1|%2|%3|%4");
    SetLang(Text::UnreachablePath, "unreachable %1|%2");
    SetLang(Text::LaunchCommandMissing, "missing %1|%2");
    // Used as the install hint that LaunchCommandMissingMessage appends; whether it appears tells
    // the "wine" case from other programs.
    SetLang(Text::WinePackage, "apt install wine");
}

void TestWinePrefix::prefixHoldingAFolder()
{
    QVERIFY(QDir().mkpath(m_prefix + "/drive_c/Games/Thief"));
    // The trailing separator is ignored and the result carries none; the second call shows that a
    // path not made yet below drive_c still belongs to the prefix.
    QCOMPARE(WinePrefix::holding(m_prefix + "/drive_c/Games/Thief/"), m_prefix);
    QCOMPARE(WinePrefix::holding(m_prefix + "/drive_c/Games/Not there yet"), m_prefix);
    // An empty QString means no prefix holds the path.
    QCOMPARE(WinePrefix::holding(m_root + "elsewhere/Thief"), QString());
    // A folder with drive_c but no dosdevices is no prefix.
    QVERIFY(QDir().mkpath(m_root + "half/drive_c/Thief"));
    QCOMPARE(WinePrefix::holding(m_root + "half/drive_c/Thief"), QString());
    // A nested prefix is the nearer one.
    QVERIFY(TestSupport::makeWinePrefix(m_prefix + "/drive_c/inner"));
    // The prefix nearest the path wins, although the outer one also contains it.
    QCOMPARE(WinePrefix::holding(m_prefix + "/drive_c/inner/drive_c/T"), m_prefix + "/drive_c/inner");
    // Reached through a link into the prefix.
    QVERIFY(QFile::link(m_prefix + "/drive_c/Games", m_root + "games-link"));
    // The link is followed first: by name the path lies outside m_prefix, on disk it lies inside
    // drive_c.
    QCOMPARE(WinePrefix::holding(m_root + "games-link/Thief"), m_prefix);
}

void TestWinePrefix::drivesOfAPrefix()
{
    QVERIFY(QDir().mkpath(m_root + "data/games"));
    // Of these entries only c and d become drives: "../drive_c" is taken relative to dosdevices,
    // "D:" is read without regard to case, e: points to a folder that does not exist, and com1 and
    // "f::" are not drive-letter links.
    QVERIFY(TestSupport::makeWinePrefix(m_root + "p2", {{"c:", "../drive_c"},
                                                        {"D:", m_root + "data/games"},
                                                        {"e:", m_root + "nothing"},
                                                        {"com1", "/dev/ttyS0"},
                                                        {"f::", m_root + "data"}}));
    // Given with a trailing separator; root() drops it.
    const WinePrefix prefix(m_root + "p2/");
    QCOMPARE(prefix.root(), m_root + "p2");
    QCOMPARE(prefix.drives().size(), 2);
    // Letters come back lower case, "D:" as 'd'.
    QCOMPARE(prefix.drives()[0].letter, QChar(u'c'));
    QCOMPARE(prefix.drives()[0].folder, m_root + "p2/drive_c");
    QCOMPARE(prefix.drives()[1].letter, QChar(u'd'));
    QCOMPARE(prefix.drives()[1].folder, m_root + "data/games");

    // A prefix Wine has not made yet gets the drives of a new one.
    const WinePrefix fresh(m_root + "new");
    QCOMPARE(fresh.drives().size(), 2);
    QCOMPARE(fresh.drives()[0].folder, m_root + "new/drive_c");
    QCOMPARE(fresh.drives()[1].folder, QStringLiteral("/"));
}

// Each row names a path under the test root and its expected Windows text; all rows expect
// reachable, and they cover paths below drive_c, a path outside the prefix and one reached through
// a link.
void TestWinePrefix::windowsForm_data()
{
    QTest::addColumn<QString>("path");     // below the test's root
    QTest::addColumn<QString>("expected"); // "@" stands for the root in Z: form
    QTest::addColumn<bool>("reachable");
    QTest::newRow("in drive_c") << "prefix/drive_c/Games/Thief/crfs"
                                << "C:\\Games\\Thief\\crfs" << true;
    QTest::newRow("trailing separator kept") << "prefix/drive_c/Games/Thief/"
                                             << "C:\\Games\\Thief\\" << true;
    QTest::newRow("drive_c itself") << "prefix/drive_c/"
                                    << "C:\\" << true;
    // The folder New is never made, so the conversion must not require the path to exist.
    QTest::newRow("not made yet") << "prefix/drive_c/New/crfs"
                                  << "C:\\New\\crfs" << true;
    // Outside the prefix the path goes through the Z: drive: with root "/tmp/r/" the expected text
    // becomes "Z:\tmp\r\games\Thief\crfs".
    QTest::newRow("outside: Z: maps /") << "games/Thief/crfs"
                                        << "@games\\Thief\\crfs" << true;
    // Non-ASCII characters stay as text here; turning them into bytes for a code page is
    // GameCodePage's part.
    QTest::newRow("beyond ASCII") << "prefix/drive_c/Jeux vidéo/Thief"
                                  << "C:\\Jeux vidéo\\Thief" << true;
    QTest::newRow("through a link into drive_c") << "link/Thief"
                                                 << "C:\\Games\\Thief" << true;
}

void TestWinePrefix::windowsForm()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QFETCH(bool, reachable);
    QVERIFY(QDir().mkpath(m_prefix + "/drive_c/Games/Thief"));
    QVERIFY(QDir().mkpath(m_root + "games/Thief"));
    // Gives the link row a path outside the prefix that resolves to drive_c/Games, so toWindows
    // must follow the link to produce a C: path.
    QFile::link(m_prefix + "/drive_c/Games", m_root + "link");
    const WindowsPath w = WinePrefix(m_prefix).toWindows(m_root + path);
    // "@" is replaced only here because the random root is known only at run time.
    QCOMPARE(w.text, QString(expected).replace("@", onZ(m_root)));
    QCOMPARE(w.reachable, reachable);
}

// Each row gives a path as a game file might hold it and the Unix path toUnix should return;
// anything toUnix cannot map (a Unix path, a drive the prefix lacks or a relative name) comes back
// unchanged.
void TestWinePrefix::backToUnix_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("expected"); // "@" stands for the test's root
    QTest::newRow("drive form") << "C:\\Games\\Thief\\crfs"
                                << "@prefix/drive_c/Games/Thief/crfs";
    // Each name is matched against the folders on disk without regard to case and the disk
    // spelling is returned, with the trailing separator kept.
    QTest::newRow("letter case as on disk") << "c:\\GAMES\\thief\\"
                                            << "@prefix/drive_c/Games/Thief/";
    QTest::newRow("forward slashes") << "C:/Games/Thief/x.mis"
                                     << "@prefix/drive_c/Games/Thief/x.mis";
    // The "\\?\" long-path prefix is dropped before the drive letter is read.
    QTest::newRow("long path prefix") << "\\\\?\\C:\\Games"
                                      << "@prefix/drive_c/Games";
    QTest::newRow("Z: is the root") << "Z:\\tmp\\x"
                                    << "/tmp/x";
    QTest::newRow("drive root") << "C:\\"
                                << "@prefix/drive_c/";
    QTest::newRow("Unix path unchanged") << "/home/x/Thief/"
                                         << "/home/x/Thief/";
    QTest::newRow("drive the prefix lacks") << "Q:\\Thief"
                                            << "Q:\\Thief";
    QTest::newRow("relative unchanged") << "crfs"
                                        << "crfs";
}

void TestWinePrefix::backToUnix()
{
    QFETCH(QString, written);
    QFETCH(QString, expected);
    QVERIFY(QDir().mkpath(m_prefix + "/drive_c/Games/Thief"));
    // The prefix is built anew for every row; "@" in the expected value becomes the root, which
    // already ends in "/".
    QCOMPARE(WinePrefix(m_prefix).toUnix(written), QString(expected).replace("@", m_root));
    // Both directions meet.
    const QString inside = m_prefix + "/drive_c/Games/Thief/crfs";
    // toWindows followed by toUnix gives back the starting path, so a path written into a game
    // file reads back to the same folder.
    QCOMPARE(WinePrefix(m_prefix).toUnix(WinePrefix(m_prefix).toWindows(inside).text), inside);
}

void TestWinePrefix::prefixOfAGameFolder()
{
    QVERIFY(QDir().mkpath(m_prefix + "/drive_c/Thief"));
    const QString other = m_root + "other";
    {
        // Inside a prefix: that prefix, whatever the environment names.
        ScopedEnvironmentVariable env("WINEPREFIX", QFile::encodeName(other));
        // The folder lies inside m_prefix, so the prefix found on disk overrules the one
        // WINEPREFIX names.
        QCOMPARE(WinePrefix::forFolder(m_prefix + "/drive_c/Thief/").root(), m_prefix);
        // Outside: the environment's.
        QCOMPARE(WinePrefix::forFolder(m_root + "games/Thief/").root(), other);
    }
    // With WINEPREFIX empty and HOME pointing into the test root, the prefix falls back to the
    // .wine folder in HOME.
    ScopedEnvironmentVariable env("WINEPREFIX", QByteArray());
    ScopedEnvironmentVariable home("HOME", QFile::encodeName(m_root + "home"));
    QCOMPARE(WinePrefix::forFolder(m_root + "games/Thief/").root(), m_root + "home/.wine");
}

// Maps locale names, as LC_ALL would give them, to Windows code pages: C and POSIX, with or
// without a charset, give 1252, an "@latin" modifier moves Serbian from 1251 to 1250, and a
// language with no such code page gets 65001, UTF-8.
void TestWinePrefix::codePageOfALocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("codePage");
    QTest::newRow("C") << "C" << 1252;
    QTest::newRow("C.UTF-8") << "C.UTF-8" << 1252;
    QTest::newRow("POSIX") << "POSIX" << 1252;
    QTest::newRow("English") << "en_US.UTF-8" << 1252;
    QTest::newRow("French") << "fr_FR.UTF-8" << 1252;
    QTest::newRow("German with modifier") << "de_DE@euro" << 1252;
    QTest::newRow("Polish") << "pl_PL" << 1250;
    QTest::newRow("Czech") << "cs_CZ.UTF-8" << 1250;
    QTest::newRow("Russian") << "ru_RU.UTF-8" << 1251;
    QTest::newRow("Ukrainian") << "uk_UA.UTF-8" << 1251;
    QTest::newRow("Serbian") << "sr_RS.UTF-8" << 1251;
    QTest::newRow("Serbian Latin") << "sr_RS.UTF-8@latin" << 1250;
    QTest::newRow("Greek") << "el_GR.UTF-8" << 1253;
    QTest::newRow("Turkish") << "tr_TR.UTF-8" << 1254;
    QTest::newRow("Hebrew") << "he_IL.UTF-8" << 1255;
    QTest::newRow("Arabic") << "ar_EG.UTF-8" << 1256;
    QTest::newRow("Lithuanian") << "lt_LT.UTF-8" << 1257;
    QTest::newRow("Vietnamese") << "vi_VN" << 1258;
    QTest::newRow("Thai") << "th_TH.UTF-8" << 874;
    QTest::newRow("Japanese") << "ja_JP.UTF-8" << 932;
    QTest::newRow("Chinese, China") << "zh_CN.UTF-8" << 936;
    QTest::newRow("Chinese, Taiwan") << "zh_TW.UTF-8" << 950;
    QTest::newRow("Korean") << "ko_KR.EUC-KR" << 949;
    QTest::newRow("Hindi: Unicode only") << "hi_IN.UTF-8" << 65001;
}

void TestWinePrefix::codePageOfALocale()
{
    QFETCH(QString, locale);
    QFETCH(int, codePage);
    // forLocale is given the whole name, charset and modifier included, and must look past them to
    // the language and territory.
    QCOMPARE(GameCodePage::forLocale(locale), codePage);
    // Every one of them can be written.
    QVERIFY(!GameCodePage(codePage).encode(QStringLiteral("C:\\Games")).isEmpty());
}

// current() reads LC_ALL from the environment at each call, so a scoped change takes effect at
// once; with LC_ALL empty the result is 1252, as in the C locale.
void TestWinePrefix::wineTakesTheCodePageFromLcAll()
{
    // In the plain C locale Wine reads the name LC_ALL gives, installed or not.
    ScopedEnvironmentVariable all("LC_ALL", "ru_RU.UTF-8");
    QCOMPARE(GameCodePage::current().number(), 1251);
    ScopedEnvironmentVariable plain("LC_ALL", QByteArray());
    QCOMPARE(GameCodePage::current().number(), 1252);
}

// Each row gives a code page, a text, the characters it cannot hold and, only when all fit, the
// expected bytes; the unencodable string holds each character once in order of first appearance,
// so "日本日本語" gives "日本語".
void TestWinePrefix::charactersACodePageCannotHold_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unencodable");
    QTest::addColumn<QByteArray>("bytes"); // when everything fits
    QTest::newRow("ASCII") << 1252 << "C:\\Games\\Thief\\crfs"
                           << "" << QByteArray("C:\\Games\\Thief\\crfs");
    QTest::newRow("Western") << 1252 << "C:\\Jeux vidéo\\Spiele ß"
                             << "" << QByteArray("C:\\Jeux vid\xe9o\\Spiele \xdf");
    QTest::newRow("Euro sign") << 1252 << "€"
                               << "" << QByteArray("\x80");
    // é fits in 1252, so only the Cyrillic letters are listed.
    QTest::newRow("Cyrillic in Western") << 1252 << "C:\\Игры\\Thief é"
                                         << "Игры" << QByteArray();
    QTest::newRow("each once, in order") << 1252 << "日本日本語"
                                         << "日本語" << QByteArray();
    QTest::newRow("Cyrillic") << 1251 << "C:\\Игры"
                              << "" << QByteArray("C:\\\xc8\xe3\xf0\xfb");
    // In 932 the path separators still come out as single backslash bytes around the encoded name.
    QTest::newRow("Japanese keeps the backslash") << 932 << "C:\\ゲーム\\"
                                                  << "" << QByteArray("C:\\\x83\x51\x81\x5b\x83\x80\\");
    QTest::newRow("Western in Japanese") << 932 << "vidéo"
                                         << "é" << QByteArray();
    QTest::newRow("UTF-8 holds everything") << 65001 << "日本 é"
                                            << "" << QByteArray("\xe6\x97\xa5\xe6\x9c\xac \xc3\xa9");
}

void TestWinePrefix::charactersACodePageCannotHold()
{
    QFETCH(int, codePage);
    QFETCH(QString, text);
    QFETCH(QString, unencodable);
    QFETCH(QByteArray, bytes);
    const GameCodePage cp(codePage);
    QCOMPARE(cp.unencodable(text), unencodable);
    // Bytes are compared only when nothing was refused, and then decode must give the text back
    // exactly.
    if (unencodable.isEmpty()) {
        QCOMPARE(cp.encode(text), bytes);
        QCOMPARE(cp.decode(bytes), text);
    }
}

// PathForGameFile takes the game folder, the file and the name of the file the path will be
// written into; it returns the Windows text, its bytes in the current code page and a warning, and
// it throws UnencodableTextError when the code page cannot hold the path.
void TestWinePrefix::pathsForGameFiles()
{
    // LC_ALL=C selects 1252, in which é is a single byte.
    ScopedEnvironmentVariable all("LC_ALL", "C");
    QVERIFY(QDir().mkpath(m_prefix + "/drive_c/Jeux vidéo/Thief"));
    const QString inPrefix = m_prefix + "/drive_c/Jeux vidéo/Thief/";
    const GameFilePath crfs = PathForGameFile(inPrefix, inPrefix + "crfs", "install.cfg");
    QCOMPARE(crfs.text, QStringLiteral("C:\\Jeux vidéo\\Thief\\crfs"));
    QCOMPARE(crfs.bytes, QByteArray("C:\\Jeux vid\xe9o\\Thief\\crfs"));
    QVERIFY(crfs.warning.isEmpty());
    // PathFromGameFile turns the written text back into the Unix path, relative to the same game
    // folder's prefix.
    QCOMPARE(PathFromGameFile(inPrefix, crfs.text), inPrefix + "crfs");

    // A prefix without Z:: a folder outside it has no drive, and the player is warned.
    QVERIFY(TestSupport::makeWinePrefix(m_root + "isolated", {{"c:", "../drive_c"}}));
    ScopedEnvironmentVariable env("WINEPREFIX", QFile::encodeName(m_root + "isolated"));
    const QString outside = m_root + "games/Thief/";
    QVERIFY(QDir().mkpath(outside));
    const GameFilePath unix = PathForGameFile(outside, outside + "crfs", "install.cfg");
    // With no drive to use, the text is the Unix path itself and the warning names that path and
    // the prefix.
    QCOMPARE(unix.text, outside + "crfs");
    QCOMPARE(unix.warning, "unreachable " + outside + "crfs|" + m_root + "isolated");

    // A folder name the code page cannot hold is refused, naming all of it.
    const QString cyrillic = m_prefix + "/drive_c/Игры/Thief/";
    try {
        PathForGameFile(cyrillic, cyrillic + "crfs", "install.cfg");
        QFAIL("not refused");
    } catch (const UnencodableTextError &e) {
        // The message holds the file name, the code page's name, every unencodable character
        // quoted and comma-separated, and the path.
        QCOMPARE(e.text(), "refused install.cfg|windows-1252|\"И\", \"г\", \"р\", \"ы\"|" + cyrillic + "crfs");
    }
    // Under a Russian LC_ALL the same folder encodes in 1251 and nothing is thrown.
    ScopedEnvironmentVariable russian("LC_ALL", "ru_RU.UTF-8");
    QCOMPARE(PathForGameFile(cyrillic, cyrillic + "crfs", "install.cfg").bytes,
             QByteArray("C:\\\xc8\xe3\xf0\xfb\\Thief\\crfs"));
}

void TestWinePrefix::launchCommandSplitAndFound()
{
    QCOMPARE(SplitLaunchCommand("wine"), QStringList{"wine"});
    // A blank command falls back to "wine".
    QCOMPARE(SplitLaunchCommand("  "), QStringList{"wine"});
    QCOMPARE(SplitLaunchCommand("flatpak run org.winehq.Wine"), QStringList({"flatpak", "run", "org.winehq.Wine"}));
    // Double quotes group; a ";" or "$" is just text, nothing goes through a shell.
    QCOMPARE(SplitLaunchCommand("\"/opt/my wine/bin/wine\" --x \"a b\" $HOME; rm -rf /"),
             QStringList({"/opt/my wine/bin/wine", "--x", "a b", "$HOME;", "rm", "-rf", "/"}));

    const QString bin = m_root + "bin/";
    makeExecutable(bin + "runner", "#!/bin/sh\n");
    QVERIFY(writeFile(bin + "notexec", "x"));
    // PATH holds only the test's bin folder, so no system program can be found.
    ScopedEnvironmentVariable path("PATH", QFile::encodeName(bin));
    // Only the first word is looked up; a quoted absolute path is used as it stands when the file
    // is executable.
    QCOMPARE(FindLaunchProgram("runner --flag"), bin + "runner");
    QCOMPARE(FindLaunchProgram("\"" + bin + "runner\" x"), bin + "runner");
    // "notexec" exists but lacks the execute bit and "wine" is not in this PATH: both give an
    // empty path.
    QCOMPARE(FindLaunchProgram("notexec"), QString());
    QCOMPARE(FindLaunchProgram("wine"), QString());
    // The message names the whole command and its program; the install hint follows on a new line
    // only when the program is wine.
    QCOMPARE(LaunchCommandMissingMessage("wine"), QStringLiteral("missing wine|wine\napt install wine"));
    QCOMPARE(LaunchCommandMissingMessage("flatpak run org.winehq.Wine"),
             QStringLiteral("missing flatpak run org.winehq.Wine|flatpak"));
}

// ResolveLaunchCommand puts the command's own arguments first, then the executable, then the
// game's arguments, and takes winePrefix from the prefix holding the executable.
void TestWinePrefix::launchCommandResolution()
{
    const QString bin = m_root + "bin/";
    makeExecutable(bin + "runner", "#!/bin/sh\n");
    const QString inside = m_prefix + "/drive_c/Thief/";
    const QString outside = m_root + "Thief/";
    QVERIFY(writeFile(inside + "thief.exe", "MZ"));
    QVERIFY(writeFile(outside + "thief.exe", "MZ"));
    ScopedEnvironmentVariable path("PATH", QFile::encodeName(bin));

    const LaunchCommand in = ResolveLaunchCommand(inside + "thief.exe", {"-x"}, "runner --flag \"two words\"");
    QCOMPARE(in.program, bin + "runner");
    QCOMPARE(in.arguments, QStringList({"--flag", "two words", inside + "thief.exe", "-x"}));
    QCOMPARE(in.winePrefix, m_prefix);
    QVERIFY(in.failure.isEmpty());

    const LaunchCommand out = ResolveLaunchCommand(outside + "thief.exe", {}, "runner");
    QCOMPARE(out.arguments, QStringList{outside + "thief.exe"});
    // An executable in no prefix leaves winePrefix empty, so the process keeps whatever WINEPREFIX
    // it inherits.
    QCOMPARE(out.winePrefix, QString()); // the environment's stays

    // An empty command means wine, which this PATH lacks, so the program stays empty and failure
    // carries the missing-command text with the install hint.
    const LaunchCommand missing = ResolveLaunchCommand(inside + "thief.exe", {}, QString());
    QVERIFY(missing.program.isEmpty());
    QCOMPARE(missing.failure, QStringLiteral("missing wine|wine\napt install wine"));
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestWinePrefix)
#include "test_wineprefix.moc"
