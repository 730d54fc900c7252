#include "installation/gamedirguard.h"

#include "core/fileaccess.h"
#include "core/helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace {

bool suspicious(const QString &path)
{
    if (HasControlCharacter(path))
        return true;
    QString p = path;
    p.replace(u'\\', u'/');
    const QStringList parts = p.split(u'/');
    for (const QString &part : parts)
        if (part == QLatin1String(".."))
            return true;
    return false;
}

// The canonical form of the deepest existing folder on the way to path, followed by
// the components that do not exist yet.
QString resolveParent(const QString &native)
{
    QFileInfo fi(native);
    QString rest;
    QString dir = fi.absolutePath();
    for (;;) {
        const QFileInfo di(dir);
        if (di.exists()) {
            const QString canon = di.canonicalFilePath();
            if (canon.isEmpty())
                return QString();
            return rest.isEmpty() ? canon : canon + u'/' + rest;
        }
        const QString parent = QFileInfo(dir).absolutePath();
        if (parent == dir)
            return QString();
        rest = rest.isEmpty() ? QFileInfo(dir).fileName() : QFileInfo(dir).fileName() + u'/' + rest;
        dir = parent;
    }
}

} // namespace

GameDirGuard::GameDirGuard(const QString &gameDir)
{
    const QFileInfo fi(FileAccess::nativePath(gameDir));
    if (fi.isDir())
        m_canonical = fi.canonicalFilePath();
}

bool GameDirGuard::insideResolved(const QString &resolved) const
{
    if (m_canonical.isEmpty() || resolved.isEmpty())
        return false;
    // Both sides are canonical forms of existing folders, spelt as on disk.
    const QString base = m_canonical.endsWith(u'/') ? m_canonical : m_canonical + u'/';
    return resolved.startsWith(base) || resolved == m_canonical;
}

bool GameDirGuard::contains(const QString &path) const
{
    if (path.isEmpty() || suspicious(path))
        return false;
    // Only the folder is resolved: the entry itself may not exist yet, and finding the
    // spelling of a missing name would list its folder for every file.
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    if (cut <= 0 || cut + 1 >= path.size())
        return false;
    const QString name = path.mid(cut + 1);
    if (name == QLatin1String("."))
        return false;
    return folderInside(path.left(cut));
}

bool GameDirGuard::folderInside(const QString &folder) const
{
    const auto hit = m_folderCache.constFind(folder);
    if (hit != m_folderCache.constEnd())
        return *hit;
    const QString native = QDir::cleanPath(FileAccess::nativePath(folder));
    const bool inside = insideResolved(resolveParent(native + QStringLiteral("/x")));
    m_folderCache.insert(folder, inside);
    return inside;
}

bool GameDirGuard::containsFolder(const QString &path) const
{
    if (!contains(path))
        return false;
    const QFileInfo fi(QDir::cleanPath(FileAccess::nativePath(path)));
    if (!fi.exists())
        return false;
    const QString canon = fi.canonicalFilePath();
    return canon != m_canonical && insideResolved(canon) && !fi.isSymLink();
}
