// 7z missions against the tool that reads them outside the program:
//  - listing and analysing MB_BENCH_ARCHIVES (default 500) .7z missions, as a first scan
//    and a first selection of each do, against "bsdtar -tf" of each of them;
//  - installing a .7z mission of MB_BENCH_MB megabytes (default 300) into an empty game
//    folder, against "bsdtar -xf" of it into an empty folder.
// The data is generated into a folder of its own below $MB_BENCH_DIR (default: the
// temporary folder), made when a benchmark first needs it and removed with everything in
// it when the program ends: a 300 MB mission is not left lying around. The ratios are
// printed at the end; --benchmark_filter='Extract|Install' measures the installation only.

#include "core/archiveprogress.h"
#include "core/fileaccess.h"
#include "core/gamerecords.h"
#include "core/inifile.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "inspection/archiveanalysis.h"
#include "installation/missioninstaller.h"
#include "platform/zipcomponent.h"
#include "support/nullprogressview.h"
#include "support/recordinglauncher.h"
#include "support/recordingmessageservice.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <map>
#include <unistd.h>

namespace {

// Yields def only when the variable is unset; a set but non-numeric value gives 0, since
// qEnvironmentVariableIntValue returns 0 when it cannot parse.
int envInt(const char *name, int def)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : def;
}

QString benchRoot()
{
    // Created once, on first call; the XXXXXX becomes a unique suffix. As a static, its destructor
    // runs at program exit and removes the folder with every archive in it.
    static const QTemporaryDir root = [] {
        const QString dir = qEnvironmentVariable("MB_BENCH_DIR");
        return QTemporaryDir((dir.isEmpty() ? QDir::tempPath() : dir) + QStringLiteral("/mossbarrow-bench-7z-XXXXXX"));
    }();
    // An invalid folder (for example, MB_BENCH_DIR naming a path that does not exist) stops the
    // program, because every benchmark writes below it.
    if (!root.isValid())
        qFatal("cannot make the benchmark's folder");
    return root.path();
}

QString bsdtar()
{
    // Looked up once on the PATH; empty when bsdtar is absent, which main checks before any
    // benchmark runs.
    static const QString path = QStandardPaths::findExecutable(QStringLiteral("bsdtar"));
    return path;
}

// Bytes that compress about as well as mission data does.
QByteArray payload(QRandomGenerator &rng, qint64 size)
{
    // Each random 32-bit word supplies four bytes, one per byte of the word, masked to 0..63. For
    // example, 0x12345678 gives 0x38, 0x16, 0x34, 0x12.
    QByteArray b(size, Qt::Uninitialized);
    quint32 word = 0;
    for (qint64 i = 0; i < size; ++i) {
        if ((i & 3) == 0)
            word = rng.generate();
        b[i] = char((word >> ((i & 3) * 8)) & 0x3F);
    }
    return b;
}

struct Member
{
    QString name;
    QByteArray data;
};

// A solid LZMA2 7z archive, written as bsdtar writes one.
bool write7z(const QString &path, const QList<Member> &members)
{
    archive *a = archive_write_new();
    // The archive is written under a ".tmp" name and renamed only on success, so the QFile::exists
    // checks that skip generation never see a half-written archive.
    bool ok = archive_write_set_format_7zip(a) == ARCHIVE_OK &&
              archive_write_open_filename(a, QFile::encodeName(path + ".tmp").constData()) == ARCHIVE_OK;
    for (const Member &m : members) {
        archive_entry *e = archive_entry_new();
        archive_entry_copy_pathname(e, m.name.toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // A fixed modification time, so archives from different runs differ only by their
        // contents.
        archive_entry_set_mtime(e, 1700000000, 0);
        archive_entry_set_size(e, m.data.size());
        // Once ok is false, the header and data of the remaining members are skipped by
        // short-circuiting, but every entry is still freed.
        ok = ok && archive_write_header(a, e) == ARCHIVE_OK &&
             archive_write_data(a, m.data.constData(), size_t(m.data.size())) == m.data.size();
        archive_entry_free(e);
    }
    // Close comes first in the expression so it runs even after an earlier failure.
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok && QFile::rename(path + ".tmp", path);
}

QStringList manyMissions()
{
    // Built once per process and shared by both listing benchmarks. Existing files are kept, so a
    // second call only rebuilds the path list.
    static const QStringList list = [] {
        const int count = envInt("MB_BENCH_ARCHIVES", 500);
        const QString dir = benchRoot() + QStringLiteral("/many");
        QDir().mkpath(dir);
        QStringList out;
        for (int i = 0; i < count; ++i) {
            // The index is zero-padded to four digits: i = 7 gives mission0007.7z.
            const QString path = dir + QStringLiteral("/mission%1.7z").arg(i, 4, 10, QLatin1Char('0'));
            out << path;
            if (QFile::exists(path))
                continue;
            // Seeding with the index makes each mission's bytes the same on every generation.
            QRandomGenerator rng{quint32(i)};
            QList<Member> members{
                {"miss20.mis", payload(rng, 60000) + "SKYOBJVAR"},
                {"strings/titles.str", QByteArray("title_20: \"Mission ") + QByteArray::number(i) + "\"\r\n"},
                {QStringLiteral("mission%1.txt").arg(i), "Notes of the mission.\r\n"},
                {"intrface/miss20/goals.str", "goal_0: \"Steal\""},
                {"intrface/miss20/page001.pcx", payload(rng, 4000)}};
            // 30 texture members, so each mission has 35 members in all.
            for (int t = 0; t < 30; ++t)
                members.append({QStringLiteral("fam/m%1/t%2.pcx").arg(i).arg(t), payload(rng, 3000)});
            if (!write7z(path, members))
                qFatal("cannot write %s", qPrintable(path));
        }
        return out;
    }();
    return list;
}

QString bigMission()
{
    // The size is part of the name, so changing MB_BENCH_MB makes a new archive rather than
    // reusing one of another size: the default is "Big Mission 300MB.7z".
    return benchRoot() + QStringLiteral("/Big Mission %1MB.7z").arg(envInt("MB_BENCH_MB", 300));
}

void generateBig()
{
    if (QFile::exists(bigMission()))
        return;
    // The total is split evenly by integer division: 300 MiB is 314572800 bytes, giving 3000
    // members of 104857 bytes each.
    const qint64 total = qint64(envInt("MB_BENCH_MB", 300)) * 1024 * 1024;
    const int count = 3000;
    QRandomGenerator rng(7);
    QList<Member> members;
    static const char *const folders[] = {"fam/stone", "fam/wood", "obj",      "mesh",  "snd/amb",
                                          "snd/voice", "books",    "intrface", "movies"};
    // Member 0 is the mission file that the installation benchmark names. The others cycle through
    // the nine folders by i % 9: i = 10 gives fam/wood/f10.bin.
    for (int i = 0; i < count; ++i)
        members.append({i == 0 ? QStringLiteral("miss20.mis")
                               : QStringLiteral("%1/f%2.bin").arg(QLatin1String(folders[i % 9])).arg(i),
                        payload(rng, total / count)});
    std::fprintf(stderr, "writing %lld bytes into a 7z archive...\n", total);
    if (!write7z(bigMission(), members))
        qFatal("cannot write the big mission");
}

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    // Standard output is discarded, so listing thousands of names costs no terminal time.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    // Waits with no timeout. A program that fails to start, crashes or exits non-zero counts as a
    // failure.
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void BM_BsdtarListEach(benchmark::State &state)
{
    const QStringList list = manyMissions();
    // One process per archive, so bsdtar's start-up cost is paid for each mission, as it would be
    // when run by hand.
    for (auto _ : state)
        for (const QString &a : list)
            if (!run(bsdtar(), {"-tf", a}))
                state.SkipWithError("bsdtar failed");
}

// What a first scan and a first selection of each mission do: read its member list,
// then analyse it (notes, mission file, titles) with a settings file of its own.
void BM_ListAndAnalyseEach(benchmark::State &state)
{
    const QStringList list = manyMissions();
    GameRecordTable records;
    records[1].gameDir = benchRoot() + "/t1/";
    records[2].gameDir = benchRoot() + "/t2/";
    for (auto _ : state) {
        // Setup runs with timing paused: the settings file is deleted and reopened, so each
        // iteration analyses missions with no earlier results recorded.
        state.PauseTiming();
        QFile::remove(benchRoot() + "/settings.ini");
        IniFile settingsFile(benchRoot() + "/settings.ini");
        Settings settings(settingsFile);
        state.ResumeTiming();
        // One component serves every archive. The two lambdas capture it by reference, so they
        // read from whichever archive setZipFileName named last.
        ZipComponent zip;
        int games = 0;
        for (const QString &a : list) {
            zip.setZipFileName(a);
            AnalysisRequest request;
            request.zipFileName = a;
            request.sectionName = QFileInfo(a).fileName();
            for (const ZipMember &m : zip.members())
                request.members << m.path;
            request.readMember = [&zip](const QString &m) { return zip.ExtractToMemory(m); };
            request.prepareReads = [&zip](const QStringList &m) { zip.PrepareReads(m); };
            const AnalysisResult r = AnalyseArchive(request, AnalysisContext{settings, records, {}, nullptr, {}});
            games += r.game;
        }
        // Each mission is expected to be judged game 2, so the sum must be twice the count: 500
        // missions give 1000.
        if (games != 2 * list.size())
            state.SkipWithError("wrong analysis");
    }
}

void BM_BsdtarExtractIntoEmptyFolder(benchmark::State &state)
{
    generateBig();
    const QString target = benchRoot() + "/extracted";
    for (auto _ : state) {
        // Removal, re-creation and a sync happen with timing paused, so flushing earlier writes is
        // not charged to this extraction.
        state.PauseTiming();
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        ::sync();
        state.ResumeTiming();
        if (!run(bsdtar(), {"-xf", bigMission(), "-C", target}))
            state.SkipWithError("bsdtar failed");
        // As the installation does, everything reaches the disk before it is done.
        ::sync();
    }
    QDir(target).removeRecursively();
}

void BM_InstallIntoEmptyGameFolder(benchmark::State &state)
{
    generateBig();
    const QString game = benchRoot() + "/game";
    // The installer holds these by reference; they and the scope objects live through every
    // iteration.
    ZipComponent zip, zip2;
    NullProgressView progress;
    ArchiveProgress archiveProgress;
    MissionInstaller installer{zip, zip2, progress, archiveProgress};
    RecordingMessageService messages;
    ScopedMessageService messageScope{&messages};
    RecordingLauncher launcher;
    ScopedLauncher launcherScope{&launcher};
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from a game folder holding only SAVES and an empty thief2.exe. The
        // temporary QFile creates that file and closes it at once.
        QDir(game).removeRecursively();
        QDir().mkpath(game + "/SAVES");
        QFile(game + "/thief2.exe").open(QIODevice::WriteOnly);
        ::sync();
        InstallRequest r;
        r.game = 2;
        r.record.gameDir = game + "/";
        r.record.gameLanguage = 1;
        GameRecordTable records;
        records[2] = r.record;
        // The record is refreshed from the fresh folder and copied back into the request before
        // installing.
        ReadInstalledMission(records, 2);
        r.record = records[2];
        r.archivePath = bigMission();
        r.misfile = QStringLiteral("miss20.mis");
        r.missnumber = 20;
        r.installonly = true;
        r.compressionLevel = 5;
        // Pointing the component at the archive happens while timing is still paused.
        zip.setZipFileName(bigMission());
        state.ResumeTiming();
        installer.InstallAndLaunch(r);
    }
    QDir(game).removeRecursively();
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Only plain iteration runs are kept, not aggregates; their time is in each benchmark's
        // unit, here milliseconds.
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Keyed by full benchmark name, which includes the "/iterations:3" suffix that main looks up.
    std::map<std::string, double> times;
};

} // namespace

// Fixing iterations keeps each run of the big benchmarks short and adds the "/iterations:3" suffix
// to their names.
BENCHMARK(BM_BsdtarListEach)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListAndAnalyseEach)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BsdtarExtractIntoEmptyFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InstallIntoEmptyGameFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (bsdtar().isEmpty()) {
        std::fprintf(stderr, "bsdtar is not installed (Debian package libarchive-tools)\n");
        return 1;
    }
    // Every language slot gets a placeholder such as "<3>" before any benchmark runs.
    for (int n = 1; n <= LanguageSlotCount; ++n)
        SetLang(n, QStringLiteral("<%1>").arg(n));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char *ours, const char *theirs) {
        const auto a = reporter.times.find(ours), b = reporter.times.find(theirs);
        // A ratio is printed only when both benchmarks ran (a filter can leave one out) and the
        // divisor is positive: 1200 ms against 400 ms prints 3.00.
        if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
            std::printf("%s / %s = %.2f\n", ours, theirs, a->second / b->second);
    };
    ratio("BM_ListAndAnalyseEach/iterations:3", "BM_BsdtarListEach/iterations:3");
    ratio("BM_InstallIntoEmptyGameFolder/iterations:3", "BM_BsdtarExtractIntoEmptyFolder/iterations:3");
    return 0;
}
