/*
 * Maps paths between Unix and the drive letters of a Wine prefix. holding() walks up from a path,
 * first as written and then with its links resolved, to the nearest folder that holds both drive_c
 * and dosdevices; forFolder() falls back to WINEPREFIX and then ~/.wine. The constructor reads the
 * prefix's drive links once into a letter-sorted list. toWindows() and toUnix() only look that
 * list up; toWindows() also resolves links in its path so it compares with the canonical drive
 * folders.
 */
#include "platform/wineprefix.h"

#include "core/fileaccess.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// A lone "/" is kept so that the root never becomes empty; "/a//" becomes "/a".
QString withoutTrailingSlash(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

bool holdsPrefix(const QString &folder)
{
    return FileAccess::dirExists(folder + QStringLiteral("/drive_c")) &&
           FileAccess::dirExists(folder + QStringLiteral("/dosdevices"));
}

// Only folders above path are tested, never path itself, one level at a time; for
// "/home/u/.wine/drive_c/Games" it tests "/home/u/.wine/drive_c" and then "/home/u/.wine", which
// holds a prefix.
QString prefixAbove(QString path)
{
    for (;;) {
        const qsizetype cut = path.lastIndexOf(u'/');
        if (cut < 0)
            return QString();
        // A cut at index 0 makes the root the parent; it is tested once and then ends the climb.
        path = cut == 0 ? QStringLiteral("/") : path.left(cut);
        if (holdsPrefix(path))
            return path;
        if (path == QLatin1String("/"))
            return QString();
    }
}

// The absolute, cleaned form of a path given in any separator, its existing part with
// every link resolved (the folders Wine's drives name are resolved the same way).
QString resolvedPath(const QString &path)
{
    const QString clean =
        QDir::cleanPath(QDir(FileAccess::currentDir()).absoluteFilePath(FileAccess::nativePath(path)));
    // canonicalPath() is empty for a path that does not exist, so trailing names are peeled into
    // rest until an existing ancestor resolves, and are then appended back. With /data a link to
    // /mnt/d, "/data/new/x" resolves "/data" and gives "/mnt/d/new/x".
    QString existing = clean;
    QString rest;
    for (;;) {
        const QString canonical = FileAccess::canonicalPath(existing);
        if (!canonical.isEmpty()) {
            if (rest.isEmpty())
                return canonical;
            // Avoids a double slash when the existing part resolves to the root.
            return canonical == QLatin1String("/") ? u'/' + rest : canonical + u'/' + rest;
        }
        const qsizetype cut = existing.lastIndexOf(u'/');
        // With no separator left nothing more can be peeled, and the cleaned path comes back
        // unresolved.
        if (cut < 0)
            return clean;
        const QString name = existing.mid(cut + 1);
        rest = rest.isEmpty() ? name : name + u'/' + rest;
        existing = cut == 0 ? QStringLiteral("/") : existing.left(cut);
    }
}

// The drive among drives whose folder holds path, the nearest one; nullptr when none.
const WineDrive *driveHolding(const QList<WineDrive> &drives, const QString &path)
{
    const WineDrive *best = nullptr;
    for (const WineDrive &d : drives) {
        // The root drive holds every path. Adding "/" to the prefix test keeps /games from holding
        // /games2. The longest folder wins: with C: on /home/u/.wine/drive_c and Z: on /, a path
        // inside drive_c is given C:.
        const bool holds = d.folder == QLatin1String("/") || path == d.folder || path.startsWith(d.folder + u'/');
        if (holds && (!best || d.folder.size() > best->folder.size()))
            best = &d;
    }
    return best;
}

} // namespace

QString WinePrefix::holding(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // The trailing slash is removed so that prefixAbove()'s first cut takes off a real name and
    // not an empty part.
    const QString clean = withoutTrailingSlash(
        QDir::cleanPath(QDir(FileAccess::currentDir()).absoluteFilePath(FileAccess::nativePath(path))));
    const QString found = prefixAbove(clean);
    if (!found.isEmpty())
        return found;
    // The game folder may be reached through a link into a prefix.
    const QString resolved = resolvedPath(clean);
    // Resolving matters only when it changed the path; an unchanged path has already been
    // searched.
    return resolved == clean ? QString() : prefixAbove(resolved);
}

WinePrefix WinePrefix::forFolder(const QString &folder)
{
    const QString prefix = holding(folder);
    if (!prefix.isEmpty())
        return WinePrefix(prefix);
    // An empty WINEPREFIX counts as unset.
    const QString fromEnvironment = qEnvironmentVariable("WINEPREFIX");
    if (!fromEnvironment.isEmpty())
        return WinePrefix(fromEnvironment);
    return WinePrefix(QDir::homePath() + QStringLiteral("/.wine"));
}

// Trailing separators are removed from the root so that appending "/drive_c" and "/dosdevices"
// gives single slashes.
WinePrefix::WinePrefix(const QString &root) : m_root(withoutTrailingSlash(QDir::cleanPath(root)))
{
    const QString dosdevices = m_root + QStringLiteral("/dosdevices");
    if (!FileAccess::dirExists(dosdevices)) {
        // Wine makes these two when it first starts a program in the prefix.
        m_drives = {WineDrive{u'c', resolvedPath(m_root + QStringLiteral("/drive_c"))},
                    WineDrive{u'z', QStringLiteral("/")}};
        return;
    }
    // Only names made of a letter and a colon count as drives; every other dosdevices entry is
    // skipped.
    static const QRegularExpression driveName(QStringLiteral("^[A-Za-z]:$"));
    for (const QString &name : FileAccess::entries(dosdevices, QStringLiteral("??"))) {
        if (!driveName.match(name).hasMatch())
            continue;
        // The drive link is followed to its target, so drive folders are stored canonical and
        // compare with resolvedPath() results.
        const QString folder = FileAccess::canonicalPath(dosdevices + u'/' + name);
        if (folder.isEmpty() || !FileAccess::dirExists(folder))
            continue; // a link to nothing, or to a device
        m_drives.append(WineDrive{name.front().toLower(), withoutTrailingSlash(folder)});
    }
    // Letter order is the order drives() promises.
    std::sort(m_drives.begin(), m_drives.end(),
              [](const WineDrive &a, const WineDrive &b) { return a.letter < b.letter; });
}

WindowsPath WinePrefix::toWindows(const QString &unixPath) const
{
    // The trailing separator is noted here because resolving the path drops it.
    const bool trailing = unixPath.endsWith(u'/') || unixPath.endsWith(u'\\');
    const QString resolved = withoutTrailingSlash(resolvedPath(unixPath));
    const WineDrive *drive = driveHolding(m_drives, resolved);
    // When no drive holds the path, the resolved Unix path is returned and marked unreachable.
    if (!drive) {
        QString text = resolved;
        if (trailing && !text.endsWith(u'/'))
            text += u'/';
        return {text, false};
    }
    // For the root drive the rest is the path without its leading "/"; for other drives the folder
    // and its separator are cut off. With C: on /p/drive_c, "/p/drive_c/Games/T" gives
    // "C:\Games\T", and the drive folder itself gives "C:\".
    QString rest = drive->folder == QLatin1String("/") ? resolved.mid(1) : resolved.mid(drive->folder.size() + 1);
    rest.replace(u'/', u'\\');
    QString text = QString(drive->letter.toUpper()) + QStringLiteral(":\\") + rest;
    if (trailing && !text.endsWith(u'\\'))
        text += u'\\';
    return {text, true};
}

QString WinePrefix::toUnix(const QString &path) const
{
    QString p = path;
    // The two long-path prefixes are both four characters long and are dropped before the drive is
    // matched.
    if (p.startsWith(QLatin1String("\\\\?\\")) || p.startsWith(QLatin1String("\\??\\")))
        p = p.mid(4);
    // Matches a letter, a colon and an optional separator with more after it. "C:" alone matches;
    // the drive-relative "C:foo" does not and comes back unchanged.
    static const QRegularExpression drivePath(QStringLiteral("^([A-Za-z]):([\\\\/].*)?$"));
    const QRegularExpressionMatch m = drivePath.match(p);
    if (!m.hasMatch())
        return path;
    const QChar letter = m.captured(1).front().toLower();
    for (const WineDrive &d : m_drives) {
        if (d.letter != letter)
            continue;
        QString rest = m.captured(2);
        rest.replace(u'\\', u'/');
        // Leading separators are dropped so that the drive folder and the rest join with exactly
        // one slash.
        while (rest.startsWith(u'/'))
            rest.remove(0, 1);
        const QString base = d.folder == QLatin1String("/") ? QString() : d.folder;
        // With C: on /p/drive_c, "C:\Games" gives "/p/drive_c/Games" and "C:" gives "/p/drive_c/";
        // with Z: on the root, "Z:\" gives "/".
        const QString unix = rest.isEmpty() ? (base.isEmpty() ? QStringLiteral("/") : base + u'/') : base + u'/' + rest;
        // Windows names ignore letter case: find the entries as they are spelt on disk.
        return FileAccess::nativePath(unix);
    }
    // For a letter the prefix lacks, the original text comes back, including any long-path prefix.
    return path;
}
