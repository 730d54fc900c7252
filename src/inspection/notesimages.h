#pragma once

#include "notes/readmeimages.h"
#include "platform/zipcomponent.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// The pictures an HTML readme shows, read from its own archive into memory (never onto
// the disk): each <img> source that names a member (ReadmeImageMember) of at most
// ReadmeImages::MaxMemberBytes, until ReadmeImages::MaxTotalBytes are read, and each
// small data: source. Notes that are not HTML show no pictures: nothing is read.
// prepareReads, when given, is told every member about to be read first, so that an
// archive read front to back (a solid 7z) gives them all in one pass.
NotesImages ReadNotesImages(const QByteArray &notes, const QString &notesMember, const QList<ZipMember> &members,
                            const std::function<QByteArray(const QString &memberPath)> &readMember,
                            const std::function<void(const QStringList &memberPaths)> &prepareReads = {});
