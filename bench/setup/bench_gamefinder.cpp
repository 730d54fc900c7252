// The search for the game folders ("Find" in the setup dialog, mossbarrow-cli setup
// --find) on a generated home folder: a Wine prefix with Windows' own folders and many
// programs, a Lutris folder of prefixes, a Steam library of many games, and a large
// folder of documents that no search should enter.
//
//   bench_gamefinder [google benchmark options]
//
// Baseline: one walk over every folder of the same home (what a search without its
// places and depths would have to do). The ratio is printed at the end.

#include "setup/gamefinder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

QTemporaryDir *g_tmp = nullptr;
QString g_home;
std::map<std::string, double> g_seconds;

void touch(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

// folders x files below dir, levels deep.
void tree(const QString &dir, int levels, int folders, int files)
{
    QDir().mkpath(dir);
    for (int i = 0; i < files; ++i)
        touch(dir + QStringLiteral("/file%1.dat").arg(i));
    if (levels == 0)
        return;
    for (int i = 0; i < folders; ++i)
        tree(dir + QStringLiteral("/folder%1").arg(i), levels - 1, folders, files);
}

void game(const QString &dir, const char *exe)
{
    tree(dir, 1, 4, 5);
    touch(dir + u'/' + QLatin1String(exe));
    touch(dir + QStringLiteral("/install.cfg"));
}

void makeHome()
{
    g_tmp = new QTemporaryDir;
    g_home = g_tmp->path() + QStringLiteral("/home");
    const QString wine = g_home + QStringLiteral("/.wine/drive_c");
    tree(wine + QStringLiteral("/windows"), 2, 12, 20);
    tree(wine + QStringLiteral("/Program Files (x86)"), 2, 12, 8);
    game(wine + QStringLiteral("/Program Files (x86)/GOG Galaxy/Games/Thief Gold"), "thief.exe");
    for (int p = 0; p < 10; ++p) {
        const QString prefix = g_home + QStringLiteral("/Games/game%1/drive_c").arg(p);
        tree(prefix + QStringLiteral("/windows"), 2, 8, 10);
        tree(prefix + QStringLiteral("/Program Files"), 3, 5, 4);
    }
    game(g_home + QStringLiteral("/Games/thief2/drive_c/GOG Games/Thief 2"), "thief2.exe");
    const QString common = g_home + QStringLiteral("/.local/share/Steam/steamapps/common");
    for (int g = 0; g < 120; ++g)
        tree(common + QStringLiteral("/Game %1").arg(g), 2, 5, 6);
    game(common + QStringLiteral("/Thief Gold"), "thief.exe");
    tree(g_home + QStringLiteral("/Documents"), 3, 10, 15);
}

void BM_FindGames(benchmark::State &state)
{
    qsizetype found = 0;
    for (auto _ : state)
        found = FindGamesInUsualPlaces(g_home).size();
    state.counters["found"] = double(found);
}
BENCHMARK(BM_FindGames)->Unit(benchmark::kMillisecond);

void BM_Baseline_WalkTheWholeHome(benchmark::State &state)
{
    qint64 entries = 0;
    for (auto _ : state) {
        entries = 0;
        QDirIterator it(g_home, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++entries;
        }
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_Baseline_WalkTheWholeHome)->Unit(benchmark::kMillisecond);

class Collect : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            g_seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    makeHome();
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double find = g_seconds["BM_FindGames"];
    const double walk = g_seconds["BM_Baseline_WalkTheWholeHome"];
    if (find > 0 && walk > 0)
        std::printf("\nFindGames / walking the whole home: %.2f\n", find / walk);
    benchmark::Shutdown();
    delete g_tmp;
    return 0;
}
