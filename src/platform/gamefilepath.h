#pragma once

#include <QByteArray>
#include <QString>

// A path as it goes into a text file that the game or the editor reads (install.cfg,
// the editor script): in the form the game finds it by and in the code page it reads.
struct GameFilePath
{
    QString text;     // on Windows the path itself; under Wine its drive form
    QByteArray bytes; // text in the game's code page
    QString warning;  // for the player when the game may not find the path; else empty
};

// The path for a file in the game folder gameDir (which decides the Wine prefix, see
// WinePrefix::forFolder): under Wine the drive of the prefix that holds it, else the
// Unix path with a warning. Raises UnencodableTextError, naming fileName, the code page,
// the characters and the path, when the game's code page cannot hold the path: the
// caller has changed nothing yet.
GameFilePath PathForGameFile(const QString &gameDir, const QString &path, const QString &fileName);

// A text that is no path (a mission file named in the editor script) in the game's code
// page, with the same refusal; shownPath is the path named in it.
QByteArray TextForGameFile(const QString &text, const QString &fileName, const QString &shownPath);

// A path read from such a file, or from the marker file, in whichever form it was
// written (a Unix path, C:\..., Z:\...), as a path on this system. A path on a drive the
// game folder's prefix does not have comes back as it was.
QString PathFromGameFile(const QString &gameDir, const QString &written);
