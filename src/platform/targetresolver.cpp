/*
 * Maps "\"-separated relative folders to native folders under a base, creating those that are
 * missing. It caches each answer and each folder's listing. folder() resolves the parent first,
 * recursively, then looks up the last name through entry(). entry() reads a folder from disk only
 * the first time that folder is asked about, so changes made by others after that are not seen.
 */
#include "platform/targetresolver.h"

#include "core/languagetable.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

TargetResolver::TargetResolver(const QString &nativeBase, bool exactNames)
    : m_base(nativeBase), m_exactNames(exactNames)
{
    // Trailing separators are dropped but a lone "/" stays, so "/data//" becomes "/data" and "/"
    // stays "/".
    while (m_base.size() > 1 && (m_base.endsWith(u'/') || m_base.endsWith(u'\\')))
        m_base.chop(1);
}

QString TargetResolver::folder(const QString &relative, QString *error)
{
    if (relative.isEmpty())
        return m_base;
    const QString &key = relative; // each spelling is resolved on its own
    const auto cached = m_folders.constFind(key);
    if (cached != m_folders.constEnd())
        return *cached;
    // For "sound\music" the parent is "sound" and the name is "music"; with no backslash the
    // parent is the base itself.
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
        // A failed creation still counts when the folder exists afterwards.
        if (!made && !QFileInfo(path).isDir()) {
            *error = Lang(Text::ReasonFolderNotCreated).arg(QDir::toNativeSeparators(path));
            return QString();
        }
        m_listings[parent].add(name);
        m_listings.insert(path, {});
    }
    m_folders.insert(key, path);
    return path;
}

QString TargetResolver::entry(const QString &nativeFolder, const QString &name, bool *exists)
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
