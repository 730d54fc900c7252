#pragma once

#include <QString>

// Keeps a second copy of the program from running. The first process to claim the
// name holds it until it ends; the operating system releases it even when the process
// dies without cleaning up (Linux: an flock on a per-user lock file, closed on exec so
// started games do not inherit it; Windows: a named mutex).
class SingleInstance
{
public:
    explicit SingleInstance(const QString &name);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Another process holds the name. When the name could not be claimed for any
    // other reason (no lock file possible, no mutex), this is false and the program
    // runs without the guard.
    bool anotherInstanceRunning() const { return m_anotherRunning; }
    // This process holds the name.
    bool claimed() const;

    // Where the lock lives on Linux: $XDG_RUNTIME_DIR/<name>.lock, else
    // <temp>/<name>-<uid>.lock.
    static QString lockFilePath(const QString &name);

private:
    bool m_anotherRunning = false;
#ifdef Q_OS_WIN
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};
