#pragma once

#include "core/gamerecords.h"

#include <QString>

// The checksum text of a file: "$" and the eight lower-case hexadecimal digits of the
// standard CRC-32 of its bytes (the one zip uses). "$00000000" when the file cannot be
// opened, which is also the text of an empty file. A read error after opening raises
// IoError naming the file.
QString FileCrc32(const QString &path);

// "$" and the eight lower-case hexadecimal digits of the value, leading zeros kept.
QString CrcText(quint32 value);

// Whether the archive counts as the one installed in the game: the file-name parts must
// be equal, letter case included; then the archive's size in decimal, or failing that
// its checksum text, must equal the game's identity text. The checksum is computed only
// when the size text differs.
bool IsInstalledArchive(const QString &archivePath, const thiefdata &game);
// The same for records[game] (1 or 2); false for any other number.
bool IsInstalledArchive(const QString &archivePath, const GameRecordTable &records, int game);
