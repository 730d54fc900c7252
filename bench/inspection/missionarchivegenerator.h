#pragma once

#include <QString>

// Writes a mission archive of about the given number of members with the layout of a
// real fan mission (textures, meshes, objects, sounds, books, interface files, a
// titles file, a mission file and notes named like the archive). Returns false when it
// could not be written.
bool writeMissionArchive(const QString &path, int memberCount);
