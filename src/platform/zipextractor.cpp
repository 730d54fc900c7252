/*
 * Extracts the members a request selects to disk in two phases. select() picks the matching
 * entries and sums their sizes, and problem() runs every check before any byte is written: path
 * rules, caller policy, a NUL in zip names, the reader's refusals, file and folder clashes, and
 * name and path lengths. Only then does extract() walk the chosen entries in list order. Each
 * member gets its folder and name from one shared TargetResolver, is streamed in kZipBlockSize
 * blocks from a ZipDataSource into an AtomicOutput, and is committed with its DOS date-time. One
 * flush of the file system ends a run that wrote anything.
 */
#include "platform/zipextractor.h"

#include "core/fileaccess.h"
#include "core/languagetable.h"
#include "platform/atomicoutput.h"
#include "platform/targetresolver.h"
#include "platform/zipcentraldirectory.h"
#include "platform/zipcomponent.h"
#include "platform/zipmembername.h"
#include "platform/zipmemberselector.h"
#include "platform/zipreport.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <memory>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Flushes the whole file system holding nativeFolder through syncfs on a descriptor of the folder.
// It is false when the folder cannot be opened or the flush fails. On Windows it does nothing and
// reports success.
bool syncFileSystemOf(const QString &nativeFolder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(nativeFolder);
    return true;
#else
    // O_DIRECTORY makes the open fail unless the path is a folder, and O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int fd = ::open(QFile::encodeName(nativeFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
#endif
}

// The members of an archive libzip has open, any of them at any time.
class LibzipSource : public ZipDataSource
{
public:
    // Keeps the libzip handle without freeing it; in extract() the ZipArchivePtr that owns it
    // lives longer than this source.
    explicit LibzipSource(zip_t *z) : m_z(z) {}
    bool open(const ZipEntry &e, QString *error) override
    {
        // The handle of the member read before is released by reset, so only one member is open at
        // a time.
        m_file.reset(zip_fopen_index(m_z, e.index, 0));
        if (!m_file)
            *error = libzipErrorText(zip_get_error(m_z));
        return bool(m_file);
    }
    qint64 read(char *buffer, qint64 size, QString *error) override
    {
        // Passes on libzip's byte count, 0 at the member's end; a negative count comes with the
        // file's error text, as ZipDataSource requires.
        const zip_int64_t n = zip_fread(m_file.get(), buffer, zip_uint64_t(size));
        if (n < 0)
            *error = libzipErrorText(zip_file_get_error(m_file.get()));
        return n;
    }

private:
    zip_t *m_z;
    ZipFilePtr m_file;
};

} // namespace

// Reader and report are held by reference and must outlive the extractor; the request is moved in.
ZipExtractor::ZipExtractor(ZipReader &reader, ZipReport &report, ZipExtraction request)
    : m_reader(reader), m_report(report), m_request(std::move(request))
{}

// Keeps, in list order, each entry whose path ZipMemberSelector matches, and adds its uncompressed
// size to total for the TotalSize progress report. The pointers point into entries, so that list
// must stay unchanged while they are used.
QList<const ZipEntry *> ZipExtractor::select(const QList<ZipEntry> &entries, qint64 *total) const
{
    const ZipMemberSelector selector(m_request.specs);
    QList<const ZipEntry *> chosen;
    *total = 0;
    for (const ZipEntry &e : entries) {
        if (selector.matches(e.member.path)) {
            chosen.append(&e);
            *total += e.member.size;
        }
    }
    return chosen;
}

// An empty baseDir means the current folder at the moment of the call.
QString ZipExtractor::nativeBase() const
{
    return FileAccess::nativePath(m_request.baseDir.isEmpty() ? FileAccess::currentDir() : m_request.baseDir);
}

QString ZipExtractor::unsafeProblem(const ZipEntry &e, const QString &reason) const
{
    return Lang(Text::UnsafeMember).arg(m_report.archiveName(), ZipMemberName::printable(e.member.path), reason);
}

// The rules every archive obeys, then the caller's own, then what libzip cannot show.
QString ZipExtractor::unsafeMemberProblem(const QList<const ZipEntry *> &chosen) const
{
    // The first chosen member that breaks a rule decides the message; the members after it are not
    // looked at.
    for (const ZipEntry *e : chosen) {
        QString reason = ZipMemberName::unsafeReason(e->member.path);
        // An entry the reader marked as not a plain file is refused even when its path is
        // acceptable.
        if (reason.isEmpty() && e->notAFile)
            reason = Lang(Text::ReasonNotPlainFile);
        // The caller's policy only sees paths that passed the common rules.
        if (reason.isEmpty() && m_request.memberPolicy)
            reason = m_request.memberPolicy(e->member.path);
        if (!reason.isEmpty())
            return unsafeProblem(*e, reason);
    }
    // The NUL scan reads the zip central directory from the file itself, so it runs only for
    // entries listed by libzip; one list comes from one reader, so the first entry stands for all
    // of them.
    if (chosen.isEmpty() || !chosen.front()->fromLibzip)
        return QString();
    // These are the indexes of entries whose stored name holds a NUL, compared with each chosen
    // entry's libzip index.
    const QSet<quint64> withNul =
        ZipCentralDirectory::entriesWithNulInName(FileAccess::nativePath(m_report.archiveName()));
    for (const ZipEntry *e : chosen)
        if (withNul.contains(e->index))
            return unsafeProblem(*e, Lang(Text::NameControlCharacter));
    return QString();
}

// One name cannot be a file and a folder at once (without regard to case, as on
// Windows): the second of them would fail half-way through the extraction.
QString ZipExtractor::fileAndFolderProblem(const QList<const ZipEntry *> &chosen) const
{
    // files maps each member's name key to the member; folders maps each folder prefix of every
    // key to a member beneath it. For "Data\x.bin" and "data", the second one's key meets the
    // folder prefix of the first.
    QHash<QString, const ZipEntry *> files;
    QHash<QString, const ZipEntry *> folders;
    for (const ZipEntry *e : chosen) {
        const QString key = FileAccess::nameKey(ZipMemberName::normalForm(e->member.path));
        files.insert(key, e);
        // Every backslash ends a prefix: for "a\b\c" the prefixes "a" and "a\b" are recorded, and
        // indexOf returning -1 ends the loop.
        for (qsizetype cut = key.indexOf(u'\\'); cut > 0; cut = key.indexOf(u'\\', cut + 1))
            folders.insert(key.left(cut), e);
    }
    // The message names the member that is a file and one member lying below that name; on
    // duplicate keys the last inserted one is kept.
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        const auto clash = folders.constFind(it.key());
        if (clash != folders.constEnd())
            return Lang(Text::FileFolderClash)
                .arg(m_report.archiveName(), ZipMemberName::printable((*it)->member.path),
                     ZipMemberName::printable((*clash)->member.path));
    }
    return QString();
}

// Names the file system under the base folder cannot hold.
QString ZipExtractor::lengthProblem(const QList<const ZipEntry *> &chosen, const QString &nativeBase) const
{
    const QString archive = m_report.archiveName();
    const bool dirNames = m_request.options & ZipComponent::ExtrDirNames;
    // The limits are asked of the nearest existing ancestor, because the base may not exist yet.
    // The walk ends with an empty text once absolutePath stops changing, and "/" is asked then.
    QString existingBase = nativeBase;
    while (!existingBase.isEmpty() && !QFileInfo(existingBase).isDir()) {
        const QString parent = QFileInfo(existingBase).absolutePath();
        existingBase = parent == existingBase ? QString() : parent;
    }
    const int maxName = FileAccess::maxNameBytes(existingBase.isEmpty() ? QStringLiteral("/") : existingBase);
    const int maxPath = FileAccess::maxPathBytes(existingBase.isEmpty() ? QStringLiteral("/") : existingBase);
    const int baseBytes = FileAccess::nameBytes(nativeBase);
    for (const ZipEntry *e : chosen) {
        QString relative = ZipMemberName::normalForm(e->member.path);
        // Without folder names only the last part is written, so only that part is measured.
        if (!dirNames)
            relative = relative.mid(relative.lastIndexOf(u'\\') + 1);
        // Each part is a name of its own on disk (folders too), so each must fit the per-name
        // limit.
        for (const QString &part : relative.split(u'\\')) {
            if (FileAccess::nameBytes(part) > maxName)
                return Lang(Text::MemberNameTooLong)
                    .arg(ZipMemberName::printable(e->member.path), archive)
                    .arg(maxName)
                    .arg(QDir::toNativeSeparators(nativeBase));
        }
        // The full path is the base, one separator and the relative path. For example, a 20-byte
        // base and a 10-byte relative path give 31, which is refused when maxPath is 31 or less.
        if (baseBytes + 1 + FileAccess::nameBytes(relative) >= maxPath)
            return Lang(Text::MemberPathTooLong)
                .arg(ZipMemberName::printable(e->member.path), archive)
                .arg(maxPath)
                .arg(QDir::toNativeSeparators(nativeBase));
    }
    return QString();
}

// The checks run from the most general to the most costly: path rules first, then the reader's
// refusals (such as encryption), then clashes and lengths. The first non-empty text is returned.
QString ZipExtractor::problem(const QList<const ZipEntry *> &chosen, const QString &nativeBase) const
{
    QString why = unsafeMemberProblem(chosen);
    // With nothing chosen there is nothing more to check; extract() then returns 0 without
    // touching the disk.
    if (!why.isEmpty() || chosen.isEmpty())
        return why;
    for (const ZipEntry *e : chosen) {
        why = m_reader.unreadableReason(*e);
        if (!why.isEmpty())
            return why;
    }
    // Without ExtrDirNames no folders are made, so no name can be a file and a folder at once.
    if (m_request.options & ZipComponent::ExtrDirNames) {
        why = fileAndFolderProblem(chosen);
        if (!why.isEmpty())
            return why;
    }
    return lengthProblem(chosen, nativeBase);
}

// A failure to open or list the archive is already in the report, so check() returns an empty text
// for it instead of a problem.
QString ZipExtractor::check()
{
    ZipArchivePtr z = m_reader.openExisting();
    if (!z)
        return QString();
    QList<ZipEntry> entries;
    if (!m_reader.listEntries(z.get(), entries))
        return QString();
    return check(entries);
}

QString ZipExtractor::check(const QList<ZipEntry> &entries) const
{
    qint64 total = 0;
    return problem(select(entries, &total), nativeBase());
}

// z stays alive until extraction ends, which keeps LibzipSource's raw handle valid.
int ZipExtractor::extract()
{
    ZipArchivePtr z = m_reader.openExisting();
    if (!z)
        return 0;
    QList<ZipEntry> entries;
    if (!m_reader.listEntries(z.get(), entries))
        return 0;
    LibzipSource source(z.get());
    return extract(entries, source);
}

int ZipExtractor::extract(const QList<ZipEntry> &entries, ZipDataSource &source)
{
    qint64 total = 0;
    const QList<const ZipEntry *> chosen = select(entries, &total);
    const QString base = nativeBase();
    const QString why = problem(chosen, base);
    if (!why.isEmpty()) {
        m_report.fail(why);
        return 0;
    }
    if (chosen.isEmpty())
        return 0;

    // The base folder is created only after every check has passed, so a refused archive leaves no
    // new folder behind.
    if (!QFileInfo(base).isDir() && !FileAccess::makePath(base)) {
        m_report.fail(Lang(Text::FolderNotCreated).arg(QDir::toNativeSeparators(base), m_report.archiveName()));
        return 0;
    }
    // One resolver serves every member, so names created for earlier members are known to the
    // later ones.
    TargetResolver targets(base, m_request.options & ZipComponent::ExtrExactNames);
    m_report.progress(ZipComponent::TotalSize, total, QString());
    // One buffer of kZipBlockSize bytes is reused for every member.
    std::unique_ptr<char[]> buffer(new char[kZipBlockSize]);
    int written = 0;
    for (const ZipEntry *e : chosen) {
        bool wrote = false;
        // A failing member stops the extraction; files already written stay in place and their
        // count is returned.
        if (!extractMember(*e, targets, source, buffer.get(), &wrote))
            return written;
        written += wrote ? 1 : 0;
    }
    // A restored game file may be the only copy once its backup archive is deleted: all
    // of them reach the disk before the caller goes on, in one flush of the file system
    // (one per file would make an extraction many times slower).
    if (written > 0 && !syncFileSystemOf(base))
        m_report.fail(Lang(Text::NotFlushed).arg(m_report.archiveName(), QDir::toNativeSeparators(base)));
    return written;
}

bool ZipExtractor::extractMember(const ZipEntry &e, TargetResolver &targets, ZipDataSource &source, char *buffer,
                                 bool *written)
{
    *written = false;
    const QString &memberPath = e.member.path;
    m_report.progress(ZipComponent::NewFile, 0, memberPath);
    // "." and empty folder names ("a\\.\\b", "a\\\\b") lead nowhere; they are dropped.
    const QString relative = ZipMemberName::normalForm(memberPath);
    const qsizetype cut = relative.lastIndexOf(u'\\');
    const QString name = relative.mid(cut + 1);
    // A path whose normal form ends in no name is skipped. It still advances progress by its size
    // so the TotalSize sum is reached, and it does not count as written.
    if (name.isEmpty()) {
        m_report.progress(ZipComponent::ProgressUpdate, e.member.size, memberPath);
        return true;
    }
    QString error;
    const bool dirNames = m_request.options & ZipComponent::ExtrDirNames;
    // With folder names, the part before the last backslash becomes the folder; otherwise
    // everything goes to the base. An empty result means the folder could not be had, and error
    // says why.
    const QString folder = targets.folder(dirNames && cut > 0 ? relative.left(cut) : QString(), &error);
    if (folder.isEmpty()) {
        m_report.fail(Lang(Text::MemberNotExtracted).arg(memberPath, m_report.archiveName(), error));
        return false;
    }
    bool exists = false;
    const QString target = targets.entry(folder, name, &exists);
    if (exists) {
        // Without ExtrOverWrite the existing file is kept; progress still moves by the member's
        // size.
        if (!(m_request.options & ZipComponent::ExtrOverWrite)) {
            m_report.progress(ZipComponent::ProgressUpdate, e.member.size, memberPath);
            return true;
        }
        const QFileInfo existing(target);
        // A folder cannot be replaced by a file, so this stops the whole extraction.
        if (existing.isDir()) {
            m_report.fail(Lang(Text::MemberTargetIsFolder)
                              .arg(memberPath, m_report.archiveName(), QDir::toNativeSeparators(target)));
            return false;
        }
        // A read-only file has its attributes cleared so it can be replaced.
        if (!existing.isWritable())
            FileAccess::clearAttributes(target);
    }
    if (!writeMember(e, target, source, buffer))
        return false;
    // Only new names are told to the resolver; an existing target is already known on disk.
    if (!exists)
        targets.created(folder, name);
    *written = true;
    return true;
}

// The stream must give exactly member.size bytes. More is refused at the first block that crosses
// the size, before that block is written; fewer is found at the end. In both cases out is never
// committed. For example, with size 100 and 64-byte blocks, the second block makes done 128 and is
// refused.
bool ZipExtractor::writeMember(const ZipEntry &e, const QString &target, ZipDataSource &source, char *buffer)
{
    const QString &memberPath = e.member.path;
    const QString archive = m_report.archiveName();
    QString error;
    if (!source.open(e, &error)) {
        m_report.fail(Lang(Text::MemberUnreadable).arg(memberPath, archive, error));
        return false;
    }
    // One message for every output-side failure, carrying the error the failing call set.
    auto writeFailed = [&] {
        m_report.fail(Lang(Text::ExtractionStopped).arg(QDir::toNativeSeparators(target), error, archive));
        return false;
    };
    AtomicOutput out;
    if (!out.open(target, &error))
        return writeFailed();
    qint64 done = 0;
    for (;;) {
        const qint64 n = source.read(buffer, kZipBlockSize, &error);
        if (n < 0) {
            m_report.fail(Lang(Text::MemberDamaged).arg(memberPath, archive, error));
            return false;
        }
        if (n == 0)
            break;
        done += n;
        if (done > e.member.size) {
            m_report.fail(Lang(Text::MemberTooLong).arg(memberPath, archive).arg(e.member.size));
            return false;
        }
        if (!out.write(buffer, n, &error))
            return writeFailed();
        m_report.progress(ZipComponent::ProgressUpdate, n, memberPath);
    }
    if (done != e.member.size) {
        m_report.fail(Lang(Text::MemberTooShort).arg(memberPath, archive));
        return false;
    }
    // commit puts the file in place and gives it the member's DOS date-time.
    if (!out.commit(e.member.dosDateTime, &error))
        return writeFailed();
    return true;
}
