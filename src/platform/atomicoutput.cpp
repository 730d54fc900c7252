/*
 * Writes one file under a temporary name beside its target and moves it over the target only in
 * commit(). The calls go open(), any number of write() calls, then commit() or discard(). On
 * Windows a QFile opened unbuffered and NewOnly carries the data and MoveFileExW replaces the
 * target. Elsewhere a raw descriptor opened with O_EXCL is written in a loop, and rename()
 * replaces the target. m_temp names the temporary file until commit() succeeds; discard(), which
 * the destructor calls, removes whatever m_temp still names.
 */
#include "platform/atomicoutput.h"

#include "core/fileaccess.h"
#include "core/languagetable.h"
#include "platform/dostimeconverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

bool AtomicOutput::open(const QString &target, QString *error)
{
    m_target = target;
    // An injected fault for this target fails open() the way a full disk would, before any file is
    // created.
    if (FileAccess::injectedFault(target)) {
        *error = Lang(Text::NoSpaceLeft);
        return false;
    }
    // Up to 100 random names are tried. Only a name that already exists leads to another try; any
    // other failure ends open() at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString tag =
            QStringLiteral(".~mb%1").arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
        // Named after the target where the name allows it, so a leftover tells where it came from.
        const qsizetype cut = target.lastIndexOf(u'/');
        // When the target's own name is over 200 bytes, the tag is not appended to it; the
        // temporary file is then named by the tag alone, in the target's folder.
        m_temp = FileAccess::nameBytes(target.mid(cut + 1)) > 200 ? target.left(cut + 1) + tag : target + tag;
#ifdef Q_OS_WIN
        m_file.setFileName(m_temp);
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return true;
        if (QFileInfo::exists(m_temp))
            continue;
        *error = m_file.errorString();
        return false;
#else
        // O_CREAT with O_EXCL fails with EEXIST instead of opening a file, or following a symbolic
        // link, that already has this name.
        m_fd = ::open(QFile::encodeName(m_temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            return true;
        if (errno != EEXIST) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
#endif
    }
    *error = Lang(Text::ReasonNoTemporaryName);
    return false;
}

bool AtomicOutput::write(const char *data, qint64 size, QString *error)
{
#ifdef Q_OS_WIN
    if (m_file.write(data, size) != size) {
        *error = m_file.errorString();
        return false;
    }
#else
    // ::write may write fewer bytes than asked, so the loop goes on with the rest; EINTR is
    // retried.
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        data += n;
        size -= n;
    }
#endif
    return true;
}

bool AtomicOutput::commit(quint32 dosTime, QString *error)
{
#ifdef Q_OS_WIN
    if (dosTime != 0)
        m_file.setFileTime(FileAccess::fromDosDateTime(dosTime), QFileDevice::FileModificationTime);
    m_file.close();
    if (m_file.error() != QFileDevice::NoError) {
        *error = m_file.errorString();
        return false;
    }
    if (!MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(m_temp).utf16()),
                     reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(m_target).utf16()),
                     MOVEFILE_REPLACE_EXISTING)) {
        *error = Lang(Text::ReasonNotReplaced).arg(GetLastError());
        return false;
    }
#else
    if (dosTime != 0) {
        // When consecutive commits carry the same stamp, the converted time is reused and mktime
        // is not called again.
        if (dosTime != m_lastDos) {
            m_lastDos = dosTime;
            m_lastTime = timeFromDos(dosTime);
        }
        struct timespec times[2];
        // Access and modification times get the same value. A failing futimens is ignored, so the
        // time stamp alone never fails a commit.
        times[0].tv_sec = times[1].tv_sec = m_lastTime;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::futimens(m_fd, times);
    }
    // m_fd is cleared before close(), so discard() never closes the descriptor a second time, even
    // when close() fails.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(QFile::encodeName(m_temp).constData());
        return false;
    }
    // rename() replaces the target in one step; a symbolic link at the target is replaced, not
    // followed.
    if (::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_target).constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(QFile::encodeName(m_temp).constData());
        return false;
    }
#endif
    m_temp.clear();
    return true;
}

void AtomicOutput::discard()
{
#ifdef Q_OS_WIN
    if (m_file.isOpen())
        m_file.close();
    if (!m_temp.isEmpty())
        QFile::remove(m_temp);
#else
    // discard() can be called any number of times; after the first call nothing is left to close
    // or remove.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.isEmpty())
        ::unlink(QFile::encodeName(m_temp).constData());
#endif
    m_temp.clear();
}
