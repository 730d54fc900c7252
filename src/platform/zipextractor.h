#pragma once

#include "platform/zipreader.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TargetResolver;
class ZipReport;

// The data of the members an extraction writes, asked for in list order: libzip reads
// any member at any time, an archive of another format is read from front to back.
class ZipDataSource
{
public:
    virtual ~ZipDataSource() = default;
    // Starts on a member; false with the reason in error.
    virtual bool open(const ZipEntry &e, QString *error) = 0;
    // The next bytes of the member opened: how many, 0 at its end, -1 on a failure (the
    // reason in error).
    virtual qint64 read(char *buffer, qint64 size, QString *error) = 0;
};

// What one extraction is asked to do: ZipComponent's FSpecArgs, ExtrBaseDir,
// ExtrOptions and MemberPolicy.
struct ZipExtraction
{
    QStringList specs;
    QString baseDir; // empty: the current folder
    int options = 0;
    std::function<QString(const QString &memberPath)> memberPolicy;
};

// Extraction of the selected members of an archive to disk. Every selected member is
// checked before the first byte is written, so an archive with one bad member leaves the
// target folder as it was; each file is written whole under a temporary name and renamed
// into place with the member's date-time; at the end everything written is flushed to
// the disk. Failures go to the report.
class ZipExtractor
{
public:
    ZipExtractor(ZipReader &reader, ZipReport &report, ZipExtraction request);

    // The text of the first problem that would stop extract() before it writes anything,
    // or empty: also empty when the archive cannot be read at all, which goes to the
    // report as a failure.
    QString check();
    // The number of members written.
    int extract();

    // The same over entries listed elsewhere (an archive libzip does not read), with
    // their data from source.
    QString check(const QList<ZipEntry> &entries) const;
    int extract(const QList<ZipEntry> &entries, ZipDataSource &source);

private:
    QList<const ZipEntry *> select(const QList<ZipEntry> &entries, qint64 *total) const;
    QString nativeBase() const;
    QString problem(const QList<const ZipEntry *> &chosen, const QString &nativeBase) const;
    QString unsafeMemberProblem(const QList<const ZipEntry *> &chosen) const;
    QString unsafeProblem(const ZipEntry &e, const QString &reason) const;
    QString fileAndFolderProblem(const QList<const ZipEntry *> &chosen) const;
    QString lengthProblem(const QList<const ZipEntry *> &chosen, const QString &nativeBase) const;
    // Writes one member; false when the extraction stops (the report has the reason).
    // written tells whether it was written or left (an existing file kept, no name).
    bool extractMember(const ZipEntry &e, TargetResolver &targets, ZipDataSource &source, char *buffer, bool *written);
    bool writeMember(const ZipEntry &e, const QString &target, ZipDataSource &source, char *buffer);

    ZipReader &m_reader;
    ZipReport &m_report;
    ZipExtraction m_request;
};
