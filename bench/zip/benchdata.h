#pragma once

#include <QString>
#include <QStringList>

// Generators of benchmark data. The bytes come from a fast deterministic generator and
// are produced while libzip writes, so no generator holds a whole archive in memory.
namespace BenchData {

// Text-like bytes (about 2.5:1 under deflate) or, when noisy, bytes that do not compress.
void fill(char *out, qint64 size, quint64 seed, bool noisy);

// An archive of `members` files under a few dozen folders, sizes spread around
// totalBytes / members, one in five members incompressible, deflated at level 6.
bool makeManyMembersArchive(const QString &path, int members, qint64 totalBytes);
// One member of `size` bytes, text-like, deflated at level 1.
bool makeBigMemberArchive(const QString &path, qint64 size);
// `count` small archives of `membersEach` short members, under dir.
QStringList makeManyArchives(const QString &dir, int count, int membersEach);
// A file of `size` incompressible bytes.
bool makeBigFile(const QString &path, qint64 size);

// Runs a program with arguments; returns its exit code (-1 when it could not run). With
// peakKiB, the child's peak resident memory in KiB is stored there.
// With cpuSeconds, the child's user plus system time is stored there.
int runChild(const QString &program, const QStringList &args, long *peakKiB = nullptr, double *cpuSeconds = nullptr);

// User plus system time of this process so far, in seconds.
double processCpuSeconds();

// Empties the page cache's dirty pages so that one run's writes do not slow the next.
void settleDisk();

} // namespace BenchData
