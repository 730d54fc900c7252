#include "platform/singleinstance.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString SingleInstance::lockFilePath(const QString &name)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QFile::decodeName(runtime)).exists())
        return QFile::decodeName(runtime) + u'/' + name + QStringLiteral(".lock");
#ifdef Q_OS_WIN
    return QDir::tempPath() + u'/' + name + QStringLiteral(".lock");
#else
    return QDir::tempPath() + u'/' + name + u'-' + QString::number(::getuid()) + QStringLiteral(".lock");
#endif
}

#ifdef Q_OS_WIN

SingleInstance::SingleInstance(const QString &name)
{
    m_handle = ::CreateMutexW(nullptr, TRUE, reinterpret_cast<LPCWSTR>(name.utf16()));
    if (m_handle && ::GetLastError() == ERROR_ALREADY_EXISTS)
        m_anotherRunning = true;
}

SingleInstance::~SingleInstance()
{
    if (m_handle)
        ::CloseHandle(m_handle);
}

bool SingleInstance::claimed() const { return m_handle && !m_anotherRunning; }

#else

SingleInstance::SingleInstance(const QString &name)
{
    const QByteArray path = QFile::encodeName(lockFilePath(name));
    // O_NOFOLLOW: a link planted in a shared temp folder must not redirect the lock.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return; // no guard possible: run unguarded, as a failed mutex creation does
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || !S_ISREG(st.st_mode)) {
        ::close(fd); // someone else's file: not ours to wait on
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            m_anotherRunning = true;
        return;
    }
    m_fd = fd;
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the descriptor drops the lock; the file itself stays
}

bool SingleInstance::claimed() const { return m_fd >= 0; }

#endif
