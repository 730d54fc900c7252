// An installation killed at a random moment (a crash, a power cut, the task manager)
// must leave a game folder that the Original row brings back in full.

#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/languagetable.h"
#include "installsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace InstallTest;

namespace {

QByteArray bytes(QRandomGenerator &rng, int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (char &c : b)
        c = char("abcdefghij\n"[rng.bounded(11)]);
    return b;
}

struct Fixture
{
    QString gameDir;
    QString previous; // a mission installed before the one that is cut short
    QString mission;
    QMap<QString, QByteArray> originalSaves;
};

// A game folder of a few hundred files and a mission that overwrites many of them.
Fixture build(const QString &root, QRandomGenerator &rng)
{
    Fixture f;
    GameFolder game(root + "/game", 2);
    f.gameDir = game.dir();
    game.file("thief2.exe", "MZ");
    QList<FixtureMember> mission;
    QList<FixtureMember> previous;
    for (int i = 0; i < 200; ++i) {
        const QString folder = QStringList{"INTRFACE", "obj", "fam/Stone", "snd", "strings", "books"}[i % 6];
        const QString rel = QStringLiteral("%1/file%2.bin").arg(folder).arg(i);
        game.file(rel, bytes(rng, 1000 + int(rng.bounded(20000))), i % 17 == 0);
        if (i % 3 == 0)
            mission.append({QString(rel).toLower().replace('/', '\\'), bytes(rng, 20000)});
        if (i % 5 == 0)
            previous.append({QString(rel).replace('/', '\\'), bytes(rng, 3000)});
    }
    for (int i = 0; i < 150; ++i)
        mission.append({QStringLiteral("newdir\\sub%1\\new%2.bin").arg(i % 7).arg(i), bytes(rng, 30000)});
    mission.append(FixtureMember{"intrface\\english\\goals.str", "mission goals"});
    mission.append(FixtureMember{"intrface\\miss20\\english\\page.str", "page"});
    mission.append({"mymission.mis", bytes(rng, 100000)});
    previous.append(FixtureMember{"miss20.mis", "previous"});
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("game%1.sav").arg(i, 4, 10, QLatin1Char('0'));
        f.originalSaves[name] = bytes(rng, 5000);
        game.file("SAVES/" + name, f.originalSaves[name]);
        FileAccess::setDosDateTime(f.gameDir + "SAVES/" + name, dosTimeAt(i));
    }
    f.mission = makeMission(root + "/fms", "Big.zip", mission);
    f.previous = makeMission(root + "/fms", "Previous.zip", previous);
    return f;
}

bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QString base = QDir(from).absolutePath() + u'/';
    while (it.hasNext()) {
        it.next();
        const QString target = to + it.fileInfo().absoluteFilePath().mid(base.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(it.filePath(), target)) {
            return false;
        } else {
            // Keep the times: saves are told apart by them.
            QFile out(target);
            out.open(QIODevice::ReadWrite);
            out.setFileTime(it.fileInfo().lastModified(), QFileDevice::FileModificationTime);
        }
    }
    return true;
}

Snapshot withoutReadOnly(Snapshot s)
{
    for (Entry &e : s)
        e.readOnly = false;
    return s;
}

} // namespace

class TestInstallCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedInstallations();
};

void TestInstallCrash::killedInstallations()
{
    for (int i = 1; i <= 81; ++i)
        SetLang(i, QStringLiteral("slot %1").arg(i));
    const int runs = qEnvironmentVariableIsSet("MB_CRASH_RUNS") ? qEnvironmentVariableIntValue("MB_CRASH_RUNS") : 30;
    QRandomGenerator rng(
        qEnvironmentVariableIsSet("MB_CRASH_SEED") ? quint32(qEnvironmentVariableIntValue("MB_CRASH_SEED")) : 7331u);
    QTemporaryDir tmp(fastTempRoot() + "/mb-crash-XXXXXX");
    const Fixture f = build(tmp.path(), rng);
    const Snapshot before = withoutReadOnly(snapshot(f.gameDir));
    qint64 fullRun = -1;
    int killedMidway = 0;
    for (int run = 0; run <= runs; ++run) {
        // A fresh copy of the game folder for every run.
        const QString gameDir = tmp.path() + QStringLiteral("/run%1/").arg(run);
        QVERIFY(copyTree(f.gameDir, gameDir));
        GameFolder game(gameDir, 2);
        game.language = 1;
        // Every other run replaces a mission, so removal is cut short too.
        const bool replace = run % 2 == 1;
        if (replace) {
            Installer inst;
            inst.install(game, f.previous);
        }

        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer t;
        t.start();
        child.start(QStringLiteral(MB_CRASH_HELPER), {gameDir, "2", "1", f.mission});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        if (run == 0) {
            // The first run goes through, to learn how long an installation takes.
            QVERIFY(child.waitForFinished(120000));
            QVERIFY2(child.exitCode() == 0, child.readAll().constData());
            fullRun = t.elapsed();
            QVERIFY(fullRun > 0);
        } else {
            const qint64 delay = qint64(rng.bounded(quint32(fullRun * 11 / 10 + 1)));
            QThread::msleep(quint64(delay));
            child.kill();
            child.waitForFinished(10000);
            if (child.exitStatus() == QProcess::CrashExit)
                ++killedMidway;
        }

        // The player chooses the Original row.
        Installer inst;
        try {
            inst.install(game, OriginalArchiveName);
        } catch (const MbError &e) {
            QFAIL(qPrintable(QStringLiteral("run %1: the Original row failed: %2").arg(run).arg(e.text())));
        }
        QStringList diff = roundTripDifferences(before, withoutReadOnly(snapshot(gameDir)));
        // A kill in the microseconds in which a small file of the program is written whole
        // (the flag file, the numbered mission file) can leave its temporary copy; that
        // costs no game file and is the only leftover tolerated.
        static const QRegularExpression temp(
            QStringLiteral("^added: (strings/missflag\\.str|miss\\d+\\.mis)\\.[A-Za-z0-9]{6} "));
        diff.removeIf([](const QString &line) { return temp.match(line).hasMatch(); });
        QVERIFY2(diff.isEmpty(),
                 qPrintable(QStringLiteral("run %1 (replace %2):\n%3").arg(run).arg(replace).arg(diff.join('\n'))));
        for (auto it = f.originalSaves.begin(); it != f.originalSaves.end(); ++it)
            QVERIFY2(TestSupport::readFile(gameDir + "SAVES/" + it.key()) == *it,
                     qPrintable(QStringLiteral("run %1 (replace %2): the save %3 is not back; SAVES holds %4")
                                    .arg(run)
                                    .arg(replace)
                                    .arg(it.key(), QDir(gameDir + "SAVES").entryList(QDir::Files).join(", "))));
        QVERIFY(!QFileInfo::exists(gameDir + "mossbarrow_backup.zip"));
        QDir(gameDir).removeRecursively();
    }
    qInfo("full installation %lld ms, %d of %d runs killed before the end", fullRun, killedMidway, runs);
    QVERIFY(killedMidway >= runs / 2);
}

QTEST_GUILESS_MAIN(TestInstallCrash)
#include "test_installcrash.moc"
