#pragma once

#include <QString>

// An advisory lock on a folder itself, so that two runs of the program (the window,
// mossbarrow-cli, under any user or environment) never change one game folder at the
// same time. Nothing is created in the folder: on Linux the lock is an flock on the
// folder's own descriptor (closed on exec, so started games do not inherit it), on
// Windows a named mutex made from the folder's canonical path. The operating system
// drops it when the process ends, however it ends.
//
// Within one process the lock nests: a second lock on the same folder (an installation
// that removes the mission before it) shares the first.
class FolderLock
{
public:
    enum class State {
        Held,        // this process holds the folder
        Busy,        // another process held it for the whole wait
        Unavailable, // the folder cannot be opened (missing): nothing to guard
    };

    // Waits up to waitMs for another process to let go of the folder.
    explicit FolderLock(const QString &folder, int waitMs = DefaultWaitMs);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    State state() const { return m_state; }

    static constexpr int DefaultWaitMs = 3000;

private:
    State m_state = State::Unavailable;
#ifdef Q_OS_WIN
    void *m_handle = nullptr;
#else
    quint64 m_device = 0;
    quint64 m_inode = 0;
#endif
};
