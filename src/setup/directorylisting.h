#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the directory picker lists, without any widget: the open path from its drive
// root down to the current directory, then the current directory's subdirectories.

struct DirListEntry
{
    QString path;  // full path, without a trailing separator except at a root
    QString label; // what the list shows
    int indent = 0;
    bool open = false; // part of the open path (the current directory and its parents)
};

namespace DirectoryListing {

// The drive list: on Linux the root, the home folder and the mounted volumes that hold
// files (pseudo file systems left out), each without a trailing separator except "/";
// on Windows the drive roots ("C:\").
QStringList DriveRoots();

// The root of the drive list that holds dir: the longest root that is dir or one of its
// parents; empty when none does.
QString DriveOf(const QString &dir, const QStringList &roots);

// A directory the user named, as the picker holds it: absolute (relative names start
// at the process's current directory), separators native, letter case as on disk,
// "." and ".." resolved, no trailing separator except at the root of a drive.
QString NormalizedDirectory(const QString &dir);

// The entries for the current directory under the given drive root: the root, each
// directory on the way down (indented one more each), the current directory (open)
// and its subdirectories, sorted by name without regard to case.
QList<DirListEntry> Entries(const QString &current, const QString &driveRoot);

// The directory the picker hands back: a drive root with its trailing separator, any
// other directory without one.
QString ResultPath(const QString &current, const QStringList &roots);

// Throws IoError with the operating system's text when dir is no existing directory.
void RequireDirectory(const QString &dir);

} // namespace DirectoryListing
