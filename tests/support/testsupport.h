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

// Writes a file, creating its folders. Returns false on failure.
bool writeFile(const QString &path, const QByteArray &data);
QByteArray readFile(const QString &path);

// The directory of the built program (holds Mslanguage.dat and the decoder module):
// MB_PROGRAM_DIR as ctest sets it, else the build's bin folder beside the test's own;
// empty when neither is there (see MB_REQUIRE_PROGRAM_DIR).
QString programDir();
// The source tree root.
QString sourceDir();

} // namespace TestSupport

// In a test function: skips it, saying why, when the built program cannot be found.
#define MB_REQUIRE_PROGRAM_DIR()                                                                                      \
    do {                                                                                                               \
        if (TestSupport::programDir().isEmpty())                                                                       \
            QSKIP("the built program's folder is unknown: run through ctest, or set MB_PROGRAM_DIR");                  \
    } while (false)
