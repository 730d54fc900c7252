/*
 * Takes one exclusive, possibly cross-process lock within a time limit, and reports the outcome as
 * a LockWait. On Windows it waits once on a named mutex. Elsewhere it retries a non-blocking flock
 * every kPollMs until waitMs have passed.
 */
#include "platform/exclusivelock.h"

#ifdef Q_OS_WIN

#include <QCryptographicHash>
#include <QDir>
#include <algorithm>
#include <windows.h>

LockWait waitForNamedMutex(const QString &prefix, const QString &canonicalPath, int waitMs, void **handle)
{
    const QString canonical = QDir::toNativeSeparators(canonicalPath).toLower();
    const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex();
    // Hashing the path keeps the mutex name short and free of backslashes. The "Global\\" prefix
    // puts the mutex in the namespace shared by all sessions.
    const QString name = QStringLiteral("Global\\") + prefix + QString::fromLatin1(digest);
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(name.utf16()));
    if (!mutex)
        return LockWait::Failed;
    // A mutex is recursive for its owner, so a nested lock of this process holds at once.
    const DWORD r = ::WaitForSingleObject(mutex, DWORD(std::max(waitMs, 0)));
    // WAIT_ABANDONED means the last owner ended without releasing the mutex; ownership still
    // passes to this thread.
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) {
        *handle = mutex;
        return LockWait::Held;
    }
    ::CloseHandle(mutex);
    return LockWait::Busy;
}

#else

#include <QElapsedTimer>
#include <QThread>
#include <cerrno>
#include <sys/file.h>

namespace {
constexpr int kPollMs = 50;
}

LockWait waitForFlock(int fd, int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return LockWait::Held;
        const int err = errno;
        // EINTR only means a signal interrupted the attempt, so it is tried again like a busy
        // lock.
        const bool busy = err == EWOULDBLOCK || err == EINTR;
        if (!busy)
            return LockWait::Failed;
        // With waitMs at zero or below, only one attempt is made.
        if (waited.elapsed() >= waitMs)
            return LockWait::Busy;
        QThread::msleep(kPollMs);
    }
}

#endif
