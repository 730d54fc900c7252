// Peak memory of the settings file accessor on a very large settings file (about 50 MB,
// 340,000 mission sections), as a ratio to the file's size.
//
// Each case runs in a child process of its own, so that its peak resident size
// (ru_maxrss) is its own; the baseline is a child that starts the same way and never
// opens the file. Reported: (peak - baseline) / file size.
//
//   load      open the file and read one key
//   write     load, then one write outside a batch (one rewrite of the whole file)
//   batch     load, then a batch of 2,000 writes into new sections, committed
//   cli list  mossbarrow-cli list on a program folder holding the file, against the
//             same command on a program folder whose settings file is small
//
// The figures are what "a few times the file's size" is judged on.

#include "core/inifile.h"
#include "settingsfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kSections = 340000;

// Runs work in a forked child and returns the child's peak resident size in bytes.
qint64 peakOfChild(const std::function<void()> &work)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        work();
        std::_Exit(0);
    }
    int status = 0;
    struct rusage usage
    {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return qint64(usage.ru_maxrss) * 1024;
}

// The same for a program run as a child process.
qint64 peakOfProgram(const QString &program, const QStringList &arguments)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<QByteArray> args{QFile::encodeName(program)};
        for (const QString &a : arguments)
            args.push_back(a.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (std::freopen("/dev/null", "w", stdout) == nullptr)
            std::_Exit(126);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    int status = 0;
    struct rusage usage
    {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status))
        return -1;
    if (WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "%s exited with %d\n", qPrintable(program), WEXITSTATUS(status));
    return qint64(usage.ru_maxrss) * 1024;
}

void report(const char *what, qint64 peak, qint64 baseline, qint64 size)
{
    if (peak < 0) {
        std::printf("%-10s failed\n", what);
        return;
    }
    std::printf("%-10s peak %8.1f MiB, above baseline %8.1f MiB = %5.2f x the file's size\n", what,
                double(peak) / 1048576.0, double(peak - baseline) / 1048576.0, double(peak - baseline) / double(size));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big/MSBSetting.ini"));
    const QString small = dir.filePath(QStringLiteral("small/MSBSetting.ini"));
    QDir().mkpath(dir.filePath(QStringLiteral("big")));
    QDir().mkpath(dir.filePath(QStringLiteral("small")));
    const qint64 size = writeSettingsFixture(big, kSections);
    if (size < 0 || writeSettingsFixture(small, 10) < 0) {
        std::fprintf(stderr, "cannot write the settings files in %s\n", qPrintable(dir.path()));
        return 1;
    }
    std::printf("settings file: %d mission sections, %.1f MiB\n", kSections, double(size) / 1048576.0);
    const QString work = dir.filePath(QStringLiteral("work.ini"));

    const qint64 baseline = peakOfChild([] {});
    std::printf("baseline   peak %8.1f MiB (a child that never opens the file)\n", double(baseline) / 1048576.0);
    report("load", peakOfChild([&] {
               IniFile ini(big);
               (void)ini.ReadString(QStringLiteral("options"), QStringLiteral("language"), QString());
           }),
           baseline, size);
    report("write", peakOfChild([&] {
               QFile::copy(big, work);
               IniFile ini(work);
               ini.WriteInteger(QStringLiteral("options"), QStringLiteral("compression level"), 7);
           }),
           baseline, size);
    report("batch", peakOfChild([&] {
               QFile::copy(big, work);
               IniFile ini(work);
               IniFile::BatchScope batch(ini);
               for (int i = 0; i < 2000; ++i)
                   ini.WriteInteger(newSectionName(i), QStringLiteral("type"), 0);
               batch.commit();
           }),
           baseline, size);

    const QString cli = QStringLiteral(MB_CLI);
    if (QFile::exists(cli)) {
        for (const QString &folder : {dir.filePath(QStringLiteral("big")), dir.filePath(QStringLiteral("small"))})
            QFile::copy(QStringLiteral(MB_LANGUAGE_FILE), folder + QStringLiteral("/Mslanguage.dat"));
        const qint64 smallPeak = peakOfProgram(
            cli, {QStringLiteral("--program-dir"), dir.filePath(QStringLiteral("small")), QStringLiteral("list")});
        const qint64 bigPeak = peakOfProgram(
            cli, {QStringLiteral("--program-dir"), dir.filePath(QStringLiteral("big")), QStringLiteral("list")});
        std::printf("cli small  peak %8.1f MiB (mossbarrow-cli list, a settings file of 10 sections)\n",
                    double(smallPeak) / 1048576.0);
        report("cli list", bigPeak, smallPeak, size);
    }
    return 0;
}
