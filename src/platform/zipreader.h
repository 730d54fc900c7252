#pragma once

#include "core/fileaccess.h"
#include "platform/zipcomponent.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <zip.h>

class ZipReport;

struct ZipArchiveDiscard
{
    void operator()(zip_t *z) const { zip_discard(z); }
};
// An open archive; discarded (never written) unless the owner closes it itself.
using ZipArchivePtr = std::unique_ptr<zip_t, ZipArchiveDiscard>;

struct ZipFileClose
{
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileClose>;

// An entry of an open archive that is a file, with its decoded path.
struct ZipEntry
{
    zip_uint64_t index;
    ZipMember member;
    zip_uint16_t encryption;
    zip_int32_t method;
    bool fromLibzip = true;
    // A link or a device rather than a file (only archives of other formats hold them).
    bool notAFile = false;
};

QString libzipErrorText(zip_error_t *error);
QString libzipErrorText(int code);

// Extraction and in-memory reads move data in blocks of this size: large enough that
// system calls and progress events stay few, small enough to stay in the CPU cache.
constexpr qsizetype kZipBlockSize = 256 * 1024;

// Reading archives: opening one, its member list, whether a member can be read at all,
// and one member into memory. Failures go to the report, naming the archive.
//
// The archive the member list was read from stays open, so reading members into memory
// right after (the notes, the titles file, the mission file) does not parse the central
// directory again. It is used only while the file is unchanged.
class ZipReader
{
public:
    explicit ZipReader(ZipReport &report) : m_report(report) {}
    ~ZipReader() { dropCache(); }
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // The archive's native path; isFile is false when the name is no regular file.
    QString archivePath(bool *isFile, qint64 *size) const;
    // For the operations that need an archive: a missing one is an error here.
    ZipArchivePtr openExisting();
    // The entries of an open archive that are files, in directory order.
    bool listEntries(zip_t *z, QList<ZipEntry> &out);
    // The member list (directory entries left out, in central-directory order) into
    // members, whose entries are overwritten in place; a name that is no file gives an
    // empty list, no error. The archive stays open for extractToMemory.
    void readMembers(QList<ZipMember> &members);
    // Whether a member that is a file has a path that match accepts: 1 yes, 0 no (also
    // for a name that is no file), -1 the archive cannot be read (reported). Walks the
    // central directory only up to the first such member, and asks for nothing but the
    // names before it.
    int findMemberPath(const std::function<bool(const QString &path)> &match);
    // The same from the raw central directory of an ordinary archive, without libzip;
    // -1 when the archive is not one (nothing is reported: libzip then reads it).
    static int findPlainMemberPath(const QString &native, qint64 size,
                                   const std::function<bool(const QString &path)> &match);
    // Why a member cannot be read (encrypted, an unsupported method), or empty.
    QString unreadableReason(const ZipEntry &e) const;
    // One member into memory, found by its path ("\" or "/", the exact spelling first,
    // then without regard to case) in members, the list readMembers gave. Members larger
    // than maxSize, or holding more or less data than their recorded size, are refused.
    QByteArray extractToMemory(const QString &memberPath, const QList<ZipMember> &members, qint64 maxSize);
    // The same member handed to sink block by block, never held whole; sink returns false
    // to stop early. False when the member could not be read to its end (the report says
    // why); what sink was given then counts for nothing.
    bool readInBlocks(const QString &memberPath, const QList<ZipMember> &members,
                      const std::function<bool(QByteArrayView block)> &sink);
    // Closes the archive kept open; before it is replaced, and when done.
    void dropCache();

private:
    zip_t *openForReading(const QString &native, qint64 size);
    template <typename Slot, typename OnEntry>
    bool walkEntries(zip_t *z, Slot &&slot, OnEntry &&onEntry);
    zip_t *cachedArchive(const QString &native);
    // The entry of members that memberPath names, from the archive kept open.
    bool findCached(const QString &wanted, const QList<ZipMember> &members, QList<ZipEntry> &out) const;
    QByteArray readWhole(zip_t *z, const ZipEntry &entry);
    // The readable entry memberPath names, from the archive kept open or from opened.
    const ZipEntry *locate(const QString &memberPath, const QList<ZipMember> &members, ZipArchivePtr &opened, zip_t *&z,
                           QList<ZipEntry> &entries);

    ZipReport &m_report;
    zip_t *m_cached = nullptr;
    QString m_cachedNative;
    FileAccess::FileStamp m_cachedStamp;
    struct CachedEntry
    {
        zip_uint64_t index;
        zip_uint16_t encryption;
        zip_int32_t method;
    };
    QList<CachedEntry> m_cachedEntries; // parallel to the member list
};
