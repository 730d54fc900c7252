#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

// A member of a fixture archive: its stored name exactly as given (use "/" or "\"),
// its bytes, and optionally a DOS date-time (0: now).
struct FixtureMember
{
    QString name;
    QByteArray data;
    quint32 dosDateTime = 0;
    bool directory = false;
};

// Writes a zip archive with libzip directly (independent of the program's component).
// Returns false when it could not be written.
bool makeZip(const QString &path, const QList<FixtureMember> &members, int method = 8 /* deflate */);

// Writes a 7z archive with libarchive's writer (the one bsdtar uses), which takes any
// name as it is given: all members in one solid block, compressed with the method named
// ("lzma2", "lzma1", "ppmd", "bzip2", "deflate", "store"). A member whose data is given
// as "->target" with link set is a symbolic link to target.
struct SevenZipMember
{
    QString name;
    QByteArray data;
    bool link = false;
    bool directory = false;
};
bool make7zOf(const QString &path, const QList<SevenZipMember> &members, const char *method = "lzma2");
bool make7z(const QString &path, const QList<FixtureMember> &members, const char *method = "lzma2");
// Packs the files below a folder into a 7z archive with the bsdtar program, as a player's
// tool would; false (and why in error) when bsdtar is missing or fails.
bool bsdtar7z(const QString &folder, const QString &archive, QString *error = nullptr);

// A member of an archive written byte by byte, for what no well-behaved tool writes: any
// name bytes (a NUL included), any method number, any flags, a size the member claims.
struct RawMember
{
    RawMember(QByteArray n = {}, QByteArray d = {}, quint16 m = 0, quint16 f = 0)
        : name(std::move(n)), data(std::move(d)), method(m), flags(f)
    {}
    QByteArray name;
    QByteArray data;         // stored as it is
    quint16 method = 0;      // 0 stored, 9 deflate64, 14 lzma, 93 zstd, 99 AES ...
    quint16 flags = 0;       // bit 0: encrypted
    qint64 claimedSize = -1; // the uncompressed size the directory states; -1: the data's
    QByteArray extra;        // extra fields of both headers (a zip64 field is added as needed)
};
bool makeRawZip(const QString &path, const QList<RawMember> &members);
// The extra field that marks a member as AES-encrypted (method 99, strength 3).
QByteArray aesExtraField();

// Writes a file, creating its folders. Returns false on failure.
bool writeFile(const QString &path, const QByteArray &data);
QByteArray readFile(const QString &path);

// The directory of the built program (holds Mslanguage.dat and the decoder module):
// MB_PROGRAM_DIR as ctest sets it, else the build's bin folder beside the test's own;
// empty when neither is there (see MB_REQUIRE_PROGRAM_DIR).
QString programDir();
// The source tree root.
QString sourceDir();

// A stand-in Wine prefix: drive_c and dosdevices with one link per drive, each named
// "<letter>:" and pointing where the map says (relative targets as Wine writes them,
// "../drive_c"). The folder is made; false when a link could not be made.
bool makeWinePrefix(const QString &root, const QList<QPair<QString, QString>> &drives = {
                                             {QStringLiteral("c:"), QStringLiteral("../drive_c")},
                                             {QStringLiteral("z:"), QStringLiteral("/")}});

// Sets (or, with a null value, removes) an environment variable for the guard's
// lifetime and restores what was there.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(const char *name, const QByteArray &value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable &) = delete;
    ScopedEnvironmentVariable &operator=(const ScopedEnvironmentVariable &) = delete;

private:
    QByteArray m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace TestSupport

// In a test function: skips it, saying why, when the built program cannot be found.
#define MB_REQUIRE_PROGRAM_DIR()                                                                                       \
    do {                                                                                                               \
        if (TestSupport::programDir().isEmpty())                                                                       \
            QSKIP("the built program's folder is unknown: run through ctest, or set MB_PROGRAM_DIR");                  \
    } while (false)
