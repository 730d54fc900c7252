/*
 * Writes deterministic mission archives with libzip for the benchmarks. generate creates numbered
 * folders and spreads the archives over them in turn. For each archive it asks missionMembers for
 * a member list and stores each member through add as short random, uncompressed content. All
 * lists and contents are drawn from one generator seeded by seed, so the same count and seed
 * always give the same library. missionTitle seeds its own generator from the index, so a title
 * depends only on that number and can be used without writing any archive.
 */
#include "missionlibrary.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <zip.h>

#include <cstring>

namespace MissionLibrary {

namespace {

const char *const kWords[] = {"Cold",  "Feet",      "Into",   "the",       "Maw",     "Heist",  "Night",   "Keeper",
                              "Tower", "Ashes",     "Return", "Cathedral", "Thieves", "Guild",  "Rumble",  "Lost",
                              "City",  "Bonehoard", "Down",   "Docks",     "Mage",    "Escape", "Shadow",  "Of",
                              "Glass", "Hammer",    "Pagan",  "Well",      "Sorrow",  "Blind",  "Silence", "Baron",
                              "Manor", "Crypt",     "Lord",   "Ring",      "Iron",    "Clock",  "Whisper", "Vault"};
const char *const kSounds[] = {"door", "step", "guard", "ambient", "bell", "drip", "wind", "scream", "lever", "coin"};

void add(zip_t *z, const QByteArray &name, QRandomGenerator &rng, qint64 &bytes)
{
    // The content is 0 to 47 random lowercase letters. At least one byte is allocated, and with
    // freep set to 1 the zip source takes ownership of the buffer.
    const int len = int(rng.bounded(48));
    void *buf = std::malloc(size_t(std::max(1, len)));
    for (int i = 0; i < len; ++i)
        static_cast<char *>(buf)[i] = char('a' + rng.bounded(26));
    zip_source_t *src = zip_source_buffer(z, buf, zip_uint64_t(len), 1);
    // ZIP_FL_OVERWRITE replaces a member of the same name. If adding fails, freeing the source
    // here also frees the buffer.
    const zip_int64_t idx = zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) {
        zip_source_free(src);
        return;
    }
    // Members are stored uncompressed, and bytes counts their contents only.
    zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_STORE, 0);
    bytes += len;
}

// The member list of one mission, in the order a packer might have stored it.
QList<QByteArray> missionMembers(QRandomGenerator &rng)
{
    QList<QByteArray> m;
    // The mission number, from 20 to 39, names the mission file, the goals folder and the dbmods
    // file.
    const int miss = 20 + int(rng.bounded(20));
    const QByteArray mn = QByteArray::number(miss);
    m << "readme.txt";
    if (rng.bounded(3) == 0)
        m << "fminfo.xml";
    // There are 10 to 149 sounds, and the index in each name keeps sound names unique.
    for (int i = 0, n = 10 + int(rng.bounded(140)); i < n; ++i)
        m << "snd/" + QByteArray(kSounds[rng.bounded(10)]) + QByteArray::number(i) + ".wav";
    for (int i = 0, n = 5 + int(rng.bounded(60)); i < n; ++i)
        m << "obj/custom" + QByteArray::number(i) + ".bin";
    for (int i = 0, n = int(rng.bounded(40)); i < n; ++i)
        m << "obj/txt16/skin" + QByteArray::number(i) + ".pcx";
    for (int f = 0, families = 1 + int(rng.bounded(5)); f < families; ++f)
        for (int i = 0, n = 5 + int(rng.bounded(40)); i < n; ++i)
            m << "fam/custom" + QByteArray::number(f) + "/tex" + QByteArray::number(i) + ".pcx";
    for (int i = 0, n = int(rng.bounded(15)); i < n; ++i)
        m << "books/english/book" + QByteArray::number(i) + ".str";
    for (int i = 0, n = int(rng.bounded(8)); i < n; ++i)
        m << "mesh/ai" + QByteArray::number(i) + ".bin";
    if (rng.bounded(4) == 0)
        m << "movies/intro.avi";
    m << "intrface/miss" + mn + "/english/goals.str"
      << "intrface/miss" + mn + "/page001.pcx"
      << "intrface/miss" + mn + "/map000.pcx"
      << "strings/english/titles.str"
      << "strings/missflag.str"
      << "dbmods/miss" + mn + ".gam.dml";
    // The mission file somewhere in the list: packers sort in different ways.
    m.insert(qsizetype(rng.bounded(quint32(m.size() + 1))), "miss" + mn + ".mis");
    return m;
}

} // namespace

QString missionTitle(quint32 n)
{
    QRandomGenerator rng(n);
    QString t;
    // A title has 1 to 4 words, and each word is lowercased with a chance of 1 in 4.
    for (int i = 0, words = 1 + int(rng.bounded(4)); i < words; ++i) {
        if (i)
            t += u' ';
        QString w = QString::fromLatin1(kWords[rng.bounded(int(std::size(kWords)))]);
        if (rng.bounded(4) == 0)
            w = w.toLower();
        t += w;
    }
    return t;
}

Library generate(const QString &root, int count, int directoryCount, quint32 seed)
{
    Library lib;
    QRandomGenerator rng(seed);
    for (int d = 0; d < directoryCount; ++d) {
        const QString dir = root + QStringLiteral("/missions%1/").arg(d + 1);
        QDir().mkpath(dir);
        lib.directories << dir;
    }
    for (int i = 0; i < count; ++i) {
        // Archive i goes into folder i mod directoryCount, and the index in the name keeps names
        // unique. For example, archive 4 of three folders goes to missions2 as "<title> 4.zip".
        const QString path =
            lib.directories[i % directoryCount] + missionTitle(quint32(i)) + QStringLiteral(" %1.zip").arg(i);
        int err = 0;
        // ZIP_TRUNCATE replaces any existing archive at the path.
        zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        if (!z)
            continue;
        const QList<QByteArray> members = missionMembers(rng);
        for (const QByteArray &name : members)
            add(z, name, rng, lib.bytes);
        // zip_close writes the archive, and on failure the handle is discarded. The generator
        // draws for this archive are already spent, so later archives come out the same either
        // way.
        if (zip_close(z) != 0) {
            zip_discard(z);
            continue;
        }
        ++lib.archives;
        lib.members += members.size();
    }
    return lib;
}

} // namespace MissionLibrary
