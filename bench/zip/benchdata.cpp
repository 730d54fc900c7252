/*
 * Produces benchmark inputs and measuring helpers. Archives are built with libzip from a callback
 * source: `fill` generates each member's bytes chunk by chunk as libzip reads them, from a
 * xorshift generator seeded per member. Archive contents therefore follow from seeds and sizes
 * alone, and no buffer holds a member. `runChild` spawns a program with stdout sent to `/dev/null`
 * and collects its exit code, peak memory and CPU time through `wait4`. `processCpuSeconds` and
 * `settleDisk` serve measurements made inside this process.
 */
#include "benchdata.h"

#include <QDir>
#include <QFile>

#include <zip.h>

#include <cstring>
#include <fcntl.h>
#include <vector>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace BenchData {

namespace {

// One xorshift64* step that updates the state in place. A zero state stays zero forever, which is
// why `fill` ORs its seed with 1.
quint64 next(quint64 &s)
{
    // xorshift64*
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 0x2545F4914F6CDD1DULL;
}

// Per-member generator state. After `zip_source_function` succeeds, the source owns it, and
// `ZIP_SOURCE_FREE` deletes it.
struct GenSource
{
    quint64 seed;
    qint64 size;
    bool noisy;
    qint64 pos = 0;
    zip_error_t error;
};

zip_int64_t genCallback(void *ud, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    GenSource *g = static_cast<GenSource *>(ud);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        // Resetting to 0 means a reopened source yields the same bytes again from the start.
        g->pos = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Near the end the read returns fewer than `len` bytes, and 0 at the end, which tells
        // libzip the data is finished.
        const qint64 n = std::min<qint64>(qint64(len), g->size - g->pos);
        // Each read reseeds from the member seed mixed with the current offset, so a chunk's bytes
        // depend on where the read starts, not on earlier reads.
        fill(static_cast<char *>(data), n, g->seed ^ quint64(g->pos) * 0x9E3779B97F4A7C15ULL, g->noisy);
        g->pos += n;
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        zip_stat_t *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        // Only size and mtime are reported. The fixed mtime gives every member the same timestamp.
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        st->size = zip_uint64_t(g->size);
        st->mtime = 1600000000;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&g->error, data, len);
    case ZIP_SOURCE_FREE:
        delete g;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list of supported commands is terminated by -1.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

bool addGenerated(zip_t *z, const QByteArray &name, qint64 size, quint64 seed, bool noisy, int level)
{
    auto *g = new GenSource{seed, size, noisy, 0, {}};
    zip_error_init(&g->error);
    zip_source_t *src = zip_source_function(z, genCallback, g);
    // If the source was not created, nothing owns `g` yet, so it is deleted here.
    if (!src) {
        delete g;
        return false;
    }
    const zip_int64_t idx = zip_file_add(z, name.constData(), src, 0);
    if (idx < 0) {
        // Freeing the source calls `genCallback` with `ZIP_SOURCE_FREE`, which deletes `g`;
        // deleting it here as well would free it twice.
        zip_source_free(src);
        return false;
    }
    zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_DEFLATE, zip_uint32_t(level));
    return true;
}

} // namespace

void fill(char *out, qint64 size, quint64 seed, bool noisy)
{
    // `start` is below `sizeof(words)` - 9 and `len` is at most 8, so a copied run always ends
    // before the terminating NUL.
    static const char words[] = "the quick brown fox jumps over a lazy dog; intrface obj mesh txt16 \n";
    quint64 s = seed | 1;
    qint64 i = 0;
    if (noisy) {
        // Noisy mode writes 8 bytes per step. The tail loop below fills the rest: for example,
        // size 13 gives one 8-byte step, then 5 single bytes.
        for (; i + 8 <= size; i += 8) {
            const quint64 v = next(s);
            std::memcpy(out + i, &v, 8);
        }
    } else {
        // Runs of a few characters of a small alphabet: repetitive like text or level data.
        while (i < size) {
            const quint64 v = next(s);
            const int start = int(v % (sizeof(words) - 9));
            const int len = 3 + int((v >> 20) % 6);
            const qint64 n = std::min<qint64>(len, size - i);
            std::memcpy(out + i, words + start, size_t(n));
            i += n;
            // A random letter follows each run, unless the run already reached the end.
            if (i < size)
                out[i++] = char('a' + (v >> 40) % 26);
        }
    }
    // In text mode `i` already equals `size` here, so this loop only serves the noisy tail.
    for (; i < size; ++i)
        out[i] = char(next(s));
}

bool makeManyMembersArchive(const QString &path, int members, qint64 totalBytes)
{
    QFile::remove(path);
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    quint64 s = 42;
    // Needs `members` > 0 and `totalBytes` >= `members`, or a division or modulo below reaches
    // zero.
    const qint64 mean = totalBytes / members;
    qint64 left = totalBytes;
    for (int i = 0; i < members; ++i) {
        const quint64 v = next(s);
        // Sizes run from mean/4 to mean/4 + 1.5*mean - 1. For example, a mean of 60000 gives 15000
        // to 104999. The last member takes what is left, so the sizes add up exactly to
        // `totalBytes`, and `min` clamps members to 0 once nothing is left.
        qint64 size = i + 1 == members ? left : mean / 4 + qint64(v % quint64(mean * 3 / 2));
        size = std::min(size, left);
        left -= size;
        const QByteArray name = QStringLiteral("folder%1/sub%2/member%3.%4")
                                    .arg(i % 40)
                                    .arg(i % 7)
                                    .arg(i)
                                    .arg(i % 5 == 0 ? QStringLiteral("wav") : QStringLiteral("bin"))
                                    .toUtf8();
        // Every fifth member (i % 5 == 0) is incompressible and named `.wav`.
        if (!addGenerated(z, name, size, v, i % 5 == 0, 6)) {
            zip_discard(z);
            return false;
        }
    }
    // The member bytes are generated and written during `zip_close`, so a write failure shows up
    // here.
    return zip_close(z) == 0;
}

bool makeBigMemberArchive(const QString &path, qint64 size)
{
    QFile::remove(path);
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    if (!addGenerated(z, QByteArray("movies/intro.avi"), size, 7, false, 1)) {
        zip_discard(z);
        return false;
    }
    return zip_close(z) == 0;
}

QStringList makeManyArchives(const QString &dir, int count, int membersEach)
{
    static const char *const folders[] = {"intrface/", "intrface/miss20/", "obj/",        "obj/txt16/", "snd/",
                                          "strings/",  "books/",           "fam/custom/", "mesh/",      ""};
    QStringList out;
    QDir().mkpath(dir);
    for (int a = 0; a < count; ++a) {
        // Archives are named `mission0000.zip`, `mission0001.zip` and so on, zero-padded to four
        // digits.
        const QString path = dir + QStringLiteral("/mission%1.zip").arg(a, 4, 10, QLatin1Char('0'));
        int err = 0;
        zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        // Any failure returns an empty list. Archives already written stay on disk.
        if (!z)
            return {};
        for (int m = 0; m < membersEach; ++m) {
            const QByteArray name = QByteArray(folders[m % 10]) + "file_" + QByteArray::number(m) + ".dat";
            // Each member is the single byte "x", stored uncompressed, so the archives are mostly
            // directory entries.
            zip_source_t *src = zip_source_buffer(z, "x", 1, 0);
            const zip_int64_t idx = zip_file_add(z, name.constData(), src, 0);
            if (idx < 0) {
                zip_source_free(src);
                zip_discard(z);
                return {};
            }
            zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_STORE, 0);
        }
        if (zip_close(z) != 0)
            return {};
        out << path;
    }
    return out;
}

bool makeBigFile(const QString &path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // One 8 MiB block is reused. Each block is seeded with its file offset + 1.
    QByteArray block(8 << 20, Qt::Uninitialized);
    for (qint64 done = 0; done < size;) {
        const qint64 n = std::min<qint64>(block.size(), size - done);
        fill(block.data(), n, quint64(done) + 1, true);
        if (f.write(block.constData(), n) != n)
            return false;
        done += n;
    }
    return true;
}

int runChild(const QString &program, const QStringList &args, long *peakKiB, double *cpuSeconds)
{
    // `store` keeps the encoded strings alive while `argv` points into them, until the spawn is
    // done.
    QList<QByteArray> store;
    store << QFile::encodeName(program);
    for (const QString &a : args)
        store << QFile::encodeName(a);
    std::vector<char *> argv;
    for (QByteArray &s : store)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout goes to `/dev/null`; its stderr is inherited.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // `posix_spawnp` searches PATH when the program name has no slash.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    struct rusage usage;
    // `wait4` both reaps the child and fills in its resource usage. On Linux `ru_maxrss` is in
    // KiB.
    if (wait4(pid, &status, 0, &usage) < 0)
        return -1;
    if (peakKiB)
        *peakKiB = usage.ru_maxrss;
    if (cpuSeconds)
        *cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // A child ended by a signal gives -1, like one that could not run.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void settleDisk()
{
    ::sync();
}

double processCpuSeconds()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Seconds and microseconds of user and system time are summed separately, then combined.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace BenchData
