#pragma once

#include <QString>

// The rules about archive member paths ("\" or "/" as folder separator), in one place:
// the one normal form every rule is applied to, the check that keeps a member inside the
// folder it is extracted to, and how a member path is compared and shown.
namespace ZipMemberName {

// Where a member lands below the base folder: FileAccess::normalRelativePath ("\"
// separators, no "." and no empty components; ".." stays, for unsafeReason to refuse).
QString normalForm(const QString &memberPath);

// Why a member path must not be written under a base folder ("..", an absolute path, a
// drive letter, a colon, a device name, a control character, DEL included), or empty
// when it is safe. Judged on the normal form, the place the extractor writes to.
QString unsafeReason(const QString &memberPath);

// Two member paths name one member, as Windows sees them, when these are equal:
// case-folded, "\" as separator.
QString key(const QString &memberPath);

// A member path as it can be shown in a message: control characters made visible
// ("\x0a"), so a hostile name cannot break a message or a line of text.
QString printable(const QString &memberPath);

} // namespace ZipMemberName
