#include "platform/singleinstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#ifdef Q_OS_WIN
#include <QCryptographicHash>
#include <algorithm>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString SingleInstance::lockFilePath(const QString &settingsFile)
{
    return QFileInfo(settingsFile).absoluteFilePath() + QStringLiteral(".lock");
}

#ifdef Q_OS_WIN

SingleInstance::SingleInstance(const QString &settingsFile, int waitMs)
{
    // One name for every spelling of the file: its folder canonical, in one letter case.
    const QFileInfo fi(settingsFile);
    QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        folder = fi.absolutePath();
    const QString canonical = QDir::toNativeSeparators(folder + u'/' + fi.fileName()).toLower();
    const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex();
    const QString name = QStringLiteral("Global\\Mossbarrow-settings-") + QString::fromLatin1(digest);
    m_handle = ::CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(name.utf16()));
    if (!m_handle)
        return;
    const DWORD r = ::WaitForSingleObject(m_handle, DWORD(std::max(waitMs, 0)));
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED)
        return;
    ::CloseHandle(m_handle);
    m_handle = nullptr;
    m_anotherRunning = true;
}

SingleInstance::~SingleInstance()
{
    if (!m_handle)
        return;
    ::ReleaseMutex(m_handle);
    ::CloseHandle(m_handle);
}

bool SingleInstance::claimed() const
{
    return m_handle != nullptr;
}

#else

SingleInstance::SingleInstance(const QString &settingsFile, int waitMs)
{
    const QString lock = lockFilePath(settingsFile);
    QDir().mkpath(QFileInfo(lock).absolutePath()); // the user's settings folder on a first start
    const QByteArray path = QFile::encodeName(lock);
    // O_NOFOLLOW: a link in the lock's place must not redirect it. Read-only is enough
    // for flock, and lets another user (root through sudo) open a lock the player made.
    int fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return; // no guard possible: run unguarded, as a failed mutex creation does
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        const int err = errno;
        if ((err != EWOULDBLOCK && err != EINTR) || waited.elapsed() >= waitMs) {
            ::close(fd);
            m_anotherRunning = err == EWOULDBLOCK || err == EINTR;
            return;
        }
        QThread::msleep(50);
    }
    m_fd = fd;
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the descriptor drops the lock; the file itself stays
}

bool SingleInstance::claimed() const
{
    return m_fd >= 0;
}

#endif
