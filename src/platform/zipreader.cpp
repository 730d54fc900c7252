#include "platform/zipreader.h"

#include "core/languagetable.h"
#include "platform/dostimeconverter.h"
#include "platform/zipcentraldirectory.h"
#include "platform/zipmembername.h"
#include "platform/zipnamedecoder.h"
#include "platform/zipreport.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

QString libzipErrorText(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

QString libzipErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = libzipErrorText(&e);
    zip_error_fini(&e);
    return text;
}

namespace {

bool isDirectoryEntry(const QString &name, zip_uint64_t size, zip_uint8_t opsys, zip_uint32_t attributes)
{
    if (!name.isEmpty() && name.back() == u'\\')
        return true;
    // Some DOS-era tools mark folders only by their attribute.
    return size == 0 && opsys == ZIP_OPSYS_DOS && (attributes & 0x10) != 0;
}

bool isDirectoryEntry(zip_t *z, zip_uint64_t index, const QString &name, zip_uint64_t size)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (size == 0 && (name.isEmpty() || name.back() != u'\\') &&
        zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) != 0)
        opsys = 0xFF; // unknown: no attribute to go by
    return isDirectoryEntry(name, size, opsys, attributes);
}

} // namespace

QString ZipReader::archivePath(bool *isFile, qint64 *size) const
{
    *isFile = false;
    *size = -1;
    const QString name = m_report.archiveName();
    if (name.isEmpty())
        return QString();
    const QString native = FileAccess::nativePath(name);
    const QFileInfo fi(native);
    // Only a regular file: a pipe or a device would block or never end.
    *isFile = fi.isFile();
    *size = *isFile ? fi.size() : -1;
    return native;
}

zip_t *ZipReader::openForReading(const QString &native, qint64 size)
{
    // libzip takes an empty file for an empty archive; no tool writes one like that.
    if (size == 0) {
        m_report.fail(Lang(Text::ArchiveUnreadable).arg(m_report.archiveName(), libzipErrorText(ZIP_ER_NOZIP)));
        return nullptr;
    }
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(native).constData(), ZIP_RDONLY, &code);
    if (!z) {
        m_report.fail(Lang(Text::ArchiveUnreadable).arg(m_report.archiveName(), libzipErrorText(code)));
        return nullptr;
    }
    return z;
}

ZipArchivePtr ZipReader::openExisting()
{
    bool isFile = false;
    qint64 size = -1;
    const QString native = archivePath(&isFile, &size);
    if (!isFile) {
        m_report.fail(Lang(Text::ArchiveMissing).arg(m_report.archiveName()));
        return nullptr;
    }
    return ZipArchivePtr(openForReading(native, size));
}

// For every entry that is a file, in directory order: decodes its path into the string
// slot() gives, then calls onEntry(index, path, size, stat). A folder entry's path is
// decoded into a slot that the next entry gets again.
template <typename Slot, typename OnEntry>
bool ZipReader::walkEntries(zip_t *z, Slot &&slot, OnEntry &&onEntry)
{
    const zip_int64_t n = zip_get_num_entries(z, 0);
    ZipNameDecoder names;
    for (zip_int64_t i = 0; i < n; ++i) {
        const zip_uint64_t index = zip_uint64_t(i);
        zip_stat_t st;
        if (zip_stat_index(z, index, ZIP_FL_ENC_RAW, &st) != 0) {
            m_report.fail(Lang(Text::ArchiveUnreadable).arg(m_report.archiveName(), libzipErrorText(zip_get_error(z))));
            return false;
        }
        QString &path = slot();
        names.decode(path, z, index, (st.valid & ZIP_STAT_NAME) ? st.name : zip_get_name(z, index, ZIP_FL_ENC_RAW));
        const zip_uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (isDirectoryEntry(z, index, path, size))
            continue;
        onEntry(index, path, qint64(size), st);
    }
    return true;
}

bool ZipReader::listEntries(zip_t *z, QList<ZipEntry> &out)
{
    out.reserve(qsizetype(std::max<zip_int64_t>(zip_get_num_entries(z, 0), 0)));
    DosTimeConverter dosTime;
    QString scratch;
    return walkEntries(
        z, [&]() -> QString & { return scratch; },
        [&](zip_uint64_t index, QString &path, qint64 size, const zip_stat_t &st) {
            ZipEntry e;
            e.index = index;
            e.member.path = std::move(path);
            e.member.size = size;
            e.member.dosDateTime = (st.valid & ZIP_STAT_MTIME) ? dosTime(st.mtime) : 0;
            e.encryption = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) ? st.encryption_method : ZIP_EM_NONE;
            e.method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : ZIP_CM_STORE;
            out.append(std::move(e));
            path = QString();
        });
}

void ZipReader::readMembers(QList<ZipMember> &members)
{
    dropCache();
    bool isFile = false;
    qint64 size = -1;
    const QString native = archivePath(&isFile, &size);
    const FileAccess::FileStamp stamp = isFile ? FileAccess::fileStamp(native) : FileAccess::FileStamp();
    ZipArchivePtr z(isFile ? openForReading(native, size) : nullptr);
    if (!z) {
        members.clear();
        return;
    }
    // The previous list's entries are overwritten in place and the rest cut off.
    qsizetype count = 0;
    DosTimeConverter dosTime;
    const bool ok = walkEntries(
        z.get(),
        [&]() -> QString & {
            if (count == members.size())
                members.emplaceBack();
            return members[count].path;
        },
        [&](zip_uint64_t index, QString &, qint64 memberSize, const zip_stat_t &st) {
            ZipMember &m = members[count++];
            m.size = memberSize;
            m.dosDateTime = (st.valid & ZIP_STAT_MTIME) ? dosTime(st.mtime) : 0u;
            m_cachedEntries.append(CachedEntry{
                index, (st.valid & ZIP_STAT_ENCRYPTION_METHOD) ? st.encryption_method : zip_uint16_t(ZIP_EM_NONE),
                (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : zip_int32_t(ZIP_CM_STORE)});
        });
    members.resize(ok ? count : 0);
    if (ok && m_cachedEntries.size() == members.size()) {
        m_cached = z.release();
        m_cachedNative = native;
        m_cachedStamp = stamp;
    } else {
        m_cachedEntries.clear();
    }
}

int ZipReader::findPlainMemberPath(const QString &native, qint64 size,
                                   const std::function<bool(const QString &path)> &match)
{
    int found = 0;
    QString path;
    const bool read =
        ZipCentralDirectory::forEachPlainEntry(native, size, [&](const ZipCentralDirectory::PlainEntry &e) {
            // The names are ASCII: the decoder's own rule for them, "/" turned into "\".
            path.resize(e.name.size());
            char16_t *to = reinterpret_cast<char16_t *>(path.data());
            for (qsizetype i = 0; i < e.name.size(); ++i)
                to[i] = e.name[i] == '/' ? u'\\' : char16_t(uchar(e.name[i]));
            if (!match(path) || isDirectoryEntry(path, e.uncompressedSize, e.madeBySystem, e.externalAttributes))
                return true;
            found = 1;
            return false;
        });
    return read ? found : -1;
}

int ZipReader::findMemberPath(const std::function<bool(const QString &path)> &match)
{
    dropCache();
    bool isFile = false;
    qint64 size = -1;
    const QString native = archivePath(&isFile, &size);
    if (!isFile)
        return 0;
    if (const int found = findPlainMemberPath(native, size, match); found >= 0)
        return found;
    const ZipArchivePtr z(openForReading(native, size));
    if (!z)
        return -1;
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    ZipNameDecoder names;
    QString path;
    for (zip_int64_t i = 0; i < n; ++i) {
        const zip_uint64_t index = zip_uint64_t(i);
        const char *raw = zip_get_name(z.get(), index, ZIP_FL_ENC_RAW);
        if (!raw) {
            m_report.fail(
                Lang(Text::ArchiveUnreadable).arg(m_report.archiveName(), libzipErrorText(zip_get_error(z.get()))));
            return -1;
        }
        names.decode(path, z.get(), index, raw);
        if (!match(path))
            continue;
        // Only a member that matches needs its size and kind: is it a folder?
        zip_stat_t st;
        if (zip_stat_index(z.get(), index, ZIP_FL_ENC_RAW, &st) != 0) {
            m_report.fail(
                Lang(Text::ArchiveUnreadable).arg(m_report.archiveName(), libzipErrorText(zip_get_error(z.get()))));
            return -1;
        }
        if (!isDirectoryEntry(z.get(), index, path, (st.valid & ZIP_STAT_SIZE) ? st.size : 0))
            return 1;
    }
    return 0;
}

void ZipReader::dropCache()
{
    if (m_cached)
        zip_discard(m_cached);
    m_cached = nullptr;
    m_cachedEntries.clear();
}

zip_t *ZipReader::cachedArchive(const QString &native)
{
    if (!m_cached || native != m_cachedNative || FileAccess::fileStamp(native) != m_cachedStamp) {
        dropCache();
        return nullptr;
    }
    return m_cached;
}

QString ZipReader::unreadableReason(const ZipEntry &e) const
{
    if (e.encryption != ZIP_EM_NONE)
        return Lang(Text::MemberEncrypted).arg(ZipMemberName::printable(e.member.path), m_report.archiveName());
    if (!zip_compression_method_supported(e.method, 0))
        return Lang(Text::MemberMethodUnsupported)
            .arg(ZipMemberName::printable(e.member.path), m_report.archiveName())
            .arg(e.method);
    return QString();
}

bool ZipReader::findCached(const QString &wanted, const QList<ZipMember> &members, QList<ZipEntry> &out) const
{
    // The member list read with the archive name is the archive's list: the member is
    // found there instead of walking the central directory again.
    auto find = [&](Qt::CaseSensitivity cs) -> qsizetype {
        for (qsizetype i = 0; i < members.size(); ++i)
            if (members[i].path.compare(wanted, cs) == 0)
                return i;
        return -1;
    };
    qsizetype i = find(Qt::CaseSensitive);
    if (i < 0)
        i = find(Qt::CaseInsensitive);
    if (i < 0 || i >= m_cachedEntries.size())
        return false;
    const CachedEntry &c = m_cachedEntries[i];
    out.append(ZipEntry{c.index, members[i], c.encryption, c.method});
    return true;
}

const ZipEntry *ZipReader::locate(const QString &memberPath, const QList<ZipMember> &members, ZipArchivePtr &opened,
                                  zip_t *&z, QList<ZipEntry> &entries)
{
    QString wanted = memberPath;
    wanted.replace(u'/', u'\\');
    bool isFile = false;
    qint64 archiveSize = -1;
    const QString native = archivePath(&isFile, &archiveSize);
    z = isFile ? cachedArchive(native) : nullptr;
    if (z) {
        findCached(wanted, members, entries);
    } else {
        opened = openExisting();
        if (!opened)
            return nullptr;
        z = opened.get();
        if (!listEntries(z, entries))
            return nullptr;
    }
    const ZipEntry *found = nullptr;
    for (const ZipEntry &e : entries) {
        if (e.member.path == wanted) {
            found = &e;
            break;
        }
    }
    if (!found) {
        for (const ZipEntry &e : entries) {
            if (e.member.path.compare(wanted, Qt::CaseInsensitive) == 0) {
                found = &e;
                break;
            }
        }
    }
    if (!found) {
        m_report.fail(Lang(Text::MemberAbsent).arg(m_report.archiveName(), ZipMemberName::printable(memberPath)));
        return nullptr;
    }
    const QString unreadable = unreadableReason(*found);
    if (!unreadable.isEmpty()) {
        m_report.fail(unreadable);
        return nullptr;
    }
    return found;
}

QByteArray ZipReader::extractToMemory(const QString &memberPath, const QList<ZipMember> &members, qint64 maxSize)
{
    ZipArchivePtr opened;
    zip_t *z = nullptr;
    QList<ZipEntry> entries;
    const ZipEntry *found = locate(memberPath, members, opened, z, entries);
    if (!found)
        return QByteArray();
    if (found->member.size > maxSize) {
        m_report.fail(Lang(Text::MemberTooLarge)
                          .arg(ZipMemberName::printable(found->member.path), m_report.archiveName())
                          .arg(found->member.size)
                          .arg(maxSize));
        return QByteArray();
    }
    return readWhole(z, *found);
}

bool ZipReader::readInBlocks(const QString &memberPath, const QList<ZipMember> &members,
                             const std::function<bool(QByteArrayView block)> &sink)
{
    ZipArchivePtr opened;
    zip_t *z = nullptr;
    QList<ZipEntry> entries;
    const ZipEntry *found = locate(memberPath, members, opened, z, entries);
    if (!found)
        return false;
    const QString archive = m_report.archiveName();
    const QString shown = ZipMemberName::printable(found->member.path);
    const qint64 size = found->member.size;
    ZipFilePtr zf(zip_fopen_index(z, found->index, 0));
    if (!zf) {
        m_report.fail(Lang(Text::MemberUnreadable).arg(shown, archive, libzipErrorText(zip_get_error(z))));
        return false;
    }
    m_report.progress(ZipComponent::TotalSize, size, QString());
    m_report.progress(ZipComponent::NewFile, 0, found->member.path);
    QByteArray block(qsizetype(kZipBlockSize), Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(zf.get(), block.data(), zip_uint64_t(block.size()));
        if (n < 0) {
            m_report.fail(Lang(Text::MemberDamaged).arg(shown, archive, libzipErrorText(zip_file_get_error(zf.get()))));
            return false;
        }
        if (n == 0)
            break;
        // Data beyond the recorded size means a damaged or hostile archive.
        if (n > size - done) {
            m_report.fail(Lang(Text::MemberTooLong).arg(shown, archive).arg(size));
            return false;
        }
        done += n;
        m_report.progress(ZipComponent::ProgressUpdate, n, found->member.path);
        if (!sink(QByteArrayView(block.constData(), qsizetype(n))))
            return true;
    }
    if (done != size) {
        m_report.fail(Lang(Text::MemberTooShort).arg(shown, archive));
        return false;
    }
    return true;
}

QByteArray ZipReader::readWhole(zip_t *z, const ZipEntry &entry)
{
    const QString archive = m_report.archiveName();
    const QString shown = ZipMemberName::printable(entry.member.path);
    const qint64 size = entry.member.size;
    ZipFilePtr zf(zip_fopen_index(z, entry.index, 0));
    if (!zf) {
        m_report.fail(Lang(Text::MemberUnreadable).arg(shown, archive, libzipErrorText(zip_get_error(z))));
        return QByteArray();
    }
    m_report.progress(ZipComponent::TotalSize, size, QString());
    m_report.progress(ZipComponent::NewFile, 0, entry.member.path);
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    qint64 done = 0;
    // One byte more than recorded is asked for at the end: data beyond the recorded size
    // means a damaged or hostile archive, and is never kept.
    char probe[1];
    for (;;) {
        const qint64 want = std::min<qint64>(kZipBlockSize, size - done);
        char *to = want > 0 ? data.data() + done : probe;
        const zip_int64_t n = zip_fread(zf.get(), to, zip_uint64_t(want > 0 ? want : 1));
        if (n < 0) {
            m_report.fail(Lang(Text::MemberDamaged).arg(shown, archive, libzipErrorText(zip_file_get_error(zf.get()))));
            return QByteArray();
        }
        if (n == 0)
            break;
        if (want <= 0) {
            m_report.fail(Lang(Text::MemberTooLong).arg(shown, archive).arg(size));
            return QByteArray();
        }
        done += n;
        m_report.progress(ZipComponent::ProgressUpdate, n, entry.member.path);
    }
    if (done != size) {
        m_report.fail(Lang(Text::MemberTooShort).arg(shown, archive));
        return QByteArray();
    }
    return data;
}
