#include "platform/folderlock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#ifdef Q_OS_WIN
#include <QCryptographicHash>
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <windows.h>
#else
#include <QHash>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
constexpr int kPollMs = 50;
}

#ifdef Q_OS_WIN

FolderLock::FolderLock(const QString &folder, int waitMs)
{
    const QFileInfo fi(folder);
    if (!fi.isDir())
        return;
    // One name for every spelling of the folder: canonical, in one letter case.
    const QString canonical = QDir::toNativeSeparators(fi.canonicalFilePath()).toLower();
    const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex();
    const QString name = QStringLiteral("Global\\Mossbarrow-folder-") + QString::fromLatin1(digest);
    m_handle = ::CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(name.utf16()));
    if (!m_handle)
        return;
    // A mutex is recursive for its owner, so a nested lock of this process holds at once.
    const DWORD r = ::WaitForSingleObject(m_handle, DWORD(std::max(waitMs, 0)));
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) {
        m_state = State::Held;
        return;
    }
    ::CloseHandle(m_handle);
    m_handle = nullptr;
    m_state = State::Busy;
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
    if (auto it = held.find(key); it != held.end()) {
        ::close(fd);
        ++it->count;
        m_device = key.first;
        m_inode = key.second;
        m_state = State::Held;
        return;
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        const int err = errno;
        const bool busy = err == EWOULDBLOCK || err == EINTR;
        if (!busy || waited.elapsed() >= waitMs) {
            ::close(fd);
            m_state = busy ? State::Busy : State::Unavailable;
            return;
        }
        QThread::msleep(kPollMs);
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
    if (it == held.end() || --it->count > 0)
        return;
    ::close(it->fd); // closing the descriptor drops the lock
    held.erase(it);
}

#endif
