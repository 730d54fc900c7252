#pragma once

#include <QString>

#include <zip.h>

// The file of an archive that is being written, as a libzip source: libzip reads the old
// archive through it and writes the new one into a QSaveFile, which takes the archive's
// name only when it is complete. Written unbuffered, every write checked, and put on the
// disk before the rename: a full disk fails the write where it happens (a buffered
// QSaveFile may report a commit whose last flush failed as done), and a crash never
// leaves half an archive, or a whole one whose bytes are not on the disk yet, in place of
// the old one. Any failure, or a discarded archive, leaves the old archive as it was and
// no temporary file behind.
//
// A read-only archive is refused (as Windows refuses to replace it); a folder of that
// name too.
namespace ZipSaveFileSource {

// A source for zip_open_from_source on the archive at nativePath (which need not exist
// yet); null, with the reason in error, when it cannot be made. The archive that opens
// it takes it over.
zip_source_t *create(const QString &nativePath, zip_error_t *error);

} // namespace ZipSaveFileSource
