// ConvertMp3ToWav on a 5-minute stereo mp3 against `mpg123 -w out.wav` on the same file,
// in the same run. The mp3 is made here by lame from a generated signal.
//
//   bench_audio [--seconds=N] [google benchmark options]

#include "support/nullprogressview.h"
#include "installation/mp3convert.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

namespace {

// g_dir is the temporary folder main creates before any benchmark runs, and g_mp3 is the source
// mp3 inside it. Each iteration reads or copies g_mp3 and never writes to it.
QString g_dir;
QString g_mp3;

// Music-like material: a few voices with vibrato and changing notes, a little noise.
QByteArray makeWav(int seconds)
{
    // The buffer is a 44-byte header followed by frames × 4 bytes, because each frame holds two
    // 16-bit channels. For example, 300 s gives 13,230,000 frames, 52,920,000 data bytes and
    // 52,920,044 bytes in all.
    const int rate = 44100;
    const qint64 frames = qint64(seconds) * rate;
    QByteArray out(44 + frames * 4, '\0');
    char *h = out.data();
    memcpy(h, "RIFF", 4);
    // The RIFF size counts everything after this field: the remaining 36 header bytes plus the
    // sample data.
    qToLittleEndian<quint32>(quint32(36 + frames * 4), h + 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    // The fmt chunk describes 16-bit stereo PCM at 44,100 Hz, so the byte rate is rate × 4 =
    // 176,400 and the block align is 4.
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20);
    qToLittleEndian<quint16>(2, h + 22);
    qToLittleEndian<quint32>(rate, h + 24);
    qToLittleEndian<quint32>(rate * 4, h + 28);
    qToLittleEndian<quint16>(4, h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(frames * 4), h + 40);
    // A fixed seed makes the signal, and so the mp3, identical on every run, which keeps timings
    // comparable between runs.
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 300.0);
    const double notes[] = {220.0, 246.9, 261.6, 293.7, 329.6, 349.2, 392.0, 440.0};
    double phase[3] = {0, 0, 0};
    char *p = h + 44;
    for (qint64 i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        // beat counts half-seconds, and each voice changes note at every beat.
        const int beat = int(t * 2);
        double l = 0, r = 0;
        for (int v = 0; v < 3; ++v) {
            // Voice v takes note (beat·(v+3)+2v) mod 8, times v+1, with a ±0.4 % vibrato at 5.5
            // Hz. For example, at beat 1 voice 1 takes index 6, which is 392.0 Hz, doubled to 784
            // Hz.
            const double f =
                notes[(beat * (v + 3) + v * 2) % 8] * (v + 1) * (1.0 + 0.004 * std::sin(2 * M_PI * 5.5 * t));
            // Phase is accumulated instead of computed from t·f, so a change of frequency at a
            // beat does not make the wave jump.
            phase[v] += 2 * M_PI * f / rate;
            // t·2 − beat runs from 0 to 1 within each beat, so the envelope starts at 1, falls to
            // 0 in the middle of the beat and rises back.
            const double env = 0.5 + 0.5 * std::cos(2 * M_PI * (t * 2 - beat));
            // The amplitudes are 6000, 3000 and 2000 for voices 0, 1 and 2.
            const double s = 6000.0 / (v + 1) * env * std::sin(phase[v]);
            // Panning differs per voice: voice 0 is weighted 1.0 left and 0.4 right, and voice 2
            // is weighted 0.4 left and 1.0 right.
            l += s * (1.0 - 0.3 * v);
            r += s * (0.4 + 0.3 * v);
        }
        l += noise(rng);
        r += noise(rng);
        // Clamping before the cast keeps the summed voices plus noise inside the 16-bit range.
        qToLittleEndian<qint16>(qint16(std::clamp(l, -32767.0, 32767.0)), p);
        qToLittleEndian<qint16>(qint16(std::clamp(r, -32767.0, 32767.0)), p + 2);
        p += 4;
    }
    return out;
}

// CPU seconds (user + system) of this process, all threads, or of its reaped children.
double cpuSeconds(int who)
{
    // who is RUSAGE_SELF or RUSAGE_CHILDREN, and the children figure grows only once a child has
    // been waited for. Seconds and microseconds are summed separately and then combined.
    struct rusage u;
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Stderr of the child is forwarded to ours. The wait has no timeout, and the result is true only
// for a normal exit with code 0, so a program that cannot start counts as a failure.
bool run(const QString &program, const QStringList &args)
{
    QProcess proc;
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc.start(program, args);
    return proc.waitForFinished(-1) && proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
}

// The untimed part of each iteration deletes the last output and copies the source mp3 again, so
// every timed conversion starts from the same files. CPU time is taken for the whole process, so
// it covers every thread the conversion uses.
void BM_ConvertMp3ToWav(benchmark::State &state)
{
    const QString work = g_dir + QStringLiteral("/work.mp3");
    const QString wav = g_dir + QStringLiteral("/work.wav");
    NullProgressView progress;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(wav);
        QFile::remove(work);
        QFile::copy(g_mp3, work);
        state.ResumeTiming();
        const double before = cpuSeconds(RUSAGE_SELF);
        ConvertMp3ToWav({work}, progress, QStringLiteral(MB_BENCH_PROGRAM_DIR));
        cpu += cpuSeconds(RUSAGE_SELF) - before;
    }
    // The file size is read after the loop, so it is the size of the last iteration's output.
    state.counters["wav_MiB"] = double(QFile(wav).size()) / (1024.0 * 1024.0);
    // kAvgIterations divides the summed CPU time by the iteration count. With Iterations(1) that
    // gives the CPU time of one conversion per repetition.
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000.0, benchmark::Counter::kAvgIterations);
}

void BM_Mpg123Cli(benchmark::State &state)
{
    const QString wav = g_dir + QStringLiteral("/cli.wav");
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(wav);
        state.ResumeTiming();
        // RUSAGE_CHILDREN is used because mpg123 runs as a child process, and run() waits for it,
        // so it has been reaped before the second reading.
        const double before = cpuSeconds(RUSAGE_CHILDREN);
        if (!run(QStringLiteral("mpg123"), {QStringLiteral("-q"), QStringLiteral("-w"), wav, g_mp3}))
            state.SkipWithError("mpg123 failed");
        cpu += cpuSeconds(RUSAGE_CHILDREN) - before;
    }
    state.counters["wav_MiB"] = double(QFile(wav).size()) / (1024.0 * 1024.0);
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000.0, benchmark::Counter::kAvgIterations);
}

// Remembers each benchmark's mean real time so that the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // seconds holds each benchmark's median real time in the unit set on the benchmark, which is
    // milliseconds here, and cpu holds the median of its cpu_ms counter.
    std::map<std::string, double> seconds;
    std::map<std::string, double> cpu;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                seconds[r.run_name.function_name] = r.GetAdjustedRealTime();
                auto c = r.counters.find("cpu_ms");
                if (c != r.counters.end())
                    cpu[r.run_name.function_name] = c->second.value;
            }
        // Every run is still passed on, so the console output is unchanged.
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

// The machine is shared: many short repetitions, interleaved at random between the two,
// and the ratio of the medians.
BENCHMARK(BM_ConvertMp3ToWav)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(21)
    ->ReportAggregatesOnly(true);
// Both benchmarks use the same settings, so each gives 21 one-iteration repetitions, and random
// interleaving mixes them together.
BENCHMARK(BM_Mpg123Cli)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(21)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // --seconds is taken out of the arguments here, so the benchmark library's parser never sees
    // it. A value below 1 or a non-number (atoi gives 0) becomes 1.
    int seconds = 300;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::max(1, std::atoi(argv[i] + 10));
        else
            rest.push_back(argv[i]);
    }
    // The string must outlive rest, which points into it. It is added only when the caller gave no
    // interleaving setting of their own.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    bool interleaveGiven = false;
    for (char *a : rest)
        interleaveGiven = interleaveGiven || std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0;
    if (!interleaveGiven)
        rest.push_back(interleave.data());
    int restCount = int(rest.size());
    // Initialize consumes the flags it recognises and updates restCount.
    benchmark::Initialize(&restCount, rest.data());

    // The folder and everything in it are removed when main returns, after the output files have
    // been compared.
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return 1;
    g_dir = tmp.path();
    g_mp3 = g_dir + QStringLiteral("/source.mp3");
    const QString source = g_dir + QStringLiteral("/source.wav");
    {
        // The inner scope closes the file before lame reads it, so lame sees the complete WAV.
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly) || f.write(makeWav(seconds)) < 0)
            return 1;
    }
    std::fprintf(stderr, "Encoding %d s of stereo with lame...\n", seconds);
    // The mp3 is encoded at a constant 192 kbit/s.
    if (!run(QStringLiteral("lame"),
             {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("192"), source, g_mp3}))
        return 1;
    QFile::remove(source);
    std::fprintf(stderr, "mp3: %.1f MiB\n", double(QFile(g_mp3).size()) / (1024.0 * 1024.0));

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // operator[] yields 0 for a benchmark that did not run, for example one excluded by
    // --benchmark_filter, so the > 0 test suppresses the line.
    const double ours = reporter.seconds["BM_ConvertMp3ToWav"];
    const double cli = reporter.seconds["BM_Mpg123Cli"];
    if (ours > 0 && cli > 0)
        std::printf("median ConvertMp3ToWav %.0f ms, mpg123 -w %.0f ms: ratio %.3f (target <= 1.1)\n", ours, cli,
                    ours / cli);
    // The outputs of the last iteration of each benchmark are compared byte for byte.
    QFile oursWav(g_dir + QStringLiteral("/work.wav")), cliWav(g_dir + QStringLiteral("/cli.wav"));
    if (oursWav.open(QIODevice::ReadOnly) && cliWav.open(QIODevice::ReadOnly))
        std::printf("wav files identical to mpg123's: %s\n", oursWav.readAll() == cliWav.readAll() ? "yes" : "NO");
    const double oursCpu = reporter.cpu["BM_ConvertMp3ToWav"];
    const double cliCpu = reporter.cpu["BM_Mpg123Cli"];
    if (oursCpu > 0 && cliCpu > 0)
        std::printf("median CPU time: ConvertMp3ToWav %.0f ms, mpg123 -w %.0f ms: ratio %.3f\n", oursCpu, cliCpu,
                    oursCpu / cliCpu);
    return 0;
}
