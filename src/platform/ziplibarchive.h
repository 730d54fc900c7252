#pragma once

#include "core/fileaccess.h"
#include "platform/zipextractor.h"
#include "platform/zipreader.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

struct archive;
class ZipReport;

// Whether the file at a native path is a 7z or a RAR archive (told by its first bytes,
// whatever its name says). Those are read with libarchive; everything else is left to
// libzip, which reads zip archives and refuses the rest.
bool isLibarchiveFormat(const QString &nativePath);

struct LibarchiveFree
{
    void operator()(archive *a) const;
};
using LibarchivePtr = std::unique_ptr<archive, LibarchiveFree>;

// The archive component's reading of 7z and RAR archives (RAR 4 and 5; 7z with LZMA,
// LZMA2, PPMd, BZip2, Deflate and the BCJ filters), through libarchive. Such archives
// are read from front to back, and in a solid one a member can only be unpacked with
// everything before it: so a read never starts again from the front when the member
// lies further on, and the members a caller announced (prepareReads) are kept in memory
// as the reading passes them. The analysis thus reads all it needs in one pass.
//
// Entries are given as ZipEntry, so the extraction's checks are the zip path's: index is
// the entry's position among all entries of the archive, folders included; encryption is
// non-zero for an encrypted member; notAFile marks links and devices, which are listed
// (so that an extraction can refuse them by name) but never written.
//
// Failures go to the report, naming the archive: an encrypted archive, a method
// libarchive cannot unpack, a damaged or truncated file.
class LibarchiveReader
{
public:
    explicit LibarchiveReader(ZipReport &report);
    ~LibarchiveReader();
    LibarchiveReader(const LibarchiveReader &) = delete;
    LibarchiveReader &operator=(const LibarchiveReader &) = delete;

    // Every entry that is no folder, in archive order; false (reported) when the archive
    // cannot be read to its end.
    bool listEntries(const QString &native, QList<ZipEntry> &out);
    // The member list into members (overwritten); empty on a failure. The list is kept
    // for the reads that follow while the file is unchanged.
    void readMembers(const QString &native, QList<ZipMember> &members);
    // Members the caller is about to read into memory: each is kept when a read passes it.
    void prepareReads(const QStringList &memberPaths);
    // One member into memory (found by path as ZipReader finds it); empty on failure.
    QByteArray extractToMemory(const QString &native, const QString &memberPath, qint64 maxSize);
    // The data of the entries an extraction asks for, in archive order, from its own
    // reading of the archive.
    std::unique_ptr<ZipDataSource> dataSource(const QString &native);
    void dropCache();

private:
    LibarchivePtr open(const QString &native);
    bool ensureList(const QString &native);
    const ZipEntry *find(const QString &memberPath) const;
    QString unreadableReason(const ZipEntry &e) const;
    // Reads on from where the kept reading stands to entry index, keeping the announced
    // members it passes; the kept reading is then at the data of that entry.
    bool advanceTo(const QString &native, qint64 index, qint64 maxSize);
    bool readData(const ZipEntry &e, QByteArray &data, bool report);
    QString failText(const QString &what) const;

    ZipReport &m_report;
    // The list of the archive read last, while its file is unchanged.
    QString m_native;
    FileAccess::FileStamp m_stamp;
    QList<ZipEntry> m_entries;
    QHash<qint64, qsizetype> m_byIndex; // entry index -> position in m_entries
    // The reading kept open between reads: the entry it stands on (its data not read yet).
    LibarchivePtr m_reading;
    qint64 m_readingAt = -1;
    QSet<qint64> m_wanted;            // announced members not read yet
    QHash<qint64, QByteArray> m_kept; // announced members read in passing
};
