/*
 * Gives libzip a single callback-driven source that reads the existing archive through a QFile and
 * writes its replacement into a QSaveFile. libzip calls callback with a command, and callback
 * hands it to the matching Source method. Each method records its failure in the shared
 * zip_error_t, which ZIP_SOURCE_ERROR later passes back. Reading runs OPEN, then READ, SEEK and
 * TELL, then CLOSE on the input; writing runs BEGIN_WRITE, then WRITE, SEEK_WRITE and TELL_WRITE,
 * then COMMIT_WRITE or ROLLBACK_WRITE on the output. The Source lives on the heap from create
 * until libzip sends ZIP_SOURCE_FREE.
 */
#include "platform/zipsavefilesource.h"

#include "core/fileaccess.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <memory>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace ZipSaveFileSource {

namespace {

// errno where the system gave one, else a general input/output error.
int systemError()
{
    // The open, read, seek and write paths set errno to 0 just before the Qt call they check, so a
    // nonzero value comes from that call; a Qt failure that sets no errno gives EIO.
    return errno != 0 ? errno : EIO;
}

// Holds the state shared by every command of one source; out exists only between a successful
// BEGIN_WRITE and the commit or rollback.
struct Source
{
    QString path;
    QFile in;
    std::unique_ptr<QSaveFile> out;
    zip_error_t error;

    explicit Source(const QString &nativePath) : path(nativePath), in(nativePath) { zip_error_init(&error); }
    ~Source() { zip_error_fini(&error); }

    // Returns -1, the value libzip takes as failure from any command, after storing the code that
    // ZIP_SOURCE_ERROR will hand back.
    zip_int64_t failWith(int zipError, int systemErrorCode)
    {
        zip_error_set(&error, zipError, systemErrorCode);
        return -1;
    }

    zip_int64_t stat(void *data, zip_uint64_t len)
    {
        // ZIP_SOURCE_GET_ARGS gives null, with error set, when len is too small for a zip_stat_t.
        zip_stat_t *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &error);
        if (!st)
            return -1;
        const QFileInfo fi(path);
        // libzip takes a read error with ENOENT for "no archive yet".
        if (!fi.exists())
            return failWith(ZIP_ER_READ, ENOENT);
        if (!fi.isFile())
            return failWith(ZIP_ER_OPEN, fi.isDir() ? EISDIR : EINVAL);
        zip_stat_init(st);
        // Only size and modification time are filled in, so only their bits are marked valid.
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        st->size = zip_uint64_t(fi.size());
        st->mtime = time_t(fi.lastModified().toSecsSinceEpoch());
        return sizeof(zip_stat_t);
    }

    zip_int64_t open()
    {
        errno = 0;
        if (!in.open(QIODevice::ReadOnly))
            return failWith(ZIP_ER_OPEN, systemError());
        return 0;
    }

    zip_int64_t read(void *data, zip_uint64_t len)
    {
        errno = 0;
        const qint64 n = in.read(static_cast<char *>(data), qint64(len));
        return n < 0 ? failWith(ZIP_ER_READ, systemError()) : n;
    }

    // Serves both sides: zip_source_seek_compute_offset turns libzip's offset and whence in data
    // into an absolute position checked against the size, e.g. an offset of -10 from the end of a
    // 1000-byte file gives 990.
    zip_int64_t seek(QFileDevice &f, void *data, zip_uint64_t len, int zipError)
    {
        const zip_int64_t to =
            zip_source_seek_compute_offset(zip_uint64_t(f.pos()), zip_uint64_t(f.size()), data, len, &error);
        if (to < 0)
            return -1;
        errno = 0;
        return f.seek(qint64(to)) ? 0 : failWith(zipError, systemError());
    }

    zip_int64_t beginWrite()
    {
        // This check runs before any temporary file is made.
        if (FileAccess::isReadOnly(path))
            return failWith(ZIP_ER_RDONLY, 0);
        out = std::make_unique<QSaveFile>(path);
        errno = 0;
        if (!out->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            // Dropped so that a later WRITE, SEEK_WRITE or TELL_WRITE finds no output and fails.
            out.reset();
            return failWith(ZIP_ER_TMPOPEN, systemError());
        }
        return 0;
    }

    zip_int64_t write(const void *data, zip_uint64_t len)
    {
        errno = 0;
        // A short write also fails, because libzip expects the whole block to be written.
        if (!out || out->write(static_cast<const char *>(data), qint64(len)) != qint64(len))
            return failWith(ZIP_ER_WRITE, systemError());
        return zip_int64_t(len);
    }

    zip_int64_t commitWrite()
    {
        // Every byte is on the disk before the archive takes the old one's place. The
        // old archive is read no more; closed first, so that Windows lets it be replaced.
        errno = 0;
        if (!out || !FileAccess::syncFile(*out))
            return failWith(ZIP_ER_WRITE, systemError());
        in.close();
        errno = 0;
        if (!out->commit()) {
            out.reset();
            return failWith(ZIP_ER_WRITE, systemError());
        }
        // Reset after the commit so that a later ROLLBACK_WRITE finds nothing to cancel.
        out.reset();
        // Syncing the folder puts the rename of the save file into the archive's name on the disk
        // as well.
        FileAccess::syncFolderOf(path);
        return 0;
    }

    zip_int64_t rollbackWrite()
    {
        // cancelWriting makes the QSaveFile drop its temporary file instead of renaming it, so the
        // old archive stays as it was.
        if (out)
            out->cancelWriting();
        out.reset(); // the temporary file goes with it
        return 0;
    }

    zip_int64_t remove()
    {
        // The input is closed first so the open handle cannot stand in the way of the removal.
        in.close();
        return FileAccess::removeFile(path) ? 0 : failWith(ZIP_ER_REMOVE, systemError());
    }
};

// The one entry point libzip calls; userdata is the Source that create made.
zip_int64_t callback(void *userdata, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    Source *s = static_cast<Source *>(userdata);
    try {
        switch (cmd) {
        case ZIP_SOURCE_STAT:
            return s->stat(data, len);
        case ZIP_SOURCE_OPEN:
            return s->open();
        case ZIP_SOURCE_READ:
            return s->read(data, len);
        case ZIP_SOURCE_CLOSE:
            s->in.close();
            return 0;
        case ZIP_SOURCE_SEEK:
            return s->seek(s->in, data, len, ZIP_ER_SEEK);
        case ZIP_SOURCE_TELL:
            return s->in.pos();
        case ZIP_SOURCE_BEGIN_WRITE:
            return s->beginWrite();
        case ZIP_SOURCE_WRITE:
            return s->write(data, len);
        case ZIP_SOURCE_SEEK_WRITE:
            // Without an output file these write-side commands fail with ZIP_ER_INTERNAL instead
            // of touching out.
            return s->out ? s->seek(*s->out, data, len, ZIP_ER_SEEK) : s->failWith(ZIP_ER_INTERNAL, 0);
        case ZIP_SOURCE_TELL_WRITE:
            return s->out ? s->out->pos() : s->failWith(ZIP_ER_INTERNAL, 0);
        case ZIP_SOURCE_COMMIT_WRITE:
            return s->commitWrite();
        case ZIP_SOURCE_ROLLBACK_WRITE:
            return s->rollbackWrite();
        case ZIP_SOURCE_REMOVE:
            return s->remove();
        case ZIP_SOURCE_ERROR:
            // Copies the stored error into libzip's buffer, so the archive's error text shows the
            // reason failWith set.
            return zip_error_to_data(&s->error, data, len);
        case ZIP_SOURCE_FREE:
            // After FREE the Source is gone; its destructor releases the error record.
            delete s;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // Advertises each command handled above, with -1 ending the list; the write commands
            // listed here are what let zip_close write through this source.
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE,
                ZIP_SOURCE_SUPPORTS, -1);
        default:
            return s->failWith(ZIP_ER_OPNOTSUPP, 0);
        }
    } catch (...) {
        // An exception must not cross libzip's C frames: the operation fails instead.
        return s->failWith(ZIP_ER_MEMORY, 0);
    }
}

} // namespace

zip_source_t *create(const QString &nativePath, zip_error_t *error)
{
    // If libzip cannot make the source, no FREE will ever come, so the Source is deleted here;
    // otherwise the returned source owns it.
    auto *s = new Source(nativePath);
    zip_source_t *src = zip_source_function_create(callback, s, error);
    if (!src)
        delete s;
    return src;
}

} // namespace ZipSaveFileSource
