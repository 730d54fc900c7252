/*
 * Builds a zip archive with libzip for the selection benchmark. It holds nine fixed mission-like
 * members, among them a 4,000-byte notes member named after the archive, then filler members
 * cycling through eight folder and extension pairs until the total equals memberCount. Each member
 * is added from a heap copy that libzip is told to free. A failed add discards the archive, so
 * nothing is written.
 */
#include "missionarchivegenerator.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <zip.h>

namespace {

bool addMember(zip_t *z, const QString &name, const QByteArray &data)
{
    // At least one byte is allocated so malloc never gets a size of zero; the final 1 passed to
    // zip_source_buffer makes libzip free the copy together with the source.
    void *copy = std::malloc(size_t(std::max<qsizetype>(1, data.size())));
    std::memcpy(copy, data.constData(), size_t(data.size()));
    zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(data.size()), 1);
    if (!src) {
        std::free(copy);
        return false;
    }
    if (zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
        // A source that zip_file_add did not take is still ours to free.
        zip_source_free(src);
        return false;
    }
    return true;
}

} // namespace

bool writeMissionArchive(const QString &path, int memberCount)
{
    QFile::remove(path);
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    // A path ending in "/Keep0.zip" gives "Keep0", so the notes member is Keep0.txt.
    const QString base = path.section(u'/', -1).chopped(4);
    QStringList fixed = {"miss20.mis",
                         "strings/missflag.str",
                         "strings/english/titles.str",
                         "intrface/miss20/english/goals.str",
                         "intrface/miss20/page001.pcx",
                         "intrface/miss20/ra.bin",
                         "dark.gam",
                         "scripts/custom.osm",
                         base + ".txt"};
    bool ok = true;
    for (const QString &f : fixed)
        ok = ok && addMember(z, f, f == base + ".txt" ? QByteArray(4000, 'n') : QByteArray("data"));
    static const char *const folders[] = {"fam/stone/",     "obj/",       "mesh/",          "snd/ambient/",
                                          "books/english/", "obj/txt16/", "fam/wood/full/", "snd/voices/"};
    static const char *const exts[] = {".pcx", ".bin", ".bin", ".wav", ".str", ".gif", ".pcx", ".mp3"};
    // With 3,000 requested and nine fixed members, i runs from 0 to 2990, adding 2,991 fillers; i
    // = 10 gives k = 2 and "mesh/member10.bin".
    for (int i = 0; ok && i + fixed.size() < memberCount; ++i) {
        const int k = i % 8;
        ok = addMember(z, QStringLiteral("%1member%2%3").arg(folders[k]).arg(i).arg(exts[k]), QByteArray("x"));
    }
    if (!ok) {
        zip_discard(z);
        return false;
    }
    return zip_close(z) == 0;
}
