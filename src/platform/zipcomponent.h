#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// One member of an archive as the component lists it.
struct ZipMember
{
    QString path;    // stored path, "\" as folder separator
    qint64 size = 0; // uncompressed size in bytes
    quint32 dosDateTime = 0;
};

// The archive component (the program's Zip and Zip2): reads an archive's member list
// when its name is set, extracts members to disk or memory, adds files, and reports
// progress. Zip archives are read and written with libzip; 7z and RAR archives (told by
// their first bytes; a name ending in ".zip" is always taken for a zip) are read with
// libarchive, behind the same operations and the same rules, so a caller never needs to
// know which it has. Only zip archives are written (Add).
//
// Errors of the archive itself (damaged, unsupported method, encrypted member, a member
// path that would leave the target folder) are shown through the message service,
// naming the archive, unless reportErrors is false; to the caller they appear as an
// empty list or an operation that did less, and lastError() says what failed.
class ZipComponent
{
public:
    // ExtrExactNames: every stored name is written exactly as it is spelt, never into an
    // existing file or folder of another spelling (for archives the program wrote itself
    // from names on disk, such as the backup archive).
    enum ExtrOption { ExtrDirNames = 1, ExtrOverWrite = 2, ExtrExactNames = 4 };
    enum AddOption { AddDirNames = 1, AddMove = 2 };
    // OnProgress kinds.
    enum ProgressKind { NewFile = 0, ProgressUpdate = 1, TotalSize = 4 };

    ZipComponent();
    ~ZipComponent();
    ZipComponent(const ZipComponent &) = delete;
    ZipComponent &operator=(const ZipComponent &) = delete;

    // Setting the name reads the member list (directory entries left out, in
    // central-directory order). A name that is no file gives an empty list, no error.
    void setZipFileName(const QString &name);
    QString zipFileName() const { return m_zipFileName; }
    const QList<ZipMember> &members() const { return m_members; }
    // The question a scan asks of many archives, answered without reading the whole
    // member list: sets the name (the member list stays empty) and tells whether some
    // member that is a file has a path match accepts, as a walk of members() would.
    // False also when the archive cannot be read (lastError() says why).
    bool HasMemberPath(const QString &name, const std::function<bool(const QString &path)> &match);
    int count() const { return int(m_members.size()); }

    // Which members to extract (member paths, "\" or "/", and wildcards such as "*.*"),
    // or which files to add (paths relative to the current directory, or absolute).
    QStringList FSpecArgs;
    QString ExtrBaseDir;
    int ExtrOptions = ExtrDirNames | ExtrOverWrite;
    int AddOptions = AddDirNames;
    int AddCompLevel = 9; // 1..9

    // Extracts the members FSpecArgs selects under ExtrBaseDir (an empty list selects
    // none; ExtrBaseDir is created when missing). Before anything is written every
    // selected member path is checked; one that is unsafe, encrypted or compressed with
    // an unsupported method refuses the whole operation. Each file is written under a
    // temporary name and renamed into place, with the member's DOS date-time. Returns
    // the number of members written.
    int Extract();
    // What Extract would refuse before writing its first byte, asked without writing
    // anything: the text of the first problem, or an empty text when it would start.
    // Lets a caller find out before it changes anything else.
    QString CheckExtraction();
    // Asked by Extract and CheckExtraction about every selected member path, after the
    // rules every archive obeys: why the caller's own rules refuse it, or an empty text.
    std::function<QString(const QString &memberPath)> MemberPolicy;
    // Adds the files FSpecArgs names (a wildcard in the last part names every match);
    // an existing archive gets entries added or replaced (names compared without regard
    // to case). The archive is written whole to a temporary file, put on the disk, and
    // renamed into place (a read-only archive is refused); with AddMove a source is
    // deleted only after that, and only when its data is in the archive. No file to add:
    // nothing is stored and no error. Returns the number stored.
    int Add();
    // One member into memory, found by its path ("\" or "/", the exact spelling first,
    // then without regard to case); empty on failure (lastError() says why). Members
    // larger than maxMemoryMember, or holding more data than their recorded size, are
    // refused.
    QByteArray ExtractToMemory(const QString &memberPath);
    // One member read as a stream: handed to sink in blocks, so that a member of any
    // size is read without holding it (sink returns false to stop early). False when it
    // could not be read to its end (lastError() says why).
    bool ReadMemberInBlocks(const QString &memberPath, const std::function<bool(QByteArrayView block)> &sink);
    // The members the caller is about to read with ExtractToMemory. An archive that can
    // only be read front to back (a solid 7z) then gives them all in one pass, kept in
    // memory until the archive name is set again; for a zip it changes nothing.
    void PrepareReads(const QStringList &memberPaths);

    // Why a member path must not be written under a base folder ("..", an absolute path,
    // a drive letter, a device name, a control character, DEL included), or empty when
    // it is safe. Judged on the path's normal form (FileAccess::normalRelativePath), the
    // place the extractor writes to. Lets a caller check a whole archive before it starts.
    static QString unsafeMemberReason(const QString &memberPath);

    bool busy() const { return m_busy; }
    QString lastError() const { return m_lastError; }
    bool reportErrors = true;
    qint64 maxMemoryMember = 512ll * 1024 * 1024;

    // kind, size, file name; called on the caller's thread from inside an operation.
    std::function<void(int kind, qint64 size, const QString &name)> OnProgress;

private:
    struct Impl;
    Impl *d;
    QString m_zipFileName;
    QList<ZipMember> m_members;
    bool m_busy = false;
    QString m_lastError;
    friend struct Impl;
};
