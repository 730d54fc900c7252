// Extraction of a mission-sized archive into an empty folder, against Info-ZIP unzip;
// and the peak memory of extracting one 1 GiB member, measured in a child process.
#include "benchdata.h"
#include "platform/zipcomponent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// 5000 members totalling 300,000,000 uncompressed bytes (decimal), and one member of 1 GiB for the
// memory measurements.
constexpr int kMembers = 5000;
constexpr qint64 kArchiveBytes = 300ll * 1000 * 1000;
constexpr qint64 kBigMember = 1024ll * 1024 * 1024;

QTemporaryDir &workDir()
{
    // Static, so the generated archives stay on disk for every benchmark until the process exits.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/mb-bench-extract-XXXXXX"));
    return dir;
}

const QString &manyMembersArchive()
{
    // The archive is generated on the first call only. On failure a message is printed and the
    // path is still returned. The benchmark then skips with an error, because `Extract` cannot
    // return 5000.
    static const QString path = [] {
        const QString p = workDir().filePath(QStringLiteral("many.zip"));
        if (!BenchData::makeManyMembersArchive(p, kMembers, kArchiveBytes))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(p));
        return p;
    }();
    return path;
}

const QString &bigMemberArchive()
{
    static const QString path = [] {
        const QString p = workDir().filePath(QStringLiteral("big.zip"));
        if (!BenchData::makeBigMemberArchive(p, kBigMember))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(p));
        return p;
    }();
    return path;
}

QString freshTarget()
{
    // Deletes the previous output, flushes dirty pages with `settleDisk` so the last run's writes
    // are not charged to the next, then recreates an empty folder. Callers run this with timing
    // paused.
    const QString t = workDir().filePath(QStringLiteral("out"));
    QDir(t).removeRecursively();
    BenchData::settleDisk();
    QDir().mkpath(t);
    return t;
}

void ExtractComponent(benchmark::State &state)
{
    const QString archive = manyMembersArchive();
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshTarget();
        state.ResumeTiming();
        // CPU time of this process is measured around the extraction alone.
        const double before = BenchData::processCpuSeconds();
        ZipComponent zip;
        zip.setZipFileName(archive);
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = target;
        // Every member must be written, so the count must equal `kMembers`.
        if (zip.Extract() != kMembers)
            state.SkipWithError("extraction failed");
        cpu += BenchData::processCpuSeconds() - before;
    }
    // Mean CPU per iteration. For example, 3 iterations using 1.5 s in total report 500 ms.
    state.counters["cpu_ms"] = cpu * 1000.0 / double(state.iterations());
    // `kArchiveBytes` is the sum of the uncompressed member sizes, so the throughput is in
    // extracted bytes.
    state.SetBytesProcessed(state.iterations() * kArchiveBytes);
    // The last output folder is removed after the run so it does not hold disk space.
    QDir(workDir().filePath(QStringLiteral("out"))).removeRecursively();
}

void ExtractUnzip(benchmark::State &state)
{
    const QString archive = manyMembersArchive();
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshTarget();
        state.ResumeTiming();
        double childCpu = 0;
        // The `unzip` flags `-o` and `-q` overwrite without asking and stay quiet. The child's CPU
        // time comes from `runChild`, which reads it from `wait4`.
        if (BenchData::runChild(QStringLiteral("unzip"),
                                {QStringLiteral("-o"), QStringLiteral("-q"), archive, QStringLiteral("-d"), target},
                                nullptr, &childCpu) != 0)
            state.SkipWithError("unzip failed");
        cpu += childCpu;
    }
    state.counters["cpu_ms"] = cpu * 1000.0 / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * kArchiveBytes);
    QDir(workDir().filePath(QStringLiteral("out"))).removeRecursively();
}

// A child's own peak resident memory, in KiB, read from its status before it ends: the
// rusage figure of a spawned child also counts the parent's memory from before exec.
long selfPeakKiB()
{
    // The line looks like "VmHWM:   12345 kB". `mid(6)` drops the label, and the first
    // space-separated token is the number in KiB. The function returns -1 when the file cannot be
    // read or has no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

long readNumber(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Only the last non-empty line is taken, so any earlier lines in the report are ignored. A
    // non-numeric line gives 0, which `PeakMemory` treats as a failure.
    return f.readAll().trimmed().split('\n').last().toLong();
}

// Peak resident memory while extracting the 1 GiB member, in MiB: this component in a
// child that reports its own peak, and unzip under /usr/bin/time for comparison.
void PeakMemory(benchmark::State &state, bool component)
{
    const QString archive = bigMemberArchive();
    const QString report = workDir().filePath(QStringLiteral("peak.txt"));
    long peak = -1;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshTarget();
        // The old report is removed so that a figure from an earlier run cannot pass as this
        // run's.
        QFile::remove(report);
        state.ResumeTiming();
        int rc;
        if (component) {
            // The benchmark binary runs itself in its `--extract-child` mode (handled in `main`),
            // passing the archive, target and report paths.
            rc = BenchData::runChild(QStringLiteral("/proc/self/exe"),
                                     {QStringLiteral("--extract-child"), archive, target, report});
        } else {
            if (!QFileInfo::exists(QStringLiteral("/usr/bin/time"))) {
                // The `break` leaves the loop at once after the skip, so no child is started.
                state.SkipWithError("/usr/bin/time is not installed");
                break;
            }
            // GNU time's `%M` is the maximum resident set size in KiB. With `-o` it is written to
            // the report file, and `readNumber` reads it back.
            rc = BenchData::runChild(QStringLiteral("/usr/bin/time"),
                                     {QStringLiteral("-o"), report, QStringLiteral("-f"), QStringLiteral("%M"),
                                      QStringLiteral("unzip"), QStringLiteral("-o"), QStringLiteral("-q"), archive,
                                      QStringLiteral("-d"), target});
        }
        peak = readNumber(report);
        // A run counts only with exit code 0, a positive peak, and the member extracted at its
        // full 1 GiB.
        if (rc != 0 || peak <= 0 || QFileInfo(target + QStringLiteral("/movies/intro.avi")).size() != kBigMember)
            state.SkipWithError("extraction failed");
    }
    // Converts KiB to MiB. For example, 204800 KiB is reported as 200.
    state.counters["peak_MiB"] = double(peak) / 1024.0;
    state.SetBytesProcessed(state.iterations() * kBigMember);
    QDir(workDir().filePath(QStringLiteral("out"))).removeRecursively();
}

// The same child without extracting anything: what the program's libraries cost alone.
void PeakMemoryIdle(benchmark::State &state)
{
    const QString report = workDir().filePath(QStringLiteral("peak.txt"));
    for (auto _ : state)
        BenchData::runChild(QStringLiteral("/proc/self/exe"), {QStringLiteral("--idle-child"), report});
    // The report is read after the last run. The idle child writes its peak without extracting
    // anything.
    state.counters["peak_MiB"] = double(readNumber(report)) / 1024.0;
}

} // namespace

BENCHMARK(ExtractComponent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ExtractUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(PeakMemory, component, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(PeakMemory, unzip, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(PeakMemoryIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char **argv)
{
    // The child modes are handled before `benchmark::Initialize`, so their arguments are never
    // parsed as benchmark flags.
    if (argc == 5 && std::strcmp(argv[1], "--extract-child") == 0) {
        ZipComponent zip;
        zip.setZipFileName(QString::fromLocal8Bit(argv[2]));
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = QString::fromLocal8Bit(argv[3]);
        const int written = zip.Extract();
        QFile out(QString::fromLocal8Bit(argv[4]));
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray::number(selfPeakKiB()));
        // Exits with 0 only when exactly one member was written, which matches the single-member
        // archive.
        return written == 1 ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--idle-child") == 0) {
        ZipComponent zip;
        zip.setZipFileName(QStringLiteral(" Original"));
        QFile out(QString::fromLocal8Bit(argv[2]));
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray::number(selfPeakKiB()));
        // `count()` runs after the peak has been written, so its memory is not in the figure. Its
        // value becomes the exit code, which `PeakMemoryIdle` ignores.
        return zip.count();
    }
    // This is only a warning: the `unzip` baselines still run and then skip with their own errors.
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        std::fprintf(stderr, "unzip is not installed: its baselines fail\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
