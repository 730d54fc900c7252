#pragma once

#include <QChar>
#include <QList>
#include <QString>

// One drive letter of a Wine prefix and the Unix folder it stands for.
struct WineDrive
{
    QChar letter;   // lower case, as in the prefix's dosdevices folder
    QString folder; // canonical, without a trailing "/" (the root is "/")
};

// A path as a Windows program in the prefix is given it.
struct WindowsPath
{
    QString text;
    // False when no drive of the prefix holds the path: text is then the Unix path, which
    // the game finds only while its current drive happens to map "/".
    bool reachable = false;
};

// The Wine prefix a Windows program runs in, and the drive letters it gives the program:
// the links named "c:" to "z:" in its dosdevices folder. Widget-free; Windows itself has
// no prefixes and uses paths as they are.
class WinePrefix
{
public:
    // The prefix that holds the path: the nearest folder above it that holds both
    // "drive_c" and "dosdevices". Empty when there is none.
    static QString holding(const QString &path);
    // The prefix a Windows program in the folder runs in: the prefix holding the folder,
    // else the environment's WINEPREFIX, else ~/.wine (Wine's own choice).
    static WinePrefix forFolder(const QString &folder);

    explicit WinePrefix(const QString &root);

    const QString &root() const { return m_root; }
    // The drives, in letter order. A prefix that does not exist yet has the drives Wine
    // gives a new one: C: on its drive_c and Z: on "/".
    const QList<WineDrive> &drives() const { return m_drives; }

    // The Windows form of a Unix path: the drive whose folder holds the path (the
    // nearest one when several do, so C:\Games\Thief rather than Z:\home\...\Games\Thief),
    // its letter, ":" and the rest with "\" separators. A trailing separator is kept.
    WindowsPath toWindows(const QString &unixPath) const;
    // Any form back to a Unix path: a drive path ("C:\...", "c:/...", "\\?\C:\...")
    // through the drive's folder, with the letter case found on disk; a Unix path or a
    // path on a drive the prefix does not have comes back unchanged.
    QString toUnix(const QString &path) const;

private:
    QString m_root;
    QList<WineDrive> m_drives;
};
