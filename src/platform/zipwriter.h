#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <zip.h>

class ZipReader;
class ZipReport;

// What one addition is asked to do: ZipComponent's FSpecArgs, AddOptions, AddCompLevel.
struct ZipAddition
{
    QStringList specs;
    int options = 0;
    int compressionLevel = 9;
};

// Adding files to an archive (a new one, or entries added to or replaced in an existing
// one, names compared without regard to case). The archive is written whole beside the
// old one and takes its place only when it is complete and on the disk
// (ZipSaveFileSource); with AddMove a source is deleted only after that, and only when
// its data is in the archive. Failures go to the report.
class ZipWriter
{
public:
    ZipWriter(ZipReader &reader, ZipReport &report, ZipAddition request);

    struct Result
    {
        bool written = false; // the archive was written anew
        int stored = 0;
        QStringList kept; // moved sources stored but not removed (native paths)
    };
    Result add();

private:
    struct Item
    {
        QString native;
        QString stored;
        qint64 size = 0;
        qint64 dos = 0;
        bool inArchive = false;
    };
    QList<Item> collect(const QString &archiveNative) const;
    QString storedName(const QString &relative, const QString &fileName) const;
    QString unsafeItemProblem(const QList<Item> &items) const;
    zip_t *openArchive(const QString &archiveNative, bool fresh);
    struct Staging
    {
        QHash<QString, zip_uint64_t> entryOfKey;    // member key -> entry index
        QHash<zip_uint64_t, qsizetype> itemOfEntry; // entry index -> item staged into it
    };
    // Hands every item to libzip (added or replacing an entry); false on failure.
    bool stage(zip_t *z, bool fresh, QList<Item> &items, std::exception_ptr *failure, qint64 *total);
    bool stageItem(zip_t *z, QList<Item> &items, qsizetype i, Staging &staging, std::exception_ptr *failure);
    static QStringList removeSources(const QList<Item> &items);

    ZipReader &m_reader;
    ZipReport &m_report;
    ZipAddition m_request;
};
