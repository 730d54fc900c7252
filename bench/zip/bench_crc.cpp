// The file checksum over a cached 1 GiB file, against zlib's crc32_z over the same bytes
// already in memory.
#include "benchdata.h"
#include "inspection/crc32.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <zlib.h>

namespace {

// 1 GiB, which is 1073741824 bytes. Both benchmarks report their throughput against this figure.
constexpr qint64 kSize = 1024ll * 1024 * 1024;

QTemporaryDir &workDir()
{
    // Being static, the folder and the big file inside it live until the process exits, and both
    // benchmarks share them.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/mb-bench-crc-XXXXXX"));
    return dir;
}

const QString &bigFile()
{
    // The lambda runs only on the first call, so the 1 GiB file is generated once per process even
    // though each benchmark is registered twice.
    static const QString path = [] {
        const QString p = workDir().filePath(QStringLiteral("big.bin"));
        BenchData::makeBigFile(p, kSize);
        return p;
    }();
    return path;
}

void FileCrc32OnCachedFile(benchmark::State &state)
{
    const QString file = bigFile();
    FileCrc32(file); // into the page cache
    QString text;
    for (auto _ : state)
        benchmark::DoNotOptimize(text = FileCrc32(file));
    state.SetBytesProcessed(state.iterations() * kSize);
    state.SetLabel(text.toStdString());
}

void Crc32InMemory(benchmark::State &state)
{
    const QString file = bigFile();
    // The whole file is held in memory, so this allocates 1 GiB.
    std::unique_ptr<char[]> bytes(new char[kSize]);
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        // The loop is needed because a single `read` may return fewer bytes than asked for.
        for (qint64 done = 0; done < kSize;)
            done += f.read(bytes.get() + done, kSize - done);
    }
    uLong crc = 0;
    for (auto _ : state) {
        // The start value 0 is zlib's initial CRC, so the result is the plain checksum of the
        // whole buffer.
        crc = crc32_z(0L, reinterpret_cast<const Bytef *>(bytes.get()), z_size_t(kSize));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(state.iterations() * kSize);
    // The checksum text goes into the label, so the two benchmarks' labels can be compared by eye.
    state.SetLabel(CrcText(quint32(crc)).toStdString());
}

} // namespace

// Each benchmark is registered twice in alternating order, so each runs two times, interleaved
// with the other.
BENCHMARK(Crc32InMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(FileCrc32OnCachedFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(Crc32InMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(FileCrc32OnCachedFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

BENCHMARK_MAIN();
