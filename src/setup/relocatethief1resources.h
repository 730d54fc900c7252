#pragma once

#include <QString>

// Offers to move Thief 1's resource files (*.crf) of the game directory into its new
// subfolder "crfs" and to point install.cfg's resname_base line there. Called by the
// setup dialog's OK when the Thief 1 directory (ending in its separator) has no "crfs"
// folder; the dialog goes on whatever the answer.
void RelocateThief1Resources(const QString &thief1Dir);
