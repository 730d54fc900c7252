// Benchmarks of the mission catalogue on a generated library of mission archives.
//
//   bench_catalogue [google benchmark options]
//   MB_BENCH_ARCHIVES=2000 (default) sets the library size.
//   MB_BENCH_LIBRARY=<folder> keeps the library there and reuses it on later runs
//   (default: a temporary folder, removed at the end).
//
// Each figure is compared with its baseline from the same run; the ratios are printed
// at the end.

#include "catalogue/missioncatalogue.h"
#include "catalogue/missioncolumns.h"
#include "catalogue/stringgridmodel.h"
#include "catalogue/ui/missionlistpresenter.h"
#include "catalogue/ui/tstringgridex.h"
#include "core/gamerecords.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "platform/zipcomponent.h"
#include "missionlibrary.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

namespace {

// main fills this in once before any benchmark runs. tmp holds both settings files and, by
// default, the library itself.
struct Environment
{
    QTemporaryDir tmp;
    MissionLibrary::Library library;
    std::vector<QByteArray> archivePaths; // native, encoded
    QString settingsPath;
    QString warmSettingsPath;
    // sortRows holds the 20,000 rows from makeSortRows, which every sort benchmark reloads at the
    // start of each iteration.
    QList<QStringList> sortRows;
};
// g_env points to an object on main's stack, so it is valid only while main is running the
// benchmarks.
Environment *g_env = nullptr;

// Each library directory is marked true under "mission directories". All the writes go in one
// batch, committed explicitly at the end.
void writeDirectories(IniFile &ini)
{
    IniFile::BatchScope batch(ini);
    for (const QString &d : g_env->library.directories)
        ini.WriteBool(QStringLiteral("mission directories"), d, true);
    batch.commit();
}

// Only applicationTitle is set, and every other hook keeps its default.
MissionCatalogue::Hooks hooks()
{
    MissionCatalogue::Hooks h;
    h.applicationTitle = QStringLiteral("Mossbarrow");
    return h;
}

// The floor of a cold scan: open every archive with libzip and walk its member list.
void BM_Floor_LibzipOpenAndWalk(benchmark::State &state)
{
    // members is reset each iteration, so the counter shows one pass over the archives rather than
    // a sum over all passes.
    qint64 members = 0;
    for (auto _ : state) {
        members = 0;
        for (const QByteArray &p : g_env->archivePaths) {
            int err = 0;
            zip_t *z = zip_open(p.constData(), ZIP_RDONLY, &err);
            // Archives that libzip cannot open are skipped and not counted.
            if (!z)
                continue;
            const zip_int64_t n = zip_get_num_entries(z, 0);
            for (zip_int64_t i = 0; i < n; ++i) {
                zip_stat_t st;
                if (zip_stat_index(z, zip_uint64_t(i), 0, &st) == 0) {
                    benchmark::DoNotOptimize(st.name);
                    ++members;
                }
            }
            zip_discard(z);
        }
    }
    state.counters["archives"] = double(g_env->archivePaths.size());
    state.counters["members"] = double(members);
}

// The archive component's share of a cold scan: reading every member list through it.
void BM_ZipComponentMemberLists(benchmark::State &state)
{
    ZipComponent zip;
    zip.reportErrors = false;
    // The paths are decoded once, outside the timed loop, so name conversion is not part of the
    // figure.
    std::vector<QString> paths;
    for (const QByteArray &p : g_env->archivePaths)
        paths.push_back(QFile::decodeName(p));
    qint64 members = 0;
    for (auto _ : state) {
        members = 0;
        for (const QString &p : paths) {
            // A single component is reused for every archive, and each call to count() reads the
            // member list of the file just set.
            zip.setZipFileName(p);
            members += zip.count();
        }
    }
    state.counters["members"] = double(members);
}

// A full rebuild with an empty settings file: every archive is opened once.
void BM_ColdFullRebuild(benchmark::State &state)
{
    // Every iteration deletes the settings file and builds new settings and a new catalogue
    // outside the timing, so each timed rebuild starts with nothing cached. Teardown is also
    // untimed.
    int opened = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(g_env->settingsPath);
        auto ini = std::make_unique<IniFile>(g_env->settingsPath);
        writeDirectories(*ini);
        // records outlives the catalogue that refers to it. The resets below run in the reverse
        // order of construction, so each object goes before the one it depends on.
        GameRecordTable records;
        auto typed = std::make_unique<Settings>(*ini);
        auto catalogue = std::make_unique<MissionCatalogue>(*typed, records);
        state.ResumeTiming();
        const MissionListRebuild r = catalogue->RebuildMissionList(false, hooks());
        state.PauseTiming();
        opened = catalogue->archivesOpened();
        rows = int(r.rows.size());
        catalogue.reset();
        typed.reset();
        ini.reset();
        state.ResumeTiming();
    }
    state.counters["archives_opened"] = opened;
    state.counters["rows"] = rows;
}

// Listing the mission directories with every entry's size: the floor of a warm scan.
void BM_ListDirectoriesWithSizes(benchmark::State &state)
{
    // The directory names are encoded once, outside the loop.
    std::vector<std::string> dirs;
    for (const QString &d : g_env->library.directories)
        dirs.push_back(QFile::encodeName(d).toStdString());
    qint64 entries = 0;
    for (auto _ : state) {
        entries = 0;
        qint64 total = 0;
        for (const std::string &d : dirs) {
            for (const auto &e : std::filesystem::directory_iterator(d)) {
                // The error_code overload reports failures without throwing, so the walk continues
                // when an entry's size cannot be read.
                std::error_code ec;
                total += qint64(e.file_size(ec));
                ++entries;
            }
        }
        // Keeping total alive stops the compiler from dropping the size queries.
        benchmark::DoNotOptimize(total);
    }
    state.counters["entries"] = double(entries);
}

// The settings file's share of a warm scan: the five reads a row costs, for every archive.
void BM_SettingsReadsOfWarmScan(benchmark::State &state)
{
    // The set-up runs one full rebuild so warm.ini holds a section per archive. Only sections with
    // a "type" value are collected, which leaves out the directory list.
    QFile::remove(g_env->warmSettingsPath);
    IniFile ini(g_env->warmSettingsPath);
    writeDirectories(ini);
    GameRecordTable records;
    Settings typed(ini);
    MissionCatalogue(typed, records).RebuildMissionList(false, hooks());
    QStringList sections;
    for (const QString &s : ini.ReadSections())
        if (ini.ValueExists(s, QStringLiteral("type")))
            sections << s;
    for (auto _ : state) {
        // Each iteration runs inside one batch and does the five reads of a row for every section.
        IniFile::BatchScope batch(ini);
        for (const QString &s : sections) {
            benchmark::DoNotOptimize(ini.ReadInteger(s, QStringLiteral("type"), -1));
            benchmark::DoNotOptimize(ini.ReadString(s, QStringLiteral("title"), QString()));
            benchmark::DoNotOptimize(ini.ReadString(s, QStringLiteral("type"), QStringLiteral("0")));
            benchmark::DoNotOptimize(ini.ReadBool(s, QStringLiteral("finished"), false));
            benchmark::DoNotOptimize(ini.ReadString(s, QStringLiteral("date"), QString()));
        }
        batch.commit();
    }
    state.counters["sections"] = double(sections.size());
}

// Members are destroyed in reverse order, so catalogue goes first, then records, typed and ini.
// Each object therefore goes before anything it refers to.
struct WarmState
{
    std::unique_ptr<IniFile> ini;
    std::unique_ptr<Settings> typed;
    std::unique_ptr<GameRecordTable> records = std::make_unique<GameRecordTable>();
    std::unique_ptr<MissionCatalogue> catalogue;
};

// The objects sit behind unique_ptr, so returning the struct moves only the pointers. The
// references the catalogue and settings hold stay valid.
WarmState prepareWarm()
{
    WarmState w;
    QFile::remove(g_env->warmSettingsPath);
    w.ini = std::make_unique<IniFile>(g_env->warmSettingsPath);
    writeDirectories(*w.ini);
    w.typed = std::make_unique<Settings>(*w.ini);
    w.catalogue = std::make_unique<MissionCatalogue>(*w.typed, *w.records);
    w.catalogue->RebuildMissionList(false, hooks()); // fills the cache
    return w;
}

// A full rebuild with the cache filled: no archive is opened.
void BM_WarmFullRebuild(benchmark::State &state)
{
    WarmState w = prepareWarm();
    // archivesOpened() is cumulative, so the count from the warming rebuild is subtracted.
    // Dividing by max(1, iterations) avoids a division by zero if the loop never runs.
    const int before = w.catalogue->archivesOpened();
    int iterations = 0;
    int rows = 0;
    for (auto _ : state) {
        const MissionListRebuild r = w.catalogue->RebuildMissionList(false, hooks());
        rows = int(r.rows.size());
        ++iterations;
    }
    state.counters["archives_opened"] = double(w.catalogue->archivesOpened() - before) / std::max(1, iterations);
    state.counters["rows"] = rows;
}

// The same, shown on the grid: rows in bulk, automatic widths, sort by title.
void BM_WarmFullRebuildOnGrid(benchmark::State &state)
{
    WarmState w = prepareWarm();
    TStringGridEx grid;
    MissionListPresenter::ConfigureQuestGrid(grid);
    const int before = w.catalogue->archivesOpened();
    int iterations = 0;
    for (auto _ : state) {
        MissionListPresenter::RebuildMissionList(grid, *w.catalogue, false, hooks());
        ++iterations;
    }
    state.counters["archives_opened"] = double(w.catalogue->archivesOpened() - before) / std::max(1, iterations);
    // The counter is the grid's row count less one.
    state.counters["rows"] = grid.RowCount() - 1;
}

// The fixed seed 99 gives the same rows on every run. Each row has a kind, a title, the title plus
// its index, one of three folders, a size from 100,000 to 200,099,999, "F" about one time in
// three, and a number from 38,000 to 45,999 in about half the rows.
QList<QStringList> makeSortRows(int n)
{
    QRandomGenerator rng(99);
    QList<QStringList> rows;
    rows.reserve(n);
    const char *const kinds[] = {"01", "11", "21"};
    for (int i = 0; i < n; ++i) {
        // Titles come from 1 to 4 words out of 40, so many repeat across 20,000 rows and the sort
        // has to handle a great many equal keys.
        const QString title = MissionLibrary::missionTitle(quint32(i));
        rows << QStringList{QString::fromLatin1(kinds[rng.bounded(3)]),
                            title,
                            title + QString::number(i),
                            QStringLiteral("/home/player/missions%1/").arg(i % 3 + 1),
                            QString::number(100000 + rng.bounded(200000000)),
                            rng.bounded(3) == 0 ? QStringLiteral("F") : QString(),
                            rng.bounded(2) ? QString::number(38000 + rng.bounded(8000)) : QString()};
    }
    return rows;
}

void sortModel(benchmark::State &state, int column)
{
    // The model is built once. setRows restores the unsorted rows outside the timing, so every
    // timed sort starts from the same order.
    StringGridModel model(MissionColumn::Count);
    for (auto _ : state) {
        state.PauseTiming();
        model.setRows(g_env->sortRows);
        state.ResumeTiming();
        model.sortByColumn(column, false, QLocale::c());
    }
    state.counters["rows"] = double(g_env->sortRows.size());
}

void BM_SortModel20k_Title(benchmark::State &state)
{
    sortModel(state, MissionColumn::Title);
}
void BM_SortModel20k_Size(benchmark::State &state)
{
    sortModel(state, MissionColumn::Size);
}

// Through the grid: the view follows the moved rows and keeps the current row.
void sortGrid(benchmark::State &state, int column)
{
    // The column is fixed once through SortIndex. Each iteration reloads the rows and puts the
    // current row in the middle, untimed, so the timed sort always has a current row to keep.
    TStringGridEx grid;
    MissionListPresenter::ConfigureQuestGrid(grid);
    grid.SortIndex = column;
    for (auto _ : state) {
        state.PauseTiming();
        grid.setDataRows(g_env->sortRows);
        grid.setRowQuietly(grid.RowCount() / 2);
        state.ResumeTiming();
        grid.SortByColumn();
    }
    state.counters["rows"] = double(g_env->sortRows.size());
}

void BM_SortGrid20k_Title(benchmark::State &state)
{
    sortGrid(state, MissionColumn::Title);
}
void BM_SortGrid20k_Size(benchmark::State &state)
{
    sortGrid(state, MissionColumn::Size);
}

class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // An empty aggregate name marks a plain run, which is the only kind these benchmarks
        // report. Both times are converted to milliseconds.
        for (const Run &r : runs)
            if (r.aggregate_name.empty()) {
                ms[r.run_name.function_name] = r.GetAdjustedRealTime() * unitToMs(r.time_unit);
                cpu[r.run_name.function_name] = r.GetAdjustedCPUTime() * unitToMs(r.time_unit);
            }
        ConsoleReporter::ReportRuns(runs);
    }
    // unitToMs returns the factor from a time unit to milliseconds. For example, 2,500 µs × 1e-3
    // gives 2.5 ms, and any value not listed counts as milliseconds.
    static double unitToMs(benchmark::TimeUnit u)
    {
        switch (u) {
        case benchmark::kNanosecond:
            return 1e-6;
        case benchmark::kMicrosecond:
            return 1e-3;
        case benchmark::kMillisecond:
            return 1.0;
        case benchmark::kSecond:
            return 1e3;
        }
        return 1.0;
    }
    std::map<std::string, double> ms;
    std::map<std::string, double> cpu;
};

} // namespace

// The first three benchmarks open every archive each time, so they run exactly three iterations.
// The rest repeat until at least a second has passed.
BENCHMARK(BM_Floor_LibzipOpenAndWalk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZipComponentMemberLists)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ColdFullRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListDirectoriesWithSizes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SettingsReadsOfWarmScan)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WarmFullRebuild)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WarmFullRebuildOnGrid)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SortModel20k_Title)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SortModel20k_Size)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SortGrid20k_Title)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SortGrid20k_Size)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv)
{
    // The offscreen platform lets the grid benchmarks create widgets without a display, unless the
    // caller chose a platform. It has to be set before QApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Environment env;
    g_env = &env;
    // The default is 2,000 archives. A set but non-numeric value reads as 0, which generates no
    // archives.
    const int count =
        qEnvironmentVariableIsSet("MB_BENCH_ARCHIVES") ? qEnvironmentVariableIntValue("MB_BENCH_ARCHIVES") : 2000;
    const QString kept = qEnvironmentVariable("MB_BENCH_LIBRARY");
    const QString root = kept.isEmpty() ? env.tmp.path() + QStringLiteral("/library") : kept;
    // A kept folder is reused only if missions1 already exists. Its directory list is then rebuilt
    // as missions1 to missions3, which matches what generate writes with its default of three
    // folders, and the library counts stay at zero.
    if (!kept.isEmpty() && QFile::exists(root + QStringLiteral("/missions1"))) {
        for (int d = 1; d <= 3; ++d)
            env.library.directories << root + QStringLiteral("/missions%1/").arg(d);
        std::fprintf(stderr, "Reusing the library in %s\n", qPrintable(root));
    } else {
        std::fprintf(stderr, "Writing %d mission archives into %s ...\n", count, qPrintable(root));
        env.library = MissionLibrary::generate(root, count);
        std::fprintf(stderr, "%d archives, %lld members, %lld member bytes\n", env.library.archives,
                     static_cast<long long>(env.library.members), static_cast<long long>(env.library.bytes));
    }
    // In both cases the archive paths are listed from disk, so every entry in each folder is
    // measured, whatever its kind.
    for (const QString &d : env.library.directories)
        for (const auto &e : std::filesystem::directory_iterator(QFile::encodeName(d).toStdString()))
            env.archivePaths.push_back(QByteArray::fromStdString(e.path().string()));
    env.settingsPath = env.tmp.filePath(QStringLiteral("cold.ini"));
    env.warmSettingsPath = env.tmp.filePath(QStringLiteral("warm.ini"));
    env.sortRows = makeSortRows(20000);

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Wall time and CPU time: on a shared machine the CPU time is the steadier figure.
    const auto ratio = [&](const char *a, const char *b) {
        if (!reporter.ms.count(a) || !reporter.ms.count(b) || reporter.ms[b] <= 0 || reporter.cpu[b] <= 0)
            return;
        std::printf("%-28s / %-28s  wall %.2f (%.1f / %.1f ms)  cpu %.2f (%.1f / %.1f ms)\n", a, b,
                    reporter.ms[a] / reporter.ms[b], reporter.ms[a], reporter.ms[b], reporter.cpu[a] / reporter.cpu[b],
                    reporter.cpu[a], reporter.cpu[b]);
    };
    std::printf("\nRatios against the baselines of this run:\n");
    // Each figure is divided by its floor: cold scans by the libzip walk, and warm scans by the
    // directory listing.
    ratio("BM_ColdFullRebuild", "BM_Floor_LibzipOpenAndWalk");
    ratio("BM_ZipComponentMemberLists", "BM_Floor_LibzipOpenAndWalk");
    ratio("BM_WarmFullRebuild", "BM_ListDirectoriesWithSizes");
    ratio("BM_WarmFullRebuildOnGrid", "BM_ListDirectoriesWithSizes");
    ratio("BM_SettingsReadsOfWarmScan", "BM_ListDirectoriesWithSizes");
    return 0;
}
