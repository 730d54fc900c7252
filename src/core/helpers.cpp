/*
 * Path and text helpers used across the program: appending a directory separator, measuring a file
 * with a wildcard fallback, splitting paths at their last "\" or "/", trimming, and detecting
 * control characters. ExtractFileName and ExtractFilePath share lastSeparator, so together they
 * always rebuild the original path, and FileSizeOf uses them to split a pattern into folder and
 * name.
 */
#include "core/helpers.h"

#include "core/fileaccess.h"

#include <QFileInfo>

#include <algorithm>

QString WithTrailingBackslash(const QString &path)
{
    if (path.isEmpty() || path.endsWith(u'\\') || path.endsWith(u'/'))
        return path;
    return path + QChar(DirSeparator);
}

qint64 FileSizeOf(const QString &path)
{
    if (path.isEmpty())
        return -1;
    // On Linux "*" and "?" are ordinary characters of a file name: an entry of exactly
    // that name is the first match, before the name is taken as a pattern.
    const QFileInfo fi(FileAccess::nativePath(path));
    if (fi.exists())
        return fi.isDir() ? 0 : fi.size();
    const QString name = ExtractFileName(path);
    if (name.contains(u'*') || name.contains(u'?')) {
        const QString dir = ExtractFilePath(path);
        // An empty folder part lists ".", yet dir + found.first() stays relative, which resolves
        // to that same folder.
        const QStringList found = FileAccess::entries(dir.isEmpty() ? QStringLiteral(".") : dir, name);
        if (found.isEmpty())
            return -1;
        const QFileInfo first(FileAccess::nativePath(dir + found.first()));
        return first.isDir() ? 0 : first.size();
    }
    return -1;
}

QString RemoveFirst(const QString &sub, const QString &text)
{
    if (sub.isEmpty())
        return text;
    const qsizetype i = text.indexOf(sub, 0, Qt::CaseSensitive);
    if (i < 0)
        return text;
    QString out = text;
    out.remove(i, sub.size());
    return out;
}

static qsizetype lastSeparator(const QString &path)
{
    // lastIndexOf gives -1 when absent, so "readme" yields -1: the name becomes the whole path and
    // the folder part empty. For "a\b/c.txt" it yields 3.
    return std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
}

QString ExtractFileName(const QString &path)
{
    return path.mid(lastSeparator(path) + 1);
}

QString ExtractFilePath(const QString &path)
{
    return path.left(lastSeparator(path) + 1);
}

QString ExtractFileExt(const QString &path)
{
    const QString name = ExtractFileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // "dir.v2\file" has no dot in its name, so it has no extension; ".ini" is all extension.
    return dot < 0 ? QString() : name.mid(dot);
}

bool HasControlCharacter(QStringView text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

QString TrimBlanks(const QString &text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    // DEL (0x7F) is kept here, unlike HasControlCharacter.
    while (b < e && text[b].unicode() <= 0x20)
        ++b;
    while (e > b && text[e - 1].unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}
