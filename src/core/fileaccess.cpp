/*
 * Carries out every file system call of the program on paths that may mix separators and letter
 * case: nativePath first turns each path into the spelling found on disk, and each operation then
 * works on that native form. Files are written under a temporary name, synced, and only then
 * renamed over the target. A move across file systems becomes such a copy followed by deleting the
 * source. Three function pointers, all null by default, let tests fail chosen writes or reads and
 * answer free-space queries.
 */
#include "core/fileaccess.h"

#include "core/errors.h"
#include "core/languagetable.h"
#include "core/textcodec.h"
#include "core/wildcard.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace FileAccess {

namespace {

// g_fault is asked by every write operation through injectedFault; g_readFault is asked only by
// readFile.
FaultInjector g_fault = nullptr;
FaultInjector g_readFault = nullptr;

// lstat looks at the entry itself and does not follow it, so a link whose target is missing still
// counts as present.
bool lexists(const QString &native)
{
#ifdef Q_OS_WIN
    return QFileInfo::exists(native);
#else
    struct stat st;
    return ::lstat(QFile::encodeName(native).constData(), &st) == 0;
#endif
}

} // namespace

// Puts the data of an open file on the disk; false when the disk refuses (full, gone).
bool syncFile(QFileDevice &f)
{
#ifdef Q_OS_WIN
    Q_UNUSED(f);
    return true;
#else
    // A device without an open handle gives -1 and counts as not synced.
    const int fd = f.handle();
    return fd >= 0 && ::fsync(fd) == 0;
#endif
}

// The rename that put a file in place lives in its folder.
void syncFolderOf(const QString &native)
{
#ifdef Q_OS_WIN
    Q_UNUSED(native);
#else
    // Syncing the opened folder makes a rename inside it durable. When the folder cannot be
    // opened, nothing is reported, because the file itself was synced before.
    const int fd = ::open(QFile::encodeName(QFileInfo(native).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

void setFaultInjector(FaultInjector f)
{
    g_fault = f;
}
void setReadFaultInjector(FaultInjector f)
{
    g_readFault = f;
}
bool injectedFault(const QString &nativePath)
{
    return g_fault && g_fault(nativePath);
}

QString nameKey(const QString &name)
{
    // Case folding is independent of locale, so the same two names always give the same answer.
    return name.toCaseFolded();
}

QString chooseSpelling(const QString &wanted, const QStringList &names)
{
    // A throwaway FolderNames, so that a single lookup follows the same rule as repeated ones.
    FolderNames f;
    for (const QString &n : names)
        f.add(n);
    return f.find(wanted);
}

void FolderNames::add(const QString &name)
{
    // Duplicates are skipped, so that m_keys holds each spelling once and spellings() counts
    // distinct names.
    if (m_exact.contains(name))
        return;
    m_exact.insert(name);
    const QString key = nameKey(name);
    m_keys.insert(key, name);
    const auto hit = m_lowest.find(key);
    if (hit == m_lowest.end())
        m_lowest.insert(key, name);
    else if (name < *hit)
        *hit = name;
}

QString FolderNames::find(const QString &wanted) const
{
    // An exact spelling wins even when a lower spelling of the same key exists. Otherwise value()
    // gives a null text when the key is unknown.
    if (m_exact.contains(wanted))
        return wanted;
    return m_lowest.value(nameKey(wanted));
}

QString normalRelativePath(const QString &path)
{
    QString out;
    out.reserve(path.size());
    qsizetype start = 0;
    // Running while start <= size lets the part after the last separator be emitted. "a/./b\\\\c/"
    // yields the parts "a", ".", "b", "", "c" and "", and so returns "a\\b\\c".
    while (start <= path.size()) {
        qsizetype end = start;
        while (end < path.size() && path[end] != u'\\' && path[end] != u'/')
            ++end;
        const QStringView part = QStringView(path).mid(start, end - start);
        start = end + 1;
        if (part.isEmpty() || part == u".")
            continue;
        if (!out.isEmpty())
            out += u'\\';
        out += part;
    }
    return out;
}

QString nativePath(const QString &path)
{
    if (path.isEmpty())
        return path;
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(path);
#else
    QString p = path;
    p.replace(u'\\', u'/');
    // Fast path: the whole path exists exactly as spelt, so no folder has to be listed.
    if (lexists(p))
        return p;
    const bool absolute = p.startsWith(u'/');
    const bool trailing = p.endsWith(u'/') && p.size() > 1;
    // SkipEmptyParts merges doubled separators, so "a//b" is walked as "a/b".
    const QStringList parts = p.split(u'/', Qt::SkipEmptyParts);
    QString base = absolute ? QStringLiteral("/") : QString();
    bool resolving = true;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString comp = parts[i];
        // "." and ".." are passed through without a lookup, and resolving goes on after them. With
        // "/g/INTRFACE" on disk, "/g/intrface/x.frm" becomes "/g/INTRFACE/x.frm".
        if (resolving && comp != QLatin1String(".") && comp != QLatin1String("..")) {
            const QString candidate = base + comp;
            if (!lexists(candidate)) {
                // A relative path with no base yet is looked up in the current folder.
                const QString dir = base.isEmpty() ? QStringLiteral(".") : base;
                // No entry is spelt exactly so: the one spelling rule picks among the others.
                const QString key = nameKey(comp);
                QString found;
                QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                while (it.hasNext()) {
                    it.next();
                    const QString name = it.fileName();
                    // An exact match was already ruled out by lexists, so only other spellings
                    // compete here, and the lowest of them wins.
                    if ((found.isEmpty() || name < found) && nameKey(name) == key)
                        found = name;
                }
                if (found.isEmpty())
                    resolving = false; // the rest does not exist yet: keep it as given
                else
                    comp = found;
            }
        }
        base += comp;
        if (i + 1 < parts.size())
            base += u'/';
    }
    if (trailing)
        base += u'/';
    return base;
#endif
}

bool exists(const QString &path)
{
    // Unlike fileExists and dirExists, which look through a link, this also counts a dangling
    // link.
    return !path.isEmpty() && lexists(nativePath(path));
}

bool fileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo fi(nativePath(path));
    return fi.exists() && !fi.isDir();
}

bool dirExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo(nativePath(path)).isDir();
}

bool isSymLink(const QString &path)
{
    return !path.isEmpty() && QFileInfo(nativePath(path)).isSymLink();
}

QString canonicalPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    return QFileInfo(nativePath(path)).canonicalFilePath();
}

qint64 fileSize(const QString &path)
{
    if (path.isEmpty())
        return -1;
    const QFileInfo fi(nativePath(path));
    // A folder and a missing path both give -1.
    return fi.exists() && !fi.isDir() ? fi.size() : -1;
}

bool isReadOnly(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo fi(nativePath(path));
    if (!fi.exists() || fi.isDir())
        return false;
    // WriteUser says what the current user may do, and root may write everything; the
    // attribute lives in the owner, group and other bits.
    const auto w = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !(fi.permissions() & w);
}

FileStamp fileStamp(const QString &path)
{
    FileStamp st;
    if (path.isEmpty())
        return st;
    const QString n = nativePath(path);
#ifdef Q_OS_WIN
    const QFileInfo fi(n);
    st.exists = fi.exists();
    st.isFile = st.exists && fi.isFile();
    st.size = st.isFile ? fi.size() : -1;
    // The Windows branch has no inode or device, so those stay 0, and times in milliseconds are
    // scaled to nanoseconds.
    st.modifiedNs = fi.lastModified().toMSecsSinceEpoch() * 1000000;
    st.changedNs = fi.metadataChangeTime().toMSecsSinceEpoch() * 1000000;
#else
    struct stat sb;
    if (::stat(QFile::encodeName(n).constData(), &sb) != 0) {
        st.exists = lexists(n); // a dangling link is there, but is no file
        return st;
    }
    st.exists = true;
    st.isFile = S_ISREG(sb.st_mode);
    st.size = st.isFile ? qint64(sb.st_size) : -1;
    // A modification time of 1 s and 5 ns gives 1000000005.
    st.modifiedNs = qint64(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec;
    st.changedNs = qint64(sb.st_ctim.tv_sec) * 1000000000 + sb.st_ctim.tv_nsec;
    st.inode = quint64(sb.st_ino);
    st.device = quint64(sb.st_dev);
#endif
    return st;
}

bool wildcardMatch(const QString &pattern, const QString &name)
{
    return WildcardPattern(pattern).matches(name);
}

QStringList entries(const QString &dir, const QString &pattern, int kinds)
{
    QStringList out;
    // Drops the sizes and kinds; the order stays the one listEntries gives.
    for (const DirEntry &e : listEntries(dir, pattern, kinds))
        out << e.name;
    return out;
}

QList<DirEntry> listEntries(const QString &dir, const QString &pattern, int kinds)
{
    QList<DirEntry> out;
    const QString native = nativePath(dir);
    if (native.isEmpty() || !QFileInfo(native).isDir())
        return out;
    // Hidden and System make dot-files appear as they would on Windows; without Files or Dirs in
    // kinds, the iterator lists neither.
    QDir::Filters f = QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    if (kinds & Files)
        f |= QDir::Files;
    if (kinds & Dirs)
        f |= QDir::Dirs;
    const WildcardPattern matcher(pattern);
    QDirIterator it(native, f);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (!matcher.matches(name))
            continue;
        // The iterator has already looked at the entry to filter it: its size is free.
        const QFileInfo fi = it.fileInfo();
        const bool isDir = fi.isDir();
        out.append(DirEntry{name, isDir ? 0 : fi.size(), isDir});
    }
    // Sorted by code point, so the result does not depend on the folder's own order: "B" comes
    // before "a".
    std::sort(out.begin(), out.end(), [](const DirEntry &a, const DirEntry &b) { return a.name < b.name; });
    return out;
}

bool removeFile(const QString &path)
{
    const QString n = nativePath(path);
    if (injectedFault(n))
        return false;
    return QFile::remove(n);
}

bool removeEmptyDir(const QString &path)
{
    const QString n = nativePath(path);
    if (injectedFault(n))
        return false;
    return QDir().rmdir(n);
}

bool makeDir(const QString &path)
{
    const QString n = nativePath(path);
    if (injectedFault(n))
        return false;
    return QDir().mkdir(n);
}

// Skips nativePath, which would have mapped "Snd" onto an existing "SND" instead of creating a new
// folder.
bool makeDirAsSpelt(const QString &nativePath)
{
    if (injectedFault(nativePath))
        return false;
    return QDir().mkdir(nativePath);
}

bool makePath(const QString &path)
{
    const QString n = nativePath(path);
    if (injectedFault(n))
        return false;
    return QDir().mkpath(n);
}

bool copyFile(const QString &from, const QString &to, bool overwrite)
{
    const QString src = nativePath(from);
    const QString dst = nativePath(to);
    if (src.isEmpty() || dst.isEmpty() || injectedFault(dst))
        return false;
    if (!QFileInfo(src).isFile())
        return false;
    // An existing target with overwrite false stays untouched.
    if (QFileInfo::exists(dst)) {
        if (!overwrite)
            return false;
    }
    // Copy to a temporary file first so a failed copy never leaves half a file. Written
    // unbuffered, so that a full disk fails the write where it is seen (a buffered
    // QSaveFile may report success after its last flush failed), and put on the disk
    // before the rename: the caller may delete the source next.
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(dst);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    QByteArray buf;
    // One 1 MiB buffer is reused for every chunk.
    buf.resize(1 << 20);
    qint64 copied = 0;
    for (;;) {
        const qint64 n = in.read(buf.data(), buf.size());
        // An early return before commit drops the QSaveFile, which then discards its temporary
        // file; the target is not touched.
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buf.constData(), n) != n)
            return false;
        copied += n;
    }
    // The bytes read must equal the source's size and the bytes written, so a source that changed
    // length while being read fails the copy.
    if (copied != in.size() || out.size() != copied || !syncFile(out) || !out.commit())
        return false;
    syncFolderOf(dst);
    // Permissions are copied only after the rename, and their result does not change the return
    // value.
    QFile::setPermissions(dst, in.permissions());
    return true;
}

bool moveEntry(const QString &from, const QString &to)
{
    const QString src = nativePath(from);
    const QString dst = nativePath(to);
    if (src.isEmpty() || dst.isEmpty() || injectedFault(dst) || injectedFault(src))
        return false;
    // An existing target of any kind, a dangling link included, is refused, so a move never
    // overwrites.
    if (!lexists(src) || lexists(dst))
        return false;
    // A plain rename: QDir::rename falls back to a copy of its own across file systems,
    // which leaves an empty target behind when the disk is full.
    std::error_code error;
#ifdef Q_OS_WIN
    std::filesystem::rename(src.toStdWString(), dst.toStdWString(), error);
#else
    std::filesystem::rename(QFile::encodeName(src).toStdString(), QFile::encodeName(dst).toStdString(), error);
#endif
    if (!error)
        return true;
    // Across file systems: copy then delete, files only; the source goes only when the
    // copy holds every byte of it.
    const QFileInfo source(src);
    // A folder across file systems is not copied and returns false. copyFile may not overwrite,
    // which matches the check above.
    if (source.isFile() && copyFile(src, dst, false)) {
        if (QFileInfo(dst).size() == source.size())
            return QFile::remove(src);
        // A short copy is removed again and the source is kept.
        QFile::remove(dst);
    }
    return false;
}

bool clearAttributes(const QString &path)
{
    const QString n = nativePath(path);
    QFile f(n);
    // Adds read and write for the owner and leaves the other bits as they were.
    return f.setPermissions(f.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
}

bool setReadOnly(const QString &path, bool readOnly)
{
    const QString n = nativePath(path);
    QFile f(n);
    auto p = f.permissions();
    const auto w = QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Making a file writable again only restores the owner's write bit: 0664 made read-only gives
    // 0444, and made writable gives 0644.
    p = readOnly ? (p & ~w) : (p | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    return f.setPermissions(p);
}

QDateTime fromDosDateTime(quint32 dos)
{
    // Standard DOS layout: seconds halved in bits 0 to 4, minutes from bit 5, hours from bit 11,
    // day from bit 16, month from bit 21, and years since 1980 from bit 25. A seconds field of 29
    // gives 58 seconds.
    const int sec = int(dos & 0x1F) * 2;
    const int min = int((dos >> 5) & 0x3F);
    const int hour = int((dos >> 11) & 0x1F);
    const int day = int((dos >> 16) & 0x1F);
    const int month = int((dos >> 21) & 0x0F);
    const int year = int((dos >> 25) & 0x7F) + 1980;
    return QDateTime(QDate(year, month, day), QTime(hour, min, sec), Qt::LocalTime);
}

quint32 toDosDateTime(const QDateTime &t0)
{
    const QDateTime t = t0.toLocalTime();
    const QDate d = t.date();
    const QTime tm = t.time();
    if (d.year() < 1980)
        return (1u << 21) | (1u << 16); // 1980-01-01 00:00:00
    // Years past the 7-bit field are held at 127. Odd seconds are lost: 59 s is stored as 29 and
    // read back as 58.
    const quint32 year = quint32(std::min(d.year() - 1980, 127));
    return (year << 25) | (quint32(d.month()) << 21) | (quint32(d.day()) << 16) | (quint32(tm.hour()) << 11) |
           (quint32(tm.minute()) << 5) | quint32(tm.second() / 2);
}

qint64 dosDateTime(const QString &path)
{
    const QFileInfo fi(nativePath(path));
    if (!fi.exists() || fi.isDir())
        return -1;
    // The 32-bit value fits in qint64 without a sign, so -1 can only mean a missing file or a
    // folder.
    return toDosDateTime(fi.lastModified());
}

bool setDosDateTime(const QString &path, quint32 dos)
{
    QFile f(nativePath(path));
    // ExistingOnly keeps a missing file from being created just to set its time.
    if (!f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        // A read-only file: open for reading is enough to set its times on most systems.
        if (!f.open(QIODevice::ReadOnly))
            return false;
    }
    return f.setFileTime(fromDosDateTime(dos), QFileDevice::FileModificationTime);
}

QByteArray readFile(const QString &path)
{
    const QString n = nativePath(path);
    // The test hook is asked before any open, with the native path.
    if (g_readFault && g_readFault(n))
        throw IoError(Lang(Text::CannotRead).arg(n, Lang(Text::PermissionDenied)));
    QFile f(n);
    if (!f.open(QIODevice::ReadOnly))
        throw IoError(Lang(Text::CannotRead).arg(n, f.errorString()));
    QByteArray data = f.readAll();
    // A read that breaks off partway through sets the error, even though readAll returned some
    // data.
    if (f.error() != QFileDevice::NoError)
        throw IoError(Lang(Text::CannotRead).arg(n, f.errorString()));
    return data;
}

QStringList readTextLines(const QString &path)
{
    const QString text = decodeTextBytes(readFile(path));
    QStringList lines = text.split(u'\n');
    // Only the one empty element after a final LF is dropped: "a\r\nb\r\n" gives ["a","b"],
    // "a\n\n" gives ["a",""], and an empty file gives no lines.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QString &l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    return lines;
}

void writeFileAtomic(const QString &path, const QByteArray &bytes)
{
    const QString n = nativePath(path);
    // The checks run in a fixed order: injected fault, then a folder in the way, then a read-only
    // file. Each is raised before the temporary file exists.
    if (injectedFault(n))
        throw IoError(Lang(Text::CannotWrite).arg(n, Lang(Text::NoSpaceLeft)));
    const QFileInfo target(n);
    if (target.isDir())
        throw IoError(Lang(Text::CannotWrite).arg(n, Lang(Text::FolderInTheWay)));
    if (isReadOnly(n))
        throw IoError(Lang(Text::CannotWrite).arg(n, Lang(Text::FileReadOnly)));
    // Unbuffered: a full disk fails the write itself. Buffered, the bytes wait for the
    // flush inside commit(), and Qt 6.4 reports a commit whose flush failed as done,
    // leaving an empty file in place of the old one.
    QSaveFile f(n);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw IoError(Lang(Text::CannotWrite).arg(n, f.errorString()));
    // Comparing f.size() as well catches a write that reported success but left fewer bytes.
    if (f.write(bytes) != bytes.size() || f.size() != bytes.size())
        throw IoError(Lang(Text::CannotWrite).arg(n, f.errorString()));
    if (!syncFile(f))
        throw IoError(Lang(Text::CannotWrite).arg(n, QString::fromLocal8Bit(std::strerror(errno))));
    if (!f.commit())
        throw IoError(Lang(Text::CannotWrite).arg(n, f.errorString()));
    syncFolderOf(n);
}

void writeTextLinesAtomic(const QString &path, const QStringList &lines)
{
    QByteArray out;
    for (const QString &l : lines) {
        out += l.toUtf8();
        // The last line is ended too, so readTextLines reads the same list back.
        out += "\r\n";
    }
    writeFileAtomic(path, out);
}

namespace {
FreeSpaceProbe g_freeSpace = nullptr;
} // namespace

void setFreeSpaceProbe(FreeSpaceProbe probe)
{
    g_freeSpace = probe;
}

qint64 freeSpace(const QString &path)
{
    const QString n = nativePath(path);
    // The probe receives the native path and fully replaces the system query.
    if (g_freeSpace)
        return g_freeSpace(n);
    const QStorageInfo info(n);
    if (!info.isValid() || !info.isReady())
        return -1;
    return info.bytesAvailable();
}

int maxNameBytes(const QString &dir)
{
#ifdef Q_OS_WIN
    Q_UNUSED(dir);
    return 255;
#else
    const long n = ::pathconf(QFile::encodeName(nativePath(dir)).constData(), _PC_NAME_MAX);
    // pathconf gives -1 when it has no answer. That, or an implausible value, falls back to 255
    // bytes.
    return n > 0 && n < 65536 ? int(n) : 255;
#endif
}

int maxPathBytes(const QString &dir)
{
#ifdef Q_OS_WIN
    Q_UNUSED(dir);
    return 32767;
#else
    const long n = ::pathconf(QFile::encodeName(nativePath(dir)).constData(), _PC_PATH_MAX);
    // The same fallback for the whole path, with 4096 bytes.
    return n > 0 && n < (1 << 20) ? int(n) : 4096;
#endif
}

int nameBytes(const QString &name)
{
    // Counts in the local file name encoding: under a UTF-8 locale, "é" is 2 bytes.
    return int(QFile::encodeName(name).size());
}

QString currentDir()
{
    return QDir::currentPath();
}

bool setCurrentDir(const QString &path)
{
    // The spelling is resolved first, so "game\\DATA" reaches an existing "Game/data".
    return QDir::setCurrent(nativePath(path));
}

} // namespace FileAccess
