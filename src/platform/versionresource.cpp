/*
 * Reads a file's version information behind one interface that has two builds. On Windows, read()
 * copies the file's whole version block through the system's version API, and the two queries look
 * values up in that copy. Elsewhere, read() accepts only the running program's own file, and the
 * queries answer from values compiled in from the build under one fixed translation. Callers call
 * read() first and then query the object it returns.
 */
#include "platform/versionresource.h"

#include "core/buildinfo.h"

#include <QCoreApplication>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#ifdef Q_OS_WIN

std::optional<VersionResource> VersionResource::read(const QString &fileName)
{
    // The API takes wide strings, so the NUL-terminated UTF-16 buffer of the QString is passed as
    // one.
    const auto name = reinterpret_cast<LPCWSTR>(fileName.utf16());
    DWORD dummy = 0;
    // A size of zero means the file has no version block or could not be read; the handle the call
    // fills in is not used.
    const DWORD size = ::GetFileVersionInfoSizeW(name, &dummy);
    if (size == 0)
        return std::nullopt;
    VersionResource r;
    r.m_block.resize(qsizetype(size));
    if (!::GetFileVersionInfoW(name, 0, size, r.m_block.data()))
        return std::nullopt;
    return r;
}

std::optional<std::pair<quint16, quint16>> VersionResource::firstTranslation() const
{
    void *p = nullptr;
    UINT len = 0;
    // Each translation entry is two 16-bit words, language then code page, so fewer than 4 bytes
    // cannot hold a complete entry.
    if (!::VerQueryValueW(m_block.constData(), L"\\VarFileInfo\\Translation", &p, &len) || len < 4)
        return std::nullopt;
    const auto *w = static_cast<const quint16 *>(p);
    return std::make_pair(w[0], w[1]);
}

std::optional<QString> VersionResource::queryString(const QString &path) const
{
    void *p = nullptr;
    UINT len = 0;
    // p points into m_block, so the value is turned into a QString at once rather than kept as a
    // pointer.
    if (!::VerQueryValueW(m_block.constData(), reinterpret_cast<LPCWSTR>(path.utf16()), &p, &len) || !p)
        return std::nullopt;
    return QString::fromWCharArray(static_cast<const wchar_t *>(p)); // up to its terminating zero
}

#else

namespace {
// The same values the Windows resource is made from (resources/mossbarrow.rc.in).
constexpr quint16 kLanguage = 0x0407;
constexpr quint16 kCodePage = 0x04E4;

// Answers string-table keys from build constants; both version keys give the same value, and an
// unknown key gives nothing.
std::optional<QString> ownValue(const QString &key)
{
    if (key == QLatin1String("ProductName"))
        return QStringLiteral(MB_PRODUCT_NAME);
    if (key == QLatin1String("ProductVersion") || key == QLatin1String("FileVersion"))
        return QStringLiteral(MB_PRODUCT_VERSION);
    if (key == QLatin1String("LegalCopyright"))
        return QStringLiteral(MB_LEGAL_COPYRIGHT);
    if (key == QLatin1String("FileDescription"))
        return QStringLiteral("Fan mission manager for Thief 1 and Thief 2");
    if (key == QLatin1String("InternalName"))
        return QStringLiteral("mossbarrow");
    if (key == QLatin1String("OriginalFileName"))
        return QStringLiteral("mossbarrow");
    return std::nullopt;
}
} // namespace

std::optional<VersionResource> VersionResource::read(const QString &fileName)
{
    // Without an application object there is no own path to compare against, so nothing is read.
    const QString own = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (fileName.isEmpty() || own.isEmpty())
        return std::nullopt;
    // Canonical paths let a link or a relative name reach the running program, and a file that
    // does not exist never matches it.
    if (QFileInfo(fileName).canonicalFilePath() != QFileInfo(own).canonicalFilePath())
        return std::nullopt; // other files carry no version block on this platform
    VersionResource r;
    // This flag is the only state on this platform, and every query checks it first.
    r.m_ownProgram = true;
    return r;
}

std::optional<std::pair<quint16, quint16>> VersionResource::firstTranslation() const
{
    if (!m_ownProgram)
        return std::nullopt;
    return std::make_pair(kLanguage, kCodePage);
}

std::optional<QString> VersionResource::queryString(const QString &path) const
{
    // The prefix uses the same language and code page that firstTranslation() reports, each as
    // four hex digits. The comparison ignores case, so a path built from that translation matches
    // with either case of hex digit.
    const QString prefix = QStringLiteral("\\StringFileInfo\\%1%2\\")
                               .arg(kLanguage, 4, 16, QLatin1Char('0'))
                               .arg(kCodePage, 4, 16, QLatin1Char('0'));
    if (!m_ownProgram || !path.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    // What follows the prefix is the key; a deeper path that still contains backslashes matches no
    // key and gives nothing.
    return ownValue(path.mid(prefix.size()));
}

#endif
