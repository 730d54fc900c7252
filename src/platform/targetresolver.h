#pragma once

#include "core/fileaccess.h"

#include <QHash>
#include <QString>

// Finds where extracted members land below the base folder. Existing folders and files
// are found by the file access layer's one spelling rule (an existing INTRFACE/ is used
// for "intrface\"; of "SND/" and "snd/" the one spelt exactly, else the lowest), so a
// member lands where the install plan, the backup and the removal look for it; each
// folder is listed once per operation, however many members go into it.
class TargetResolver
{
public:
    // exactNames: every name is taken as it is stored, never matched to another spelling.
    TargetResolver(const QString &nativeBase, bool exactNames);

    // The native folder for a "\"-separated relative folder, created when missing; empty,
    // with the reason in error, when it cannot be had.
    QString folder(const QString &relative, QString *error);
    // The native path of a name in a folder: the existing entry's own spelling if any.
    QString entry(const QString &nativeFolder, const QString &name, bool *exists);
    // A file of that name now exists in the folder.
    void created(const QString &nativeFolder, const QString &name) { m_listings[nativeFolder].add(name); }

private:
    QString m_base;
    bool m_exactNames;
    QHash<QString, QString> m_folders;                  // relative folder as written -> native path
    QHash<QString, FileAccess::FolderNames> m_listings; // native folder -> its names
};
