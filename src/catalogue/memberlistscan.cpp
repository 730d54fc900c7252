#include "catalogue/memberlistscan.h"

#include "platform/zipcomponent.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace {

// Whether a member path holds ".mis" in any letter case, as its lower-case form tells.
bool namesMissionFile(const QString &member)
{
    // ASCII is looked at where it stands, without a lower-case copy of every member of
    // every archive (or the general case-blind search, dearer still): an ASCII ".mis" in
    // any case stays one when the path is lowered. A path beyond ASCII without one is
    // lowered as a whole, as ever.
    const char16_t *const c = reinterpret_cast<const char16_t *>(member.constData());
    const qsizetype n = member.size();
    bool ascii = true;
    for (qsizetype i = 0; i < n; ++i) {
        if (c[i] >= 0x80)
            ascii = false;
        else if (c[i] == u'.' && i + 3 < n && (c[i + 1] | 0x20) == u'm' && (c[i + 2] | 0x20) == u'i' &&
                 (c[i + 3] | 0x20) == u's')
            return true;
    }
    return !ascii && member.toLower().contains(QLatin1String(".mis"));
}

} // namespace

MemberListVerdict MemberListScan::readWithComponent(ZipComponent &zip, const QString &path)
{
    MemberListVerdict v;
    v.opened = true;
    try {
        // Read up to the first member that holds ".mis" in its path, in any letter case.
        v.holdsMissionFile = zip.HasMemberPath(path, namesMissionFile);
        v.error = zip.lastError();
    } catch (const std::exception &e) {
        v.error = QString::fromLocal8Bit(e.what());
    }
    if (!v.error.isEmpty()) {
        v.holdsMissionFile = false;
        // The component's messages name the archive themselves.
        if (!v.error.contains(path))
            v.error = QStringLiteral("%1: %2").arg(path, v.error);
    }
    return v;
}

int MemberListScan::workerCount(qsizetype archives, int threads)
{
    const int cores = threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
    return int(std::max<qsizetype>(1, std::min<qsizetype>(cores, archives)));
}

QList<MemberListVerdict> MemberListScan::readAll(const QStringList &paths, int threads, const Reader &reader)
{
    QList<MemberListVerdict> verdicts(paths.size());
    const int workers = workerCount(paths.size(), threads);
    std::atomic<qsizetype> next{0};
    // Each worker takes the next archive not yet taken: slow archives do not hold up the
    // others, and every verdict lands in its own slot.
    const auto work = [&] {
        ZipComponent zip;
        zip.reportErrors = false;
        for (qsizetype i = next++; i < paths.size(); i = next++) {
            try {
                verdicts[i] = reader(zip, paths[i]);
            } catch (const std::exception &e) {
                verdicts[i].opened = true;
                verdicts[i].error = QStringLiteral("%1: %2").arg(paths[i], QString::fromLocal8Bit(e.what()));
            }
        }
    };
    if (workers == 1) {
        work();
        return verdicts;
    }
    std::vector<std::thread> pool;
    pool.reserve(size_t(workers - 1));
    for (int w = 1; w < workers; ++w)
        pool.emplace_back(work);
    work();
    for (std::thread &t : pool)
        t.join();
    return verdicts;
}
