#include "inspection/crc32.h"

#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/gamerecords.h"
#include "core/helpers.h"
#include "core/languagetable.h"

#include <QFile>

#include <memory>
#include <zlib.h>

namespace {

// Large blocks keep the read calls few; this size still stays in the CPU cache, so
// zlib's checksum reads the bytes from there right after the copy.
constexpr qint64 kCrcBlockSize = 256 * 1024;

// The file-name part of a path: the text after the last backslash, slash or drive colon.
QString fileNamePart(const QString &path)
{
    const qsizetype cut = std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'), path.lastIndexOf(u':')});
    return path.mid(cut + 1);
}

} // namespace

QString CrcText(quint32 value)
{
    return QLatin1Char('$') + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

QString FileCrc32(const QString &path)
{
    if (path.isEmpty())
        return CrcText(0);
    const QString native = FileAccess::nativePath(path);
    QFile file(native);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return CrcText(0);
    std::unique_ptr<char[]> buffer(new char[kCrcBlockSize]);
    uLong crc = crc32_z(0L, Z_NULL, 0);
    for (;;) {
        const qint64 n = file.read(buffer.get(), kCrcBlockSize);
        if (n < 0)
            throw IoError(Lang(Text::CannotRead).arg(native, file.errorString()));
        if (n == 0)
            break;
        crc = crc32_z(crc, reinterpret_cast<const Bytef *>(buffer.get()), z_size_t(n));
    }
    return CrcText(quint32(crc));
}

bool IsInstalledArchive(const QString &archivePath, const thiefdata &game)
{
    if (fileNamePart(archivePath) != fileNamePart(game.installedArchive))
        return false;
    if (QString::number(FileSizeOf(archivePath)) == game.installedIdentity)
        return true;
    return FileCrc32(archivePath) == game.installedIdentity;
}

bool IsInstalledArchive(const QString &archivePath, const GameRecordTable &records, int game)
{
    if (game < 1 || game > 2)
        return false;
    return IsInstalledArchive(archivePath, records[size_t(game)]);
}
