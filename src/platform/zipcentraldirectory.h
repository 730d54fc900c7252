#pragma once

#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <functional>

// What libzip does not show of an archive's central directory, read from the raw bytes.
namespace ZipCentralDirectory {

// Indices, in central-directory order, of the entries whose stored name holds a NUL
// byte. libzip turns such a byte into a blank when it reads the name, so it can only be
// seen in the raw directory. An archive this cannot parse gives an empty set: libzip
// has read it already, and it is only this extra check that is skipped.
QSet<quint64> entriesWithNulInName(const QString &nativePath);

// An entry of a central directory as it is stored.
struct PlainEntry
{
    QByteArrayView name;      // the stored name: ASCII, no NUL
    quint64 uncompressedSize; // the size the entry claims
    quint8 madeBySystem;      // the high byte of "version made by": 0 is DOS
    quint32 externalAttributes;
};

// Reads the central directory of an ordinary archive straight from its bytes and calls
// onEntry for each entry, in directory order, until it returns false; true when the
// directory was read so. libzip parses every entry into its own structures before the
// first name can be asked for, which is most of the time of a scan of many archives.
//
// Anything out of the ordinary gives false before any entry is passed on, and the caller
// asks libzip instead: an archive that is not exactly end record, directory and data in
// the usual order (a comment, a self-extractor's stub, zip64, more than one disk, a gap),
// an entry that does not fit, a name beyond ASCII, with a NUL or with a Unicode path
// field, malformed extra fields. What passes is read by libzip the same way.
bool forEachPlainEntry(const QString &nativePath, qint64 size, const std::function<bool(const PlainEntry &)> &onEntry);

} // namespace ZipCentralDirectory
