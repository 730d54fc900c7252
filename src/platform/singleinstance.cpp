#include "platform/singleinstance.h"

#include "platform/exclusivelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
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
    const QString canonical = folder + u'/' + fi.fileName();
    m_anotherRunning =
        waitForNamedMutex(QStringLiteral("Mossbarrow-settings-"), canonical, waitMs, &m_handle) == LockWait::Busy;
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
    const LockWait wait = waitForFlock(fd, waitMs);
    if (wait != LockWait::Held) {
        ::close(fd);
        m_anotherRunning = wait == LockWait::Busy;
        return;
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
