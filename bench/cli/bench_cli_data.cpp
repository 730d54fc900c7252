// The data of bench/compare.sh, written into folders it names:
//
//   bench_cli_data library ROOT COUNT...   COUNT archives into ROOT/1/, ROOT/2/, ... (one folder each)
//   bench_cli_data program DIR FOLDER...    a set-up settings file in DIR naming the mission folders
//   bench_cli_data bigmission ZIP MB        a mission archive whose mission file is MB megabytes
//   bench_cli_data missions7z DIR COUNT     COUNT solid .7z missions (LZMA2, as bsdtar writes them)
#include "core/inifile.h"
#include "missionlibrary.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <archive.h>
#include <archive_entry.h>
#include <zip.h>

namespace {

// le32 returns v as 4 little-endian bytes.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

// name12 cuts or pads the name with NULs to exactly 12 bytes: "BRLIST" gets 6 NULs and "FILE_TYPE"
// gets 3.
QByteArray name12(const QByteArray &name)
{
    QByteArray n = name.left(12);
    n.append(QByteArray(12 - n.size(), '\0'));
    return n;
}

// A tagged file as the games write it: header, chunks, table of contents at the end.
// The marker chunk comes last, so that finding it takes the whole file.
QByteArray missionFile(qint64 bytes)
{
    // The fixed seed gives the same content for the same size on every run.
    QRandomGenerator rng(42);
    // Brush and object data compress a few times over: runs and repeated words.
    QByteArray filler(qsizetype(bytes), '\0');
    // The filler is runs of 1 to 24 bytes. About two runs in three repeat a letter from A to H and
    // the rest repeat any byte value, with every fourth byte of a run random.
    for (qsizetype i = 0; i < filler.size();) {
        const int run = 1 + int(rng.bounded(24));
        const char c = rng.bounded(3) == 0 ? char(rng.bounded(256)) : char('A' + rng.bounded(8));
        for (int k = 0; k < run && i < filler.size(); ++k, ++i)
            filler[i] = (k % 4 == 3) ? char(rng.bounded(256)) : c;
    }
    QByteArray gam("dark.gam");
    // The GAM_FILE chunk's name is padded with NULs to 256 bytes.
    gam.append(QByteArray(256 - gam.size(), '\0'));
    const QList<QPair<QByteArray, QByteArray>> chunks{
        {"FILE_TYPE", le32(0x31900)}, {"GAM_FILE", gam}, {"BRLIST", filler}, {"SKYOBJVAR", QByteArray(124, '\0')}};
    QByteArray body;
    QByteArray table = le32(quint32(chunks.size()));
    // The header is 12 bytes of fields padded to 268, plus 4 marker bytes, which makes the 272
    // used here.
    const int headerSize = 272;
    for (const auto &[name, data] : chunks) {
        // Offsets count from the start of the file. Each chunk takes a 12-byte name, three 4-byte
        // words and its data, so the first chunk is at 272 and the second at 272 + 24 + 4 = 300.
        const quint32 offset = quint32(headerSize + body.size());
        body += name12(name) + le32(0) + le32(1) + le32(0) + data;
        // The table starts with the chunk count, then 20 bytes per chunk: name, offset and the
        // size of the data alone.
        table += name12(name) + le32(offset) + le32(quint32(data.size()));
    }
    // The first header word is the offset of the table, which sits right after header and body.
    QByteArray header = le32(quint32(headerSize + body.size())) + le32(0) + le32(1);
    header.append(QByteArray(268 - header.size(), '\0'));
    header += QByteArray("\xDE\xAD\xBE\xEF", 4);
    return header + body + table;
}

bool add(zip_t *z, const char *name, const QByteArray &data)
{
    // The data is copied because the source, with freep set to 1, frees its buffer. At least one
    // byte is allocated.
    void *copy = std::malloc(size_t(std::max<qsizetype>(1, data.size())));
    std::memcpy(copy, data.constData(), size_t(data.size()));
    zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(data.size()), 1);
    if (zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(src);
        return false;
    }
    return true;
}

int bigMission(const QString &path, int megabytes)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return 1;
    // The && chain stops at the first member that fails. The mission file is megabytes × 1,048,576
    // bytes.
    const bool ok = add(z, "miss20.mis", missionFile(qint64(megabytes) * 1024 * 1024)) &&
                    add(z, "strings/titles.str", "title_20: \"The Heavy One\"\r\n") &&
                    add(z, "intrface/miss20/goals.str", "goal_0: \"Steal it\"\r\n") &&
                    add(z, "readme.txt", "A mission with a large mission file.\r\n");
    if (!ok || zip_close(z) != 0) {
        zip_discard(z);
        return 1;
    }
    return 0;
}

// Bytes that compress about as well as mission data does.
QByteArray payload(QRandomGenerator &rng, qsizetype size)
{
    // The bytes take only 64 values, so they compress well.
    QByteArray b(size, Qt::Uninitialized);
    for (char &c : b)
        c = char(rng.bounded(64));
    return b;
}

bool write7z(const QString &path, const QList<QPair<QString, QByteArray>> &members)
{
    archive *a = archive_write_new();
    // After a failure ok stays false, and the later headers and data are skipped by short-circuit.
    // Close and free still run.
    bool ok = archive_write_set_format_7zip(a) == ARCHIVE_OK &&
              archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const auto &[name, data] : members) {
        archive_entry *e = archive_entry_new();
        archive_entry_copy_pathname(e, name.toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_mtime(e, 1700000000, 0);
        archive_entry_set_size(e, data.size());
        ok = ok && archive_write_header(a, e) == ARCHIVE_OK &&
             archive_write_data(a, data.constData(), size_t(data.size())) == data.size();
        archive_entry_free(e);
    }
    // Close is evaluated before ok, so it runs even after a failure.
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

// Missions as a first analysis meets them: mission file, titles, notes, goals, textures.
int missions7z(const QString &dir, int count)
{
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i) {
        // Each mission's generator is seeded by its index, so a mission's contents do not depend
        // on count.
        QRandomGenerator rng{quint32(i)};
        QList<QPair<QString, QByteArray>> members{
            {"miss20.mis", missionFile(60000)},
            {"strings/titles.str", "title_20: \"Mission " + QByteArray::number(i) + "\"\r\n"},
            {QStringLiteral("mission%1.txt").arg(i), "Notes of the mission.\r\n"},
            {"intrface/miss20/goals.str", "goal_0: \"Steal\""},
            {"intrface/miss20/page001.pcx", payload(rng, 4000)}};
        for (int t = 0; t < 30; ++t)
            members.append({QStringLiteral("fam/m%1/t%2.pcx").arg(i).arg(t), payload(rng, 3000)});
        // The index is zero-padded to four digits, as in mission0007.7z, so up to 9,999 names sort
        // in index order.
        if (!write7z(dir + QStringLiteral("/mission%1.7z").arg(i, 4, 10, QLatin1Char('0')), members))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString what = args.value(0);
    // Each COUNT at position i gets its own folder, ROOT/(i−1), and seed 1000 + i. For example,
    // "library R 10 50" writes R/1 with 10 archives from seed 1002 and R/2 with 50 from seed 1003.
    if (what == QLatin1String("library") && args.size() >= 3) {
        for (int i = 2; i < args.size(); ++i) {
            const QString root = args[1] + QStringLiteral("/%1").arg(i - 1);
            const MissionLibrary::Library lib = MissionLibrary::generate(root, args[i].toInt(), 1, quint32(1000 + i));
            std::printf("%s %d archives %lld members\n", qPrintable(lib.directories.value(0)), lib.archives,
                        static_cast<long long>(lib.members));
        }
        return 0;
    }
    if (what == QLatin1String("program") && args.size() >= 2) {
        QDir().mkpath(args[1]);
        // The settings file sets compression level 9 and marks each folder given, all in one
        // batch.
        IniFile ini(args[1] + QStringLiteral("/MSBSetting.ini"));
        IniFile::BatchScope batch(ini);
        ini.WriteInteger(QStringLiteral("options"), QStringLiteral("compression level"), 9);
        for (int i = 2; i < args.size(); ++i)
            ini.WriteBool(QStringLiteral("mission directories"), args[i], true);
        batch.commit();
        return 0;
    }
    if (what == QLatin1String("bigmission") && args.size() == 3)
        return bigMission(args[1], args[2].toInt());
    if (what == QLatin1String("missions7z") && args.size() == 3)
        return missions7z(args[1], args[2].toInt());
    // An unknown command or a wrong argument count prints usage and exits with 2.
    std::fputs("usage: bench_cli_data library ROOT COUNT... | program DIR FOLDER... | bigmission ZIP MB | missions7z "
               "DIR COUNT\n",
               stderr);
    return 2;
}
