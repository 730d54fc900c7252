// Selecting a mission of 3,000 members whose game and title are cached, against reading
// its member list alone (the part of a selection no analysis can avoid). Target: <= 1.5.

#include "core/gamerecords.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "inspection/archiveanalysis.h"
#include "inspection/gamedecision.h"
#include "inspection/selectioncontroller.h"
#include "missionarchivegenerator.h"
#include "platform/zipcomponent.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <set>

namespace {

// The generator writes exactly this many members (nine fixed ones plus fillers), and
// BM_ReadMemberList fails a run whose archive lists fewer.
constexpr int MemberCount = 3000;

// One temporary tree serves all benchmarks: two identical archives, a settings file with a cached
// entry for each, and two game records whose folders exist but are empty. main builds it after
// benchmark::Initialize and before any benchmark runs, and the folder is deleted when it goes out
// of scope at the end of main.
struct Setup
{
    QTemporaryDir dir;
    QString missions;
    QString archives[2];
    // Declared before typed, which is built on a reference to it, so it is constructed first and
    // destroyed last.
    std::unique_ptr<IniFile> settings;
    std::unique_ptr<Settings> typed;
    GameState games;

    Setup()
    {
        missions = dir.path() + "/missions/";
        QDir().mkpath(missions);
        for (int g = 1; g <= 2; ++g) {
            QDir().mkpath(dir.path() + QStringLiteral("/thief%1").arg(g));
            games.GameRecords[g] =
                thiefdata{OriginalArchiveName, NoMarkerIdentity, dir.path() + QStringLiteral("/thief%1/").arg(g), 1};
        }
        settings = std::make_unique<IniFile>(dir.path() + "/MSBSetting.ini");
        typed = std::make_unique<Settings>(*settings);
        for (int i = 0; i < 2; ++i) {
            archives[i] = missions + QStringLiteral("Keep%1.zip").arg(i);
            if (!writeMissionArchive(archives[i], MemberCount))
                qFatal("benchmark archive not written");
            // Cached as a first selection leaves them.
            const QString section = QStringLiteral("Keep%1.1000").arg(i);
            // The section name is the archive's base name plus ".1000", the same name row() gives
            // the grid row; "type" 2 matches the game BM_SelectCachedMission demands of every
            // analysis.
            settings->WriteInteger(section, "type", 2);
            settings->WriteInteger(section, "game rule", GameRuleVersion);
            settings->WriteString(section, "title", "\"The Keep\"");
        }
    }

    // Builds the grid row for archive i (0 or 1), whose name, folder and section match what the
    // constructor wrote; row(1) is row 2 of 10, with name "Keep1" and section "Keep1.1000".
    GridRowInfo row(int i) const
    {
        GridRowInfo r;
        r.row = 1 + i;
        r.rowCount = 10;
        r.kind = "21";
        r.name = QStringLiteral("Keep%1").arg(i);
        r.title = "The Keep";
        r.dir = missions;
        r.sectionName = QStringLiteral("Keep%1.1000").arg(i);
        return r;
    }
};

// Set in main before the benchmarks run, and read by them without a check.
Setup *g_setup = nullptr;

void BM_ReadMemberList(benchmark::State &state)
{
    ZipComponent zip;
    int i = 0;
    for (auto _ : state) {
        // i++ & 1 alternates between archive 0 and archive 1, so no iteration asks for the archive
        // the previous one just opened.
        zip.setZipFileName(g_setup->archives[i++ & 1]);
        benchmark::DoNotOptimize(zip.count());
    }
    // RatioReporter drops a failed run, so main then prints no ratio built on it.
    if (zip.count() < MemberCount)
        state.SkipWithError("member list incomplete");
}
BENCHMARK(BM_ReadMemberList)->Unit(benchmark::kMicrosecond);

void BM_SelectCachedMission(benchmark::State &state)
{
    ZipComponent zip;
    SelectionController::Hooks hooks;
    // No archive counts as installed, for either game.
    hooks.isInstalledArchive = [](const QString &, int) { return false; };
    SelectionController controller(zip, *g_setup->typed, g_setup->games, hooks);
    // The first selection of each writes the content counters; later ones write nothing.
    controller.select(g_setup->row(0));
    controller.select(g_setup->row(1));
    int i = 0;
    for (auto _ : state) {
        const SelectionOutcome out = controller.select(g_setup->row(i++ & 1));
        benchmark::DoNotOptimize(out.analysis);
        // A missing analysis or any game but 2 ends the loop with an error, which keeps a wrong
        // path out of the ratio.
        if (!out.analysis || out.analysis->game != 2) {
            state.SkipWithError("selection did not analyse the cached mission");
            break;
        }
    }
}
BENCHMARK(BM_SelectCachedMission)->Unit(benchmark::kMicrosecond);

// The parts of a selection, to see where its time goes: one member read into memory
// (the notes; the component opens the archive again for it) ...
void BM_ExtractNotesToMemory(benchmark::State &state)
{
    ZipComponent zip;
    zip.setZipFileName(g_setup->archives[0]);
    for (auto _ : state) {
        // Keep0.txt is the 4,000-byte notes member that the generator names after the archive.
        const QByteArray notes = zip.ExtractToMemory("Keep0.txt");
        benchmark::DoNotOptimize(notes.size());
        if (notes.isEmpty()) {
            state.SkipWithError("notes not read");
            break;
        }
    }
}
BENCHMARK(BM_ExtractNotesToMemory)->Unit(benchmark::kMicrosecond);

// ... and the analysis alone, on the member list in memory with the notes at hand.
void BM_AnalyseMemberListOnly(benchmark::State &state)
{
    ZipComponent zip;
    zip.setZipFileName(g_setup->archives[0]);
    AnalysisRequest request;
    request.zipFileName = g_setup->archives[0];
    request.sectionName = "Keep0.1000";
    // The member list and the notes are gathered once, untimed; readMember hands back the same
    // notes for any name, so the timed loop never touches the archive.
    for (const ZipMember &m : zip.members())
        request.members << m.path;
    const QByteArray notes = zip.ExtractToMemory("Keep0.txt");
    request.readMember = [&](const QString &) { return notes; };
    const AnalysisContext context{*g_setup->typed, g_setup->games.GameRecords, {}, nullptr, {}};
    for (auto _ : state) {
        const AnalysisResult r = AnalyseArchive(request, context);
        benchmark::DoNotOptimize(r.game);
    }
}
BENCHMARK(BM_AnalyseMemberListOnly)->Unit(benchmark::kMicrosecond);

// Prints the ratio of the two in the same run (medians when repetitions were asked for).
// The CPU-time ratio is the one to read on a loaded machine.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    struct Times
    {
        double real = 0;
        double cpu = 0;
    };
    // Keeps one real and one CPU time per function name, in the benchmark's own unit; all four
    // benchmarks here use microseconds, so the ratios need no conversion. Failed runs are skipped.
    // A median aggregate replaces any earlier figure and, once seen, stops later plain iterations
    // of that function from overwriting it.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (median || (r.run_type == Run::RT_Iteration && !medians.count(r.run_name.function_name)))
                times[r.run_name.function_name] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            if (median)
                medians.insert(r.run_name.function_name);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Times> times;
    std::set<std::string> medians;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup setup;
    g_setup = &setup;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto list = reporter.times.find("BM_ReadMemberList");
    const auto select = reporter.times.find("BM_SelectCachedMission");
    // An entry is missing when its benchmark was filtered out or failed, and then no ratio is
    // printed. For example, 450 µs of CPU time for the selection against 300 µs for the member
    // list gives 1.50, just at the target.
    if (list != reporter.times.end() && select != reporter.times.end())
        std::printf("selection / member list: %.2f in CPU time, %.2f in real time (target <= 1.5)\n",
                    select->second.cpu / list->second.cpu, select->second.real / list->second.real);
    // Each part is set against the member list alone.
    for (const char *part : {"BM_ExtractNotesToMemory", "BM_AnalyseMemberListOnly"}) {
        const auto it = reporter.times.find(part);
        if (list != reporter.times.end() && it != reporter.times.end())
            std::printf("%s / member list: %.2f in CPU time\n", part, it->second.cpu / list->second.cpu);
    }
    benchmark::Shutdown();
    return 0;
}
