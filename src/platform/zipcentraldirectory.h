#pragma once

#include <QSet>
#include <QString>

// What libzip does not show of an archive's central directory, read from the raw bytes.
namespace ZipCentralDirectory {

// Indices, in central-directory order, of the entries whose stored name holds a NUL
// byte. libzip turns such a byte into a blank when it reads the name, so it can only be
// seen in the raw directory. An archive this cannot parse gives an empty set: libzip
// has read it already, and it is only this extra check that is skipped.
QSet<quint64> entriesWithNulInName(const QString &nativePath);

} // namespace ZipCentralDirectory
