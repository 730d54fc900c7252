/*
 * Adds files to a zip archive through libzip. add first collects the files the request names and
 * refuses the whole call if any stored name is unsafe. It then opens the archive through
 * ZipSaveFileSource and stages each file as a libzip function source, AddSource, which either adds
 * an entry or replaces the one whose name matches without regard to case. No file is read until
 * zip_close, which pulls every source's bytes, reports progress and commits the new archive. Only
 * after a successful close does add count the stored items and, with AddMove, delete the sources.
 * An exception thrown in a callback is kept in an exception_ptr that add owns and is rethrown once
 * zip_close returns.
 */
#include "platform/zipwriter.h"

#include "core/fileaccess.h"
#include "core/languagetable.h"
#include "core/wildcard.h"
#include "platform/dostimeconverter.h"
#include "platform/zipcomponent.h"
#include "platform/zipmembername.h"
#include "platform/zipreader.h"
#include "platform/zipreport.h"
#include "platform/zipsavefilesource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace {

// Adding reports bytes done once this many have been read from a source file.
constexpr qint64 kAddProgressStep = 1024 * 1024;

// One file on its way into the archive. libzip pulls the bytes while it writes the
// archive (in zip_close); the source reports the progress as it goes.
struct AddSource
{
    ZipReport *report = nullptr;
    // Points at add's exception_ptr; the first exception caught in any source's callback is stored
    // here.
    std::exception_ptr *failure = nullptr;
    QString nativePath;
    // The stored name with backslashes, as the progress events show it.
    QString reportName;
    // Size and time come from collect and stageItem, not from the file as it is now, and STAT
    // hands them to libzip.
    qint64 size = 0;
    time_t mtime = 0;
    QFile file;
    // Bytes read but not yet reported; with reads of 64 KiB, a 2.5 MiB file reports 1 MiB, 1 MiB,
    // then 0.5 MiB at CLOSE.
    qint64 unreported = 0;
    zip_error_t error;

    AddSource() { zip_error_init(&error); }
    ~AddSource() { zip_error_fini(&error); }

    void flushProgress()
    {
        // Reports only when something is pending, so a CLOSE right after a flush sends no empty
        // update.
        if (unreported > 0)
            report->progress(ZipComponent::ProgressUpdate, unreported, reportName);
        unreported = 0;
    }
};

zip_int64_t addSourceCallback(void *userdata, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    AddSource *s = static_cast<AddSource *>(userdata);
    try {
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            // The file is opened only now, inside zip_close, so a file removed after collect fails
            // the whole write here.
            s->file.setFileName(s->nativePath);
            if (!s->file.open(QIODevice::ReadOnly)) {
                zip_error_set(&s->error, ZIP_ER_OPEN, ENOENT);
                return -1;
            }
            // Each OPEN starts a fresh count and announces the file with NewFile before any of its
            // bytes.
            s->unreported = 0;
            s->report->progress(ZipComponent::NewFile, 0, s->reportName);
            return 0;
        case ZIP_SOURCE_READ: {
            const qint64 n = s->file.read(static_cast<char *>(data), qint64(len));
            if (n < 0) {
                zip_error_set(&s->error, ZIP_ER_READ, EIO);
                return -1;
            }
            s->unreported += n;
            if (s->unreported >= kAddProgressStep)
                s->flushProgress();
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            s->file.close();
            s->flushProgress();
            return 0;
        case ZIP_SOURCE_STAT: {
            zip_stat_t *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &s->error);
            if (!st)
                return -1;
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            st->size = zip_uint64_t(s->size);
            st->mtime = s->mtime;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s->error, data, len);
        case ZIP_SOURCE_FREE:
            delete s;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // The source offers no SEEK or TELL, so it can only be read from start to end.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    } catch (...) {
        // An exception must not cross libzip's C frames: keep it and cancel the write.
        if (s->failure && !*s->failure)
            *s->failure = std::current_exception();
        // ZIP_ER_CANCELLED makes zip_close fail, and add then rethrows the stored exception in
        // place of this error.
        zip_error_set(&s->error, ZIP_ER_CANCELLED, 0);
        return -1;
    }
}

// Path components without ".", ".." and empty ones, joined with "/".
QString cleanRelative(const QString &path)
{
    // Example: "a\.\..\b//c" gives "a/b/c"; ".." is dropped rather than resolved, so no stored
    // name climbs above its root.
    QStringList parts;
    qsizetype start = 0;
    // The <= takes the part after the last separator as well; a trailing separator leaves an empty
    // part, which is skipped.
    while (start <= path.size()) {
        qsizetype end = start;
        while (end < path.size() && path[end] != u'\\' && path[end] != u'/')
            ++end;
        const QString part = path.mid(start, end - start);
        start = end + 1;
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            continue;
        parts << part;
    }
    return parts.join(u'/');
}

} // namespace

ZipWriter::ZipWriter(ZipReader &reader, ZipReport &report, ZipAddition request)
    : m_reader(reader), m_report(report), m_request(std::move(request))
{}

// The name a file is stored under: with AddDirNames its path relative to the current
// folder as the caller wrote it (an absolute path outside the current folder loses its
// root), without it the bare file name. The zip format separates folders with "/".
QString ZipWriter::storedName(const QString &relative, const QString &fileName) const
{
    if (!(m_request.options & ZipComponent::AddDirNames))
        return fileName;
    QString path = relative;
    path.replace(u'\\', u'/');
    // A path outside the current folder keeps only its drive-less rest: "D:\x\f.txt" becomes
    // "/x/f.txt", and cleanRelative then drops the leading empty part, giving "x/f.txt".
    if (QDir::isAbsolutePath(path) || path.startsWith(u'/')) {
        QString current = QDir::cleanPath(FileAccess::nativePath(FileAccess::currentDir()));
        // The trailing slash keeps a current folder C:/work from matching C:/workshop.
        if (!current.endsWith(u'/'))
            current += u'/';
        const QString native = QDir::cleanPath(FileAccess::nativePath(path));
        if (native.startsWith(current, Qt::CaseInsensitive))
            path = native.mid(current.size());
        else if (path.size() >= 2 && path[1] == u':')
            path = path.mid(2);
    }
    return cleanRelative(path);
}

// What to store: each specification names a file, or a wildcard in its last part names
// every matching file of its folder. The archive itself is never one of them.
QList<ZipWriter::Item> ZipWriter::collect(const QString &archiveNative) const
{
    QList<Item> items;
    for (const QString &spec : m_request.specs) {
        if (spec.isEmpty())
            continue;
        // cut is -1 when there is no separator, so folder is empty and name is the whole spec;
        // "docs\*.txt" gives the folder "docs\" and the name "*.txt".
        const qsizetype cut = std::max(spec.lastIndexOf(u'\\'), spec.lastIndexOf(u'/'));
        const QString folder = spec.left(cut + 1);
        const QString name = spec.mid(cut + 1);
        QStringList names;
        // An empty folder part means the current folder, and a spec ending in a separator names
        // nothing.
        if (WildcardPattern::hasWildcard(name))
            names = FileAccess::entries(folder.isEmpty() ? QStringLiteral(".") : folder, name, FileAccess::Files);
        else if (!name.isEmpty())
            names << name;
        for (const QString &n : names) {
            Item item;
            item.native = FileAccess::nativePath(folder + n);
            const QFileInfo fi(item.native);
            // Drops names that are not regular files, including a plain name that does not exist,
            // and the archive itself, compared by absolute path.
            if (!fi.isFile() || fi.absoluteFilePath() == archiveNative)
                continue;
            item.stored = storedName(folder + n, n);
            item.size = fi.size();
            // A value of 0 or below makes stageItem use the current time and leave the entry's DOS
            // time alone.
            item.dos = FileAccess::dosDateTime(item.native);
            items.append(item);
        }
    }
    return items;
}

QString ZipWriter::unsafeItemProblem(const QList<Item> &items) const
{
    // The first unsafe stored name stops the whole addition before the archive is opened, so
    // nothing is stored.
    for (const Item &item : items) {
        const QString reason = ZipMemberName::unsafeReason(item.stored);
        if (!reason.isEmpty())
            return Lang(Text::NotStoredNoneStored)
                .arg(QDir::toNativeSeparators(item.native), m_report.archiveName(), reason);
    }
    return QString();
}

zip_t *ZipWriter::openArchive(const QString &archiveNative, bool fresh)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *src = ZipSaveFileSource::create(archiveNative, &error);
    // A fresh archive is opened with truncation; otherwise libzip reads the existing central
    // directory through the same source that later writes the new file.
    zip_t *z = src ? zip_open_from_source(src, fresh ? (ZIP_CREATE | ZIP_TRUNCATE) : 0, &error) : nullptr;
    if (!z) {
        // A source that zip_open_from_source refused still belongs to the caller; freeing it sends
        // FREE, which deletes its state.
        if (src)
            zip_source_free(src);
        m_report.fail(Lang(Text::ArchiveNotOpenedForAdding).arg(m_report.archiveName(), libzipErrorText(&error)));
    }
    zip_error_fini(&error);
    return z;
}

bool ZipWriter::stage(zip_t *z, bool fresh, QList<Item> &items, std::exception_ptr *failure, qint64 *total)
{
    // Entries are replaced without regard to letter case, as the files they come from
    // would be on Windows.
    Staging staging;
    // Seeding entryOfKey with the key of every existing file entry lets an item stored as
    // "readme.txt" replace an entry named "Readme.TXT".
    if (!fresh) {
        QList<ZipEntry> entries;
        // listEntries reports its own failure; the caller's ZipArchivePtr then discards the
        // archive unwritten.
        if (!m_reader.listEntries(z, entries))
            return false;
        for (const ZipEntry &e : entries)
            staging.entryOfKey.insert(ZipMemberName::key(e.member.path), e.index);
    }
    *total = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!stageItem(z, items, i, staging, failure))
            return false;
        *total += items[i].size;
    }
    return true;
}

bool ZipWriter::stageItem(zip_t *z, QList<Item> &items, qsizetype i, Staging &staging, std::exception_ptr *failure)
{
    Item &item = items[i];
    // Until zip_source_function succeeds the AddSource is owned here; after that the libzip source
    // owns it.
    auto *s = new AddSource;
    s->report = &m_report;
    s->failure = failure;
    s->nativePath = item.native;
    s->reportName = QString(item.stored).replace(u'/', u'\\');
    s->size = item.size;
    s->mtime = item.dos > 0 ? timeFromDos(quint32(item.dos)) : time(nullptr);
    zip_source_t *src = zip_source_function(z, addSourceCallback, s);
    if (!src) {
        delete s;
        m_report.fail(
            Lang(Text::ArchiveNotWritten).arg(m_report.archiveName(), QString::fromLocal8Bit(zip_strerror(z))));
        return false;
    }
    const QByteArray name = item.stored.toUtf8();
    const QString key = ZipMemberName::key(item.stored);
    zip_int64_t index;
    // A key that is already known is either an existing entry or an item staged earlier in this
    // call; both are replaced in place, keeping the entry's index.
    const auto hit = staging.entryOfKey.constFind(key);
    if (hit != staging.entryOfKey.constEnd()) {
        index = zip_int64_t(*hit);
        if (zip_file_replace(z, *hit, src, 0) != 0)
            index = -1;
        else if (QString::fromUtf8(zip_get_name(z, *hit, 0)) != item.stored)
            zip_file_rename(z, *hit, name.constData(), ZIP_FL_ENC_UTF_8);
        const auto previous = staging.itemOfEntry.constFind(*hit);
        if (previous != staging.itemOfEntry.constEnd()) // stored twice in this call: the last one wins
            items[*previous].inArchive = false;
    } else {
        index = zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8);
    }
    if (index < 0) {
        // libzip did not take the source, so it is freed here, and FREE deletes the AddSource.
        zip_source_free(src);
        m_report.fail(Lang(Text::NotStoredNoneRemoved)
                          .arg(QDir::toNativeSeparators(item.native), m_report.archiveName(),
                               QString::fromLocal8Bit(zip_strerror(z))));
        return false;
    }
    // Recorded under this index so that a later item with the same key replaces this one.
    staging.entryOfKey.insert(key, zip_uint64_t(index));
    staging.itemOfEntry.insert(zip_uint64_t(index), i);
    // The level is clamped to 1..9, so a level of 0 becomes 1 and 12 becomes 9.
    zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE,
                             zip_uint32_t(std::clamp(m_request.compressionLevel, 1, 9)));
    // The DOS value holds the time in its low 16 bits and the date in its high 16, which is the
    // order zip_file_set_dostime takes them in.
    if (item.dos > 0)
        zip_file_set_dostime(z, zip_uint64_t(index), zip_uint16_t(item.dos & 0xFFFF),
                             zip_uint16_t(quint32(item.dos) >> 16), 0);
    // This holds for now; a later item with the same key clears it again.
    item.inArchive = true;
    return true;
}

// Only items whose data ended up in the archive are removed. A failed removal is retried once
// after the file's attributes are cleared, and any file still there is returned with native
// separators.
QStringList ZipWriter::removeSources(const QList<Item> &items)
{
    QStringList kept;
    for (const Item &item : items) {
        if (!item.inArchive)
            continue;
        if (!FileAccess::removeFile(item.native)) {
            FileAccess::clearAttributes(item.native);
            if (!FileAccess::removeFile(item.native))
                kept << QDir::toNativeSeparators(item.native);
        }
    }
    return kept;
}

ZipWriter::Result ZipWriter::add()
{
    Result result;
    const QString archive = m_report.archiveName();
    // Made absolute so that collect can compare each file against the archive.
    const QString archiveNative = QFileInfo(FileAccess::nativePath(archive)).absoluteFilePath();
    QList<Item> items = collect(archiveNative);
    // With nothing to store, nothing is reported and written stays false.
    if (items.isEmpty())
        return result;
    const QString unsafe = unsafeItemProblem(items);
    if (!unsafe.isEmpty()) {
        m_report.fail(unsafe);
        return result;
    }

    const QFileInfo archiveInfo(archiveNative);
    // The archive's folder is created when it is missing so the new file has a place to go.
    if (!QFileInfo(archiveInfo.absolutePath()).isDir())
        FileAccess::makePath(archiveInfo.absolutePath());
    // A zero-byte file holds no central directory to read, so it is treated like a missing archive
    // and truncated.
    const bool fresh = !archiveInfo.exists() || archiveInfo.size() == 0;
    ZipArchivePtr z(openArchive(archiveNative, fresh));
    if (!z)
        return result;
    std::exception_ptr failure;
    qint64 total = 0;
    // On a staging failure the report already holds the reason, and z discards the archive,
    // leaving the old file untouched.
    if (!stage(z.get(), fresh, items, &failure, &total))
        return result;

    // When FileAccess::injectedFault answers true for this archive, the addition fails as a full
    // disk would, after staging and before anything is written.
    if (FileAccess::injectedFault(archiveNative)) {
        m_report.fail(Lang(Text::ArchiveNotWritten).arg(archive, Lang(Text::NoSpaceLeft)));
        return result;
    }
    m_report.progress(ZipComponent::TotalSize, total, QString());
    // The new archive takes the old one's place only when everything was written and is
    // on the disk; a failure leaves the old archive.
    if (zip_close(z.get()) != 0) {
        // The message is taken first, before the rethrow below can unwind and discard z.
        const QString why = QString::fromLocal8Bit(zip_strerror(z.get()));
        // An exception from a source callback takes precedence over libzip's cancel error.
        if (failure)
            std::rethrow_exception(failure); // the half-written archive is discarded with z
        m_report.fail(Lang(Text::ArchiveNotWritten).arg(archive, why));
        return result;
    }
    // On success zip_close has already freed the archive, so the pointer must not discard it
    // again.
    z.release(); // closed
    result.written = true;
    // A file staged twice counts once, because its earlier copy lost inArchive.
    for (const Item &item : items)
        result.stored += item.inArchive ? 1 : 0;
    // A source goes only once the archive that holds it is safely on disk, which the
    // close above has made sure of.
    if (m_request.options & ZipComponent::AddMove)
        result.kept = removeSources(items);
    return result;
}
