// The settings file accessor on a long-time player's settings file (5,000 mission
// sections, about 1 MB).
//
//   BM_ParseOnce       baseline: open the file and read it once (load and parse)
//   BM_ReadString      (a) one ReadString on an accessor that has the file loaded
//   BM_OneRewrite      one write outside a batch: one rewrite of the whole file
//   BM_Batch2000       (b) a batch that writes "type" into 2,000 new sections, as the
//                      mission scan does for 2,000 newly found archives
//   BM_Unbatched/20    the same 20 writes without a batch: one rewrite each
//
// Report (a) and (b) as ratios to BM_ParseOnce; (b) should cost about one rewrite
// (BM_OneRewrite), not 2,000 of them.

#include "core/inifile.h"
#include "settingsfixture.h"
#include "support/fileaccesscounter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kMissionSections = 5000;
QTemporaryDir *g_dir = nullptr;
QString g_original; // the generated file, never written
QString g_work;     // a copy the write benchmarks change

void freshCopy()
{
    QFile::remove(g_work);
    QFile::copy(g_original, g_work);
}

void BM_ParseOnce(benchmark::State &state)
{
    for (auto _ : state) {
        IniFile ini(g_original);
        benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("options"), QStringLiteral("language"), QString()));
    }
}

void BM_ReadString(benchmark::State &state)
{
    TestSupport::FileAccessCounter counter(g_original);
    IniFile ini(g_original);
    (void)ini.ReadString(QStringLiteral("options"), QStringLiteral("language"), QString());
    QStringList sections;
    for (int i = 0; i < kMissionSections; i += 97)
        sections << fixtureSectionName(i);
    const QString key = QStringLiteral("title");
    qsizetype n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ini.ReadString(sections[n], key, QStringLiteral("_")));
        n = (n + 1) % sections.size();
    }
    if (counter.reads() != 1)
        state.SkipWithError("the file was loaded more than once");
}

void BM_OneRewrite(benchmark::State &state)
{
    freshCopy();
    IniFile ini(g_work);
    (void)ini.ReadString(QStringLiteral("options"), QStringLiteral("language"), QString());
    int value = 0;
    for (auto _ : state)
        ini.WriteInteger(QStringLiteral("options"), QStringLiteral("compression level"), 1 + (value++ % 9));
}

void BM_Batch2000(benchmark::State &state)
{
    QStringList names;
    for (int i = 0; i < 2000; ++i)
        names << newSectionName(i);
    const QString key = QStringLiteral("type");
    for (auto _ : state) {
        state.PauseTiming();
        freshCopy();
        auto ini = std::make_unique<IniFile>(g_work);
        (void)ini->ReadString(QStringLiteral("options"), QStringLiteral("language"), QString());
        auto counter = std::make_unique<TestSupport::FileAccessCounter>(g_work);
        state.ResumeTiming();
        {
            IniFile::BatchScope batch(*ini);
            for (const QString &name : names)
                ini->WriteInteger(name, key, 0);
            batch.commit();
        }
        state.PauseTiming();
        if (counter->writes() != 1)
            state.SkipWithError("the batch rewrote the file more than once");
        counter.reset();
        ini.reset();
        state.ResumeTiming();
    }
}

void BM_Unbatched(benchmark::State &state)
{
    const int writes = int(state.range(0));
    const QString key = QStringLiteral("type");
    for (auto _ : state) {
        state.PauseTiming();
        freshCopy();
        auto ini = std::make_unique<IniFile>(g_work);
        (void)ini->ReadString(QStringLiteral("options"), QStringLiteral("language"), QString());
        state.ResumeTiming();
        for (int i = 0; i < writes; ++i)
            ini->WriteInteger(newSectionName(i), key, 0);
        state.PauseTiming();
        ini.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ParseOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadString)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_OneRewrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Batch2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Unbatched)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    g_dir = &dir;
    g_original = dir.filePath(QStringLiteral("MSBSetting.ini"));
    g_work = dir.filePath(QStringLiteral("work/MSBSetting.ini"));
    QDir().mkpath(dir.filePath(QStringLiteral("work")));
    const qint64 size = writeSettingsFixture(g_original, kMissionSections);
    if (size < 0) {
        std::fprintf(stderr, "cannot write the settings file in %s\n", qPrintable(dir.path()));
        return 1;
    }
    std::printf("settings file: %d mission sections, %lld bytes\n", kMissionSections, static_cast<long long>(size));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
