// Two runs of the program on one game folder: the lock on the folder itself, held by a
// second real process (a helper that takes it, or mossbarrow-cli), whatever settings
// file or environment each run has.
#include "cli/cli_sandbox.h"
#include "platform/folderlock.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

namespace {

// The helper process holding a folder until it is told to let go (or for holdMs).
class Holder
{
public:
    explicit Holder(const QString &folder, int holdMs = -1)
    {
        QStringList args{folder};
        if (holdMs >= 0)
            args << QString::number(holdMs);
        m_process.start(QStringLiteral(MB_FOLDER_LOCK_HELPER), args);
    }
    ~Holder() { release(); }
    QByteArray answer()
    {
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(10000))
            return QByteArray();
        return m_process.readLine().trimmed();
    }
    void release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

QStringList listing(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(dir.size());
    out.sort();
    return out;
}

void prepare(CliSandbox &s)
{
    s.makeThief2();
    QVERIFY(TestSupport::makeZip(s.missions + "keep.zip", {{"miss20.mis", "....SKYOBJVAR...."},
                                                           {"intrface\\miss20\\goals.str", "goal_0: \"steal\""},
                                                           {"strings\\dummy.str", "the mission's"},
                                                           {"keep.txt", "notes"}}));
    QCOMPARE(s.run({"setup", "--thief2", s.t2, "--missions", s.missions}).code, 0);
}

} // namespace

class TestGameFolderLock : public QObject
{
    Q_OBJECT
private slots:
    void oneProcessAtATime();
    void nestsWithinOneProcess();
    void installWaitsAMomentThenRefuses();
    void installWaitsForAShortHold();
    void portableCopyMeetsTheSameLock();
};

void TestGameFolderLock::oneProcessAtATime()
{
    QTemporaryDir dir;
    const QString game = dir.filePath("thief2");
    QVERIFY(QDir().mkpath(game));
    TestSupport::writeFile(game + "/thief2.exe", "stand-in");
    const QStringList before = listing(game);
    {
        Holder first(game);
        QCOMPARE(first.answer(), QByteArray("held"));
        Holder second(game);
        QCOMPARE(second.answer(), QByteArray("busy"));
        // This process waits its moment, then gives up.
        QElapsedTimer t;
        t.start();
        const FolderLock mine(game, 300);
        QCOMPARE(mine.state(), FolderLock::State::Busy);
        QVERIFY(t.elapsed() >= 250);
        // Another spelling of the same folder is the same folder.
        const FolderLock viaDot(game + "/.", 0);
        QCOMPARE(viaDot.state(), FolderLock::State::Busy);
        // Nothing was written into the folder for the lock.
        QCOMPARE(listing(game), before);
    }
    // The helper ended: the folder is free again.
    const FolderLock mine(game, 0);
    QCOMPARE(mine.state(), FolderLock::State::Held);
    Holder third(game);
    QCOMPARE(third.answer(), QByteArray("busy"));
    QCOMPARE(FolderLock(dir.filePath("missing"), 0).state(), FolderLock::State::Unavailable);
}

void TestGameFolderLock::nestsWithinOneProcess()
{
    // An installation removes the mission before it, each holding the folder.
    QTemporaryDir dir;
    {
        const FolderLock outer(dir.path(), 0);
        QCOMPARE(outer.state(), FolderLock::State::Held);
        {
            const FolderLock inner(dir.path() + "/", 0);
            QCOMPARE(inner.state(), FolderLock::State::Held);
        }
        Holder other(dir.path());
        QCOMPARE(other.answer(), QByteArray("busy")); // still held by the outer one
    }
    Holder other(dir.path());
    QCOMPARE(other.answer(), QByteArray("held"));
}

void TestGameFolderLock::installWaitsAMomentThenRefuses()
{
    CliSandbox s;
    prepare(s);
    const QStringList before = listing(s.t2);
    Holder other(QDir::cleanPath(s.t2));
    QCOMPARE(other.answer(), QByteArray("held"));

    QElapsedTimer t;
    t.start();
    const CliRun r = s.run({"install", "keep", "--json"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.json.value("error").toString().contains("is changing the game folder " + QDir::cleanPath(s.t2)),
             r.out.constData());
    QVERIFY2(r.json.value("error").toString().contains("nothing was changed"), r.out.constData());
    QVERIFY(t.elapsed() >= FolderLock::DefaultWaitMs - 500);
    QCOMPARE(listing(s.t2), before);
    // Choosing the Original row is a removal: refused the same way.
    const CliRun original = s.run({"install", " Original (Thief 2)", "--json"});
    QCOMPARE(original.code, 1);
    QVERIFY2(original.json.value("error").toString().contains("is changing the game folder"), original.out.constData());
    QCOMPARE(listing(s.t2), before);

    other.release();
    QCOMPARE(s.run({"install", "keep"}).code, 0);
    QVERIFY(QFile::exists(s.t2 + "miss20.mis"));
}

void TestGameFolderLock::installWaitsForAShortHold()
{
    CliSandbox s;
    prepare(s);
    Holder other(QDir::cleanPath(s.t2), 800);
    QCOMPARE(other.answer(), QByteArray("held"));
    const CliRun r = s.run({"install", "keep", "--json"});
    QVERIFY2(r.code == 0, r.out.constData());
    QVERIFY(QFile::exists(s.t2 + "miss20.mis"));
}

void TestGameFolderLock::portableCopyMeetsTheSameLock()
{
    // A second program folder (its own settings file) names the same game folder: the
    // settings locks differ, the game folder's lock is one. Its install runs while the
    // first one's install is under way and must not start before that one ends.
    CliSandbox s;
    prepare(s);
    const QString portable = s.path("portable/");
    QVERIFY(QDir().mkpath(portable));
    QVERIFY(QFile::copy(s.program + "Mslanguage.dat", portable + "Mslanguage.dat"));
    QVERIFY(QFile::copy(s.program + "MSBSetting.ini", portable + "MSBSetting.ini"));
    Holder other(QDir::cleanPath(s.t2));
    QCOMPARE(other.answer(), QByteArray("held"));
    QProcess p;
    QProcessEnvironment env = s.environment();
    env.insert("XDG_RUNTIME_DIR", s.path("elsewhere")); // another session's environment
    p.setProcessEnvironment(env);
    p.start(CliSandbox::executable(), {"--program-dir", portable, "install", "keep", "--json"});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains("is changing the game folder"));
    QVERIFY(!QFile::exists(s.t2 + "miss20.mis"));
}

QTEST_GUILESS_MAIN(TestGameFolderLock)
#include "test_gamefolderlock.moc"
