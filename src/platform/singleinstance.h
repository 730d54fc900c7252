#pragma once

#include <QString>

// Keeps two copies of the program from working on one settings file: the window and
// every mossbarrow-cli command that writes the settings take it. The first process to
// claim a settings file holds it until it ends; the operating system releases it even
// when the process dies without cleaning up. It belongs to the settings file, not to a
// user or a session: a command run through sudo, cron or ssh meets the window's lock,
// while a portable copy or the demo sandbox (settings files of their own) runs beside
// it. (Linux: an flock on "<settings file>.lock" beside the file, closed on exec so
// started games do not inherit it; Windows: a named mutex made from the settings
// file's canonical path.)
class SingleInstance
{
public:
    // Waits up to waitMs for another process to let go (0: asks once).
    explicit SingleInstance(const QString &settingsFile, int waitMs = 0);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Another process holds the settings file. When it could not be claimed for any
    // other reason (no lock file possible, no mutex), this is false and the program
    // runs without the guard.
    bool anotherInstanceRunning() const { return m_anotherRunning; }
    // This process holds the settings file.
    bool claimed() const;

    // Where the lock lives on Linux: beside the settings file.
    static QString lockFilePath(const QString &settingsFile);

private:
    bool m_anotherRunning = false;
#ifdef Q_OS_WIN
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};
