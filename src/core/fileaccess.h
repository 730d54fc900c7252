#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The one layer through which the program touches the file system.
//
// Paths given here may mix "/" and "\" (archive member paths keep "\" in every text
// rule of the program and become native only here). Letter case is resolved the way
// Windows would: an existing "INTRFACE/" is used for "intrface\", never a second
// folder beside it. On Windows the paths are used as they are.
class QFileDevice;

namespace FileAccess {

// Puts the data of an open file on the disk; false when the disk refuses (full, gone).
bool syncFile(QFileDevice &f);
// Puts the folder entry of a file just renamed into place on the disk.
void syncFolderOf(const QString &native);

// The native form of a path: separators converted, and every existing component
// replaced by the entry of the same name (without regard to case) that exists on disk,
// chosen by chooseSpelling. Components that do not exist yet are kept as given.
QString nativePath(const QString &path);

// Two names mean one entry on Windows when these are equal.
QString nameKey(const QString &name);

// The one spelling rule. Linux allows "Snd" and "SND" side by side, Windows does not:
// a name means the entry spelt exactly so when there is one, else the lowest in
// code-point order of those equal to it without regard to case, so that the plan, the
// backup, the extraction, the marker file and the removal always reach the same entry.
// Returns a null text when no name matches.
QString chooseSpelling(const QString &wanted, const QStringList &names);
// The names of one folder, listed once and asked many times, with the same rule.
class FolderNames
{
public:
    void add(const QString &name);
    bool isEmpty() const { return m_exact.isEmpty(); }
    bool contains(const QString &name) const { return m_exact.contains(name); }
    // How many names mean the same entry as name (0 when none does).
    int spellings(const QString &name) const { return int(m_keys.count(nameKey(name))); }
    // The name on disk that wanted means; a null text when there is none.
    QString find(const QString &wanted) const;

private:
    QSet<QString> m_exact;
    QHash<QString, QString> m_lowest;    // case-folded name -> lowest spelling
    QMultiHash<QString, QString> m_keys; // case-folded name -> every spelling
};

// The one normal form of a path inside a folder (an archive member, a game-relative
// path): "\" separators, no "." and no empty components. ".." components stay: whoever
// writes refuses them. Every rule about such a path is applied to this form, and the
// extractor writes exactly there.
QString normalRelativePath(const QString &path);

bool exists(const QString &path);     // any kind of entry
bool fileExists(const QString &path); // a file (not a folder)
bool dirExists(const QString &path);  // a folder
qint64 fileSize(const QString &path); // -1 when there is no such file
// The entry itself is a symbolic link (whether or not its target exists).
bool isSymLink(const QString &path);
// The absolute path with every link, "." and ".." resolved; empty when nothing is there.
QString canonicalPath(const QString &path);
// True when an existing file carries no write permission at all (the Windows read-only
// attribute). Checked on the permission bits, so it holds for every user, root included.
bool isReadOnly(const QString &path);

// What identifies one version of a file on disk: a file rewritten by another program,
// replaced by a rename or touched shows a different stamp.
struct FileStamp
{
    bool exists = false; // an entry of any kind is there
    bool isFile = false; // ... and it is a regular file (or a link to one)
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const FileStamp &) const = default;
};
FileStamp fileStamp(const QString &path);

// Entries of a folder whose names match the wildcard pattern ("*.sav", "*.*" = all),
// without regard to case, "." and ".." left out. Names only, sorted by name.
enum EntryKinds { Files = 1, Dirs = 2, AllEntries = 3 };
struct DirEntry
{
    QString name;
    qint64 size = 0; // 0 for a folder
    bool isDir = false;
};
// The same listing with each entry's size and kind, read in the one pass.
QList<DirEntry> listEntries(const QString &dir, const QString &pattern = QStringLiteral("*"), int kinds = AllEntries);
QStringList entries(const QString &dir, const QString &pattern = QStringLiteral("*"), int kinds = AllEntries);
// Does the file name match the Windows-style wildcard pattern (case-insensitive)? The
// program's one matcher, WildcardPattern, which the listings above use too.
bool wildcardMatch(const QString &pattern, const QString &name);

// File operations whose failures the callers ignore return false.
bool removeFile(const QString &path);
bool removeEmptyDir(const QString &path);
bool makeDir(const QString &path);  // one level
bool makePath(const QString &path); // with every missing parent
// One level, named exactly as given (a native path whose parent exists), also where a
// folder of another spelling exists beside it.
bool makeDirAsSpelt(const QString &nativePath);
// A copy is complete and on the disk before it takes the target's name; a full disk
// leaves the target as it was and returns false.
bool copyFile(const QString &from, const QString &to, bool overwrite = true);
// File or folder, same file system or not. Across file systems a file is copied, and the
// source is deleted only when the copy holds all of it.
bool moveEntry(const QString &from, const QString &to);
bool clearAttributes(const QString &path); // makes a read-only file writable again
bool setReadOnly(const QString &path, bool readOnly);

// The file's last-write time as a DOS date-time (local time), -1 when missing.
qint64 dosDateTime(const QString &path);
bool setDosDateTime(const QString &path, quint32 dosTime);
QDateTime fromDosDateTime(quint32 dosTime);
quint32 toDosDateTime(const QDateTime &t);

// Whole-file reading and writing. Failures raise IoError naming the file.
QByteArray readFile(const QString &path);
// Lines split on LF with a trailing CR dropped; decoded as UTF-8 or the legacy code page.
QStringList readTextLines(const QString &path);
// Writes to a temporary file beside the target and renames it into place, so the target
// is either the old file or the new one, never half of it: every byte must have reached
// the disk (written unbuffered, then synced) before the rename, so a full disk fails
// here (IoError) and leaves the old file. A read-only target or a folder in its place is
// refused (IoError), as Windows refuses to overwrite them.
void writeFileAtomic(const QString &path, const QByteArray &bytes);
// Joins the lines, each ended by CR LF, as UTF-8, and writes them atomically.
void writeTextLinesAtomic(const QString &path, const QStringList &lines);

// Bytes the current user may still write on the file system that holds path (a test
// hook can stand in for the system's answer); -1 when it cannot be told.
qint64 freeSpace(const QString &path);
using FreeSpaceProbe = qint64 (*)(const QString &nativePath);
void setFreeSpaceProbe(FreeSpaceProbe probe);
// The longest file name (one component, in bytes as stored) and the longest whole path
// the file system that holds dir accepts.
int maxNameBytes(const QString &dir);
int maxPathBytes(const QString &dir);
// A name's length as the file system counts it.
int nameBytes(const QString &name);

QString currentDir();
bool setCurrentDir(const QString &path);

// Test hook: when set, every write operation on a path for which it returns true fails
// as a full disk or a locked file would.
using FaultInjector = bool (*)(const QString &nativePath);
void setFaultInjector(FaultInjector f);
bool injectedFault(const QString &nativePath);
// Test hook: when set, readFile on a path for which it returns true fails as a locked
// file or one without read rights would (root can read every file, so tests need this).
void setReadFaultInjector(FaultInjector f);

} // namespace FileAccess
