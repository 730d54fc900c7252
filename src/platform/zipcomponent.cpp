#include "platform/zipcomponent.h"

#include "core/fileaccess.h"
#include "platform/messageservice.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <zip.h>

#include <cstring>
#include <ctime>

namespace {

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

// Member names are UTF-8 when the archive flags them so (or carries an Info-ZIP Unicode
// path field, which libzip applies while reading the directory) or when they are valid
// UTF-8; otherwise they are in the DOS code page the format defines.
class NameDecoder
{
public:
    QString decode(zip_t *z, zip_uint64_t index)
    {
        const char *raw = zip_get_name(z, index, ZIP_FL_ENC_RAW);
        if (!raw)
            return QString();
        const char *guessed = zip_get_name(z, index, ZIP_FL_ENC_GUESS);
        // libzip hands back the raw bytes unless it took them for CP437 and converted them.
        if (!guessed || guessed == raw || std::strcmp(raw, guessed) == 0)
            return QString::fromUtf8(raw);
        if (!m_cp437Tried) {
            m_cp437Tried = true;
            m_cp437 = QStringDecoder("IBM437", QStringDecoder::Flag::Stateless);
        }
        if (m_cp437.isValid())
            return m_cp437.decode(QByteArrayView(raw));
        return QString::fromUtf8(guessed); // libzip's own CP437 conversion
    }

private:
    bool m_cp437Tried = false;
    QStringDecoder m_cp437;
};

bool isDirectoryEntry(zip_t *z, zip_uint64_t index, const QString &name, zip_uint64_t size)
{
    if (name.endsWith(u'/') || name.endsWith(u'\\'))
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

} // namespace

struct ZipComponent::Impl
{
    ZipComponent *q;
    explicit Impl(ZipComponent *owner) : q(owner) {}

    void fail(const QString &text)
    {
        q->m_lastError = text;
        if (q->reportErrors)
            ShowMessage(text, MsgIcon::Error);
    }

    // Opens the current archive for reading; reports and returns nullptr on failure.
    zip_t *openForReading()
    {
        const QString native = FileAccess::nativePath(q->m_zipFileName);
        // libzip takes an empty file for an empty archive; no tool writes one like that.
        if (FileAccess::fileSize(native) == 0) {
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

    void readMembers();

    // The entries of an open archive that are files, with their decoded paths.
    struct Entry
    {
        zip_uint64_t index;
        ZipMember member;
        zip_uint16_t encryption;
        zip_int32_t method;
    };
    bool listEntries(zip_t *z, QList<Entry> &out);
};

class BusyGuard
{
public:
    explicit BusyGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~BusyGuard() { m_flag = false; }

private:
    bool &m_flag;
};

bool ZipComponent::Impl::listEntries(zip_t *z, QList<Entry> &out)
{
    const zip_int64_t n = zip_get_num_entries(z, 0);
    out.reserve(qsizetype(std::max<zip_int64_t>(n, 0)));
    NameDecoder names;
    for (zip_int64_t i = 0; i < n; ++i) {
        const zip_uint64_t index = zip_uint64_t(i);
        zip_stat_t st;
        if (zip_stat_index(z, index, ZIP_FL_ENC_RAW, &st) != 0) {
            fail(QStringLiteral("The archive %1 cannot be read: %2")
                     .arg(q->m_zipFileName, libzipErrorText(zip_get_error(z))));
            return false;
        }
        QString path = names.decode(z, index);
        const zip_uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (isDirectoryEntry(z, index, path, size))
            continue;
        path.replace(u'/', u'\\');
        Entry e;
        e.index = index;
        e.member.path = path;
        e.member.size = qint64(size);
        e.member.dosDateTime = (st.valid & ZIP_STAT_MTIME) ? dosFromTime(st.mtime) : 0;
        e.encryption = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) ? st.encryption_method : ZIP_EM_NONE;
        e.method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : ZIP_CM_STORE;
        out.append(std::move(e));
    }
    return true;
}

void ZipComponent::Impl::readMembers()
{
    q->m_members.clear();
    if (!FileAccess::fileExists(q->m_zipFileName))
        return;
    zip_t *z = openForReading();
    if (!z)
        return;
    QList<Entry> entries;
    if (listEntries(z, entries)) {
        q->m_members.reserve(entries.size());
        for (Entry &e : entries)
            q->m_members.append(std::move(e.member));
    }
    zip_discard(z);
}

ZipComponent::ZipComponent() : d(new Impl(this)) {}

ZipComponent::~ZipComponent() { delete d; }

void ZipComponent::setZipFileName(const QString &name)
{
    if (m_busy) {
        m_lastError = QStringLiteral("The archive component is busy; %1 was not opened.").arg(name);
        return;
    }
    BusyGuard busy(m_busy);
    m_zipFileName = name;
    m_lastError.clear();
    d->readMembers();
}

QString ZipComponent::unsafeMemberReason(const QString &memberPath)
{
    if (memberPath.isEmpty())
        return QStringLiteral("the name is empty");
    for (const QChar c : memberPath) {
        if (c.unicode() < 0x20)
            return QStringLiteral("the name holds a control character");
    }
    if (memberPath.startsWith(u'/') || memberPath.startsWith(u'\\'))
        return QStringLiteral("the path is absolute");
    if (memberPath.size() >= 2 && memberPath[1] == u':' && memberPath[0].unicode() < 0x80 && memberPath[0].isLetter())
        return QStringLiteral("the path starts with a drive letter");
    if (memberPath.contains(u':'))
        return QStringLiteral("the name holds a colon");
    static const char *const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    const QStringList parts = memberPath.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part.size() >= 2 && part.count(u'.') == part.size())
            return QStringLiteral("the path leads out of its folder (\"%1\")").arg(part);
        // Windows ignores an extension and trailing blanks and dots after a device name.
        QString base = part.section(u'.', 0, 0);
        while (base.endsWith(u' '))
            base.chop(1);
        const QString upper = base.toUpper();
        bool device = false;
        for (const char *dev : devices)
            device = device || upper == QLatin1String(dev);
        if (upper.size() == 4 && (upper.startsWith(QLatin1String("COM")) || upper.startsWith(QLatin1String("LPT")))) {
            const QChar digit = upper[3];
            device = (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
        }
        if (device)
            return QStringLiteral("\"%1\" is the name of a device").arg(part);
    }
    return QString();
}

int ZipComponent::Extract()
{
    m_lastError = QStringLiteral("Extraction is not available yet.");
    return 0;
}

int ZipComponent::Add()
{
    m_lastError = QStringLiteral("Adding is not available yet.");
    return 0;
}

QByteArray ZipComponent::ExtractToMemory(const QString &)
{
    m_lastError = QStringLiteral("Extraction is not available yet.");
    return QByteArray();
}
