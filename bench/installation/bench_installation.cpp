// Installing a large mission into a game folder against unzip into an empty folder, and
// removing it again against rm of the same files; the peak memory of an installation.
//
// The data (a mission of MB_BENCH_MEMBERS members, MB_BENCH_MB megabytes in all, default
// 5000 and 300) is generated once into $MB_BENCH_DIR/mossbarrow-bench (default: the
// temporary folder) and reused; a RAM disk there takes the disk's own speed out.

#include "core/archiveprogress.h"
#include "core/fileaccess.h"
#include "core/gamerecords.h"
#include "core/languagetable.h"
#include "support/nullprogressview.h"
#include "installation/missioninstaller.h"
#include "support/recordinglauncher.h"
#include "support/recordingmessageservice.h"
#include "platform/zipcomponent.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cstdio>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A value that is set but not numeric yields 0 rather than def, since qEnvironmentVariableIntValue
// returns 0 when it cannot convert.
int envInt(const char *name, int def)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : def;
}

// An unset or empty MB_BENCH_DIR falls back to the system temporary folder.
QString benchRoot()
{
    const QString dir = qEnvironmentVariable("MB_BENCH_DIR");
    return (dir.isEmpty() ? QDir::tempPath() : dir) + QStringLiteral("/mossbarrow-bench");
}

// Both sizes are in the name, for example "Big Mission 5000x300.zip" with the defaults. Changing
// either variable therefore makes generate() build a new archive instead of reusing an old one.
QString missionArchive()
{
    return benchRoot() + QStringLiteral("/fms/Big Mission %1x%2.zip")
                             .arg(envInt("MB_BENCH_MEMBERS", 5000))
                             .arg(envInt("MB_BENCH_MB", 300));
}

QString gameSource()
{
    return benchRoot() + QStringLiteral("/game-source");
}

// Bytes that compress about as well as mission data does (textures, meshes, sounds).
QByteArray payload(QRandomGenerator &rng, qint64 size)
{
    QByteArray b(size, Qt::Uninitialized);
    quint32 word = 0;
    for (qint64 i = 0; i < size; ++i) {
        if ((i & 3) == 0)
            word = rng.generate();
        // Each random 32-bit word supplies four bytes, low byte first, each masked to 0..63; for
        // example, i = 5 uses bits 8 to 15 of the word drawn at i = 4.
        b[i] = char((word >> ((i & 3) * 8)) & 0x3F);
    }
    return b;
}

QString memberPath(int i)
{
    static const char *const folders[] = {"fam\\stone", "fam\\wood", "obj",      "mesh",    "snd\\amb",
                                          "snd\\voice", "books",     "intrface", "strings", "movies"};
    // Folders cycle with i % 10 and keep their backslashes; memberPath(23) is "mesh\f23.bin".
    return QStringLiteral("%1\\f%2.bin").arg(QLatin1String(folders[i % 10])).arg(i);
}

bool run(const QString &program, const QStringList &args, const QString &dir = QString())
{
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
    // Waits with no time limit and is true only for a normal exit with code 0, so a program that
    // cannot be started also counts as failed.
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The mission archive and a game folder of 300 files, 60 of which the mission replaces.
void generate()
{
    const QString archive = missionArchive();
    QDir().mkpath(benchRoot() + "/fms");
    QRandomGenerator rng(42);
    // The folder is built under a .tmp name and renamed only once it is complete, so an
    // interrupted run leaves nothing that this check would take for a finished folder; the archive
    // below is handled the same way.
    if (!QFile::exists(gameSource())) {
        const QString tmp = gameSource() + ".tmp";
        QDir(tmp).removeRecursively();
        for (int i = 0; i < 300; ++i) {
            // From i = 1, these paths are those of archive members i * 7 (memberPath(21) is
            // "fam\wood\f21.bin"), so with the default member count the archive holds files of the
            // same names.
            const QString rel = i < 60 ? memberPath(i * 7) : QStringLiteral("res\\r%1.crf").arg(i);
            const QString path = FileAccess::nativePath(tmp + "/" + rel);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            // Sizes run from 20,000 to 219,999 bytes, because bounded(200000) gives 0 to 199,999.
            f.write(payload(rng, 20000 + rng.bounded(200000)));
        }
        QDir().mkpath(tmp + "/SAVES");
        for (int i = 0; i < 5; ++i) {
            QFile f(tmp + QStringLiteral("/SAVES/game%1.sav").arg(i, 4, 10, QLatin1Char('0')));
            f.open(QIODevice::WriteOnly);
            f.write(payload(rng, 500000));
        }
        QFile(tmp + "/thief2.exe").open(QIODevice::WriteOnly);
        QDir().rename(tmp, gameSource());
    }
    if (QFile::exists(archive))
        return;
    const int members = envInt("MB_BENCH_MEMBERS", 5000);
    const qint64 total = qint64(envInt("MB_BENCH_MB", 300)) * 1024 * 1024;
    const QString staging = benchRoot() + "/staging";
    QDir(staging).removeRecursively();
    qint64 written = 0;
    for (int i = 0; i < members; ++i) {
        const qint64 left = total - written;
        // Each member gets an even share of what is left, scaled by 50 to 149 percent and never
        // below one byte, and the last member takes the remainder so the total is exact. With the
        // defaults, the first share is 314,572,800 / 5000 = 62,914 bytes, so a draw of 70 gives
        // 75,496.
        const qint64 size =
            i == members - 1 ? left : std::max<qint64>(1, (left / (members - i)) * (50 + rng.bounded(100)) / 100);
        // Member 0 is miss20.mis, the misfile that request() names; backslashes become slashes so
        // the staging tree has real folders.
        const QString path =
            staging + "/" + QString(i == 0 ? QStringLiteral("miss20.mis") : memberPath(i)).replace('\\', '/');
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(payload(rng, size));
        written += size;
    }
    std::fprintf(stderr, "zipping %lld bytes in %d members...\n", written, members);
    // Runs inside staging on "." so member paths are relative to it; the archive is written under
    // a .tmp name and renamed on success.
    if (!run(QStringLiteral("zip"), {"-q", "-r", "-6", archive + ".tmp", "."}, staging))
        qFatal("zip failed");
    QFile::rename(archive + ".tmp", archive);
    QDir(staging).removeRecursively();
}

// Gives each iteration a fresh copy of the game source, removing whatever the previous iteration
// left.
void resetGame(const QString &dir)
{
    QDir(dir).removeRecursively();
    if (!run(QStringLiteral("cp"), {"-a", gameSource(), dir}))
        qFatal("cp failed");
    // The copy's writes must not be flushed in the timed part.
    ::sync();
}

// The record goes through a one-entry table to ReadInstalledMission and is copied back, so the
// request carries whatever that call fills in for game 2 in this folder.
InstallRequest request(const QString &gameDir, const QString &archive)
{
    InstallRequest r;
    r.game = 2;
    r.record.gameDir = gameDir + "/";
    r.record.gameLanguage = 1;
    GameRecordTable records;
    records[2] = r.record;
    ReadInstalledMission(records, 2);
    r.record = records[2];
    r.archivePath = archive;
    r.misfile = QStringLiteral("miss20.mis");
    r.missnumber = 20;
    r.installonly = true;
    r.compressionLevel = 5;
    return r;
}

// The installer is built on the four members declared above it, so they exist before it and
// outlive it; each scope member takes the address of the service declared just before it.
struct Tools
{
    ZipComponent zip;
    ZipComponent zip2;
    NullProgressView progress;
    ArchiveProgress archiveProgress;
    MissionInstaller installer{zip, zip2, progress, archiveProgress};
    RecordingMessageService messages;
    ScopedMessageService messageScope{&messages};
    RecordingLauncher launcher;
    ScopedLauncher launcherScope{&launcher};
};

void BM_UnzipIntoEmptyFolder(benchmark::State &state)
{
    const QString target = benchRoot() + "/unzipped";
    for (auto _ : state) {
        // Removing the last output and syncing are untimed, so only unzip's own work is measured.
        state.PauseTiming();
        QDir(target).removeRecursively();
        ::sync();
        state.ResumeTiming();
        if (!run(QStringLiteral("unzip"), {"-o", "-q", missionArchive(), "-d", target}))
            state.SkipWithError("unzip failed");
    }
    QDir(target).removeRecursively();
}

void BM_InstallIntoGameFolder(benchmark::State &state)
{
    const QString game = benchRoot() + "/game";
    Tools t;
    for (auto _ : state) {
        // Only InstallAndLaunch is timed; resetting the folder, building the request and pointing
        // the component at the archive are not.
        state.PauseTiming();
        resetGame(game);
        const InstallRequest r = request(game, missionArchive());
        t.zip.setZipFileName(missionArchive());
        state.ResumeTiming();
        t.installer.InstallAndLaunch(r);
    }
    QDir(game).removeRecursively();
}

void BM_RmSameFiles(benchmark::State &state)
{
    const QString target = benchRoot() + "/unzipped";
    for (auto _ : state) {
        state.PauseTiming();
        QDir(target).removeRecursively();
        // The files come from an untimed unzip, so rm deletes exactly what BM_UnzipIntoEmptyFolder
        // creates.
        run(QStringLiteral("unzip"), {"-o", "-q", missionArchive(), "-d", target});
        ::sync();
        state.ResumeTiming();
        if (!run(QStringLiteral("rm"), {"-rf", target}))
            state.SkipWithError("rm failed");
    }
}

void BM_RemoveFromGameFolder(benchmark::State &state)
{
    const QString game = benchRoot() + "/game";
    Tools t;
    for (auto _ : state) {
        state.PauseTiming();
        resetGame(game);
        t.zip.setZipFileName(missionArchive());
        t.installer.InstallAndLaunch(request(game, missionArchive()));
        // request() is called again after the installation, and its record is what the timed
        // removal receives.
        const thiefdata record = request(game, missionArchive()).record;
        ::sync();
        state.ResumeTiming();
        t.installer.RemoveInstalledMission(record, 5);
    }
    QDir(game).removeRecursively();
}

// One installation in a process of its own, so that its peak memory is its own.
void BM_InstallPeakMemory(benchmark::State &state)
{
    const QString game = benchRoot() + "/game";
    for (auto _ : state) {
        state.PauseTiming();
        resetGame(game);
        state.ResumeTiming();
        QProcess p;
        // The timing covers the whole child, its start-up included.
        p.start(QCoreApplication::applicationFilePath(), {"--install-once", game});
        p.waitForFinished(-1);
        // The child prints ru_maxrss, which is in kilobytes on Linux; zero or output that cannot
        // be parsed marks the run as failed. For example, 524288 becomes a peak_MB of 512.
        const long kb = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toLong();
        if (kb <= 0)
            state.SkipWithError("the child reported no memory figure");
        state.counters["peak_MB"] = double(kb) / 1024.0;
    }
    QDir(game).removeRecursively();
}

// Keeps only plain iteration runs, under their full names, which carry suffixes such as
// /iterations:3/real_time; that is why lookup() matches by prefix.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

double lookup(const std::map<std::string, double> &m, const std::string &prefix)
{
    // rfind with position 0 tests for a prefix, and the first match in name order wins. A return
    // of 0 means not found, which main treats as no result.
    for (const auto &[name, t] : m)
        if (name.rfind(prefix, 0) == 0)
            return t;
    return 0;
}

} // namespace

// Each benchmark uses a fixed number of iterations, and each iteration rebuilds a whole folder
// untimed.
BENCHMARK(BM_UnzipIntoEmptyFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_InstallIntoGameFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RmSameFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RemoveFromGameFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_InstallPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Runs before both child modes, so a child sees the same language slots as the parent.
    for (int i = 1; i <= 81; ++i)
        SetLang(i, QStringLiteral("slot %1").arg(i));
    // Handled before generate(), so the child uses the archive the parent already built and prints
    // nothing but its peak.
    if (argc == 3 && QByteArray(argv[1]) == "--install-once") {
        Tools t;
        t.zip.setZipFileName(missionArchive());
        t.installer.InstallAndLaunch(request(QString::fromLocal8Bit(argv[2]), missionArchive()));
        struct rusage ru;
        getrusage(RUSAGE_SELF, &ru);
        std::printf("%ld\n", ru.ru_maxrss);
        return 0;
    }
    if (argc == 3 && QByteArray(argv[1]) == "--remove-once") {
        Tools t;
        t.zip.setZipFileName(missionArchive());
        t.installer.RemoveInstalledMission(request(QString::fromLocal8Bit(argv[2]), missionArchive()).record, 5);
        return 0;
    }
    generate();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double unzip = lookup(reporter.times, "BM_UnzipIntoEmptyFolder");
    const double install = lookup(reporter.times, "BM_InstallIntoGameFolder");
    const double rm = lookup(reporter.times, "BM_RmSameFiles");
    const double remove = lookup(reporter.times, "BM_RemoveFromGameFolder");
    // For example, 900 ms of installing against 600 ms of unzipping prints 1.50.
    if (unzip > 0 && install > 0)
        std::printf("install / unzip = %.2f\n", install / unzip);
    if (rm > 0 && remove > 0)
        std::printf("remove / rm = %.2f\n", remove / rm);
    benchmark::Shutdown();
    return 0;
}
