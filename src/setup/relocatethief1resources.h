#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// Shows the busy cursor for as long as the returned object lives. The window side
// supplies it (a CursorGuard); the file work here stays free of widgets.
using BusyCursorFactory = std::function<std::shared_ptr<void>()>;

// Offers to move Thief 1's resource files (*.crf) of the game directory into its new
// subfolder "crfs" and to point install.cfg's resname_base line there. Called by the
// setup dialog's OK when the Thief 1 directory (ending in its separator) has no "crfs"
// folder; the dialog goes on whatever the answer.
//
// Under Wine the new place is written as the game's prefix names it (C:\Games\...,
// Z:\home\...); where no drive of the prefix holds it the Unix path is written and a
// warning says that the game may not find it. A path the game's code page cannot hold
// is refused (UnencodableTextError) before anything changes.
//
// The previous install.cfg is kept as "OLDinstall.cfg". The new install.cfg is written
// whole before any resource file moves, so a failure (IoError) never leaves the game
// with its files in "crfs" and a configuration that does not name that folder.
void RelocateThief1Resources(const QString &thief1Dir, const BusyCursorFactory &busyCursor = {});

// The text of install.cfg with every line that contains "resname_base" pointing first to
// firstPlace, the folder "crfs" as the game names it (see PathForGameFile) in the code
// page it reads; the places after the line's first "+" are kept. Other lines keep their
// bytes; every line ends in CR LF.
QByteArray RelocatedInstallCfg(const QByteArray &installCfg, const QByteArray &firstPlace);
