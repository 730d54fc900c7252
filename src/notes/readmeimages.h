#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The pictures an HTML readme shows: only what its own archive holds, or what the
// readme itself carries in a small data: source. Nothing is ever fetched from a network
// or read from the disk outside the archive.

// Each source as the readme writes it (the src of an <img>), with the picture's bytes.
using NotesImages = QHash<QString, QByteArray>;

namespace ReadmeImages {
// A picture larger than this in the archive is not read.
inline constexpr qint64 MaxMemberBytes = 4ll * 1024 * 1024;
// Together, the pictures of one readme read at most this much.
inline constexpr qint64 MaxTotalBytes = 16ll * 1024 * 1024;
// A picture given inside the readme (a data: source) holds at most this much.
inline constexpr qint64 MaxInlineBytes = 64 * 1024;
// Pictures beyond this number show their alternative text only.
inline constexpr int MaxImages = 64;
} // namespace ReadmeImages

// The archive member an image source names, as the member list spells it: the source is
// a relative path from the readme's folder, "/" or "\" between folders, letters compared
// as Windows compares them, percent escapes decoded, a query or fragment ignored. Nothing
// for a source with a scheme (http:, https:, file:, data:, a drive letter ...), one that
// starts at a root ("/", "\", "//host"), one whose ".." would leave the archive, one
// holding a control character, and one that names no member.
std::optional<QString> ReadmeImageMember(const QString &source, const QString &readmeMember,
                                         const QStringList &memberPaths);

// The bytes a data: source carries ("data:image/png;base64,..." or percent-escaped)
// when it is an image of at most ReadmeImages::MaxInlineBytes; nothing otherwise.
std::optional<QByteArray> InlineImageBytes(const QString &source);
