// Reading the member lists of many archives, against a bare libzip loop that opens each
// archive and walks its names.
#include "benchdata.h"
#include "platform/zipcomponent.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <zip.h>

namespace {

constexpr int kArchives = 2000;
constexpr int kMembersEach = 100;

const QStringList &archives()
{
    // Both statics are built once per process: the folder lives until exit, and the archives are
    // written on the first call. An empty list on failure makes the count check fail, since 0 is
    // not 200000.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/mb-bench-list-XXXXXX"));
    static const QStringList list = BenchData::makeManyArchives(dir.path(), kArchives, kMembersEach);
    return list;
}

void MemberListComponent(benchmark::State &state)
{
    const QStringList &list = archives();
    // One component object is reused for all 2000 archives; each `setZipFileName` call switches it
    // to the next one.
    ZipComponent zip;
    for (auto _ : state) {
        qint64 members = 0;
        for (const QString &a : list) {
            zip.setZipFileName(a);
            members += zip.count();
        }
        // 2000 archives of 100 members each must give exactly 200000.
        if (members != qint64(kArchives) * kMembersEach)
            state.SkipWithError("wrong member count");
        benchmark::DoNotOptimize(members);
    }
    state.SetItemsProcessed(state.iterations() * kArchives);
}

void MemberListBareLibzip(benchmark::State &state)
{
    const QStringList &list = archives();
    QList<QByteArray> names;
    // File names are encoded once, outside the timed loop, so the baseline times only libzip's
    // work.
    for (const QString &a : list)
        names << QFile::encodeName(a);
    for (auto _ : state) {
        qint64 members = 0;
        for (const QByteArray &a : names) {
            int err = 0;
            zip_t *z = zip_open(a.constData(), ZIP_RDONLY, &err);
            // An archive that fails to open is skipped. Its missing members then show up as a
            // count mismatch.
            if (!z)
                continue;
            const zip_int64_t n = zip_get_num_entries(z, 0);
            for (zip_int64_t i = 0; i < n; ++i) {
                const char *name = zip_get_name(z, zip_uint64_t(i), 0);
                members += name ? 1 : 0;
                benchmark::DoNotOptimize(name);
            }
            // `zip_discard` closes the archive without writing anything back.
            zip_discard(z);
        }
        if (members != qint64(kArchives) * kMembersEach)
            state.SkipWithError("wrong member count");
    }
    state.SetItemsProcessed(state.iterations() * kArchives);
}

} // namespace

// Each benchmark is registered twice in alternating order, so each runs two times, interleaved
// with the other.
BENCHMARK(MemberListBareLibzip)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(MemberListComponent)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(MemberListBareLibzip)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(MemberListComponent)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
