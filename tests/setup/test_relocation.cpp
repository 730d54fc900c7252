/*
 * Checks RelocateThief1Resources, which asks first and then moves a Thief 1 folder's .crf files
 * into a crfs subfolder. It keeps the old install.cfg as OLDinstall.cfg and rewrites the first
 * place of resname_base to the crfs folder as the game sees it. That form is a drive path inside a
 * Wine prefix, a Z: path through the prefix named by WINEPREFIX, or the Unix path with a warning
 * when no drive holds it, written in the game's code page. init sets up a recording message
 * service that answers Yes, the prefix and the language texts; cleanup removes the fault injector
 * and the scopes. Injected file faults must leave either the whole folder unchanged or a working
 * install.cfg.
 */
#include "support/testsupport.h"

#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/languageslots.h"
#include "core/languagetable.h"
#include "support/recordingmessageservice.h"
#include "setup/relocatethief1resources.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>

using TestSupport::writeFile;

namespace {

// Every entry below a folder: files with their bytes, folders marked with "<dir>".
QMap<QString, QByteArray> snapshot(const QString &root)
{
    // Keys are paths relative to root, so two snapshots of one folder compare directly.
    QMap<QString, QByteArray> out;
    // Hidden and system entries are included, so that no file left behind by the relocation
    // escapes the comparison.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        out.insert(rel, it.fileInfo().isDir() ? QByteArray("<dir>") : TestSupport::readFile(path));
    }
    return out;
}

// A Thief 1 directory: the executable, three resource files and install.cfg.
struct GameDir
{
    QTemporaryDir tmp;
    QString d; // with its trailing separator, as the setup dialog passes it

    // Each resource file gets its own name followed by " data" as contents, for example "fam.crf
    // data".
    explicit GameDir(const QByteArray &installCfg, const QStringList &crfs = {"fam.crf", "obj.crf", "snd.crf"})
    {
        d = tmp.path() + QLatin1Char('/');
        writeFile(d + "thief.exe", "MZ");
        writeFile(d + "install.cfg", installCfg);
        for (const QString &c : crfs)
            writeFile(d + c, c.toUtf8() + " data");
    }
    QByteArray read(const QString &name) const { return TestSupport::readFile(d + name); }
    bool has(const QString &name) const { return QFileInfo::exists(d + name); }
};

// Counts the busy cursors made and released.
struct CursorCount
{
    int made = 0;
    int released = 0;
    // Each call of the returned factory counts one cursor and returns a shared_ptr whose deleter
    // only counts the release. The deleter never frees the CursorCount, so the CursorCount must
    // outlive every cursor.
    BusyCursorFactory factory()
    {
        return [this] {
            ++made;
            return std::shared_ptr<void>(this, [](CursorCount *c) { ++c->released; });
        };
    }
};

// The game folder as the game reads it through the stand-in prefix's Z: on "/".
QByteArray zForm(const QString &dir)
{
    // The canonical path resolves links in the temporary path, because that is the form the game
    // sees. For example, "/tmp/abc/" becomes "Z:\\tmp\\abc\\".
    QString p = QFileInfo(dir).canonicalFilePath() + u'/';
    return "Z:" + p.replace(u'/', u'\\').toLatin1();
}

QString g_faultyPath;
bool faultOn(const QString &nativePath)
{
    // Answers true for any native path ending in g_faultyPath. The leading "/" in the tests'
    // values keeps "/install.cfg" from also matching "OLDinstall.cfg".
    return nativePath.endsWith(g_faultyPath);
}

// resname_base lists two places joined by '+'; only the first one is ever replaced.
const QByteArray kConfig = "; Thief install\r\n"
                           "install_path C:\\Games\\Thief\\\r\n"
                           "resname_base C:\\Games\\Thief\\+D:\\THIEF\\\r\n"
                           "language english\r\n";

} // namespace

class TestRelocation : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void declinedLeavesEverything_data();
    void declinedLeavesEverything();
    void movesFilesAndRewritesConfig();
    void noDirectoryNoQuestion();
    void rewrittenLines_data();
    void rewrittenLines();
    void withoutResourceFilesStillRelocates();
    void existingOldCopyIsReplaced();
    void fileAlreadyInCrfsIsNotOverwritten();
    void failedCopyChangesNothing();
    void failedRewriteMovesNothing();
    void pathFormsAndCodePage_data();
    void pathFormsAndCodePage();
    void folderTheCodePageCannotHoldIsRefused();

private:
    RecordingMessageService m_messages;
    std::unique_ptr<ScopedMessageService> m_scope;
    QTemporaryDir m_prefixDir;
    std::unique_ptr<TestSupport::ScopedEnvironmentVariable> m_winePrefix;
    std::unique_ptr<TestSupport::ScopedEnvironmentVariable> m_lcAll;
};

void TestRelocation::init()
{
    // Games outside any prefix run in the one the environment names: a stand-in whose
    // Z: maps "/", as Wine makes it. The code page follows the plain C locale: 1252.
    std::setlocale(LC_ALL, "C");
    // The prefix is made once under m_prefixDir and reused by later tests.
    const QString prefix = m_prefixDir.path() + "/wine";
    if (!QFileInfo::exists(prefix))
        QVERIFY(TestSupport::makeWinePrefix(prefix));
    m_winePrefix = std::make_unique<TestSupport::ScopedEnvironmentVariable>("WINEPREFIX", QFile::encodeName(prefix));
    // LC_ALL is emptied so that the surroundings cannot choose another code page;
    // folderTheCodePageCannotHoldIsRefused sets it itself.
    m_lcAll = std::make_unique<TestSupport::ScopedEnvironmentVariable>("LC_ALL", QByteArray());
    ClearLanguageTable();
    // %1 is the file, %2 the code page, %3 the characters and %4 the path, as the error checked in
    // folderTheCodePageCannotHoldIsRefused shows.
    SetLang(Text::UnencodablePath, QStringLiteral("%1 cannot hold %3 in %2: %4"));
    SetLang(Text::UnreachablePath, QStringLiteral("no drive for %1 in %2"));
    // Texts 2 and 3 are joined by a line break into the question.
    SetLang(2, QStringLiteral("Move the resource files into crfs?"));
    SetLang(3, QStringLiteral("install.cfg will be changed."));
    // Each test gets a fresh recorder that answers Yes unless the test queues answers.
    m_messages = RecordingMessageService();
    m_messages.defaultAnswer = MsgAnswer::Yes;
    m_scope = std::make_unique<ScopedMessageService>(&m_messages);
}

void TestRelocation::cleanup()
{
    // The injector is removed here as well, so a test that fails before its own removal does not
    // pass faults on to the next test.
    FileAccess::setFaultInjector(nullptr);
    m_scope.reset();
    m_winePrefix.reset();
    m_lcAll.reset();
}

void TestRelocation::declinedLeavesEverything_data()
{
    QTest::addColumn<MsgAnswer>("answer");
    QTest::newRow("No") << MsgAnswer::No;
    QTest::newRow("box closed") << MsgAnswer::Cancel;
}

void TestRelocation::declinedLeavesEverything()
{
    QFETCH(MsgAnswer, answer);
    GameDir g(kConfig);
    const auto before = snapshot(g.d);
    // The queued answer replies to the one question, in place of the default Yes.
    m_messages.answers = {answer};
    CursorCount cursor;

    RelocateThief1Resources(g.d, cursor.factory());

    QCOMPARE(m_messages.shown.size(), 1);
    const auto &q = m_messages.shown.first();
    QCOMPARE(q.text, QStringLiteral("Move the resource files into crfs?\ninstall.cfg will be changed."));
    QCOMPARE(q.icon, MsgIcon::Warning);
    QCOMPARE(q.buttons, MsgButtons::YesNo);
    QCOMPARE(snapshot(g.d), before);
    // No cursor is made, so a declined question ends the run before any work starts.
    QCOMPARE(cursor.made, 0);
}

void TestRelocation::movesFilesAndRewritesConfig()
{
    GameDir g(kConfig);
    writeFile(g.d + "SHADOW.CRF", "upper case"); // the pattern ignores letter case
    writeFile(g.d + "notes.crf.txt", "not a resource");
    QFile::setPermissions(g.d + "obj.crf", QFileDevice::ReadOwner); // read-only files move too
    CursorCount cursor;

    RelocateThief1Resources(g.d, cursor.factory());

    QCOMPARE(m_messages.shown.size(), 1);
    QVERIFY(QFileInfo(g.d + "crfs").isDir());
    // SHADOW.CRF moves as well, while notes.crf.txt stays because its name does not end in ".crf".
    for (const char *c : {"fam.crf", "obj.crf", "snd.crf", "SHADOW.CRF"}) {
        QVERIFY2(!g.has(c), c);
        QVERIFY2(g.has("crfs/" + QString::fromLatin1(c)), c);
    }
    QCOMPARE(g.read("crfs/fam.crf"), QByteArray("fam.crf data"));
    QVERIFY(g.has("notes.crf.txt"));
    QVERIFY(g.has("thief.exe"));
    // The backup is the original configuration, byte for byte.
    QCOMPARE(g.read("OLDinstall.cfg"), kConfig);
    // Only the first place of resname_base changes. The temporary folder lies outside every
    // prefix, so the folder appears in Z: form.
    QCOMPARE(g.read("install.cfg"), QByteArray("; Thief install\r\n"
                                               "install_path C:\\Games\\Thief\\\r\n"
                                               "resname_base ") +
                                        zForm(g.d) +
                                        "crfs+D:\\THIEF\\\r\n"
                                        "language english\r\n");
    // One busy cursor covers the whole run and is released once the run ends.
    QCOMPARE(cursor.made, 1);
    QCOMPARE(cursor.released, 1);
}

void TestRelocation::noDirectoryNoQuestion()
{
    GameDir g(kConfig);
    const QString cwd = QDir::currentPath();
    // With the game folder as the working folder, an empty argument must still do nothing rather
    // than fall back to the working folder.
    QVERIFY(QDir::setCurrent(g.d));
    const auto before = snapshot(g.d);

    RelocateThief1Resources(QString());

    // The working folder is restored before the checks, because a failing check returns early.
    QDir::setCurrent(cwd);
    QVERIFY(m_messages.shown.isEmpty());
    QCOMPARE(snapshot(g.d), before);
}

void TestRelocation::rewrittenLines_data()
{
    // "@" stands for the game directory; the folder's own path is put in at run time.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // Every line, the last included, comes out ending in CRLF.
    QTest::newRow("no resname_base, line ends normalised")
        << QByteArray("a b\nc\r\n\nlast without line end") << QByteArray("a b\r\nc\r\n\r\nlast without line end\r\n");
    QTest::newRow("three places keep everything from the first +")
        << QByteArray("resname_base X:\\a\\+Y:\\b\\+Z:\\c\\\n") << QByteArray("resname_base @crfs+Y:\\b\\+Z:\\c\\\r\n");
    QTest::newRow("commented line rewritten like any other")
        << QByteArray("; resname_base X:\\old\\+Y:\\b\\\r\nresname_base X:\\a\\+Y:\\b\\\r\n")
        << QByteArray("resname_base @crfs+Y:\\b\\\r\nresname_base @crfs+Y:\\b\\\r\n");
    QTest::newRow("one place: the new folder stands alone")
        << QByteArray("resname_base C:\\Games\\Thief\\\r\n") << QByteArray("resname_base @crfs\r\n");
    QTest::newRow("letter case of the key matters")
        << QByteArray("RESNAME_BASE X:\\a\\+Y:\\b\\\r\n") << QByteArray("RESNAME_BASE X:\\a\\+Y:\\b\\\r\n");
    QTest::newRow("other lines keep their bytes") << QByteArray("title Caf\xe9 \xff\r\nresname_base a+b\r\n")
                                                  << QByteArray("title Caf\xe9 \xff\r\nresname_base @crfs+b\r\n");
    // An empty file stays empty; no line end is added.
    QTest::newRow("empty file") << QByteArray() << QByteArray();
}

void TestRelocation::rewrittenLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    GameDir g(before);

    RelocateThief1Resources(g.d);

    // '@' becomes the folder's Z: form, the place the first resname_base entry now names.
    QCOMPARE(g.read("install.cfg"), QByteArray(after).replace('@', zForm(g.d)));
    QCOMPARE(g.read("OLDinstall.cfg"), before);
}

void TestRelocation::withoutResourceFilesStillRelocates()
{
    GameDir g(kConfig, {});

    RelocateThief1Resources(g.d);

    QVERIFY(QFileInfo(g.d + "crfs").isDir());
    // The crfs folder is created even when there is nothing to move.
    QVERIFY(QDir(g.d + "crfs").isEmpty());
    QVERIFY(g.read("install.cfg").contains("resname_base " + zForm(g.d) + "crfs+D:\\THIEF\\\r\n"));
    QCOMPARE(g.read("OLDinstall.cfg"), kConfig);
}

void TestRelocation::existingOldCopyIsReplaced()
{
    GameDir g(kConfig);
    writeFile(g.d + "OLDinstall.cfg", "an older configuration\r\n");

    RelocateThief1Resources(g.d);

    QCOMPARE(g.read("OLDinstall.cfg"), kConfig);
    // The case-insensitive count finds just install.cfg and OLDinstall.cfg, so the old backup was
    // overwritten and no second backup name was made.
    QCOMPARE(QDir(g.d).entryList({"*install.cfg"}, QDir::Files, QDir::Name | QDir::IgnoreCase).size(), 2);
}

void TestRelocation::fileAlreadyInCrfsIsNotOverwritten()
{
    GameDir g(kConfig);
    // The existing copy must survive, the same file stays in the game folder, and the other files
    // still move.
    writeFile(g.d + "crfs/fam.crf", "already here");

    RelocateThief1Resources(g.d);

    QCOMPARE(g.read("crfs/fam.crf"), QByteArray("already here"));
    QCOMPARE(g.read("fam.crf"), QByteArray("fam.crf data"));
    QVERIFY(g.has("crfs/obj.crf"));
}

void TestRelocation::failedCopyChangesNothing()
{
    GameDir g(kConfig);
    writeFile(g.d + "OLDinstall.cfg", "an older configuration\r\n");
    const auto before = snapshot(g.d);
    // The fault hits the backup, and the older OLDinstall.cfg shows that it was not touched.
    g_faultyPath = QStringLiteral("/OLDinstall.cfg");
    FileAccess::setFaultInjector(faultOn);
    CursorCount cursor;

    try {
        RelocateThief1Resources(g.d, cursor.factory());
        QFAIL("no error raised");
    } catch (const IoError &e) {
        QVERIFY2(e.text().contains(QStringLiteral("OLDinstall.cfg")), qPrintable(e.text()));
    }
    FileAccess::setFaultInjector(nullptr);
    // An unchanged folder shows that the backup comes before any move or rewrite.
    QCOMPARE(snapshot(g.d), before);
    // The cursor is released even though the run ends in an exception.
    QCOMPARE(cursor.made, 1);
    QCOMPARE(cursor.released, 1);
}

void TestRelocation::failedRewriteMovesNothing()
{
    GameDir g(kConfig);
    g_faultyPath = QStringLiteral("/install.cfg");
    FileAccess::setFaultInjector(faultOn);
    CursorCount cursor;

    QVERIFY_THROWS_EXCEPTION(IoError, RelocateThief1Resources(g.d, cursor.factory()));
    FileAccess::setFaultInjector(nullptr);

    // The game keeps a working pair: its resource files where install.cfg says they are.
    QCOMPARE(g.read("install.cfg"), kConfig);
    // The backup was written before the failing rewrite, so it holds the same configuration.
    QCOMPARE(g.read("OLDinstall.cfg"), kConfig);
    QVERIFY(g.has("fam.crf"));
    // No crfs folder exists, so the files are moved only after install.cfg has been rewritten.
    QVERIFY(!g.has("crfs"));
    QCOMPARE(cursor.released, 1);
}

void TestRelocation::pathFormsAndCodePage_data()
{
    QTest::addColumn<QString>("folder");      // the Thief 1 folder below the test's own
    QTest::addColumn<bool>("withZ");          // the environment's prefix maps "/"
    QTest::addColumn<QByteArray>("expected"); // the first place; "@" is the test's folder in Z: form
    QTest::addColumn<bool>("warned");
    QTest::newRow("inside a prefix") << "prefix/drive_c/Games/Thief" << true << QByteArray("C:\\Games\\Thief\\crfs")
                                     << false;
    QTest::newRow("inside a prefix, beyond ASCII")
        << "prefix/drive_c/Jeux vidéo/Thief" << true << QByteArray("C:\\Jeux vid\xe9o\\Thief\\crfs") << false;
    // The prefix holding the game wins over the environment's, which has no Z: here.
    QTest::newRow("inside a prefix, isolated environment")
        << "prefix/drive_c/Games/Thief" << false << QByteArray("C:\\Games\\Thief\\crfs") << false;
    QTest::newRow("outside, through Z:") << "Jeux vidéo/Thief" << true << QByteArray("@Jeux vid\xe9o\\Thief\\crfs")
                                         << false;
    QTest::newRow("outside, no drive holds it") << "Jeux vidéo/Thief" << false << QByteArray() << true;
}

void TestRelocation::pathFormsAndCodePage()
{
    QFETCH(QString, folder);
    QFETCH(bool, withZ);
    QFETCH(QByteArray, expected);
    QFETCH(bool, warned);
    QTemporaryDir tmp;
    const QString root = QFileInfo(tmp.path()).canonicalFilePath() + u'/';
    QVERIFY(TestSupport::makeWinePrefix(root + "prefix"));
    const QString isolated = root + "isolated";
    // This prefix maps only c:, so it offers no Z: drive for folders outside it.
    QVERIFY(TestSupport::makeWinePrefix(isolated, {{"c:", "../drive_c"}}));
    // withZ keeps the prefix from init; otherwise the isolated prefix is the environment's.
    TestSupport::ScopedEnvironmentVariable env("WINEPREFIX",
                                               withZ ? QByteArray(qgetenv("WINEPREFIX")) : QFile::encodeName(isolated));
    const QString d = root + folder + u'/';
    writeFile(d + "thief.exe", "MZ");
    // The 0xE9 byte in the comment line must come through unchanged.
    writeFile(d + "install.cfg", "; caf\xe9\r\nresname_base X:\\old\\+D:\\THIEF\\\r\n");
    writeFile(d + "fam.crf", "crf");

    RelocateThief1Resources(d);

    // The game reads install.cfg in its code page: the path in that code page, the other
    // lines byte for byte.
    const QByteArray firstPlace =
        expected.isEmpty() ? QFile::encodeName(d + "crfs") : QByteArray(expected).replace('@', zForm(root));
    if (expected.isEmpty()) // the Unix path, in the code page too
        QCOMPARE(TestSupport::readFile(d + "install.cfg"),
                 "; caf\xe9\r\nresname_base " + QString(d + "crfs").toLatin1() + "+D:\\THIEF\\\r\n");
    else
        QCOMPARE(TestSupport::readFile(d + "install.cfg"),
                 "; caf\xe9\r\nresname_base " + firstPlace + "+D:\\THIEF\\\r\n");
    QVERIFY(QFileInfo::exists(d + "crfs/fam.crf"));
    const QStringList texts = m_messages.texts();
    QCOMPARE(texts.size(), warned ? 2 : 1); // the question, and the warning
    if (warned) {
        QCOMPARE(m_messages.shown.last().icon, MsgIcon::Warning);
        // The warning names the crfs path and the prefix that has no drive for it.
        QCOMPARE(texts.last(), "no drive for " + d + "crfs in " + isolated);
    }
}

void TestRelocation::folderTheCodePageCannotHoldIsRefused()
{
    QTemporaryDir tmp;
    const QString root = QFileInfo(tmp.path()).canonicalFilePath() + u'/';
    QVERIFY(TestSupport::makeWinePrefix(root + "prefix"));
    const QString d = root + "prefix/drive_c/Игры/Thief/";
    writeFile(d + "thief.exe", "MZ");
    writeFile(d + "install.cfg", kConfig);
    writeFile(d + "fam.crf", "crf");
    const auto before = snapshot(d);

    try {
        RelocateThief1Resources(d);
        QFAIL("not refused");
    } catch (const UnencodableTextError &e) {
        // Following the format "%1 cannot hold %3 in %2: %4", every character outside windows-1252
        // is quoted, followed by the crfs path.
        QCOMPARE(e.text(), "install.cfg cannot hold \"И\", \"г\", \"р\", \"ы\" in windows-1252: " + d + "crfs");
    }
    // A refused folder is left exactly as it was.
    QCOMPARE(snapshot(d), before);

    // Where the game reads Cyrillic, the same folder works.
    TestSupport::ScopedEnvironmentVariable russian("LC_ALL", "ru_RU.UTF-8");
    // With a Russian locale the same folder is written in that locale's code page, and the run
    // succeeds.
    RelocateThief1Resources(d);
    QVERIFY(TestSupport::readFile(d + "install.cfg").contains("resname_base C:\\\xc8\xe3\xf0\xfb\\Thief\\crfs+D:\\"));
}

QTEST_GUILESS_MAIN(TestRelocation)
#include "test_relocation.moc"
