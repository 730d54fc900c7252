/*
 * Builds archive fixtures and small helpers for tests. ZIP files come either from libzip or, byte
 * by byte, from makeRawZip, so that tests can set flags, methods, extra fields and claimed sizes
 * freely. 7-Zip files come from libarchive's writer or from the external bsdtar tool. The rest
 * reads and writes files, finds the program and source folders, builds a prefix folder with drive
 * links, and sets an environment variable for one scope.
 */
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <archive.h>
#include <archive_entry.h>
#include <zip.h>
#include <zlib.h>

namespace TestSupport {

bool makeZip(const QString &path, const QList<FixtureMember> &members, int method)
{
    // The old file is removed first, so a failed build leaves no stale archive at path.
    QFile::remove(path);
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const FixtureMember &m : members) {
        const QByteArray name = m.name.toUtf8();
        zip_int64_t idx;
        if (m.directory) {
            idx = zip_dir_add(z, name.constData(), ZIP_FL_ENC_GUESS);
        } else {
            // libzip keeps (and frees) no buffer of length 0: an empty member gets none.
            void *copy = m.data.isEmpty() ? nullptr : malloc(size_t(m.data.size()));
            if (copy)
                memcpy(copy, m.data.constData(), size_t(m.data.size()));
            zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(m.data.size()), copy ? 1 : 0);
            // When the source could not be made, libzip did not take the copy, so it is freed
            // here; zip_discard drops the archive without writing anything.
            if (!src) {
                free(copy);
                zip_discard(z);
                return false;
            }
            idx = zip_file_add(z, name.constData(), src, ZIP_FL_ENC_GUESS | ZIP_FL_OVERWRITE);
            // A failed zip_file_add leaves the source with the caller, hence zip_source_free.
            if (idx < 0) {
                zip_source_free(src);
                zip_discard(z);
                return false;
            }
            // Compression is set per member; a flag value of 0 asks for the method's default
            // level.
            zip_set_file_compression(z, zip_uint64_t(idx), method, 0);
        }
        // This is reached when a directory entry could not be added.
        if (idx < 0) {
            zip_discard(z);
            return false;
        }
        // A zero value keeps libzip's own time stamp; otherwise the low 16 bits are passed as the
        // DOS time and the high 16 bits as the date.
        if (m.dosDateTime != 0)
            zip_file_set_dostime(z, zip_uint64_t(idx), zip_uint16_t(m.dosDateTime & 0xFFFF),
                                 zip_uint16_t(m.dosDateTime >> 16), 0);
    }
    // Nothing is written until zip_close, so a write failure shows up only here.
    return zip_close(z) == 0;
}

bool make7zOf(const QString &path, const QList<SevenZipMember> &members, const char *method)
{
    QFile::remove(path);
    archive *a = archive_write_new();
    // The && chain stops at the first failed step, and the member loop then writes nothing.
    bool ok = archive_write_set_format_7zip(a) == ARCHIVE_OK &&
              archive_write_set_format_option(a, "7zip", "compression", method) == ARCHIVE_OK &&
              archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const SevenZipMember &m : members) {
        if (!ok)
            break;
        archive_entry *e = archive_entry_new();
        const QByteArray name = m.name.toUtf8();
        archive_entry_copy_pathname(e, name.constData());
        // A fixed time stamp keeps the archive's bytes the same from run to run.
        archive_entry_set_mtime(e, 1700000000, 0);
        if (m.directory) {
            archive_entry_set_filetype(e, AE_IFDIR);
            archive_entry_set_perm(e, 0755);
        } else if (m.link) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_perm(e, 0777);
            // A link member keeps its target in data.
            archive_entry_copy_symlink(e, m.data.constData());
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            archive_entry_set_size(e, m.data.size());
        }
        ok = archive_write_header(a, e) == ARCHIVE_OK;
        // Only non-empty regular files carry data, and the write must return exactly the size set
        // in the header.
        if (ok && !m.directory && !m.link && !m.data.isEmpty())
            ok = archive_write_data(a, m.data.constData(), size_t(m.data.size())) == m.data.size();
        archive_entry_free(e);
    }
    // Close runs even after an earlier failure, so the archive is always released.
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

bool make7z(const QString &path, const QList<FixtureMember> &members, const char *method)
{
    QList<SevenZipMember> list;
    for (const FixtureMember &m : members)
        list.append(SevenZipMember{m.name, m.data, false, m.directory});
    return make7zOf(path, list, method);
}

bool bsdtar7z(const QString &folder, const QString &archive, QString *error)
{
    const QString bsdtar = QStandardPaths::findExecutable(QStringLiteral("bsdtar"));
    // A missing tool fails with an explanation when error is given.
    if (bsdtar.isEmpty()) {
        if (error)
            *error = QStringLiteral("bsdtar is not installed (Debian package libarchive-tools)");
        return false;
    }
    QFile::remove(archive);
    QProcess p;
    p.setWorkingDirectory(folder);
    // Names are relative to folder because the tool runs there; hidden entries are included, while
    // . and .. are not.
    const QStringList files = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    p.start(bsdtar,
            QStringList{QStringLiteral("--format"), QStringLiteral("7zip"), QStringLiteral("-cf"), archive} + files);
    // Waits up to 60 seconds; on a timeout, a crash or a non-zero exit, the tool's error output
    // becomes the error text.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

namespace {

// Appends the low 16 bits of v, low byte first; put16(b, 0x1234) appends 0x34 then 0x12, and put32
// and put64 chain it the same way.
void put16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void put32(QByteArray &b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void put64(QByteArray &b, quint64 v)
{
    put32(b, quint32(v & 0xFFFFFFFFu));
    put32(b, quint32(v >> 32));
}

} // namespace

QByteArray aesExtraField()
{
    QByteArray e;
    put16(e, 0x9901);
    // The data size of 7 covers what follows: version 2 bytes, vendor 2, strength 1, method 2.
    put16(e, 7);
    put16(e, 2); // AE-2
    e.append("AE", 2);
    e.append(char(3)); // 256-bit
    put16(e, 8);       // the method under the encryption: deflate
    return e;
}

bool makeRawZip(const QString &path, const QList<RawMember> &members)
{
    QByteArray out;
    QByteArray directory;
    const quint32 dos = (quint32(40) << 25) | (1u << 21) | (1u << 16); // 2020-01-01
    for (const RawMember &m : members) {
        // A non-negative claimedSize replaces only the stated uncompressed size, while the
        // compressed size and the bytes written are always the real data.
        const quint64 size = m.claimedSize >= 0 ? quint64(m.claimedSize) : quint64(m.data.size());
        // Sizes that do not fit the 32-bit fields set both fields to all ones, add a ZIP64 record
        // holding the uncompressed then the compressed size as 8 bytes each, and raise the needed
        // version to 45.
        const bool big = size >= 0xFFFFFFFFu;
        QByteArray extra = m.extra;
        if (big) {
            put16(extra, 0x0001);
            put16(extra, 16);
            put64(extra, size);
            put64(extra, quint64(m.data.size()));
        }
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(m.data.constData()), uInt(m.data.size())));
        // The local header's offset is kept for this member's central directory entry.
        const quint32 offset = quint32(out.size());
        // Writes the fields that the local header and the central directory entry share, in the
        // same order.
        auto common = [&](QByteArray &b) {
            put16(b, m.method);
            put32(b, dos);
            put32(b, crc);
            put32(b, big ? 0xFFFFFFFFu : quint32(m.data.size()));
            put32(b, big ? 0xFFFFFFFFu : quint32(size));
            put16(b, quint32(m.name.size()));
            put16(b, quint32(extra.size()));
        };
        put32(out, 0x04034b50);
        put16(out, big ? 45 : 20);
        put16(out, m.flags);
        common(out);
        out += m.name;
        out += extra;
        out += m.data;

        // The central directory is collected alongside the local entries and appended after all of
        // them.
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, big ? 45 : 20);
        put16(directory, m.flags);
        common(directory);
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += m.name;
        directory += extra;
    }
    // The end record follows the directory: disk numbers 0, the member count twice, the
    // directory's size and offset, and no comment.
    const quint32 at = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(members.size()));
    put16(out, quint32(members.size()));
    put32(out, quint32(directory.size()));
    put32(out, at);
    put16(out, 0);
    return writeFile(path, out);
}

bool writeFile(const QString &path, const QByteArray &data)
{
    // The parent folders are created first; if that fails, the open below fails too.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // True only when every byte was written.
    return f.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QString programDir()
{
    // The environment variable wins; otherwise ../bin beside the test is used only if it holds
    // Mslanguage.dat, and an empty string means the folder was not found.
    const QString given = qEnvironmentVariable("MB_PROGRAM_DIR");
    if (!given.isEmpty())
        return given;
    // A test started by hand, outside ctest: the build keeps the tests' folder beside the
    // program's.
    const QDir beside(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
    return beside.exists(QStringLiteral("Mslanguage.dat")) ? beside.canonicalPath() : QString();
}

QString sourceDir()
{
    const QString given = qEnvironmentVariable("MB_SOURCE_DIR");
    // The build-time source path is the fallback.
    return given.isEmpty() ? QStringLiteral(MB_TEST_SOURCE_DIR) : given;
}

bool makeWinePrefix(const QString &root, const QList<QPair<QString, QString>> &drives)
{
    // Creates the drive_c and dosdevices folders, then one link per name and target pair;
    // QFile::link does not overwrite an existing entry, so a repeated name fails the call.
    if (!QDir().mkpath(root + QStringLiteral("/drive_c")) || !QDir().mkpath(root + QStringLiteral("/dosdevices")))
        return false;
    for (const auto &[name, target] : drives)
        if (!QFile::link(target, root + QStringLiteral("/dosdevices/") + name))
            return false;
    return true;
}

// The old value and whether the variable was set are saved before it changes; a null value unsets
// the variable, while an empty non-null value sets it empty.
ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char *name, const QByteArray &value)
    : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    // A variable that was unset before is removed again rather than left empty.
    if (m_had)
        qputenv(m_name.constData(), m_old);
    else
        qunsetenv(m_name.constData());
}

} // namespace TestSupport
