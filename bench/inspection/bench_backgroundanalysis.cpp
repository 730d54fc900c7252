// 2,000 missions never analysed, from nothing to every row known: the background
// analysis on every core against the same analyses one after the other on one thread.
// Target: wall time <= 0.6 of the one-thread run on two cores. Peak memory (VmHWM, reset
// before each run) is printed beside it.
//
//   bench_backgroundanalysis [missions=2000] [members=150] [idle|normal]
// "normal" runs the workers at normal priority: on a machine busy with other work the
// lowest priority leaves them only the idle time, which measures the machine's load.

#include "catalogue/missionmetadata.h"
#include "core/gamerecords.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "inspection/backgroundanalysis.h"
#include "missionarchivegenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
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
            const BackgroundResult r = AnalyseDetached(job, TakeSectionSnapshot(typed, job.sectionName), games, never);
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

    // The background analysis as the window runs it (every core, lowest priority).
    writeStartSettings(settingsPath, jobs);
    resetPeak();
    timer.restart();
    int rewrites = 0;
    {
        IniFile settings(settingsPath);
        Settings typed(settings);
        BackgroundAnalysis analysis(typed);
        if (argc > 3 && QByteArray(argv[3]) == "normal")
            analysis.setThreadPriority(QThread::NormalPriority);
        analysis.start(jobs, games);
        analysis.waitForFinished();
        rewrites = analysis.rewrites();
    }
    const qint64 backgroundMs = timer.elapsed();
    const long backgroundPeak = peakKiB();
    QFile f(settingsPath);
    const bool same = f.open(QIODevice::ReadOnly) && f.readAll() == sequentialFile;

    std::printf("missions %d, members %d, threads %d, priority %s\n", missions, members, QThread::idealThreadCount(),
                argc > 3 && QByteArray(argv[3]) == "normal" ? "normal" : "idle");
    std::printf("one thread, one after the other: %lld ms, peak %ld KiB\n", sequentialMs, sequentialPeak);
    std::printf("background analysis:             %lld ms, peak %ld KiB, %d rewrites of the settings file\n",
                backgroundMs, backgroundPeak, rewrites);
    std::printf("wall time ratio background/one thread: %.2f (target <= 0.6 on two cores)\n",
                sequentialMs > 0 ? double(backgroundMs) / double(sequentialMs) : 0.0);
    std::printf("peak memory ratio background/one thread: %.2f\n",
                sequentialPeak > 0 ? double(backgroundPeak) / double(sequentialPeak) : 0.0);
    std::printf("settings files equal: %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}
