#pragma once

#include <QString>

// The directory separator that directories the user names carry at their end:
// "\" on Windows, "/" on Linux. Archive member paths appended to such a directory
// keep their "\"; the file access layer makes the whole path native.
#ifdef Q_OS_WIN
inline constexpr char16_t DirSeparator = u'\\';
#else
inline constexpr char16_t DirSeparator = u'/';
#endif

// The path unchanged when it is empty or already ends in a separator ("\" or, on
// Linux, "/"), else the path with the directory separator appended.
QString WithTrailingBackslash(const QString &path);

// The size in bytes of the first file system entry that matches the path (a wildcard
// pattern in its last component is allowed), -1 when nothing matches. A folder counts
// as an entry of size 0. An entry whose name is exactly the last component comes first.
// (64 bits wide: an archive above 2 GiB keeps its true size.)
qint64 FileSizeOf(const QString &path);

// The text with the first occurrence of sub deleted (exact, case-sensitive);
// the text unchanged when sub does not occur.
QString RemoveFirst(const QString &sub, const QString &text);

// The file-name part of a path: everything after the last "\" or "/".
QString ExtractFileName(const QString &path);
// The folder part of a path, with its trailing separator: everything up to and
// including the last "\" or "/".
QString ExtractFilePath(const QString &path);
// The extension of a path's file name, with its dot; empty when there is none.
QString ExtractFileExt(const QString &path);
// Leading and trailing blanks and control characters removed (characters <= U+0020).
QString TrimBlanks(const QString &text);
// Whether a text holds a C0 control character or DEL: no name that the program writes,
// starts or shows may (a line break or a NUL would change what it means).
bool HasControlCharacter(QStringView text);
