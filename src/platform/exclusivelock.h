#pragma once

#include <QString>

// Waiting for an exclusive lock that another process may hold, with a time limit: the
// folder lock and the single-instance guard wait the same way.
enum class LockWait {
    Held,   // this process now holds the lock
    Busy,   // another process held it for the whole wait
    Failed, // the lock cannot be taken at all
};

#ifdef Q_OS_WIN
// A named mutex, made from a prefix and a path's canonical spelling in one letter case so
// that every spelling of one file or folder meets the same mutex. On Held, *handle owns it.
LockWait waitForNamedMutex(const QString &prefix, const QString &canonicalPath, int waitMs, void **handle);
#else
// An flock on fd. flock has no time limit of its own, so a busy lock is asked again
// every few milliseconds until waitMs have passed.
LockWait waitForFlock(int fd, int waitMs);
#endif
