#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <zip.h>

namespace TestSupport {

bool makeZip(const QString &path, const QList<FixtureMember> &members, int method)
{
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
            if (!src) {
                free(copy);
                zip_discard(z);
                return false;
            }
            idx = zip_file_add(z, name.constData(), src, ZIP_FL_ENC_GUESS | ZIP_FL_OVERWRITE);
            if (idx < 0) {
                zip_source_free(src);
                zip_discard(z);
                return false;
            }
            zip_set_file_compression(z, zip_uint64_t(idx), method, 0);
        }
        if (idx < 0) {
            zip_discard(z);
            return false;
        }
        if (m.dosDateTime != 0)
            zip_file_set_dostime(z, zip_uint64_t(idx), zip_uint16_t(m.dosDateTime & 0xFFFF),
                                 zip_uint16_t(m.dosDateTime >> 16), 0);
    }
    return zip_close(z) == 0;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QString programDir()
{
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
    return given.isEmpty() ? QStringLiteral(MB_TEST_SOURCE_DIR) : given;
}

} // namespace TestSupport
