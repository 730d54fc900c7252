#include "platform/zipcomponent.h"

#include "core/fileaccess.h"
#include "platform/messageservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>
#include <QtEndian>

#include <zip.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <limits>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Extraction and in-memory reads move data in blocks of this size: large enough that
// system calls and progress events stay few, small enough to stay in the CPU cache.
constexpr qsizetype kBlockSize = 256 * 1024;
// Adding reports bytes done once this many have been read from a source file.
constexpr qint64 kAddProgressStep = 1024 * 1024;

// DOS date-time as the zip format stores it: date in the high word, time in the low one.
quint32 dosFromTime(time_t t)
{
    struct tm tm;
#ifdef Q_OS_WIN
    if (localtime_s(&tm, &t) != 0)
        return 0;
#else
    if (!localtime_r(&t, &tm))
        return 0;
#endif
    if (tm.tm_year < 80)
        return (1u << 21) | (1u << 16); // the format starts at 1980-01-01
    const quint32 year = quint32(std::min(tm.tm_year - 80, 127));
    return (year << 25) | (quint32(tm.tm_mon + 1) << 21) | (quint32(tm.tm_mday) << 16) | (quint32(tm.tm_hour) << 11)
           | (quint32(tm.tm_min) << 5) | quint32(tm.tm_sec / 2);
}

// Converts many time stamps of one archive to DOS date-times. libzip hands out member
// times as time_t (it converts the stored local time with mktime), so each one has to go
// back through the local time zone. The zone's offset is looked up once for a window of
// time and applied by arithmetic when it is the same at both ends of that window, so no
// change to or from summer time falls inside it (about 12 days, else one day); where it
// is not, and where the offset is not available, each time goes through localtime.
class DosTimeConverter
{
public:
    quint32 operator()(time_t t)
    {
#ifdef Q_OS_WIN
        return dosFromTime(t);
#else
        const qint64 u = qint64(t);
        if (u < m_windowStart || u >= m_windowEnd) {
            if (!findWindow(u, 20) && !findWindow(u, 0))
                return dosFromTime(t);
        }
        const qint64 local = u + m_offset;
        const qint64 days = floorDiv(local, 86400);
        if (days != m_localDay) {
            m_localDay = days;
            m_dateBits = dateBits(days);
        }
        if (m_dateBits == 0)
            return (1u << 21) | (1u << 16); // the format starts at 1980-01-01
        const quint32 secs = quint32(local - days * 86400);
        const quint32 minutes = secs / 60;
        const quint32 hours = minutes / 60;
        return m_dateBits | (hours << 11) | ((minutes - hours * 60) << 5) | ((secs - minutes * 60) >> 1);
#endif
    }

private:
    static qint64 floorDiv(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

#ifndef Q_OS_WIN
    // A window of 2^bits seconds (bits 0: the UTC day) around u with one offset throughout.
    bool findWindow(qint64 u, int bits)
    {
        const qint64 start = bits ? (u >> bits) << bits : floorDiv(u, 86400) * 86400;
        const qint64 end = bits ? start + (qint64(1) << bits) : start + 86400;
        struct tm first, last;
        const time_t a = time_t(start);
        const time_t b = time_t(end - 1);
        if (!localtime_r(&a, &first) || !localtime_r(&b, &last) || first.tm_gmtoff != last.tm_gmtoff)
            return false;
        m_windowStart = start;
        m_windowEnd = end;
        if (m_offset != first.tm_gmtoff)
            m_localDay = std::numeric_limits<qint64>::min();
        m_offset = first.tm_gmtoff;
        return true;
    }
#endif

    // The date part of a DOS date-time for days since 1970-01-01 (0 before 1980).
    static quint32 dateBits(qint64 days)
    {
        const qint64 z = days + 719468;
        const qint64 era = floorDiv(z, 146097);
        const qint64 doe = z - era * 146097;
        const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const qint64 mp = (5 * doy + 2) / 153;
        const qint64 d = doy - (153 * mp + 2) / 5 + 1;
        const qint64 m = mp < 10 ? mp + 3 : mp - 9;
        const qint64 y = yoe + era * 400 + (m <= 2 ? 1 : 0);
        if (y < 1980)
            return 0;
        const quint32 year = quint32(std::min<qint64>(y - 1980, 127));
        return (year << 25) | (quint32(m) << 21) | (quint32(d) << 16);
    }

    qint64 m_windowStart = 0;
    qint64 m_windowEnd = 0;
    long m_offset = 0;
    qint64 m_localDay = std::numeric_limits<qint64>::min();
    quint32 m_dateBits = 0;
};

time_t timeFromDos(quint32 dos)
{
    struct tm tm = {};
    tm.tm_sec = int(dos & 0x1F) * 2;
    tm.tm_min = int((dos >> 5) & 0x3F);
    tm.tm_hour = int((dos >> 11) & 0x1F);
    tm.tm_mday = int((dos >> 16) & 0x1F);
    tm.tm_mon = int((dos >> 21) & 0x0F) - 1;
    tm.tm_year = int((dos >> 25) & 0x7F) + 80;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

QString libzipErrorText(zip_error_t *error) { return QString::fromLocal8Bit(zip_error_strerror(error)); }

QString libzipErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = libzipErrorText(&e);
    zip_error_fini(&e);
    return text;
}

// A member path as it can be shown in a message: control characters made visible.
QString printable(const QString &path)
{
    QString out;
    out.reserve(path.size());
    for (const QChar c : path) {
        if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString folded(const QString &path)
{
    QString f = path.toCaseFolded();
    f.replace(u'/', u'\\');
    return f;
}

// Member names are UTF-8 when the archive flags them so (or carries an Info-ZIP Unicode
// path field, which libzip applies while reading the directory) or when they are valid
// UTF-8; otherwise they are in the DOS code page the format defines. Folders are
// separated by "\" in the result.
class NameDecoder
{
public:
    // Decodes into out, reusing its buffer: listing archive after archive then costs no
    // allocation per member.
    void decode(QString &out, zip_t *z, zip_uint64_t index, const char *raw)
    {
        if (!raw) {
            out.clear();
            return;
        }
        // Most names are plain ASCII: copied straight, with the separator turned.
        const qsizetype length = qsizetype(std::strlen(raw));
        out.resize(length);
        char16_t *to = reinterpret_cast<char16_t *>(out.data());
        qsizetype i = 0;
#ifdef __SSE2__
        // Sixteen bytes at a time: reading the member lists of a whole mission folder
        // passes through here for every member of every archive.
        const __m128i slash = _mm_set1_epi16('/');
        const __m128i backslash = _mm_set1_epi16('\\');
        for (; i < length && length >= 16; i += 16) {
            // The last block ends at the name's end and overlaps the one before it.
            i = std::min(i, length - 16);
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(raw + i));
            if (_mm_movemask_epi8(bytes) != 0)
                break; // not ASCII: decoded below
            const __m128i halves[2] = {_mm_unpacklo_epi8(bytes, _mm_setzero_si128()),
                                       _mm_unpackhi_epi8(bytes, _mm_setzero_si128())};
            for (int h = 0; h < 2; ++h) {
                const __m128i isSlash = _mm_cmpeq_epi16(halves[h], slash);
                const __m128i turned =
                    _mm_or_si128(_mm_and_si128(isSlash, backslash), _mm_andnot_si128(isSlash, halves[h]));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i + 8 * h), turned);
            }
        }
#endif
        for (; i < length; ++i) {
            const uchar c = uchar(raw[i]);
            if (c >= 0x80) {
                out = decodeEncoded(z, index, raw);
                return;
            }
            to[i] = c == '/' ? u'\\' : char16_t(c);
        }
    }

private:
    QString decodeEncoded(zip_t *z, zip_uint64_t index, const char *raw)
    {
        const char *guessed = zip_get_name(z, index, ZIP_FL_ENC_GUESS);
        QString out;
        // libzip hands back the raw bytes unless it took them for CP437 and converted them.
        if (!guessed || guessed == raw || std::strcmp(raw, guessed) == 0) {
            out = QString::fromUtf8(raw);
        } else {
            if (!m_cp437Tried) {
                m_cp437Tried = true;
                m_cp437 = QStringDecoder("IBM437", QStringDecoder::Flag::Stateless);
            }
            out = m_cp437.isValid() ? QString(m_cp437.decode(QByteArrayView(raw)))
                                    : QString::fromUtf8(guessed); // libzip's own CP437 conversion
        }
        out.replace(u'/', u'\\');
        return out;
    }

    bool m_cp437Tried = false;
    QStringDecoder m_cp437;
};

bool isDirectoryEntry(zip_t *z, zip_uint64_t index, const QString &name, zip_uint64_t size)
{
    if (!name.isEmpty() && name.back() == u'\\')
        return true;
    if (size != 0)
        return false;
    // Some DOS-era tools mark folders only by their attribute.
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_DOS)
        return (attributes & 0x10) != 0;
    return false;
}

// Windows wildcards over a whole member path: "*" any run of characters (folder
// separators included), "?" any one character. Both texts are case-folded, with "\".
bool globMatch(QStringView pattern, QStringView text)
{
    qsizetype p = 0, t = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// Where a member lands below the base folder: the one normal form every rule about
// member paths is applied to.
QString cleanMemberPath(const QString &path) { return FileAccess::normalRelativePath(path); }

bool hasWildcard(const QString &s) { return s.contains(u'*') || s.contains(u'?'); }

// Which members a file specification list selects.
class MemberSelector
{
public:
    explicit MemberSelector(const QStringList &specs)
    {
        for (const QString &spec : specs) {
            if (spec.isEmpty())
                continue;
            if (spec == QLatin1String("*.*") || spec == QLatin1String("*"))
                m_all = true;
            else if (hasWildcard(spec))
                m_patterns << folded(spec);
            else
                m_exact.insert(folded(spec));
        }
    }
    bool matches(const QString &memberPath) const
    {
        if (m_all)
            return true;
        const QString f = folded(memberPath);
        if (m_exact.contains(f))
            return true;
        for (const QString &p : m_patterns)
            if (globMatch(p, f))
                return true;
        return false;
    }

private:
    bool m_all = false;
    QSet<QString> m_exact;
    QStringList m_patterns;
};

// Finds where members land below the base folder. Existing folders and files are found
// by the file access layer's one spelling rule (an existing INTRFACE/ is used for
// "intrface\"; of "SND/" and "snd/" the one spelt exactly, else the lowest), so a member
// lands where the install plan, the backup and the removal look for it; each folder is
// listed once per operation, however many members go into it.
class TargetResolver
{
public:
    // exactNames: every name is taken as it is stored, never matched to another spelling.
    TargetResolver(const QString &nativeBase, bool exactNames) : m_base(nativeBase), m_exactNames(exactNames)
    {
        while (m_base.size() > 1 && (m_base.endsWith(u'/') || m_base.endsWith(u'\\')))
            m_base.chop(1);
    }

    // The native folder for a "\"-separated relative folder, created when missing.
    QString folder(const QString &relative, QString *error)
    {
        if (relative.isEmpty())
            return m_base;
        const QString &key = relative; // each spelling is resolved on its own
        const auto cached = m_folders.constFind(key);
        if (cached != m_folders.constEnd())
            return *cached;
        const qsizetype cut = relative.lastIndexOf(u'\\');
        const QString parent = folder(cut < 0 ? QString() : relative.left(cut), error);
        if (parent.isEmpty())
            return QString();
        const QString name = relative.mid(cut + 1);
        bool exists = false;
        const QString path = entry(parent, name, &exists);
        if (exists) {
            if (!QFileInfo(path).isDir()) {
                *error = QStringLiteral("%1 is a file, not a folder").arg(QDir::toNativeSeparators(path));
                return QString();
            }
        } else {
            const bool made = m_exactNames ? FileAccess::makeDirAsSpelt(path) : FileAccess::makeDir(path);
            if (!made && !QFileInfo(path).isDir()) {
                *error = QStringLiteral("the folder %1 cannot be created").arg(QDir::toNativeSeparators(path));
                return QString();
            }
            m_listings[parent].add(name);
            m_listings.insert(path, {});
        }
        m_folders.insert(key, path);
        return path;
    }

    // The native path of a name in a folder: the existing entry's own spelling if any.
    QString entry(const QString &nativeFolder, const QString &name, bool *exists)
    {
        auto it = m_listings.find(nativeFolder);
        if (it == m_listings.end()) {
            FileAccess::FolderNames names;
            const QStringList found = FileAccess::entries(nativeFolder);
            for (const QString &n : found)
                names.add(n);
            it = m_listings.insert(nativeFolder, names);
        }
        const QString hit = m_exactNames ? (it->contains(name) ? name : QString()) : it->find(name);
        *exists = !hit.isNull();
        return nativeFolder + QLatin1Char('/') + (*exists ? hit : name);
    }

    void created(const QString &nativeFolder, const QString &name)
    {
        m_listings[nativeFolder].add(name);
    }

private:
    QString m_base;
    bool m_exactNames;
    QHash<QString, QString> m_folders;                  // relative folder as written -> native path
    QHash<QString, FileAccess::FolderNames> m_listings; // native folder -> its names
};

// A file written under a temporary name beside its target and renamed over it only when
// complete, so a failure never leaves half a file where a whole one was.
class AtomicOutput
{
public:
    ~AtomicOutput() { discard(); }

    bool open(const QString &target, QString *error)
    {
        m_target = target;
        if (FileAccess::injectedFault(target)) {
            *error = QStringLiteral("No space left on device");
            return false;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString tag = QStringLiteral(".~mb%1").arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16,
                                                             QLatin1Char('0'));
            // Named after the target where the name allows it, so a leftover tells where it came from.
            const qsizetype cut = target.lastIndexOf(u'/');
            m_temp = FileAccess::nameBytes(target.mid(cut + 1)) > 200 ? target.left(cut + 1) + tag : target + tag;
#ifdef Q_OS_WIN
            m_file.setFileName(m_temp);
            if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
                return true;
            if (QFileInfo::exists(m_temp))
                continue;
            *error = m_file.errorString();
            return false;
#else
            m_fd = ::open(QFile::encodeName(m_temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0)
                return true;
            if (errno != EEXIST) {
                *error = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
#endif
        }
        *error = QStringLiteral("no temporary name is free");
        return false;
    }

    bool write(const char *data, qint64 size, QString *error)
    {
#ifdef Q_OS_WIN
        if (m_file.write(data, size) != size) {
            *error = m_file.errorString();
            return false;
        }
#else
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(size));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                *error = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            data += n;
            size -= n;
        }
#endif
        return true;
    }

    // Stamps the file with the DOS date-time (0: leave the time) and renames it into place.
    bool commit(quint32 dosTime, QString *error)
    {
#ifdef Q_OS_WIN
        if (dosTime != 0)
            m_file.setFileTime(FileAccess::fromDosDateTime(dosTime), QFileDevice::FileModificationTime);
        m_file.close();
        if (m_file.error() != QFileDevice::NoError) {
            *error = m_file.errorString();
            return false;
        }
        if (!MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(m_temp).utf16()),
                         reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(m_target).utf16()),
                         MOVEFILE_REPLACE_EXISTING)) {
            *error = QStringLiteral("the file cannot be replaced (Windows error %1)").arg(GetLastError());
            return false;
        }
#else
        if (dosTime != 0) {
            if (dosTime != m_lastDos) {
                m_lastDos = dosTime;
                m_lastTime = timeFromDos(dosTime);
            }
            struct timespec times[2];
            times[0].tv_sec = times[1].tv_sec = m_lastTime;
            times[0].tv_nsec = times[1].tv_nsec = 0;
            ::futimens(m_fd, times);
        }
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            ::unlink(QFile::encodeName(m_temp).constData());
            return false;
        }
        if (::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_target).constData()) != 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            ::unlink(QFile::encodeName(m_temp).constData());
            return false;
        }
#endif
        m_temp.clear();
        return true;
    }

    void discard()
    {
#ifdef Q_OS_WIN
        if (m_file.isOpen())
            m_file.close();
        if (!m_temp.isEmpty())
            QFile::remove(m_temp);
#else
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (!m_temp.isEmpty())
            ::unlink(QFile::encodeName(m_temp).constData());
#endif
        m_temp.clear();
    }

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

quint32 le32(const char *p) { return qFromLittleEndian<quint32>(p); }
quint16 le16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint64 le64(const char *p) { return qFromLittleEndian<quint64>(p); }

// Indices, in central-directory order, of the entries whose stored name holds a NUL
// byte. libzip turns such a byte into a blank when it reads the name, so it can only be
// seen in the raw directory. An archive this cannot parse gives an empty set: libzip
// has read it already, and it is only this extra check that is skipped.
QSet<zip_uint64_t> entriesWithNulInName(const QString &nativePath)
{
    QSet<zip_uint64_t> out;
    QFile f(nativePath);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const qint64 size = f.size();
    const qint64 tailSize = std::min<qint64>(size, 22 + 65535 + 20);
    if (tailSize < 22 || !f.seek(size - tailSize))
        return out;
    const QByteArray tail = f.read(tailSize);
    const qsizetype e = tail.lastIndexOf(QByteArrayView("PK\x05\x06", 4));
    if (e < 0 || e + 22 > tail.size())
        return out;
    quint64 entries = le16(tail.constData() + e + 10);
    quint64 cdSize = le32(tail.constData() + e + 12);
    quint64 cdOffset = le32(tail.constData() + e + 16);
    if ((entries == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) && e >= 20
        && tail.mid(e - 20, 4) == QByteArrayView("PK\x06\x07", 4)) {
        const quint64 z64 = le64(tail.constData() + e - 20 + 8);
        if (!f.seek(qint64(z64)))
            return out;
        const QByteArray rec = f.read(56);
        if (rec.size() < 56 || !rec.startsWith(QByteArrayView("PK\x06\x06", 4)))
            return out;
        entries = le64(rec.constData() + 32);
        cdSize = le64(rec.constData() + 40);
        cdOffset = le64(rec.constData() + 48);
    }
    if (cdSize > quint64(size) || cdSize > 512u * 1024 * 1024 || !f.seek(qint64(cdOffset)))
        return out;
    const QByteArray cd = f.read(qint64(cdSize));
    qsizetype pos = 0;
    for (quint64 i = 0; i < entries && pos + 46 <= cd.size(); ++i) {
        const char *rec = cd.constData() + pos;
        if (le32(rec) != 0x02014b50)
            break;
        const qsizetype nameLength = le16(rec + 28);
        const qsizetype next = pos + 46 + nameLength + le16(rec + 30) + le16(rec + 32);
        if (pos + 46 + nameLength > cd.size())
            break;
        if (std::memchr(rec + 46, 0, size_t(nameLength)))
            out.insert(i);
        pos = next;
    }
    return out;
}

struct ZipCloser
{
    zip_t *z;
    ~ZipCloser()
    {
        if (z)
            zip_discard(z);
    }
};

struct ZipFileCloser
{
    zip_file_t *f;
    ~ZipFileCloser()
    {
        if (f)
            zip_fclose(f);
    }
};

class BusyGuard
{
public:
    explicit BusyGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~BusyGuard() { m_flag = false; }

private:
    bool &m_flag;
};

} // namespace

struct ZipComponent::Impl
{
    ZipComponent *q;
    explicit Impl(ZipComponent *owner) : q(owner) {}

    // The entries of an open archive that are files, with their decoded paths.
    struct Entry
    {
        zip_uint64_t index;
        ZipMember member;
        zip_uint16_t encryption;
        zip_int32_t method;
    };

    void fail(const QString &text)
    {
        q->m_lastError = text;
        if (q->reportErrors)
            ShowMessage(text, MsgIcon::Error);
    }
    void progress(int kind, qint64 size, const QString &name)
    {
        if (q->OnProgress)
            q->OnProgress(kind, size, name);
    }
    // The text is made only when needed: opening archives is on a hot path.
    template<typename What>
    bool refuseWhenBusy(What what)
    {
        if (!q->m_busy)
            return false;
        q->m_lastError = QStringLiteral("The archive component is busy; %1 was not started.").arg(what());
        return true;
    }

    // The archive's native path; isFile is false when the name is no regular file.
    QString archivePath(bool *isFile, qint64 *size) const;
    zip_t *openForReading(const QString &native, qint64 size);
    zip_t *openExisting();
    template<typename Slot, typename OnEntry>
    bool walkEntries(zip_t *z, Slot &&slot, OnEntry &&onEntry);
    bool listEntries(zip_t *z, QList<Entry> &out);
    void readMembers();
    bool checkReadable(const Entry &e);
    QString unreadableReason(const Entry &e) const;
    // What Extract refuses before it writes anything; empty when it may start.
    QString extractionProblem(const QList<const Entry *> &chosen, const QString &nativeBase) const;
    QList<const Entry *> select(const QList<Entry> &entries, qint64 *total) const;
    QString baseFolder() const;
    QString addStoredName(const QString &relative, const QString &fileName) const;

    // The archive the member list was read from stays open, so reading members into
    // memory right after (the notes, the titles file, the mission file) does not parse
    // the central directory again. It is used only while the file is unchanged.
    zip_t *cached = nullptr;
    QString cachedNative;
    FileAccess::FileStamp cachedStamp;
    struct CachedEntry
    {
        zip_uint64_t index;
        zip_uint16_t encryption;
        zip_int32_t method;
    };
    QList<CachedEntry> cachedEntries; // parallel to q->m_members
    void dropCache()
    {
        if (cached)
            zip_discard(cached);
        cached = nullptr;
        cachedEntries.clear();
    }
    zip_t *cachedArchive(const QString &native)
    {
        if (!cached || native != cachedNative || FileAccess::fileStamp(native) != cachedStamp) {
            dropCache();
            return nullptr;
        }
        return cached;
    }
};

QString ZipComponent::Impl::archivePath(bool *isFile, qint64 *size) const
{
    *isFile = false;
    *size = -1;
    if (q->m_zipFileName.isEmpty())
        return QString();
    const QString native = FileAccess::nativePath(q->m_zipFileName);
    const QFileInfo fi(native);
    // Only a regular file: a pipe or a device would block or never end.
    *isFile = fi.isFile();
    *size = *isFile ? fi.size() : -1;
    return native;
}

zip_t *ZipComponent::Impl::openForReading(const QString &native, qint64 size)
{
    // libzip takes an empty file for an empty archive; no tool writes one like that.
    if (size == 0) {
        fail(QStringLiteral("The archive %1 cannot be read: %2").arg(q->m_zipFileName, libzipErrorText(ZIP_ER_NOZIP)));
        return nullptr;
    }
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(native).constData(), ZIP_RDONLY, &code);
    if (!z) {
        fail(QStringLiteral("The archive %1 cannot be read: %2").arg(q->m_zipFileName, libzipErrorText(code)));
        return nullptr;
    }
    return z;
}

// For the operations that need an archive: a missing one is an error here.
zip_t *ZipComponent::Impl::openExisting()
{
    bool isFile = false;
    qint64 size = -1;
    const QString native = archivePath(&isFile, &size);
    if (!isFile) {
        fail(QStringLiteral("The archive %1 does not exist.").arg(q->m_zipFileName));
        return nullptr;
    }
    return openForReading(native, size);
}

// For every entry that is a file, in directory order: decodes its path into the string
// slot() gives, then calls onEntry(index, path, size, stat). A folder entry's path is
// decoded into a slot that the next entry gets again.
template<typename Slot, typename OnEntry>
bool ZipComponent::Impl::walkEntries(zip_t *z, Slot &&slot, OnEntry &&onEntry)
{
    const zip_int64_t n = zip_get_num_entries(z, 0);
    NameDecoder names;
    for (zip_int64_t i = 0; i < n; ++i) {
        const zip_uint64_t index = zip_uint64_t(i);
        zip_stat_t st;
        if (zip_stat_index(z, index, ZIP_FL_ENC_RAW, &st) != 0) {
            fail(QStringLiteral("The archive %1 cannot be read: %2")
                     .arg(q->m_zipFileName, libzipErrorText(zip_get_error(z))));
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

bool ZipComponent::Impl::listEntries(zip_t *z, QList<Entry> &out)
{
    out.reserve(qsizetype(std::max<zip_int64_t>(zip_get_num_entries(z, 0), 0)));
    DosTimeConverter dosTime;
    QString scratch;
    return walkEntries(
        z, [&]() -> QString & { return scratch; },
        [&](zip_uint64_t index, QString &path, qint64 size, const zip_stat_t &st) {
            Entry e;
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

void ZipComponent::Impl::readMembers()
{
    dropCache();
    QList<ZipMember> &members = q->m_members;
    bool isFile = false;
    qint64 size = -1;
    const QString native = archivePath(&isFile, &size);
    const FileAccess::FileStamp stamp = isFile ? FileAccess::fileStamp(native) : FileAccess::FileStamp();
    zip_t *z = isFile ? openForReading(native, size) : nullptr;
    if (!z) {
        members.clear();
        return;
    }
    ZipCloser closer{z};
    // The previous list's entries are overwritten in place and the rest cut off.
    qsizetype count = 0;
    DosTimeConverter dosTime;
    const bool ok = walkEntries(
        z,
        [&]() -> QString & {
            if (count == members.size())
                members.emplaceBack();
            return members[count].path;
        },
        [&](zip_uint64_t index, QString &, qint64 memberSize, const zip_stat_t &st) {
            ZipMember &m = members[count++];
            m.size = memberSize;
            m.dosDateTime = (st.valid & ZIP_STAT_MTIME) ? dosTime(st.mtime) : 0u;
            cachedEntries.append(CachedEntry{index,
                                             (st.valid & ZIP_STAT_ENCRYPTION_METHOD) ? st.encryption_method
                                                                                      : zip_uint16_t(ZIP_EM_NONE),
                                             (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method
                                                                               : zip_int32_t(ZIP_CM_STORE)});
        });
    members.resize(ok ? count : 0);
    if (ok && cachedEntries.size() == members.size()) {
        cached = z;
        closer.z = nullptr;
        cachedNative = native;
        cachedStamp = stamp;
    } else {
        cachedEntries.clear();
    }
}

QString ZipComponent::Impl::unreadableReason(const Entry &e) const
{
    if (e.encryption != ZIP_EM_NONE)
        return QStringLiteral("The member \"%1\" of the archive %2 is encrypted and cannot be extracted.")
            .arg(printable(e.member.path), q->m_zipFileName);
    if (!zip_compression_method_supported(e.method, 0))
        return QStringLiteral("The member \"%1\" of the archive %2 is compressed with a method that is not "
                              "supported (method %3).")
            .arg(printable(e.member.path), q->m_zipFileName)
            .arg(e.method);
    return QString();
}

bool ZipComponent::Impl::checkReadable(const Entry &e)
{
    const QString why = unreadableReason(e);
    if (why.isEmpty())
        return true;
    fail(why);
    return false;
}

QString ZipComponent::Impl::extractionProblem(const QList<const Entry *> &chosen, const QString &nativeBase) const
{
    const QString &archive = q->m_zipFileName;
    auto unsafe = [&](const Entry *e, const QString &reason) {
        return QStringLiteral("The archive %1 holds the member \"%2\", which cannot be extracted safely: %3. "
                              "Nothing was extracted.")
            .arg(archive, printable(e->member.path), reason);
    };
    for (const Entry *e : chosen) {
        QString reason = unsafeMemberReason(e->member.path);
        if (reason.isEmpty() && q->MemberPolicy)
            reason = q->MemberPolicy(e->member.path);
        if (!reason.isEmpty())
            return unsafe(e, reason);
    }
    if (chosen.isEmpty())
        return QString();
    const QSet<zip_uint64_t> withNul = entriesWithNulInName(FileAccess::nativePath(archive));
    for (const Entry *e : chosen)
        if (withNul.contains(e->index))
            return unsafe(e, QStringLiteral("the name holds a control character"));
    for (const Entry *e : chosen) {
        const QString why = unreadableReason(*e);
        if (!why.isEmpty())
            return why;
    }
    const bool dirNames = q->ExtrOptions & ExtrDirNames;
    // One name cannot be a file and a folder at once (without regard to case, as on
    // Windows): the second of them would fail half-way through the extraction.
    if (dirNames) {
        QHash<QString, const Entry *> files;
        QHash<QString, const Entry *> folders;
        for (const Entry *e : chosen) {
            const QString key = FileAccess::nameKey(cleanMemberPath(e->member.path));
            files.insert(key, e);
            for (qsizetype cut = key.indexOf(u'\\'); cut > 0; cut = key.indexOf(u'\\', cut + 1))
                folders.insert(key.left(cut), e);
        }
        for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
            const auto clash = folders.constFind(it.key());
            if (clash != folders.constEnd())
                return QStringLiteral("The archive %1 holds \"%2\" as a file and \"%3\" inside a folder of the same "
                                      "name; it cannot be extracted. Nothing was extracted.")
                    .arg(archive, printable((*it)->member.path), printable((*clash)->member.path));
        }
    }
    // Names the file system under the base folder cannot hold.
    QString existingBase = nativeBase;
    while (!existingBase.isEmpty() && !QFileInfo(existingBase).isDir()) {
        const QString parent = QFileInfo(existingBase).absolutePath();
        existingBase = parent == existingBase ? QString() : parent;
    }
    const int maxName = FileAccess::maxNameBytes(existingBase.isEmpty() ? QStringLiteral("/") : existingBase);
    const int maxPath = FileAccess::maxPathBytes(existingBase.isEmpty() ? QStringLiteral("/") : existingBase);
    const int baseBytes = FileAccess::nameBytes(nativeBase);
    for (const Entry *e : chosen) {
        QString relative = cleanMemberPath(e->member.path);
        if (!dirNames)
            relative = relative.mid(relative.lastIndexOf(u'\\') + 1);
        for (const QString &part : relative.split(u'\\')) {
            if (FileAccess::nameBytes(part) > maxName)
                return QStringLiteral("The member \"%1\" of the archive %2 has a name longer than the %3 bytes the "
                                      "folder %4 allows; nothing was extracted.")
                    .arg(printable(e->member.path), archive)
                    .arg(maxName)
                    .arg(QDir::toNativeSeparators(nativeBase));
        }
        if (baseBytes + 1 + FileAccess::nameBytes(relative) >= maxPath)
            return QStringLiteral("The member \"%1\" of the archive %2 has a path longer than the %3 bytes the "
                                  "folder %4 allows; nothing was extracted.")
                .arg(printable(e->member.path), archive)
                .arg(maxPath)
                .arg(QDir::toNativeSeparators(nativeBase));
    }
    return QString();
}

QList<const ZipComponent::Impl::Entry *> ZipComponent::Impl::select(const QList<Entry> &entries, qint64 *total) const
{
    const MemberSelector selector(q->FSpecArgs);
    QList<const Entry *> chosen;
    *total = 0;
    for (const Entry &e : entries) {
        if (selector.matches(e.member.path)) {
            chosen.append(&e);
            *total += e.member.size;
        }
    }
    return chosen;
}

QString ZipComponent::Impl::baseFolder() const
{
    return FileAccess::nativePath(q->ExtrBaseDir.isEmpty() ? FileAccess::currentDir() : q->ExtrBaseDir);
}

ZipComponent::ZipComponent() : d(new Impl(this)) {}

ZipComponent::~ZipComponent()
{
    d->dropCache();
    delete d;
}

void ZipComponent::setZipFileName(const QString &name)
{
    if (d->refuseWhenBusy([&] { return QStringLiteral("opening %1").arg(name); }))
        return;
    BusyGuard busy(m_busy);
    m_zipFileName = name;
    m_lastError.clear();
    d->readMembers();
}

QString ZipComponent::unsafeMemberReason(const QString &memberPath)
{
    if (memberPath.isEmpty())
        return QStringLiteral("the name is empty");
    // C0 controls, DEL and C1 controls alike: none of them belongs in a file name.
    for (const QChar c : memberPath) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("the name holds a control character");
    }
    // Where the path starts decides whether it stays below the base folder; everything
    // else is judged on the normal form, the place the extractor writes to.
    if (memberPath.startsWith(u'/') || memberPath.startsWith(u'\\'))
        return QStringLiteral("the path is absolute");
    if (memberPath.size() >= 2 && memberPath[1] == u':' && memberPath[0].unicode() < 0x80 && memberPath[0].isLetter())
        return QStringLiteral("the path starts with a drive letter");
    if (memberPath.contains(u':'))
        return QStringLiteral("the name holds a colon");
    const QString normal = FileAccess::normalRelativePath(memberPath);
    if (normal.isEmpty())
        return QStringLiteral("the name is empty");
    static const char *const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    qsizetype start = 0;
    while (start <= normal.size()) {
        qsizetype end = start;
        while (end < normal.size() && normal[end] != u'\\')
            ++end;
        const QStringView part = QStringView(normal).mid(start, end - start);
        start = end + 1;
        if (part.size() >= 2 && part.count(u'.') == part.size())
            return QStringLiteral("the path leads out of its folder (\"%1\")").arg(part);
        // Windows ignores an extension and trailing blanks after a device name.
        QStringView base = part;
        const qsizetype dot = base.indexOf(u'.');
        if (dot >= 0)
            base = base.left(dot);
        while (base.endsWith(u' '))
            base.chop(1);
        bool device = false;
        for (const char *dev : devices)
            device = device || base.compare(QLatin1String(dev), Qt::CaseInsensitive) == 0;
        if (base.size() == 4
            && (base.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)
                || base.startsWith(QLatin1String("LPT"), Qt::CaseInsensitive))) {
            const QChar digit = base[3];
            device = (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
        }
        if (device)
            return QStringLiteral("\"%1\" is the name of a device").arg(part);
    }
    return QString();
}

namespace {

bool syncFileSystemOf(const QString &nativeFolder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(nativeFolder);
    return true;
#else
    const int fd = ::open(QFile::encodeName(nativeFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
#endif
}

} // namespace

QString ZipComponent::CheckExtraction()
{
    if (d->refuseWhenBusy([] { return QStringLiteral("the check of the extraction"); }))
        return m_lastError;
    BusyGuard busy(m_busy);
    m_lastError.clear();
    // A question, not an operation: the caller decides what to show.
    struct Quiet
    {
        bool &flag;
        bool was;
        ~Quiet() { flag = was; }
    } quiet{reportErrors, reportErrors};
    reportErrors = false;
    zip_t *z = d->openExisting();
    if (!z)
        return m_lastError;
    ZipCloser closer{z};
    QList<Impl::Entry> entries;
    if (!d->listEntries(z, entries))
        return m_lastError;
    qint64 total = 0;
    return d->extractionProblem(d->select(entries, &total), d->baseFolder());
}

int ZipComponent::Extract()
{
    if (d->refuseWhenBusy([] { return QStringLiteral("the extraction"); }))
        return 0;
    BusyGuard busy(m_busy);
    m_lastError.clear();
    zip_t *z = d->openExisting();
    if (!z)
        return 0;
    ZipCloser closer{z};
    QList<Impl::Entry> entries;
    if (!d->listEntries(z, entries))
        return 0;

    qint64 total = 0;
    const QList<const Impl::Entry *> chosen = d->select(entries, &total);
    // Every selected member is checked before the first byte is written, so an archive
    // with one bad member leaves the target folder as it was.
    const QString nativeBase = d->baseFolder();
    const QString problem = d->extractionProblem(chosen, nativeBase);
    if (!problem.isEmpty()) {
        d->fail(problem);
        return 0;
    }
    if (chosen.isEmpty())
        return 0;

    if (!QFileInfo(nativeBase).isDir() && !FileAccess::makePath(nativeBase)) {
        d->fail(QStringLiteral("The folder %1 cannot be created; nothing was extracted from %2.")
                    .arg(QDir::toNativeSeparators(nativeBase), m_zipFileName));
        return 0;
    }
    TargetResolver targets(nativeBase, ExtrOptions & ExtrExactNames);
    const bool dirNames = ExtrOptions & ExtrDirNames;
    const bool overwrite = ExtrOptions & ExtrOverWrite;

    d->progress(TotalSize, total, QString());
    std::unique_ptr<char[]> buffer(new char[kBlockSize]);
    int written = 0;
    for (const Impl::Entry *e : chosen) {
        const QString &memberPath = e->member.path;
        d->progress(NewFile, 0, memberPath);
        // "." and empty folder names ("a\\.\\b", "a\\\\b") lead nowhere; they are dropped.
        const QString relative = cleanMemberPath(memberPath);
        const qsizetype cut = relative.lastIndexOf(u'\\');
        const QString name = relative.mid(cut + 1);
        if (name.isEmpty()) {
            d->progress(ProgressUpdate, e->member.size, memberPath);
            continue;
        }
        QString error;
        const QString folder = targets.folder(dirNames && cut > 0 ? relative.left(cut) : QString(), &error);
        if (folder.isEmpty()) {
            d->fail(QStringLiteral("The member \"%1\" of the archive %2 cannot be extracted: %3.")
                        .arg(memberPath, m_zipFileName, error));
            return written;
        }
        bool exists = false;
        const QString target = targets.entry(folder, name, &exists);
        if (exists) {
            if (!overwrite) {
                d->progress(ProgressUpdate, e->member.size, memberPath);
                continue;
            }
            const QFileInfo existing(target);
            if (existing.isDir()) {
                d->fail(QStringLiteral("The member \"%1\" of the archive %2 cannot be extracted: %3 is a folder.")
                            .arg(memberPath, m_zipFileName, QDir::toNativeSeparators(target)));
                return written;
            }
            if (!existing.isWritable())
                FileAccess::clearAttributes(target);
        }

        zip_file_t *zf = zip_fopen_index(z, e->index, 0);
        if (!zf) {
            d->fail(QStringLiteral("The member \"%1\" of the archive %2 cannot be read: %3.")
                        .arg(memberPath, m_zipFileName, libzipErrorText(zip_get_error(z))));
            return written;
        }
        ZipFileCloser fileCloser{zf};
        AtomicOutput out;
        if (!out.open(target, &error)) {
            d->fail(QStringLiteral("%1 cannot be written: %2. The extraction from %3 stopped.")
                        .arg(QDir::toNativeSeparators(target), error, m_zipFileName));
            return written;
        }
        qint64 done = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(zf, buffer.get(), zip_uint64_t(kBlockSize));
            if (n < 0) {
                d->fail(QStringLiteral("The member \"%1\" of the archive %2 is damaged: %3.")
                            .arg(memberPath, m_zipFileName, libzipErrorText(zip_file_get_error(zf))));
                return written;
            }
            if (n == 0)
                break;
            done += n;
            if (done > e->member.size) {
                d->fail(QStringLiteral("The member \"%1\" of the archive %2 holds more data than its recorded "
                                       "size of %3 bytes; the archive is damaged.")
                            .arg(memberPath, m_zipFileName)
                            .arg(e->member.size));
                return written;
            }
            if (!out.write(buffer.get(), n, &error)) {
                d->fail(QStringLiteral("%1 cannot be written: %2. The extraction from %3 stopped.")
                            .arg(QDir::toNativeSeparators(target), error, m_zipFileName));
                return written;
            }
            d->progress(ProgressUpdate, n, memberPath);
        }
        if (done != e->member.size) {
            d->fail(QStringLiteral("The member \"%1\" of the archive %2 holds less data than its recorded size; the "
                                   "archive is damaged.")
                        .arg(memberPath, m_zipFileName));
            return written;
        }
        if (!out.commit(e->member.dosDateTime, &error)) {
            d->fail(QStringLiteral("%1 cannot be written: %2. The extraction from %3 stopped.")
                        .arg(QDir::toNativeSeparators(target), error, m_zipFileName));
            return written;
        }
        if (!exists)
            targets.created(folder, name);
        ++written;
    }
    // A restored game file may be the only copy once its backup archive is deleted: all
    // of them reach the disk before the caller goes on, in one flush of the file system
    // (one per file would make an extraction many times slower).
    if (written > 0 && !syncFileSystemOf(nativeBase))
        d->fail(QStringLiteral("The files extracted from %1 into %2 cannot be flushed to disk.")
                    .arg(m_zipFileName, QDir::toNativeSeparators(nativeBase)));
    return written;
}

QByteArray ZipComponent::ExtractToMemory(const QString &memberPath)
{
    if (d->refuseWhenBusy([&] { return QStringLiteral("reading %1").arg(memberPath); }))
        return QByteArray();
    BusyGuard busy(m_busy);
    m_lastError.clear();
    QString wanted = memberPath;
    wanted.replace(u'/', u'\\');
    bool isFile = false;
    qint64 archiveSize = -1;
    const QString native = d->archivePath(&isFile, &archiveSize);
    zip_t *z = isFile ? d->cachedArchive(native) : nullptr;
    ZipCloser closer{nullptr};
    QList<Impl::Entry> entries;
    if (z) {
        // The member list read with the archive name is the archive's list: find the
        // member there instead of walking the central directory again.
        auto find = [&](Qt::CaseSensitivity cs) -> qsizetype {
            for (qsizetype i = 0; i < m_members.size(); ++i)
                if (m_members[i].path.compare(wanted, cs) == 0)
                    return i;
            return -1;
        };
        qsizetype i = find(Qt::CaseSensitive);
        if (i < 0)
            i = find(Qt::CaseInsensitive);
        if (i >= 0) {
            const Impl::CachedEntry &c = d->cachedEntries[i];
            entries.append(Impl::Entry{c.index, m_members[i], c.encryption, c.method});
        }
    } else {
        z = d->openExisting();
        if (!z)
            return QByteArray();
        closer.z = z;
        if (!d->listEntries(z, entries))
            return QByteArray();
    }
    const Impl::Entry *found = nullptr;
    for (const Impl::Entry &e : entries) {
        if (e.member.path == wanted) {
            found = &e;
            break;
        }
    }
    if (!found) {
        for (const Impl::Entry &e : entries) {
            if (e.member.path.compare(wanted, Qt::CaseInsensitive) == 0) {
                found = &e;
                break;
            }
        }
    }
    if (!found) {
        d->fail(QStringLiteral("The archive %1 holds no member \"%2\".").arg(m_zipFileName, printable(memberPath)));
        return QByteArray();
    }
    if (!d->checkReadable(*found))
        return QByteArray();
    const qint64 size = found->member.size;
    if (size > maxMemoryMember) {
        d->fail(QStringLiteral("The member \"%1\" of the archive %2 is %3 bytes large; at most %4 bytes are read "
                               "into memory.")
                    .arg(printable(found->member.path), m_zipFileName)
                    .arg(size)
                    .arg(maxMemoryMember));
        return QByteArray();
    }
    zip_file_t *zf = zip_fopen_index(z, found->index, 0);
    if (!zf) {
        d->fail(QStringLiteral("The member \"%1\" of the archive %2 cannot be read: %3.")
                    .arg(printable(found->member.path), m_zipFileName, libzipErrorText(zip_get_error(z))));
        return QByteArray();
    }
    ZipFileCloser fileCloser{zf};
    d->progress(TotalSize, size, QString());
    d->progress(NewFile, 0, found->member.path);
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    qint64 done = 0;
    // One byte more than recorded is asked for at the end: data beyond the recorded size
    // means a damaged or hostile archive, and is never kept.
    char probe[1];
    for (;;) {
        const qint64 want = std::min<qint64>(kBlockSize, size - done);
        char *to = want > 0 ? data.data() + done : probe;
        const zip_int64_t n = zip_fread(zf, to, zip_uint64_t(want > 0 ? want : 1));
        if (n < 0) {
            d->fail(QStringLiteral("The member \"%1\" of the archive %2 is damaged: %3.")
                        .arg(printable(found->member.path), m_zipFileName, libzipErrorText(zip_file_get_error(zf))));
            return QByteArray();
        }
        if (n == 0)
            break;
        if (want <= 0) {
            d->fail(QStringLiteral("The member \"%1\" of the archive %2 holds more data than its recorded size of "
                                   "%3 bytes; the archive is damaged.")
                        .arg(printable(found->member.path), m_zipFileName)
                        .arg(size));
            return QByteArray();
        }
        done += n;
        d->progress(ProgressUpdate, n, found->member.path);
    }
    if (done != size) {
        d->fail(QStringLiteral("The member \"%1\" of the archive %2 holds less data than its recorded size; the "
                               "archive is damaged.")
                    .arg(printable(found->member.path), m_zipFileName));
        return QByteArray();
    }
    return data;
}

// --- adding -------------------------------------------------------------------------

namespace {

// One file on its way into the archive. libzip pulls the bytes while it writes the
// archive (in zip_close); the source reports the progress as it goes.
struct AddSource
{
    std::function<void(int, qint64, const QString &)> progress;
    std::exception_ptr *failure = nullptr;
    QString nativePath;
    QString reportName;
    qint64 size = 0;
    time_t mtime = 0;
    QFile file;
    qint64 unreported = 0;
    zip_error_t error;

    AddSource() { zip_error_init(&error); }
    ~AddSource() { zip_error_fini(&error); }

    void report(int kind, qint64 size, const QString &name)
    {
        if (progress)
            progress(kind, size, name);
    }
    void flushProgress()
    {
        if (unreported > 0)
            report(ZipComponent::ProgressUpdate, unreported, reportName);
        unreported = 0;
    }
};

zip_int64_t addSourceCallback(void *userdata, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    AddSource *s = static_cast<AddSource *>(userdata);
    try {
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            s->file.setFileName(s->nativePath);
            if (!s->file.open(QIODevice::ReadOnly)) {
                zip_error_set(&s->error, ZIP_ER_OPEN, ENOENT);
                return -1;
            }
            s->unreported = 0;
            s->report(ZipComponent::NewFile, 0, s->reportName);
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
        zip_error_set(&s->error, ZIP_ER_CANCELLED, 0);
        return -1;
    }
}

// Path components without ".", ".." and empty ones, joined with "/".
QString cleanRelative(const QString &path)
{
    QStringList parts;
    qsizetype start = 0;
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

bool syncToDisk(const QString &nativePath)
{
#ifdef Q_OS_WIN
    Q_UNUSED(nativePath);
    return true;
#else
    const int fd = ::open(QFile::encodeName(nativePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    // The rename that put the archive in place lives in its folder.
    const int dfd = ::open(QFile::encodeName(QFileInfo(nativePath).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return ok;
#endif
}

} // namespace

// The name a file is stored under: with AddDirNames its path relative to the current
// folder as the caller wrote it (an absolute path outside the current folder loses its
// root), without it the bare file name. The zip format separates folders with "/".
QString ZipComponent::Impl::addStoredName(const QString &relative, const QString &fileName) const
{
    if (!(q->AddOptions & AddDirNames))
        return fileName;
    QString path = relative;
    path.replace(u'\\', u'/');
    if (QDir::isAbsolutePath(path) || path.startsWith(u'/')) {
        QString current = QDir::cleanPath(FileAccess::nativePath(FileAccess::currentDir()));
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

int ZipComponent::Add()
{
    if (d->refuseWhenBusy([this] { return QStringLiteral("adding to %1").arg(m_zipFileName); }))
        return 0;
    BusyGuard busy(m_busy);
    m_lastError.clear();
    d->dropCache(); // the archive is about to be replaced

    // What to store: each specification names a file, or a wildcard in its last part
    // names every matching file of its folder.
    struct Item
    {
        QString native;
        QString stored;
        qint64 size = 0;
        qint64 dos = 0;
        bool inArchive = false;
    };
    QList<Item> items;
    const QString archiveNative = QFileInfo(FileAccess::nativePath(m_zipFileName)).absoluteFilePath();
    for (const QString &spec : FSpecArgs) {
        if (spec.isEmpty())
            continue;
        const qsizetype cut = std::max(spec.lastIndexOf(u'\\'), spec.lastIndexOf(u'/'));
        const QString folder = spec.left(cut + 1);
        const QString name = spec.mid(cut + 1);
        QStringList names;
        if (hasWildcard(name))
            names = FileAccess::entries(folder.isEmpty() ? QStringLiteral(".") : folder, name, FileAccess::Files);
        else if (!name.isEmpty())
            names << name;
        for (const QString &n : names) {
            Item item;
            item.native = FileAccess::nativePath(folder + n);
            const QFileInfo fi(item.native);
            if (!fi.isFile() || fi.absoluteFilePath() == archiveNative)
                continue;
            item.stored = d->addStoredName(folder + n, n);
            item.size = fi.size();
            item.dos = FileAccess::dosDateTime(item.native);
            items.append(item);
        }
    }
    if (items.isEmpty())
        return 0;
    for (const Item &item : items) {
        const QString reason = unsafeMemberReason(item.stored);
        if (!reason.isEmpty()) {
            d->fail(QStringLiteral("%1 cannot be stored in the archive %2: %3. Nothing was stored.")
                        .arg(QDir::toNativeSeparators(item.native), m_zipFileName, reason));
            return 0;
        }
    }

    const QFileInfo archiveInfo(archiveNative);
    if (!QFileInfo(archiveInfo.absolutePath()).isDir())
        FileAccess::makePath(archiveInfo.absolutePath());
    const bool fresh = !archiveInfo.exists() || archiveInfo.size() == 0;
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(archiveNative).constData(), fresh ? (ZIP_CREATE | ZIP_TRUNCATE) : 0, &code);
    if (!z) {
        d->fail(QStringLiteral("The archive %1 cannot be opened for adding: %2. Nothing was stored and no file "
                               "was removed.")
                    .arg(m_zipFileName, libzipErrorText(code)));
        return 0;
    }
    ZipCloser closer{z};

    // Entries are replaced without regard to letter case, as the files they come from
    // would be on Windows.
    QHash<QString, zip_uint64_t> existing;
    QHash<zip_uint64_t, qsizetype> itemOfEntry;
    if (!fresh) {
        QList<Impl::Entry> entries;
        if (!d->listEntries(z, entries))
            return 0;
        for (const Impl::Entry &e : entries)
            existing.insert(folded(e.member.path), e.index);
    }
    std::exception_ptr failure;
    const int level = std::clamp(AddCompLevel, 1, 9);
    qint64 total = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        Item &item = items[i];
        auto *s = new AddSource;
        s->progress = OnProgress;
        s->failure = &failure;
        s->nativePath = item.native;
        s->reportName = QString(item.stored).replace(u'/', u'\\');
        s->size = item.size;
        s->mtime = item.dos > 0 ? timeFromDos(quint32(item.dos)) : time(nullptr);
        zip_source_t *src = zip_source_function(z, addSourceCallback, s);
        if (!src) {
            delete s;
            d->fail(QStringLiteral("The archive %1 cannot be written: %2. No file was removed.")
                        .arg(m_zipFileName, QString::fromLocal8Bit(zip_strerror(z))));
            return 0;
        }
        const QByteArray name = item.stored.toUtf8();
        const QString key = folded(item.stored);
        zip_int64_t index;
        const auto hit = existing.constFind(key);
        if (hit != existing.constEnd()) {
            index = zip_int64_t(*hit);
            if (zip_file_replace(z, *hit, src, 0) != 0)
                index = -1;
            else if (QString::fromUtf8(zip_get_name(z, *hit, 0)) != item.stored)
                zip_file_rename(z, *hit, name.constData(), ZIP_FL_ENC_UTF_8);
            const auto previous = itemOfEntry.constFind(*hit);
            if (previous != itemOfEntry.constEnd()) // stored twice in this call: the last one wins
                items[*previous].inArchive = false;
        } else {
            index = zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8);
        }
        if (index < 0) {
            zip_source_free(src);
            d->fail(QStringLiteral("%1 cannot be stored in the archive %2: %3. No file was removed.")
                        .arg(QDir::toNativeSeparators(item.native), m_zipFileName,
                             QString::fromLocal8Bit(zip_strerror(z))));
            return 0;
        }
        existing.insert(key, zip_uint64_t(index));
        itemOfEntry.insert(zip_uint64_t(index), i);
        zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level));
        if (item.dos > 0)
            zip_file_set_dostime(z, zip_uint64_t(index), zip_uint16_t(item.dos & 0xFFFF),
                                 zip_uint16_t(quint32(item.dos) >> 16), 0);
        item.inArchive = true;
        total += item.size;
    }

    if (FileAccess::injectedFault(archiveNative)) {
        d->fail(QStringLiteral("The archive %1 cannot be written: No space left on device. No file was removed.")
                    .arg(m_zipFileName));
        return 0;
    }
    d->progress(TotalSize, total, QString());
    // libzip writes the whole archive to a temporary file beside it and renames that over
    // the old one only when everything was written; a failure leaves the old archive.
    if (zip_close(z) != 0) {
        const QString why = QString::fromLocal8Bit(zip_strerror(z));
        if (failure)
            std::rethrow_exception(failure); // the closer discards the half-written archive
        d->fail(QStringLiteral("The archive %1 cannot be written: %2. No file was removed.").arg(m_zipFileName, why));
        return 0;
    }
    closer.z = nullptr;

    int stored = 0;
    for (const Item &item : items)
        stored += item.inArchive ? 1 : 0;
    if (AddOptions & AddMove) {
        // A source goes only once the archive that holds it is safely on disk.
        if (!syncToDisk(archiveNative)) {
            d->fail(QStringLiteral("The archive %1 cannot be flushed to disk; no file was removed.").arg(m_zipFileName));
        } else {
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
            if (!kept.isEmpty())
                m_lastError = QStringLiteral("Stored but not removed: %1").arg(kept.join(QStringLiteral(", ")));
        }
    }
    const QString keepError = m_lastError;
    d->readMembers();
    if (m_lastError.isEmpty())
        m_lastError = keepError;
    return stored;
}
