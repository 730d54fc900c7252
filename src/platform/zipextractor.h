#pragma once

#include "platform/zipreader.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TargetResolver;
class ZipReport;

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
    bool extractMember(zip_t *z, const ZipEntry &e, TargetResolver &targets, char *buffer, bool *written);
    bool writeMember(zip_t *z, const ZipEntry &e, const QString &target, char *buffer);

    ZipReader &m_reader;
    ZipReport &m_report;
    ZipExtraction m_request;
};
