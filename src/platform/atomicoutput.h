#pragma once

#include <QString>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QFile>
#else
#include <ctime>
#endif

// One extracted file, written under a temporary name beside its target and renamed over
// it only when complete, so a failure never leaves half a file where a whole one was.
//
// Not a QSaveFile: QSaveFile writes through a symbolic link at the target to wherever
// it points, which for a member could be outside the folder it is extracted to; this
// replaces the link itself. Every write is checked, unbuffered, so a full disk fails
// where it happens, and a failure removes the temporary file, named "<name>.~mb" and six
// hexadecimal digits so that the installer recognises a leftover after a crash. The
// extraction puts all its files on the disk in one flush at the end (one per file would
// make it many times slower).
class AtomicOutput
{
public:
    AtomicOutput() = default;
    ~AtomicOutput() { discard(); }
    AtomicOutput(const AtomicOutput &) = delete;
    AtomicOutput &operator=(const AtomicOutput &) = delete;

    bool open(const QString &target, QString *error);
    bool write(const char *data, qint64 size, QString *error);
    // Stamps the file with the DOS date-time (0: leave the time) and renames it into place.
    bool commit(quint32 dosTime, QString *error);
    void discard();

private:
    QString m_target;
    QString m_temp;
#ifdef Q_OS_WIN
    QFile m_file;
#else
    int m_fd = -1;
    quint32 m_lastDos = 0;
    time_t m_lastTime = 0;
#endif
};
