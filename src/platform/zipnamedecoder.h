#pragma once

#include <QString>
#include <QStringDecoder>

#include <zip.h>

// Turns the stored name of an archive member into text. Names are UTF-8 when the archive
// flags them so (or carries an Info-ZIP Unicode path field, which libzip applies while
// reading the directory) or when they are valid UTF-8; otherwise they are in the DOS code
// page the format defines. Folders are separated by "\" in the result.
class ZipNameDecoder
{
public:
    // Decodes the raw name of entry index into out, reusing its buffer: listing archive
    // after archive then costs no allocation per member. A null raw name gives "".
    void decode(QString &out, zip_t *z, zip_uint64_t index, const char *raw);

private:
    QString decodeEncoded(zip_t *z, zip_uint64_t index, const char *raw);

    bool m_cp437Tried = false;
    QStringDecoder m_cp437;
};
