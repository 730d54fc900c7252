/*
 * Tests how the game or the editor is launched. LaunchGameOrEditor picks the executable in the
 * game folder, writes dromed.cfg and the mossbarrow.dromed script before it starts the editor,
 * stamps today's day number in the settings after the game starts, and reports a failed start
 * through the message service with a language slot. ScopedLauncher and ScopedMessageService put
 * recorders in place, so most tests start nothing real. The tests that must see a real process
 * instead put a shell script named wine on PATH, and it records what it receives.
 * ResolveLaunchCommand and SystemLauncher are also tested on their own.
 */
#include "core/errors.h"
#include "core/helpers.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "core/languageslots.h"
#include "core/languagetable.h"
#include "installation/gamelaunch.h"
#include "support/recordinglauncher.h"
#include "support/recordingmessageservice.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>

using TestSupport::readFile;
using TestSupport::ScopedEnvironmentVariable;
using TestSupport::writeFile;

namespace {

// A stand-in for a launch program: writes the WINEPREFIX it was given, its working
// folder and one line per argument into record.txt beside itself.
void makeRecorder(const QString &path)
{
    // The script writes record.txt.part and then renames it, so recorded() can only ever find
    // record.txt complete, never half written.
    const QString record = ExtractFilePath(path) + "record.txt";
    QVERIFY(writeFile(path, "#!/bin/sh\n"
                            "{ echo \"prefix=${WINEPREFIX-(unset)}\"; echo \"cwd=$(pwd)\"; "
                            "for a in \"$@\"; do echo \"arg=$a\"; done; } > \"" +
                                QFile::encodeName(record) +
                                ".part\"\n"
                                "mv \"" +
                                QFile::encodeName(record) + ".part\" \"" + QFile::encodeName(record) + "\"\n"));
    // Only the owner's execute bit is set, which is enough for this process to run the script as a
    // program.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

// What the recorder wrote, once it has.
QStringList recorded(const QString &bin)
{
    const QString record = bin + "record.txt";
    QElapsedTimer t;
    t.start();
    // The launch is detached and returns before the script has run, so this polls every 20 ms for
    // up to 10 seconds before reading whatever is there.
    while (!QFileInfo::exists(record) && t.elapsed() < 10000)
        QTest::qWait(20);
    // SkipEmptyParts drops the empty piece that follows the final newline, leaving one entry per
    // recorded line.
    return QString::fromUtf8(readFile(record)).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestGameLaunch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void dayNumber();
    void editorConfigLine_data();
    void editorConfigLine();
    void readOnlyEditorConfigStopsTheEditor();
    void editorScript_data();
    void editorScript();
    void editorStart();
    void editorStartFailure();
    void gameStart_data();
    void gameStart();
    void gameStartFailure_data();
    void gameStartFailure();
    void windowsExecutablesRunThroughWine();
    void systemLauncherDoesNotWait();
    void recordingWineSeesPrefixFolderAndArguments_data();
    void recordingWineSeesPrefixFolderAndArguments();
    void customLaunchCommandWithArguments();
    void missingLaunchCommand_data();
    void missingLaunchCommand();
    void editorFilesInTheCodePage_data();
    void editorFilesInTheCodePage();
    void editorScriptTheCodePageCannotHold();

private:
    // Lives as long as the test object; each test function gets its own game folder inside it from
    // init().
    QTemporaryDir m_tmp;
    QString m_game;
};

void TestGameLaunch::init()
{
    // editorFilesInTheCodePage expects é and € as single bytes, and the refusal text names
    // windows-1252, so the locale is reset before every test function and data row.
    std::setlocale(LC_ALL, "C"); // the games' code page: windows-1252
    // The templates keep their placeholders so whole messages can be compared. For example, the
    // command "flatpak run org.winehq.Wine" gives "cannot start flatpak run org.winehq.Wine
    // (flatpak)", with %1 the whole command and %2 its first word.
    SetLang(Text::LaunchCommandMissing, "cannot start %1 (%2)");
    SetLang(Text::WinePackage, "apt install wine");
    SetLang(Text::UnencodablePath, "%1 cannot hold %3 in %2: %4");
    // A random suffix gives each function and data row a new folder, so dromed.cfg files or
    // executables written by one row do not show up in the next.
    m_game = m_tmp.path() + "/game" + QString::number(QRandomGenerator::global()->generate()) + "/";
    QVERIFY(QDir().mkpath(m_game));
    // Slot 20 is the editor failure, and slots 21 and 22 are the failures for thief.exe and
    // thief2.exe, as the failure tests below show; "message N" tells them apart.
    for (int i = 20; i <= 22; ++i)
        SetLang(i, QStringLiteral("message %1").arg(i));
}

void TestGameLaunch::dayNumber()
{
    // Days are counted from 30 December 1899: 1 January 2000 is 36526 days later, and the 2024
    // leap day is 45351.
    QCOMPARE(DayNumber(QDate(1899, 12, 30)), 0);
    QCOMPARE(DayNumber(QDate(2000, 1, 1)), 36526);
    QCOMPARE(DayNumber(QDate(2024, 2, 29)), 45351);
}

void TestGameLaunch::editorConfigLine_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QByteArray line = "edit_script_mossbarrow mossbarrow.dromed";
    // With no file, only the line and CRLF are written.
    QTest::newRow("no file") << false << QByteArray() << line + "\r\n";
    // An exact match anywhere is left alone, with CRLF or LF line ends.
    QTest::newRow("line in the middle") << true << "a\r\n" + line + "\r\nb\r\n"
                                        << "a\r\n" + line + "\r\nb\r\n";
    QTest::newRow("line with LF endings") << true << "a\n" + line + "\n"
                                          << "a\n" + line + "\n";
    // Matching is case sensitive and needs the exact line, so the upper-case line and the line
    // with a trailing blank both get a new line appended.
    QTest::newRow("differs in case") << true << QByteArray("EDIT_SCRIPT_MOSSBARROW mossbarrow.dromed\r\n")
                                     << "EDIT_SCRIPT_MOSSBARROW mossbarrow.dromed\r\n\r\n" + line + "\r\n";
    QTest::newRow("trailing blank") << true << line + " \r\n" << line + " \r\n\r\n" + line + "\r\n";
    // An existing file always gets CRLF and then the line and CRLF appended, so "mono_font 1\r\n"
    // grows a blank line, and an empty file starts with one.
    QTest::newRow("last line without end") << true << QByteArray("mono_font 1") << "mono_font 1\r\n" + line + "\r\n";
    QTest::newRow("ends with a line end")
        << true << QByteArray("mono_font 1\r\n") << "mono_font 1\r\n\r\n" + line + "\r\n";
    QTest::newRow("empty file") << true << QByteArray() << "\r\n" + line + "\r\n";
}

void TestGameLaunch::editorConfigLine()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    if (exists)
        QVERIFY(writeFile(m_game + "dromed.cfg", before));
    EnsureEditorConfigLine(m_game);
    QCOMPARE(readFile(m_game + "dromed.cfg"), after);
    // The second call must find the line the first one wrote, so the file must stay byte for byte
    // the same.
    EnsureEditorConfigLine(m_game); // the second time finds the line
    QCOMPARE(readFile(m_game + "dromed.cfg"), after);
}

void TestGameLaunch::readOnlyEditorConfigStopsTheEditor()
{
    QVERIFY(writeFile(m_game + "dromed.cfg", "x\r\n"));
    QFile(m_game + "dromed.cfg").setPermissions(QFileDevice::ReadOwner);
    RecordingLauncher launcher;
    ScopedLauncher scope(&launcher);
    // The fields are the game folder, the mission file, whether to start the editor, whether the
    // Original row is chosen, the settings section and the settings. An unwritable dromed.cfg must
    // throw before anything is started.
    QVERIFY_THROWS_EXCEPTION(IoError, LaunchGameOrEditor({m_game, "miss20.mis", true, false, {}, nullptr}));
    QVERIFY(launcher.starts.isEmpty());
    QCOMPARE(readFile(m_game + "dromed.cfg"), QByteArray("x\r\n"));
}

void TestGameLaunch::editorScript_data()
{
    QTest::addColumn<QString>("misfile");
    QTest::addColumn<bool>("original");
    QTest::addColumn<QByteArray>("script");
    // The mission path goes into load_file exactly as given, with its backslash and its blank.
    QTest::newRow("mission file") << "miss20.mis" << false << QByteArray("load_file miss20.mis\r\n");
    QTest::newRow("mission file in a folder")
        << "maps\\My Mission.mis" << false << QByteArray("load_file maps\\My Mission.mis\r\n");
    // The Original row loads nothing: the last analysed archive is not installed.
    QTest::newRow("Original row") << "miss20.mis" << true << QByteArray();
    // With no mission file the script is emptied rather than left with the stale line.
    QTest::newRow("archive without mission file") << QString() << false << QByteArray();
}

void TestGameLaunch::editorScript()
{
    QFETCH(QString, misfile);
    QFETCH(bool, original);
    QFETCH(QByteArray, script);
    // A stale script is written first, so every row proves the file is rewritten, even rows whose
    // result is an empty file.
    QVERIFY(writeFile(m_game + "mossbarrow.dromed", "load_file stale.mis\r\n"));
    RecordingLauncher launcher;
    ScopedLauncher scope(&launcher);
    const LaunchResult r = LaunchGameOrEditor({m_game, misfile, true, original, {}, nullptr});
    QVERIFY(r.started);
    QCOMPARE(readFile(m_game + "mossbarrow.dromed"), script);
}

void TestGameLaunch::editorStart()
{
    QTemporaryDir settingsDir;
    IniFile settings(settingsDir.path() + "/s.ini");
    Settings typed(settings);
    RecordingLauncher launcher;
    ScopedLauncher scope(&launcher);
    const LaunchResult r = LaunchGameOrEditor({m_game, "miss20.mis", true, false, "Mission.100", &typed});
    QVERIFY(r.started);
    QCOMPARE(launcher.starts.size(), 1);
    // When no editor executable exists, the name dromEd.exe is still what gets started, from the
    // game folder.
    QCOMPARE(launcher.starts[0].program, m_game + "dromEd.exe");
    QVERIFY(launcher.starts[0].arguments.isEmpty());
    QCOMPARE(launcher.starts[0].workingDir, m_game);
    // The editor never stamps the date.
    QVERIFY(!r.dateStamped);
    // The section named by the fifth field gets no date when the editor is started.
    QVERIFY(!settings.ValueExists("Mission.100", "date"));

    // A game folder that spells it DROMED.EXE gets that file started.
    QVERIFY(writeFile(m_game + "DROMED.EXE", "MZ"));
    LaunchGameOrEditor({m_game, "miss20.mis", true, false, {}, nullptr});
    // Once DROMED.EXE exists, its spelling on disk is started, as the second recorded start.
    QCOMPARE(launcher.starts[1].program, m_game + "DROMED.EXE");
}

void TestGameLaunch::editorStartFailure()
{
    RecordingMessageService messages;
    ScopedMessageService ms(&messages);
    RecordingLauncher launcher;
    // Makes every start report failure, so the failure slot and its message can be checked.
    launcher.result = false;
    ScopedLauncher scope(&launcher);
    const LaunchResult r = LaunchGameOrEditor({m_game, "miss20.mis", true, false, {}, nullptr});
    QVERIFY(!r.started);
    QCOMPARE(r.failureSlot, Text::DromEdNotStarted);
    QCOMPARE(messages.texts(), QStringList{"message 20"});
}

void TestGameLaunch::gameStart_data()
{
    QTest::addColumn<QStringList>("exes");
    QTest::addColumn<QString>("started");
    QTest::newRow("Thief 1") << QStringList{"thief.exe"} << "thief.exe";
    QTest::newRow("Thief 2") << QStringList{"thief2.exe"} << "thief2.exe";
    // When both executables exist, thief.exe is the one started.
    QTest::newRow("Thief 2 folder that also holds thief.exe") << QStringList{"thief2.exe", "thief.exe"} << "thief.exe";
    QTest::newRow("neither: thief2.exe is tried") << QStringList{} << "thief2.exe";
    // The file's spelling on disk is used, not the lower-case name.
    QTest::newRow("upper case") << QStringList{"THIEF.EXE"} << "THIEF.EXE";
}

void TestGameLaunch::gameStart()
{
    QFETCH(QStringList, exes);
    QFETCH(QString, started);
    for (const QString &e : exes)
        QVERIFY(writeFile(m_game + e, "MZ"));
    QTemporaryDir settingsDir;
    IniFile settings(settingsDir.path() + "/s.ini");
    Settings typed(settings);
    RecordingLauncher launcher;
    ScopedLauncher scope(&launcher);
    const LaunchResult r = LaunchGameOrEditor({m_game, "miss20.mis", false, false, "Original (Thief 2)", &typed});
    QVERIFY(r.started);
    QCOMPARE(launcher.starts.size(), 1);
    QCOMPARE(launcher.starts[0].program, m_game + started);
    QCOMPARE(launcher.starts[0].workingDir, m_game);
    QVERIFY(r.dateStamped);
    // The default of -1 tells a missing date apart from a stored one; the stored value must equal
    // today's DayNumber.
    QCOMPARE(settings.ReadInteger("Original (Thief 2)", "date", -1), DayNumber(QDate::currentDate()));
    // A game start writes neither editor file.
    QVERIFY(!QFileInfo::exists(m_game + "mossbarrow.dromed"));
    QVERIFY(!QFileInfo::exists(m_game + "dromed.cfg"));
}

void TestGameLaunch::gameStartFailure_data()
{
    QTest::addColumn<bool>("thief1");
    QTest::addColumn<int>("slot");
    QTest::newRow("thief.exe") << true << 21;
    QTest::newRow("thief2.exe") << false << 22;
}

void TestGameLaunch::gameStartFailure()
{
    QFETCH(bool, thief1);
    QFETCH(int, slot);
    QVERIFY(writeFile(m_game + (thief1 ? "thief.exe" : "thief2.exe"), "MZ"));
    QTemporaryDir settingsDir;
    IniFile settings(settingsDir.path() + "/s.ini");
    Settings typed(settings);
    RecordingMessageService messages;
    ScopedMessageService ms(&messages);
    RecordingLauncher launcher;
    launcher.result = false;
    ScopedLauncher scope(&launcher);
    // No date is stamped for a start that failed.
    const LaunchResult r = LaunchGameOrEditor({m_game, QString(), false, false, "M.1", &typed});
    QVERIFY(!r.started);
    QCOMPARE(r.failureSlot, slot);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("message %1").arg(slot)});
    QVERIFY(!settings.ValueExists("M.1", "date"));
}

void TestGameLaunch::windowsExecutablesRunThroughWine()
{
    const QString bin = m_game + "bin/";
    QDir().mkpath(bin);
    // A script named wine on PATH is what ResolveLaunchCommand finds for executables that begin
    // with "MZ".
    QVERIFY(writeFile(bin + "wine", "#!/bin/sh\nexit 0\n"));
    QFile(bin + "wine").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(writeFile(m_game + "Thief 2/thief2.exe", "MZ\x90\x00rest"));
    QVERIFY(writeFile(m_game + "Thief 2/native.sh", "#!/bin/sh\n"));

    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
    // Asked for THIEF2.exe, the argument given to wine is thief2.exe, the spelling found on disk.
    const LaunchCommand viaWine = ResolveLaunchCommand(m_game + "Thief 2/THIEF2.exe", {});
    const LaunchCommand direct = ResolveLaunchCommand(m_game + "Thief 2/native.sh", {"-x"});
    // With no wine reachable on PATH, the resolved program is empty rather than a guess.
    qputenv("PATH", "/nonexistent");
    const LaunchCommand noWine = ResolveLaunchCommand(m_game + "Thief 2/thief2.exe", {});
    // PATH is restored before any QCOMPARE, because a failed comparison returns from the function
    // and would leave PATH changed for later tests.
    qputenv("PATH", oldPath);

    QCOMPARE(viaWine.program, bin + "wine");
    // The path with its blank is one argument: nothing goes through a shell.
    QCOMPARE(viaWine.arguments, QStringList{m_game + "Thief 2/thief2.exe"});
    QCOMPARE(direct.program, m_game + "Thief 2/native.sh");
    QCOMPARE(direct.arguments, QStringList{"-x"});
    QVERIFY(noWine.program.isEmpty());
}

void TestGameLaunch::systemLauncherDoesNotWait()
{
    const QString script = m_game + "game.sh";
    const QString out = m_game + "out file.txt";
    // The script waits one second and then writes its first argument into its second.
    QVERIFY(writeFile(script, "#!/bin/sh\nsleep 1\necho \"$1\" > \"$2\"\n"));
    QFile(script).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SystemLauncher launcher;
    QElapsedTimer t;
    t.start();
    QVERIFY(launcher.startDetached(script, {"a b; echo injected", out}, m_game, QString()));
    // Returning in under 900 ms shows that startDetached does not wait for the one-second sleep.
    QVERIFY(t.elapsed() < 900);
    QVERIFY(!QFileInfo::exists(out));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(out) && QFileInfo(out).size() > 0, 5000);
    // The semicolon and the echo arrive as text in one argument, so no shell parsed the command
    // line.
    QCOMPARE(readFile(out), QByteArray("a b; echo injected\n"));
    // A program that does not exist makes startDetached return false.
    QVERIFY(!launcher.startDetached(m_game + "missing.exe", {}, m_game, QString()));
}

void TestGameLaunch::recordingWineSeesPrefixFolderAndArguments_data()
{
    QTest::addColumn<bool>("inPrefix");
    QTest::addColumn<QByteArray>("environment"); // the test's own WINEPREFIX; null: unset
    QTest::addColumn<QString>("expected");       // "@" stands for the stand-in prefix
    // A game inside a prefix always runs with that prefix, whatever the environment says; outside
    // a prefix the environment's WINEPREFIX passes through untouched, or stays unset.
    QTest::newRow("in a prefix, the environment names another") << true << QByteArray("/elsewhere/.wine") << "@";
    QTest::newRow("in a prefix, none in the environment") << true << QByteArray() << "@";
    QTest::newRow("outside, the environment's is kept")
        << false << QByteArray("/elsewhere/.wine") << "/elsewhere/.wine";
    QTest::newRow("outside, none") << false << QByteArray() << "(unset)";
}

void TestGameLaunch::recordingWineSeesPrefixFolderAndArguments()
{
    QFETCH(bool, inPrefix);
    QFETCH(QByteArray, environment);
    QFETCH(QString, expected);
    // Paths are canonical, so the strings expected here match the resolved paths the launcher
    // works from.
    const QString root = QFileInfo(m_game).canonicalFilePath() + u'/';
    const QString prefix = root + "pfx";
    QVERIFY(TestSupport::makeWinePrefix(prefix));
    const QString game = inPrefix ? prefix + "/drive_c/Games/Thief Gold/" : root + "Thief Gold/";
    QVERIFY(writeFile(game + "thief.exe", "MZ\x90"));
    const QString bin = root + "bin/";
    makeRecorder(bin + "wine");
    ScopedEnvironmentVariable path("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
    ScopedEnvironmentVariable wineprefix("WINEPREFIX", environment);
    QTemporaryDir settingsDir;
    IniFile settings(settingsDir.path() + "/s.ini");
    Settings typed(settings);

    const LaunchResult r = LaunchGameOrEditor({game, QString(), false, false, "M.1", &typed});
    QVERIFY(r.started);
    // The recorded working folder has no trailing slash, hence cleanPath, while the argument is
    // the full path of thief.exe.
    QCOMPARE(recorded(bin), QStringList({"prefix=" + QString(expected).replace("@", prefix),
                                         "cwd=" + QDir::cleanPath(game), "arg=" + game + "thief.exe"}));
    QVERIFY(r.dateStamped);
}

void TestGameLaunch::customLaunchCommandWithArguments()
{
    const QString root = QFileInfo(m_game).canonicalFilePath() + u'/';
    const QString bin = root + "bin/";
    makeRecorder(bin + "my runner");
    QVERIFY(writeFile(root + "Thief 2/thief2.exe", "MZ"));
    ScopedEnvironmentVariable path("PATH", "/usr/bin:/bin"); // no wine anywhere
    QTemporaryDir settingsDir;
    IniFile settings(settingsDir.path() + "/s.ini");
    Settings typed(settings);
    // The quoted program name keeps its blank; "two words" stays one argument, and ";echo" is
    // passed on as plain text.
    settings.WriteString("options", "launch command", "\"" + bin + "my runner\" run --flag \"two words\" ;echo");

    const LaunchResult r = LaunchGameOrEditor({root + "Thief 2/", QString(), false, false, "M.1", &typed});
    QVERIFY(r.started);
    // mid(2) skips the prefix and working-folder lines. The command's own arguments come first,
    // and the executable's path is added last.
    QCOMPARE(recorded(bin).mid(2), QStringList({"arg=run", "arg=--flag", "arg=two words", "arg=;echo",
                                                "arg=" + root + "Thief 2/thief2.exe"}));
}

void TestGameLaunch::missingLaunchCommand_data()
{
    QTest::addColumn<QString>("command"); // null: the default
    QTest::addColumn<bool>("editor");
    QTest::addColumn<QString>("message");
    // The message is the slot text, then the missing-command line, then the wine package hint; the
    // "another" row shows that the hint is added only for the default command.
    QTest::newRow("wine") << QString() << false << "message 21\ncannot start wine (wine)\napt install wine";
    QTest::newRow("wine for the editor") << QString() << true
                                         << "message 20\ncannot start wine (wine)\napt install wine";
    QTest::newRow("another") << "flatpak run org.winehq.Wine" << false
                             << "message 21\ncannot start flatpak run org.winehq.Wine (flatpak)";
}

void TestGameLaunch::missingLaunchCommand()
{
    QFETCH(QString, command);
    QFETCH(bool, editor);
    QFETCH(QString, message);
    QVERIFY(writeFile(m_game + "thief.exe", "MZ"));
    QVERIFY(writeFile(m_game + "dromEd.exe", "MZ"));
    // PATH names a folder that is not there, so no launch command can be found.
    ScopedEnvironmentVariable path("PATH", QFile::encodeName(m_game + "empty"));
    QTemporaryDir settingsDir;
    IniFile settings(settingsDir.path() + "/s.ini");
    Settings typed(settings);
    if (!command.isNull())
        settings.WriteString("options", "launch command", command);
    RecordingMessageService messages;
    ScopedMessageService ms(&messages);

    const LaunchResult r = LaunchGameOrEditor({m_game, "miss20.mis", editor, false, "M.1", &typed});
    QVERIFY(!r.started);
    QCOMPARE(r.failureText, message);
    QCOMPARE(messages.texts(), QStringList{message});
    // The single message is shown as an error.
    QCOMPARE(messages.shown[0].icon, MsgIcon::Error);
    QVERIFY(!settings.ValueExists("M.1", "date"));
}

void TestGameLaunch::editorFilesInTheCodePage_data()
{
    QTest::addColumn<bool>("inPrefix");
    QTest::newRow("inside a prefix") << true;
    QTest::newRow("outside") << false;
}

void TestGameLaunch::editorFilesInTheCodePage()
{
    QFETCH(bool, inPrefix);
    const QString root = QFileInfo(m_game).canonicalFilePath() + u'/';
    QVERIFY(TestSupport::makeWinePrefix(root + "pfx"));
    // A non-ASCII folder name, inside and outside a prefix, checks that the folder's path does not
    // need to fit the code page, since both files name things relative to it.
    const QString game = (inPrefix ? root + "pfx/drive_c/" : root) + "Jeux vidéo/Thief 2/";
    // The player's own settings in the code page, a last line without its line end.
    QVERIFY(writeFile(game + "dromed.cfg", "; r\xe9glages\r\nmono_font 1"));
    RecordingLauncher launcher;
    ScopedLauncher scope(&launcher);

    const LaunchResult r = LaunchGameOrEditor({game, "maps\\Caf\u00e9 \u20ac.mis", true, false, {}, nullptr});
    QVERIFY(r.started);
    // The editor finds the script and the mission file from its working folder, the game
    // folder: both lines name them relative to it, in the code page the editor reads.
    QCOMPARE(readFile(game + "dromed.cfg"),
             QByteArray("; r\xe9glages\r\nmono_font 1\r\nedit_script_mossbarrow mossbarrow.dromed\r\n"));
    // é becomes the byte 0xE9 and € becomes 0x80, one byte each, as in windows-1252.
    QCOMPARE(readFile(game + "mossbarrow.dromed"), QByteArray("load_file maps\\Caf\xe9 \x80.mis\r\n"));
    QCOMPARE(launcher.starts[0].workingDir, game);
}

void TestGameLaunch::editorScriptTheCodePageCannotHold()
{
    QVERIFY(writeFile(m_game + "mossbarrow.dromed", "load_file old.mis\r\n"));
    RecordingLauncher launcher;
    ScopedLauncher scope(&launcher);
    try {
        // These characters have no byte in windows-1252, so writing the script must be refused.
        LaunchGameOrEditor({m_game, "\u30df\u30c3\u30b7\u30e7\u30f3.mis", true, false, {}, nullptr});
        QFAIL("not refused");
    } catch (const UnencodableTextError &e) {
        // From the template "%1 cannot hold %3 in %2: %4": the file name, then the quoted
        // characters it cannot hold, then the code page, with the rest of the text after the
        // colon.
        QVERIFY2(e.text().startsWith("mossbarrow.dromed cannot hold \"\u30df\", \"\u30c3\", \"\u30b7\", \"\u30e7\", "
                                     "\"\u30f3\" in windows-1252: "),
                 qPrintable(e.text()));
    }
    // Nothing changed, nothing started.
    QVERIFY(!QFileInfo::exists(m_game + "dromed.cfg"));
    // The old script is untouched and dromed.cfg was never created, so the check happens before
    // either file is written.
    QCOMPARE(readFile(m_game + "mossbarrow.dromed"), QByteArray("load_file old.mis\r\n"));
    QVERIFY(launcher.starts.isEmpty());
}

QTEST_GUILESS_MAIN(TestGameLaunch)
#include "test_gamelaunch.moc"
