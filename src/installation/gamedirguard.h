#pragma once

#include <QHash>
#include <QString>

// Answers whether a path lies inside a game folder once every folder on its way is
// resolved (symbolic links included), so that nothing a marker file or an archive names
// can make the program write or delete outside the game folder.
class GameDirGuard
{
public:
    explicit GameDirGuard(const QString &gameDir);

    // Is the entry that path names inside the game folder (and not the folder itself)?
    // The folders on its way are resolved as far as they exist; the last component
    // itself may be a link (deleting a link removes the link only). Paths holding a ".."
    // component or control characters are never inside.
    bool contains(const QString &path) const;
    // Like contains, for a folder that may be removed: the folder itself must resolve
    // inside the game folder.
    bool containsFolder(const QString &path) const;

    const QString &canonicalGameDir() const { return m_canonical; }

private:
    bool insideResolved(const QString &resolved) const;
    bool folderInside(const QString &folder) const;
    QString m_canonical;
    // Folders already resolved in this operation (links do not change meanwhile).
    mutable QHash<QString, bool> m_folderCache; // no trailing separator; empty when the game folder does not exist
};
