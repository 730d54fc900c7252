/*
 * Reads 7z and RAR archives through libarchive, with the same entries and rules the zip path uses.
 * listEntries turns every non-folder header into a ZipEntry whose index is its header position,
 * and readMembers caches that list with the file's stamp so ensureList can reuse it until the file
 * changes. extractToMemory reads members from one forward-only reading that advanceTo moves ahead,
 * reopening the archive when it would have to go back. Members announced through prepareReads that
 * the reading passes are unpacked and kept in m_kept. LibarchiveSource gives ZipExtractor a
 * reading of its own, and every call that decodes names first switches the thread to UTF-8 names.
 */
#include "platform/ziplibarchive.h"

#include "core/languageslots.h"
#include "core/languagetable.h"
#include "platform/dostimeconverter.h"
#include "platform/zipcomponent.h"
#include "platform/zipmembername.h"
#include "platform/zipreport.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <clocale>
#include <cstring>
#include <locale.h>

// Deleter of LibarchivePtr: archive_read_free closes the reading and frees it.
void LibarchiveFree::operator()(archive *a) const
{
    archive_read_free(a);
}

namespace {

// libarchive turns the names it reads into the multibyte text of the thread's locale:
// while it reads for us that is UTF-8, whatever the program's locale (the C locale of a
// command line would lose every name that is not ASCII). Per thread, so nothing else of
// the program sees it.
class Utf8Names
{
public:
    Utf8Names()
    {
        // The locale is made once and kept for the program's life; when C.UTF-8 cannot be made,
        // nothing is switched.
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        if (utf8)
            m_previous = uselocale(utf8);
    }
    ~Utf8Names()
    {
        // The previous locale is restored only when one was switched.
        if (m_previous)
            uselocale(m_previous);
    }
    Utf8Names(const Utf8Names &) = delete;
    Utf8Names &operator=(const Utf8Names &) = delete;

private:
    locale_t m_previous = locale_t(nullptr);
};

// Gives libarchive's last error text, or a general reason when it has none.
QString errorOf(archive *a)
{
    const char *text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : Lang(Text::ReasonUnknownError);
}

// An entry is a folder by its file type, or by a name ending in "/" or "\".
bool isFolder(archive_entry *entry, const char *name)
{
    const size_t n = name ? std::strlen(name) : 0;
    return archive_entry_filetype(entry) == AE_IFDIR || (n > 0 && (name[n - 1] == '/' || name[n - 1] == '\\'));
}

// The data of the entries an extraction writes, from a reading of its own, front to back.
class LibarchiveSource : public ZipDataSource
{
public:
    // The source owns its reading; when opening failed the reading is null and every open()
    // reports that.
    explicit LibarchiveSource(LibarchivePtr reading) : m_a(std::move(reading)) {}
    bool open(const ZipEntry &e, QString *error) override
    {
        const Utf8Names names;
        if (!m_a) {
            *error = Lang(Text::ReasonArchiveNotOpened);
            return false;
        }
        // The reading only goes forward: m_at is the last header read, so an entry before it
        // cannot be reached again.
        if (qint64(e.index) < m_at) {
            *error = Lang(Text::ReasonOutOfOrder);
            return false;
        }
        archive_entry *entry = nullptr;
        // Headers are read up to the member's index; the data of passed headers is skipped by
        // libarchive. From m_at -1 to index 2, three headers are read. Folder headers count, as
        // they did when the indexes were given.
        while (m_at < qint64(e.index)) {
            const int r = archive_read_next_header(m_a.get(), &entry);
            if (r == ARCHIVE_EOF) {
                *error = Lang(Text::ReasonEndsBeforeMember);
                return false;
            }
            // Warnings pass; only results worse than ARCHIVE_WARN stop.
            if (r < ARCHIVE_WARN) {
                *error = errorOf(m_a.get());
                return false;
            }
            ++m_at;
        }
        return true;
    }
    qint64 read(char *buffer, qint64 size, QString *error) override
    {
        // Reads the data of the member whose header open() reached; 0 at its end.
        const la_ssize_t n = archive_read_data(m_a.get(), buffer, size_t(size));
        if (n < 0)
            *error = errorOf(m_a.get());
        return qint64(n);
    }

private:
    LibarchivePtr m_a;
    qint64 m_at = -1; // the entry whose header was read last
};

} // namespace

// Takes the file for 7z or RAR when its first bytes start with one of the two signatures; a file
// that cannot be opened is neither.
bool isLibarchiveFormat(const QString &nativePath)
{
    QFile f(nativePath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(8);
    return head.startsWith(QByteArrayLiteral("7z\xBC\xAF\x27\x1C")) ||
           head.startsWith(QByteArrayLiteral("Rar!\x1A\x07"));
}

LibarchiveReader::LibarchiveReader(ZipReport &report) : m_report(report) {}

LibarchiveReader::~LibarchiveReader() = default;

QString LibarchiveReader::failText(const QString &what) const
{
    return Lang(Text::ArchiveUnreadable).arg(m_report.archiveName(), what);
}

// A new reading supporting 7z, RAR and RAR5, read in 64 KiB blocks; a failure is reported with the
// archive's name and gives null.
LibarchivePtr LibarchiveReader::open(const QString &native)
{
    LibarchivePtr a(archive_read_new());
    archive_read_support_format_7zip(a.get());
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(native).constData(), 64 * 1024) != ARCHIVE_OK) {
        m_report.fail(failText(errorOf(a.get())));
        return nullptr;
    }
    return a;
}

bool LibarchiveReader::listEntries(const QString &native, QList<ZipEntry> &out)
{
    const Utf8Names names;
    out.clear();
    LibarchivePtr a = open(native);
    if (!a)
        return false;
    DosTimeConverter dosTime;
    archive_entry *entry = nullptr;
    // index counts every header, folders included, so it matches the positions that
    // LibarchiveSource and advanceTo count later.
    for (qint64 index = 0;; ++index) {
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN) {
            // An archive whose very names are encrypted says so only by failing.
            const QString why = errorOf(a.get());
            // The text test catches an encryption error that archive_read_has_encrypted_entries
            // does not report.
            if (archive_read_has_encrypted_entries(a.get()) > 0 || why.contains(QLatin1String("ncrypt")))
                m_report.fail(Lang(Text::ArchivePasswordProtected).arg(m_report.archiveName(), why));
            else
                m_report.fail(failText(why));
            // On any failure out is cleared, so a partial list is never returned.
            out.clear();
            return false;
        }
        // The UTF-8 name is preferred; the fallback is in the locale's form, which Utf8Names makes
        // UTF-8 too.
        const char *name = archive_entry_pathname_utf8(entry);
        if (!name)
            name = archive_entry_pathname(entry);
        if (!name) {
            m_report.fail(failText(Lang(Text::ReasonMemberNameUnreadable).arg(index + 1)));
            out.clear();
            return false;
        }
        if (isFolder(entry, name))
            continue;
        ZipEntry e;
        e.index = zip_uint64_t(index);
        e.fromLibzip = false;
        e.member.path = QString::fromUtf8(name);
        e.member.path.replace(u'/', u'\\');
        // A missing size counts as 0, so any data the member holds is then refused as too long.
        e.member.size = archive_entry_size_is_set(entry) ? qint64(archive_entry_size(entry)) : 0;
        e.member.dosDateTime = archive_entry_mtime_is_set(entry) ? dosTime(archive_entry_mtime(entry)) : 0u;
        e.encryption = archive_entry_is_encrypted(entry) ? 1 : 0;
        // libarchive unpacks the data itself, so the entry is given the stored method.
        e.method = ZIP_CM_STORE;
        // Links and non-regular entries are marked so that unreadableReason and the extractor
        // refuse them.
        e.notAFile = archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr ||
                     archive_entry_symlink(entry) != nullptr;
        out.append(std::move(e));
    }
    return true;
}

void LibarchiveReader::dropCache()
{
    m_native.clear();
    m_entries.clear();
    m_byIndex.clear();
    m_reading.reset();
    m_readingAt = -1;
    m_wanted.clear();
    m_kept.clear();
}

// On failure m_native stays empty, so the next ensureList reads again.
void LibarchiveReader::readMembers(const QString &native, QList<ZipMember> &members)
{
    dropCache();
    members.clear();
    const FileAccess::FileStamp stamp = FileAccess::fileStamp(native);
    if (!listEntries(native, m_entries))
        return;
    m_native = native;
    // The stamp is taken before listing, so a change during the listing shows as a different stamp
    // later.
    m_stamp = stamp;
    members.reserve(m_entries.size());
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        members.append(m_entries[i].member);
        // Folder headers leave gaps in the indexes, so m_byIndex maps a header index to its place
        // in m_entries.
        m_byIndex.insert(qint64(m_entries[i].index), i);
    }
}

bool LibarchiveReader::ensureList(const QString &native)
{
    // The cached list is used only while the same file has the same stamp. Rereading drops kept
    // data, but the announcements survive.
    if (native == m_native && FileAccess::fileStamp(native) == m_stamp && !m_native.isEmpty())
        return true;
    QList<ZipMember> ignored;
    const QSet<qint64> wanted = m_wanted;
    readMembers(native, ignored);
    m_wanted = wanted;
    return !m_native.isEmpty();
}

const ZipEntry *LibarchiveReader::find(const QString &memberPath) const
{
    QString wanted = memberPath;
    wanted.replace(u'/', u'\\');
    // Every entry is tried with the exact spelling first, so asking for "A.txt" finds "A.txt"
    // before "a.txt".
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (const ZipEntry &e : m_entries)
            if (e.member.path.compare(wanted, cs) == 0)
                return &e;
    return nullptr;
}

void LibarchiveReader::prepareReads(const QStringList &memberPaths)
{
    // Replaces any earlier announcement; paths not found and members already kept are ignored.
    m_wanted.clear();
    for (const QString &path : memberPaths)
        if (const ZipEntry *e = find(path); e && !m_kept.contains(qint64(e->index)))
            m_wanted.insert(qint64(e->index));
}

QString LibarchiveReader::unreadableReason(const ZipEntry &e) const
{
    if (e.encryption != 0)
        return Lang(Text::MemberEncrypted).arg(ZipMemberName::printable(e.member.path), m_report.archiveName());
    if (e.notAFile)
        return Lang(Text::MemberNotPlainFile).arg(ZipMemberName::printable(e.member.path), m_report.archiveName());
    return QString();
}

// Reads the current member into a buffer of its recorded size. When the buffer is full, one more
// byte is asked for in probe, and any data there is refused as too long. Size 0 goes straight to
// the probe, and a 0 reply gives empty data. Every failure drops the reading so the next read
// starts again.
bool LibarchiveReader::readData(const ZipEntry &e, QByteArray &data, bool report)
{
    const QString shown = ZipMemberName::printable(e.member.path);
    const qint64 size = e.member.size;
    data = QByteArray(qsizetype(size), Qt::Uninitialized);
    if (report) {
        m_report.progress(ZipComponent::TotalSize, size, QString());
        m_report.progress(ZipComponent::NewFile, 0, e.member.path);
    }
    qint64 done = 0;
    char probe[1];
    for (;;) {
        // want is at most one block and never goes past the recorded size.
        const qint64 want = std::min<qint64>(kZipBlockSize, size - done);
        char *to = want > 0 ? data.data() + done : probe;
        const la_ssize_t n = archive_read_data(m_reading.get(), to, size_t(want > 0 ? want : 1));
        if (n < 0) {
            const QString why = errorOf(m_reading.get());
            m_reading.reset();
            m_report.fail(Lang(Text::MemberNotUnpacked).arg(shown, m_report.archiveName(), why));
            data.clear();
            return false;
        }
        if (n == 0)
            break;
        if (want <= 0) {
            m_reading.reset();
            m_report.fail(Lang(Text::MemberTooLong).arg(shown, m_report.archiveName()).arg(size));
            data.clear();
            return false;
        }
        done += n;
        if (report)
            m_report.progress(ZipComponent::ProgressUpdate, n, e.member.path);
    }
    if (done != size) {
        m_reading.reset();
        m_report.fail(Lang(Text::MemberTooShort).arg(shown, m_report.archiveName()));
        data.clear();
        return false;
    }
    return true;
}

bool LibarchiveReader::advanceTo(const QString &native, qint64 index, qint64 maxSize)
{
    // The reading is reopened when none exists or when the target is at or behind the current
    // header: from m_readingAt 5, index 3 starts again from the first header.
    if (!m_reading || m_readingAt >= index) {
        m_reading = open(native);
        m_readingAt = -1;
        if (!m_reading)
            return false;
    }
    archive_entry *entry = nullptr;
    while (m_readingAt < index) {
        const int r = archive_read_next_header(m_reading.get(), &entry);
        if (r == ARCHIVE_EOF || r < ARCHIVE_WARN) {
            m_report.fail(failText(r == ARCHIVE_EOF ? Lang(Text::ReasonEndsEarly) : errorOf(m_reading.get())));
            m_reading.reset();
            return false;
        }
        ++m_readingAt;
        // An announced member the reading passes is kept: in a solid archive it is
        // unpacked on the way anyway.
        if (m_readingAt < index && m_wanted.remove(m_readingAt)) {
            const ZipEntry &e = m_entries[m_byIndex.value(m_readingAt)];
            // An unreadable or too large announced member is passed over, to be reported when it
            // is asked for itself.
            if (!unreadableReason(e).isEmpty() || e.member.size > maxSize)
                continue;
            QByteArray data;
            m_report.progress(ZipComponent::NewFile, 0, e.member.path);
            if (!readData(e, data, false))
                return false;
            m_kept.insert(m_readingAt, data);
        }
    }
    return true;
}

QByteArray LibarchiveReader::extractToMemory(const QString &native, const QString &memberPath, qint64 maxSize)
{
    const Utf8Names names;
    // A missing file is reported before anything is cached.
    if (!QFileInfo(native).isFile()) {
        m_report.fail(Lang(Text::ArchiveMissing).arg(m_report.archiveName()));
        return QByteArray();
    }
    if (!ensureList(native))
        return QByteArray();
    const ZipEntry *found = find(memberPath);
    if (!found) {
        m_report.fail(Lang(Text::MemberAbsent).arg(m_report.archiveName(), ZipMemberName::printable(memberPath)));
        return QByteArray();
    }
    const qint64 index = qint64(found->index);
    // A kept copy is returned and stays kept for later asks.
    if (const auto kept = m_kept.constFind(index); kept != m_kept.constEnd())
        return *kept;
    const QString unreadable = unreadableReason(*found);
    if (!unreadable.isEmpty()) {
        m_report.fail(unreadable);
        return QByteArray();
    }
    if (found->member.size > maxSize) {
        m_report.fail(Lang(Text::MemberTooLarge)
                          .arg(ZipMemberName::printable(found->member.path), m_report.archiveName())
                          .arg(found->member.size)
                          .arg(maxSize));
        return QByteArray();
    }
    const ZipEntry e = *found; // the list may be read again below
    // maxSize is passed on so members kept on the way obey the same limit.
    if (!advanceTo(native, index, maxSize))
        return QByteArray();
    QByteArray data;
    if (!readData(e, data, true))
        return QByteArray();
    // An announced member may be asked for again (the analysis reads the mission file
    // more than once).
    if (m_wanted.remove(index))
        m_kept.insert(index, data);
    return data;
}

std::unique_ptr<ZipDataSource> LibarchiveReader::dataSource(const QString &native)
{
    // Each call opens a new reading that does not share m_reading; when open fails the source
    // holds null, and its open() says so.
    const Utf8Names names;
    return std::make_unique<LibarchiveSource>(open(native));
}
