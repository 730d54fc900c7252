/*
 * Maps each image source in HTML notes to its bytes, so the viewer can show pictures without
 * writing them to disk. HtmlReader parses the notes once. Sources that InlineImageBytes can turn
 * into bytes are used as they are. Every other source is matched against the archive's member
 * list, and the member is kept only if it fits the per-member and total size limits. The chosen
 * members are first passed to prepareReads and then fetched one by one with readMember. A member
 * named by several sources is read only once.
 */
#include "inspection/notesimages.h"

#include "notes/htmlreader.h"
#include "notes/notesfile.h"

#include <QHash>

NotesImages ReadNotesImages(const QByteArray &notes, const QString &notesMember, const QList<ZipMember> &members,
                            const std::function<QByteArray(const QString &memberPath)> &readMember,
                            const std::function<void(const QStringList &memberPaths)> &prepareReads)
{
    NotesImages images;
    if (notes.isEmpty() || notesFormatOf(notes) != NotesFormat::Html)
        return images;
    const NotesDocument document = HtmlReader(notes).document();
    if (document.imageSources.empty())
        return images;
    QStringList paths;
    // Listed sizes, keyed by member path, serve twice: to apply the limits before reading and to
    // reject a read that returns more bytes than listed.
    QHash<QString, qint64> sizes;
    paths.reserve(members.size());
    for (const ZipMember &m : members) {
        paths << m.path;
        sizes.insert(m.path, m.size);
    }
    // First what to read, within the limits; then all of it at once.
    QList<QPair<QString, QString>> wanted; // source, member
    QStringList toRead;
    qint64 total = 0;
    for (const QString &source : document.imageSources) {
        if (images.contains(source))
            continue;
        if (const auto inline_ = InlineImageBytes(source)) {
            images.insert(source, *inline_);
            continue;
        }
        const auto member = ReadmeImageMember(source, notesMember, paths);
        if (!member)
            continue;
        // A member missing from the list gets -1, so it is skipped like an empty one.
        const qint64 size = sizes.value(*member, -1);
        if (size <= 0 || size > ReadmeImages::MaxMemberBytes)
            continue;
        // A member already chosen is not counted again. Example: total limit 100, members a (60)
        // and b (50). a is taken (total 60); b would make 110 and is skipped; a later source
        // naming a still gets it, and a smaller member after b may still fit.
        if (!toRead.contains(*member)) {
            if (total + size > ReadmeImages::MaxTotalBytes)
                continue;
            total += size;
            toRead << *member;
        }
        wanted.append({source, *member});
    }
    if (toRead.isEmpty())
        return images;
    if (prepareReads)
        prepareReads(toRead);
    QHash<QString, QByteArray> read;
    for (const QString &member : toRead) {
        const QByteArray bytes = readMember(member);
        // A member holding more than its listed size is no picture of ours.
        if (!bytes.isEmpty() && bytes.size() <= sizes.value(member))
            read.insert(member, bytes);
    }
    // Sources whose member failed to read, or was rejected above, stay out of the result.
    for (const auto &[source, member] : wanted)
        if (read.contains(member))
            images.insert(source, read.value(member));
    return images;
}
