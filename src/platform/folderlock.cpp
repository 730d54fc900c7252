/*
 * Implements FolderLock separately per platform. On Windows the constructor takes a named mutex
 * over the folder's canonical path, and the destructor releases and closes it. Elsewhere the
 * folder is opened and identified by device and inode. A folder already in the process-wide
 * heldFolders table is shared by raising its count; otherwise the constructor waits for an flock
 * and records the descriptor. The destructor lowers the count and closes the descriptor only when
 * the last sharer goes.
 */
#include "platform/folderlock.h"

#include "platform/exclusivelock.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QFileInfo>
#include <windows.h>
#else
#include <QHash>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN

FolderLock::FolderLock(const QString &folder, int waitMs)
{
    const QFileInfo fi(folder);
    // Anything that is not a directory leaves the state at its default, Unavailable.
    if (!fi.isDir())
        return;
    switch (waitForNamedMutex(QStringLiteral("Mossbarrow-folder-"), fi.canonicalFilePath(), waitMs, &m_handle)) {
    case LockWait::Held:
        m_state = State::Held;
        break;
    case LockWait::Busy:
        m_state = State::Busy;
        break;
    // Failed keeps Unavailable, and m_handle stays null, so the destructor has nothing to release.
    case LockWait::Failed:
        break;
    }
}

FolderLock::~FolderLock()
{
    if (!m_handle)
        return;
    ::ReleaseMutex(m_handle);
    ::CloseHandle(m_handle);
}

#else

namespace {

// The folders this process holds, by device and inode: an flock taken on a second
// descriptor of the same folder would wait for the first one, held by ourselves.
struct HeldFolder
{
    int fd = -1;
    // How many FolderLock objects in this process share fd.
    int count = 0;
};
QHash<QPair<quint64, quint64>, HeldFolder> &heldFolders()
{
    static QHash<QPair<quint64, quint64>, HeldFolder> held;
    return held;
}

} // namespace

FolderLock::FolderLock(const QString &folder, int waitMs)
{
    // O_DIRECTORY makes the open fail on anything but a directory, which leaves Unavailable.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    const QPair<quint64, quint64> key(quint64(st.st_dev), quint64(st.st_ino));
    auto &held = heldFolders();
    // The new descriptor is closed without locking, because an flock on it would wait for the
    // process's own lock.
    if (auto it = held.find(key); it != held.end()) {
        ::close(fd);
        ++it->count;
        m_device = key.first;
        m_inode = key.second;
        m_state = State::Held;
        return;
    }
    const LockWait wait = waitForFlock(fd, waitMs);
    if (wait != LockWait::Held) {
        ::close(fd);
        // Failed maps to Unavailable.
        m_state = wait == LockWait::Busy ? State::Busy : State::Unavailable;
        return;
    }
    held.insert(key, HeldFolder{fd, 1});
    m_device = key.first;
    m_inode = key.second;
    m_state = State::Held;
}

FolderLock::~FolderLock()
{
    if (m_state != State::Held)
        return;
    auto &held = heldFolders();
    auto it = held.find(QPair<quint64, quint64>(m_device, m_inode));
    // Only the last sharer closes the descriptor and removes the entry.
    if (it == held.end() || --it->count > 0)
        return;
    ::close(it->fd); // closing the descriptor drops the lock
    held.erase(it);
}

#endif
