// 2,000 missions never analysed, from nothing to every row known: the background
// analysis on every core against the same analyses one after the other on one thread.
// Target: wall time <= 0.6 of the one-thread run on two cores. Peak memory (VmHWM, reset
// before each run) is printed beside it.
//
//   bench_backgroundanalysis [missions=2000] [members=150] [idle|background|normal]...
// MB_BENCH_ROUNDS=n repeats baseline and background runs in turn and prints the median
// ratio. Each priority named runs the background analysis once more with its workers at that
// priority (idle: the window's, SCHED_IDLE; background: nice 19; normal). On a machine
// busy with other work a low priority leaves the workers only what the others leave, so
// beside each run it prints the machine's load, how long the processors stood idle, and
// the workers' processor time and their time waiting for a processor (schedstat): a
// priority that starved the workers by itself would show them waiting while the
// processors idle.

#include "catalogue/missionmetadata.h"
#include "core/gamerecords.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "inspection/backgroundanalysis.h"
#include "missionarchivegenerator.h"
#include "platform/localtimezone.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// The peak resident size since the last reset, in KiB.
long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The machine's load average over the last minute.
QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0) : QByteArray("?");
}

// Processor time of the whole machine so far, in clock ticks: all, and idle.
std::pair<qint64, qint64> machineTicks()
{
    QFile f(QStringLiteral("/proc/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return {0, 0};
    const QList<QByteArray> cpu = f.readLine().simplified().split(' ');
    qint64 all = 0;
    for (int i = 1; i < cpu.size(); ++i)
        all += cpu[i].toLongLong();
    return {all, cpu.value(4).toLongLong() + cpu.value(5).toLongLong()};
}

// The running time and the time waiting for a processor, in ms, of every thread of
// this process but the main one.
std::pair<double, double> workerSchedule()
{
    double run = 0, wait = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (tid == self)
            continue;
        QFile f(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> v = f.readAll().simplified().split(' ');
        run += v.value(0).toDouble() / 1e6;
        wait += v.value(1).toDouble() / 1e6;
    }
    return {run, wait};
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A fresh settings file in which every mission is as the scan leaves it (type 0).
void writeStartSettings(const QString &path, const QList<BackgroundJob> &jobs)
{
    QFile::remove(path);
    IniFile settings(path);
    IniFile::BatchScope batch(settings);
    for (const BackgroundJob &job : jobs)
        settings.WriteInteger(job.sectionName, QStringLiteral("type"), 0);
    batch.commit();
}

} // namespace

int main(int argc, char **argv)
{
    // As the window and the command line do first thing: without it every member's date
    // waits for the C library's time zone lock, and the workers queue there.
    CacheLocalTimeZone();
    QCoreApplication app(argc, argv);
    const int missions = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int members = argc > 2 ? std::atoi(argv[2]) : 150;
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/missions/");
    QDir().mkpath(folder);
    GameRecordTable games;
    for (int g = 1; g <= 2; ++g) {
        QDir().mkpath(dir.path() + QStringLiteral("/thief%1").arg(g));
        games[size_t(g)] =
            thiefdata{OriginalArchiveName, NoMarkerIdentity, dir.path() + QStringLiteral("/thief%1/").arg(g), 1};
    }
    std::fprintf(stderr, "writing %d archives of %d members...\n", missions, members);
    QList<BackgroundJob> jobs;
    for (int i = 0; i < missions; ++i) {
        const QString name = QStringLiteral("Mission%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString path = folder + name + QStringLiteral(".zip");
        if (!writeMissionArchive(path, members))
            qFatal("benchmark archive not written");
        jobs << BackgroundJob{path, ArchiveSectionName(name, QString::number(QFileInfo(path).size()))};
    }
    const QString settingsPath = dir.path() + QStringLiteral("/MSBSetting.ini");

    QStringList priorities;
    for (int i = 3; i < argc; ++i)
        priorities << QString::fromLocal8Bit(argv[i]);
    if (priorities.isEmpty())
        priorities << QStringLiteral("idle");
    bool same = true;
    // MB_BENCH_ROUNDS=n runs the baseline and the background analysis n times in turn and
    // ends with the median of each priority's ratios: on a machine whose processors are not
    // steady (a virtual machine's) a single pair says little.
    const int rounds = std::max(1, qEnvironmentVariableIntValue("MB_BENCH_ROUNDS"));
    QMap<QString, QList<double>> ratios;
    for (int round = 0; round < rounds; ++round) {
        // Baseline: the same analyses one after the other on this thread, written once.
        writeStartSettings(settingsPath, jobs);
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        {
            IniFile settings(settingsPath);
            Settings typed(settings);
            IniFile::BatchScope batch(settings);
            const std::atomic<bool> never{false};
            for (const BackgroundJob &job : jobs) {
                const BackgroundResult r =
                    AnalyseDetached(job, TakeSectionSnapshot(typed, job.sectionName), games, never);
                for (const IniFile::Write &w : r.writes)
                    settings.WriteString(w.section, w.key, w.value);
            }
            batch.commit();
        }
        const qint64 sequentialMs = timer.elapsed();
        const long sequentialPeak = peakKiB();
        const QByteArray sequentialFile = [&] {
            QFile f(settingsPath);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        std::printf("missions %d, members %d, threads %d\n", missions, members, QThread::idealThreadCount());
        std::printf("one thread, one after the other: %lld ms, peak %ld KiB\n", sequentialMs, sequentialPeak);

        // The background analysis as the window runs it, at each priority asked for.
        for (const QString &name : priorities) {
            WorkerPriority priority = WorkerPriority::Idle;
            if (name == QLatin1String("background"))
                priority = WorkerPriority::Background;
            else if (name == QLatin1String("normal"))
                priority = WorkerPriority::Normal;
            writeStartSettings(settingsPath, jobs);
            resetPeak();
            const QByteArray loadBefore = loadAverage();
            const auto ticksBefore = machineTicks();
            timer.restart();
            int rewrites = 0;
            qint64 startedMs = 0, finishedMs = 0, writeMs = 0;
            std::pair<double, double> schedule;
            {
                IniFile settings(settingsPath);
                Settings typed(settings);
                BackgroundAnalysis analysis(typed);
                analysis.setWorkerPriority(priority);
                qint64 lastResultMs = 0;
                QObject::connect(&analysis, &BackgroundAnalysis::progress, [&](int done, int total) {
                    if (done == total)
                        lastResultMs = timer.elapsed();
                });
                analysis.start(jobs, games);
                startedMs = timer.elapsed();
                analysis.waitForFinished();
                finishedMs = timer.elapsed();
                writeMs = finishedMs - lastResultMs;
                rewrites = analysis.rewrites();
                schedule = workerSchedule();
            }
            const qint64 backgroundMs = timer.elapsed();
            const long backgroundPeak = peakKiB();
            const auto ticksAfter = machineTicks();
            const qint64 allTicks = ticksAfter.first - ticksBefore.first;
            const double idleShare =
                allTicks > 0 ? double(ticksAfter.second - ticksBefore.second) / double(allTicks) : 0.0;
            QFile f(settingsPath);
            const bool equal = f.open(QIODevice::ReadOnly) && f.readAll() == sequentialFile;
            ratios[name] << (sequentialMs > 0 ? double(backgroundMs) / double(sequentialMs) : 0.0);
            same = same && equal;
            std::printf("background analysis, %-10s %lld ms, peak %ld KiB, %d rewrites; load %s -> %s, processors idle "
                        "%.0f%%; workers ran %.0f ms, waited for a processor %.0f ms\n",
                        qPrintable(name + u':'), backgroundMs, backgroundPeak, rewrites, loadBefore.constData(),
                        loadAverage().constData(), idleShare * 100.0, schedule.first, schedule.second);
            std::printf("  start() returned after %lld ms, all done after %lld ms, of which the last write %lld ms\n",
                        startedMs, finishedMs, writeMs);
            std::printf("  wall time ratio background/one thread: %.2f (target <= 0.6 on two cores); peak memory ratio "
                        "%.2f; settings files equal: %s\n",
                        sequentialMs > 0 ? double(backgroundMs) / double(sequentialMs) : 0.0,
                        sequentialPeak > 0 ? double(backgroundPeak) / double(sequentialPeak) : 0.0,
                        equal ? "yes" : "NO");
        }
    }
    if (rounds > 1)
        for (auto it = ratios.begin(); it != ratios.end(); ++it) {
            QList<double> r = it.value();
            std::sort(r.begin(), r.end());
            const double median = r.size() % 2 ? r[r.size() / 2] : (r[r.size() / 2 - 1] + r[r.size() / 2]) / 2;
            std::printf("%s: median wall time ratio of %d rounds %.2f (lowest %.2f, highest %.2f)\n",
                        qPrintable(it.key()), rounds, median, r.first(), r.last());
        }
    return same ? 0 : 1;
}
