// The program as the player starts it: real processes of the built program, driven by
// its test script hook (MOSSBARROW_TEST_SCRIPT), each in a program folder of its own.
#include "core/ui_fixture.h"

#include "core/inifile.h"
#include "platform/singleinstance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

// A program folder of its own for each run: the built executable is copied into a temporary
// directory next to the fixture's language file. The program's settings file, script and log all
// live in that folder, and the folder is removed when the object is destroyed.
struct Program
{
    QTemporaryDir dir;
    QString runtimeDir;

    // The copy keeps the build's permissions so the copied file can be executed.
    explicit Program(const QString &runtime) : runtimeDir(runtime)
    {
        const QString built = TestSupport::programDir() + QStringLiteral("/mossbarrow");
        QFile::copy(built, exe());
        QFile::setPermissions(exe(), QFile::permissions(built));
        TestSupport::writeFile(dir.filePath("Mslanguage.dat"), UiFixture::languageFile());
    }
    QString exe() const { return dir.filePath("mossbarrow"); }
    QString script() const { return dir.filePath("script"); }
    QString logPath() const { return dir.filePath("script.log"); }
    QString settings() const { return dir.filePath("MSBSetting.ini"); }
    // Returns the log lines written so far, without empty lines. A missing log file gives an empty
    // list, so callers simply see no lines yet.
    QStringList log() const
    {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    void setScript(const QByteArray &text) const { TestSupport::writeFile(script(), text); }
    // Uses the offscreen platform so no display is needed. It also points the runtime folder and
    // the script hook at this test's paths, uses the program folder as the working directory and
    // forwards stderr to the test's output.
    void start(QProcess &p) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtimeDir);
        env.insert("MOSSBARROW_TEST_SCRIPT", script());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(exe(), {});
    }
    // Rereads the whole log every 50 ms until a line starts with the prefix or ms milliseconds
    // pass (20 s by default). qWait keeps the test's event loop running meanwhile.
    bool waitForLogLine(const QString &prefix, int ms = 20000) const
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            for (const QString &l : log())
                if (l.startsWith(prefix))
                    return true;
            QTest::qWait(50);
        }
        return false;
    }
    // Starts the program and waits for it. The result is the exit code on a normal exit, -1 if it
    // was killed after ms milliseconds (30 s by default), and -2 if it crashed.
    int run(int ms = 30000) const
    {
        QProcess p;
        start(p);
        if (!p.waitForFinished(ms)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }
};

// Index of the first line that starts with the prefix, or -1 if there is none. Tests compare these
// indices to check order.
int indexOfPrefix(const QStringList &lines, const QString &prefix)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(prefix))
            return i;
    return -1;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void lockIsHeldOncePerSettingsFile();
    void firstStartCancelEndsWithoutMainWindow();
    void firstStartCloseButtonEndsWithoutMainWindow();
    void firstStartOkContinuesWithSplashAndMainWindow();
    void laterStartSkipsSetupAndKeepsGeometry();
    void secondInstanceEndsSilently();
    void unwritableSettingsAtStartEndCleanly();

private:
    // A runtime folder shared by every test function of this object.
    QTemporaryDir m_runtime;
};

// Runs before each test: the built program must exist to be copied.
void TestStartup::init()
{
    MB_REQUIRE_PROGRAM_DIR();
    QVERIFY(QFile::exists(TestSupport::programDir() + QStringLiteral("/mossbarrow")));
}

// The single-instance lock is keyed on the settings file, not on the environment.
void TestStartup::lockIsHeldOncePerSettingsFile()
{
    QTemporaryDir dir;
    const QString settings = dir.filePath("program/MSBSetting.ini");
    const QString other = dir.filePath("portable/MSBSetting.ini");
    {
        SingleInstance first(settings);
        QVERIFY(first.claimed());
        QVERIFY(!first.anotherInstanceRunning());
        // The environment has no say: another runtime folder meets the same lock.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        // The "../program" path names the same file as settings, so it meets the lock that first
        // already holds.
        SingleInstance second(dir.filePath("program/../program/MSBSetting.ini"), 200);
        QVERIFY(second.anotherInstanceRunning());
        QVERIFY(!second.claimed());
        // A different settings file gets a lock of its own.
        SingleInstance portable(other);
        QVERIFY(portable.claimed());
    }
    // The inner block's destructors released the lock, so it can be claimed again.
    SingleInstance again(settings);
    QVERIFY(again.claimed());
    // The lock file sits beside the settings file, named with ".lock" added.
    QCOMPARE(SingleInstance::lockFilePath(settings), settings + QStringLiteral(".lock"));
}

void TestStartup::firstStartCancelEndsWithoutMainWindow()
{
    Program p(m_runtime.path());
    // Cancel on the first-start setup dialog ends the program with 0 before the splash or the main
    // window.
    p.setScript("SetupDlg click CancelBtn\n");
    QCOMPARE(p.run(), 0);
    const QStringList log = p.log();
    QVERIFY2(indexOfPrefix(log, "show SetupDlg") >= 0, qPrintable(log.join('\n')));
    // The line logged for showing the dialog ends with "main=hidden": the main window is not
    // visible behind it.
    QVERIFY(log[indexOfPrefix(log, "show SetupDlg")].endsWith("main=hidden"));
    QCOMPARE(indexOfPrefix(log, "show mainform"), -1);
    QCOMPARE(indexOfPrefix(log, "show AboutForm"), -1);
    IniFile settings(p.settings());
    // 9999 is a default no stored value would have, so getting it back shows the key was never
    // written.
    QCOMPARE(settings.ReadInteger("options", "compression level", 9999), 9999);
    QVERIFY(!settings.SectionExists("window"));
}

void TestStartup::firstStartCloseButtonEndsWithoutMainWindow()
{
    Program p(m_runtime.path());
    p.setScript("SetupDlg close\n");
    QCOMPARE(p.run(), 0);
    QCOMPARE(indexOfPrefix(p.log(), "show mainform"), -1);
    // The close button runs no handler: not even the language is written.
    QVERIFY(!QFile::exists(p.settings()));
}

void TestStartup::firstStartOkContinuesWithSplashAndMainWindow()
{
    Program p(m_runtime.path());
    const QString game = UiFixture::makeGameDir(p.dir.filePath("thief"), "thief.exe");
    const QString missions = p.dir.filePath("missions");
    QDir().mkpath(missions);
    // The first OK comes with no mission directory and is refused. The script then fills the game
    // directory and a mission directory, clicks OK again and closes the main window.
    p.setScript("SetupDlg click OKBtn\n"
                "SetupDlg settext t1dir " +
                game.toUtf8() +
                "\n"
                "SetupDlg additem missiondirs " +
                missions.toUtf8() +
                "\n"
                "SetupDlg click OKBtn\n"
                "mainform close\n");
    QCOMPARE(p.run(), 0);
    const QStringList log = p.log();
    const int setup = indexOfPrefix(log, "show SetupDlg");
    const int refused = indexOfPrefix(log, "message ");
    const int splash = indexOfPrefix(log, "show AboutForm");
    const int main = indexOfPrefix(log, "show mainform");
    // Order in the log: setup dialog, then splash, then main window.
    QVERIFY2(setup >= 0 && splash > setup && main > splash, qPrintable(log.join('\n')));
    // The first OK without a mission directory was refused with slot 66.
    QVERIFY(refused > setup && refused < splash);
    QVERIFY(log[refused].endsWith(" E66"));
    QVERIFY(log[splash].contains("height=260"));
    QVERIFY(log[splash].endsWith("main=hidden"));
    IniFile settings(p.settings());
    // The accepted setup writes compression level 5.
    QCOMPARE(settings.ReadInteger("options", "compression level", 9999), 5);
    QCOMPARE(settings.ReadString("options", "thief1dir", ""), game);
    QCOMPARE(settings.ReadSection("mission directories"), QStringList{missions});
    // Start maximized was the choice: no geometry is kept.
    QVERIFY(!settings.SectionExists("window"));
}

// With a compression level already stored, no setup dialog appears. The stored top and left are
// used, and closing writes the full geometry.
void TestStartup::laterStartSkipsSetupAndKeepsGeometry()
{
    Program p(m_runtime.path());
    {
        IniFile settings(p.settings());
        settings.WriteInteger("options", "compression level", 7);
        settings.WriteInteger("window", "top", 100);
        settings.WriteInteger("window", "left", 50);
    }
    p.setScript("mainform close\n");
    QCOMPARE(p.run(), 0);
    const QStringList log = p.log();
    QCOMPARE(indexOfPrefix(log, "show SetupDlg"), -1);
    QVERIFY2(indexOfPrefix(log, "show mainform") >= 0, qPrintable(log.join('\n')));
    // Restored at (50, 100) with the default size, and saved again on close.
    IniFile settings(p.settings());
    QCOMPARE(settings.ReadInteger("window", "top", 0), 100);
    QCOMPARE(settings.ReadInteger("window", "left", 0), 50);
    // No size was stored, so the default 460x610 outer size is written back.
    QCOMPARE(settings.ReadInteger("window", "height", 0), 460);
    QCOMPARE(settings.ReadInteger("window", "width", 0), 610);
}

// Three cases share one runtime folder: a second start in the same folder, a copy in another
// folder, and a start after the first instance was killed.
void TestStartup::secondInstanceEndsSilently()
{
    Program first(m_runtime.path());
    {
        IniFile settings(first.settings());
        settings.WriteInteger("options", "compression level", 5);
    }
    // The script holds only a comment line, so the first instance stays open.
    first.setScript("# stays open\n");
    QProcess a;
    first.start(a);
    QVERIFY(first.waitForLogLine("show mainform"));

    // A second start on the same program folder ends at once with 0 and shows nothing,
    // also from another session's environment (another runtime folder).
    const int logged = first.log().size();
    QTemporaryDir otherRuntime;
    QProcess b;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", otherRuntime.path());
    env.insert("MOSSBARROW_TEST_SCRIPT", first.script());
    b.setProcessEnvironment(env);
    b.start(first.exe(), {});
    QVERIFY(b.waitForFinished(10000));
    QCOMPARE(b.exitCode(), 0);
    QCOMPARE(first.log().size(), logged);
    // The first instance keeps running after the second one has ended.
    QCOMPARE(a.state(), QProcess::Running);

    // A copy in another folder has a settings file of its own and runs beside it.
    Program second(m_runtime.path());
    {
        IniFile settings(second.settings());
        settings.WriteInteger("options", "compression level", 5);
    }
    second.setScript("mainform close\n");
    QCOMPARE(second.run(), 0);
    QVERIFY(indexOfPrefix(second.log(), "show mainform") >= 0);
    QCOMPARE(a.state(), QProcess::Running);

    // The first dies without cleaning up: the system releases the lock.
    ::kill(pid_t(a.processId()), SIGKILL);
    QVERIFY(a.waitForFinished(10000));
    Program third(m_runtime.path());
    {
        IniFile settings(third.settings());
        settings.WriteInteger("options", "compression level", 5);
    }
    third.setScript("mainform close\n");
    QCOMPARE(third.run(), 0);
    QVERIFY(indexOfPrefix(third.log(), "show mainform") >= 0);
}

// A read-only settings file makes the program end with exit code 1 after a message naming the
// file.
void TestStartup::unwritableSettingsAtStartEndCleanly()
{
    // The first list build records a newly found mission in a read-only settings file:
    // the player is told which file cannot be written, and the program ends cleanly.
    Program p(m_runtime.path());
    const QString missions = p.dir.filePath("fms");
    QVERIFY(QDir().mkpath(missions) && TestSupport::makeZip(missions + "/keep.zip", {{"miss20.mis", "SKYOBJVAR"}}));
    const QByteArray settings = "[options]\ncompression level=5\n[mission directories]\n" + missions.toUtf8() + "=1\n";
    QVERIFY(TestSupport::writeFile(p.settings(), settings));
    // Only read permission is kept, so writing the newly found mission fails.
    QVERIFY(QFile::setPermissions(p.settings(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    p.setScript("mainform close\n");
    // Exit code 1, the main window never shown, and the file unchanged byte for byte.
    QCOMPARE(p.run(), 1);
    const QStringList log = p.log();
    const int message = indexOfPrefix(log, "message ");
    QVERIFY2(message >= 0, qPrintable(log.join('\n')));
    QVERIFY2(log[message].endsWith("Unable to write to " + QFileInfo(p.settings()).absoluteFilePath()),
             qPrintable(log[message]));
    QCOMPARE(indexOfPrefix(log, "show mainform"), -1);
    QCOMPARE(TestSupport::readFile(p.settings()), settings);
}

// The test process itself needs no GUI; the windows are in the child processes.
QTEST_GUILESS_MAIN(TestStartup)
#include "test_ui_startup.moc"
