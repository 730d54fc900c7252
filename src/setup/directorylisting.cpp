/*
 * Prepares data for choosing a directory: it normalizes paths, finds the drive root that holds a
 * folder, builds the rows to show and returns the chosen path. Trailing separators are removed
 * everywhere except on a bare drive root.
 */
#include "setup/directorylisting.h"

#include "core/errors.h"
#include "core/fileaccess.h"
#include "platform/drives.h"

#include <QDir>

#include <cerrno>

namespace DirectoryListing {

namespace {

// Examples: "C:\dir\\" becomes "C:\dir", "C:\" stays as it is, and "/" stays because the loop
// needs more than one character.
QString withoutTrailingSeparator(QString p)
{
    while (p.size() > 1 && (p.endsWith(u'/') || p.endsWith(u'\\'))) {
        if (p.size() == 3 && p.at(1) == u':')
            break; // "C:\" keeps its separator
        p.chop(1);
    }
    return p;
}

} // namespace

QStringList DriveRoots()
{
    return Drives::Roots();
}

// Keeps the longest matching root, so roots "/" and "/mnt/usb/" with the folder "/mnt/usb/a" give
// "/mnt/usb"; no match gives an empty string.
QString DriveOf(const QString &dir, const QStringList &roots)
{
    QString best;
    for (const QString &r : roots) {
        const QString rs = withoutTrailingSeparator(r);
        // A root that still ends in a separator ("/" or "C:\") is matched as a plain prefix; any
        // other root needs a separator after it, so "/mnt/usb" does not claim "/mnt/usb2".
        const bool isRoot = rs.endsWith(u'/') || rs.endsWith(u'\\');
        const bool inside =
            dir.compare(rs, Qt::CaseSensitive) == 0 || dir.startsWith(isRoot ? rs : rs + QDir::separator());
        if (inside && rs.size() > best.size())
            best = rs;
    }
    return best;
}

QString NormalizedDirectory(const QString &dir)
{
    QString p = QString(dir).replace(u'\\', u'/'); // also a directory typed the Windows way
    // A relative folder is resolved against FileAccess::currentDir, with "." and ".." collapsed.
    p = QDir::cleanPath(QDir(FileAccess::currentDir()).absoluteFilePath(p));
    p = FileAccess::nativePath(p);
    return withoutTrailingSeparator(QDir::toNativeSeparators(p));
}

QList<DirListEntry> Entries(const QString &current, const QString &driveRoot)
{
    QList<DirListEntry> out;
    const QString root = driveRoot.isEmpty() ? current : driveRoot;
    // With root "C:\" and current "C:\a\b" the rows are "C:\" at indent 0, "C:\a" at 1 and
    // "C:\a\b" at 2, followed by the subfolders of "C:\a\b" at 3. An empty driveRoot leaves only
    // the current folder's row above its subfolders.
    out.append({root, root, 0, true});
    if (current != root) {
        QString rest = current.mid(root.size());
        const QChar sep = QDir::separator();
        if (rest.startsWith(sep))
            rest.remove(0, 1);
        QString path = root;
        int indent = 1;
        for (const QString &part : rest.split(sep, Qt::SkipEmptyParts)) {
            path = (path.endsWith(sep) ? path : path + sep) + part;
            out.append({path, part, indent++, true});
        }
    }
    const int childIndent = out.back().indent + 1;
    QStringList subdirs = FileAccess::entries(current, QStringLiteral("*"), FileAccess::Dirs);
    // Sorted without regard to case, so "apps" comes before "Bin".
    std::sort(subdirs.begin(), subdirs.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    const QString base = current.endsWith(QDir::separator()) ? current : current + QDir::separator();
    for (const QString &name : subdirs)
        out.append({base + name, name, childIndent, false});
    return out;
}

QString ResultPath(const QString &current, const QStringList &roots)
{
    for (const QString &r : roots)
        if (withoutTrailingSeparator(r) == current)
            return current.endsWith(QDir::separator()) ? current : current + QDir::separator();
    return current;
}

void RequireDirectory(const QString &dir)
{
    if (FileAccess::dirExists(dir))
        return;
    // ENOTDIR when something other than a folder has that name, ENOENT when nothing does.
    const int err = FileAccess::exists(dir) ? ENOTDIR : ENOENT;
    throw IoError(QStringLiteral("%1: %2").arg(dir, qt_error_string(err)));
}

} // namespace DirectoryListing
