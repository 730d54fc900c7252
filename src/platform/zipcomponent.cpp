#include "platform/zipcomponent.h"

#include "core/languagetable.h"
#include "platform/messageservice.h"
#include "platform/zipextractor.h"
#include "platform/ziplibarchive.h"
#include "platform/zipmembername.h"
#include "platform/zipreader.h"
#include "platform/zipreport.h"
#include "platform/zipwriter.h"

#include <QScopedValueRollback>

// The component coordinates: it keeps the archive's name and member list, refuses an
// operation while another runs (a progress handler may call back into it), and reports
// for the parts that do the work (ZipReader, ZipExtractor, ZipWriter).
struct ZipComponent::Impl : ZipReport
{
    ZipComponent *q;
    ZipReader reader;
    LibarchiveReader others; // 7z and RAR
    explicit Impl(ZipComponent *owner) : q(owner), reader(*this), others(*this) {}

    // The archive's native path when it is one libarchive reads (a 7z or RAR file,
    // told by its first bytes), else empty: zip archives, and names that are no file, are
    // libzip's. A name ending in ".zip" is libzip's without a look: listing a folder of
    // zips costs no extra opening of each. Asked at every operation, as the file may have
    // been replaced meanwhile.
    QString otherFormat() const
    {
        if (q->m_zipFileName.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
            return QString();
        bool isFile = false;
        qint64 size = -1;
        const QString native = reader.archivePath(&isFile, &size);
        return isFile && isLibarchiveFormat(native) ? native : QString();
    }

    QString archiveName() const override { return q->m_zipFileName; }
    void fail(const QString &text) override
    {
        q->m_lastError = text;
        if (q->reportErrors)
            ShowMessage(text, MsgIcon::Error);
    }
    void progress(int kind, qint64 size, const QString &name) override
    {
        if (q->OnProgress)
            q->OnProgress(kind, size, name);
    }
    // The text is made only when needed: opening archives is on a hot path.
    template <typename What>
    bool refuseWhenBusy(What what)
    {
        if (!q->m_busy)
            return false;
        q->m_lastError = what();
        return true;
    }
    ZipExtraction extraction() const
    {
        return ZipExtraction{q->FSpecArgs, q->ExtrBaseDir, q->ExtrOptions, q->MemberPolicy};
    }
};

ZipComponent::ZipComponent() : d(new Impl(this)) {}

ZipComponent::~ZipComponent()
{
    delete d;
}

void ZipComponent::setZipFileName(const QString &name)
{
    if (d->refuseWhenBusy([&] { return Lang(Text::ArchiveBusyOpening).arg(name); }))
        return;
    const QScopedValueRollback busy(m_busy, true);
    m_zipFileName = name;
    m_lastError.clear();
    if (const QString other = d->otherFormat(); !other.isEmpty()) {
        d->reader.dropCache();
        d->others.readMembers(other, m_members);
    } else {
        d->others.dropCache();
        d->reader.readMembers(m_members);
    }
}

void ZipComponent::PrepareReads(const QStringList &memberPaths)
{
    if (m_busy)
        return;
    d->others.prepareReads(memberPaths);
}

bool ZipComponent::HasMemberPath(const QString &name, const std::function<bool(const QString &)> &match)
{
    if (d->refuseWhenBusy([&] { return Lang(Text::ArchiveBusyOpening).arg(name); }))
        return false;
    const QScopedValueRollback busy(m_busy, true);
    m_zipFileName = name;
    m_lastError.clear();
    m_members.clear();
    if (const QString other = d->otherFormat(); !other.isEmpty()) {
        // Other formats have no directory to read names from alone: their member list it is.
        d->reader.dropCache();
        d->others.readMembers(other, m_members);
        return std::any_of(m_members.cbegin(), m_members.cend(),
                           [&](const ZipMember &m) { return !m.path.endsWith(u'\\') && match(m.path); });
    }
    return d->reader.findMemberPath(match) == 1;
}

QString ZipComponent::unsafeMemberReason(const QString &memberPath)
{
    return ZipMemberName::unsafeReason(memberPath);
}

QString ZipComponent::CheckExtraction()
{
    if (d->refuseWhenBusy([] { return Lang(Text::ArchiveBusyChecking); }))
        return m_lastError;
    const QScopedValueRollback busy(m_busy, true);
    m_lastError.clear();
    // A question, not an operation: the caller decides what to show.
    const QScopedValueRollback quiet(reportErrors, false);
    QString problem;
    if (const QString other = d->otherFormat(); !other.isEmpty()) {
        QList<ZipEntry> entries;
        if (d->others.listEntries(other, entries))
            problem = ZipExtractor(d->reader, *d, d->extraction()).check(entries);
    } else {
        problem = ZipExtractor(d->reader, *d, d->extraction()).check();
    }
    // An archive that cannot be read at all answers with why.
    return m_lastError.isEmpty() ? problem : m_lastError;
}

int ZipComponent::Extract()
{
    if (d->refuseWhenBusy([] { return Lang(Text::ArchiveBusyExtracting); }))
        return 0;
    const QScopedValueRollback busy(m_busy, true);
    m_lastError.clear();
    if (const QString other = d->otherFormat(); !other.isEmpty()) {
        QList<ZipEntry> entries;
        if (!d->others.listEntries(other, entries))
            return 0;
        const std::unique_ptr<ZipDataSource> source = d->others.dataSource(other);
        return ZipExtractor(d->reader, *d, d->extraction()).extract(entries, *source);
    }
    return ZipExtractor(d->reader, *d, d->extraction()).extract();
}

QByteArray ZipComponent::ExtractToMemory(const QString &memberPath)
{
    if (d->refuseWhenBusy([&] { return Lang(Text::ArchiveBusyReading).arg(memberPath); }))
        return QByteArray();
    const QScopedValueRollback busy(m_busy, true);
    m_lastError.clear();
    if (const QString other = d->otherFormat(); !other.isEmpty())
        return d->others.extractToMemory(other, memberPath, maxMemoryMember);
    return d->reader.extractToMemory(memberPath, m_members, maxMemoryMember);
}

bool ZipComponent::ReadMemberInBlocks(const QString &memberPath, const std::function<bool(QByteArrayView)> &sink)
{
    if (d->refuseWhenBusy([&] { return Lang(Text::ArchiveBusyReading).arg(memberPath); }))
        return false;
    const QScopedValueRollback busy(m_busy, true);
    m_lastError.clear();
    if (const QString other = d->otherFormat(); !other.isEmpty()) {
        // libarchive unpacks a member in one go (a solid 7z cannot start in the middle).
        const QByteArray data = d->others.extractToMemory(other, memberPath, maxMemoryMember);
        if (!m_lastError.isEmpty())
            return false;
        sink(QByteArrayView(data));
        return true;
    }
    return d->reader.readInBlocks(memberPath, m_members, sink);
}

int ZipComponent::Add()
{
    if (d->refuseWhenBusy([this] { return Lang(Text::ArchiveBusyAdding).arg(m_zipFileName); }))
        return 0;
    const QScopedValueRollback busy(m_busy, true);
    m_lastError.clear();
    d->reader.dropCache(); // the archive is about to be replaced
    d->others.dropCache();
    const ZipWriter::Result result = ZipWriter(d->reader, *d, ZipAddition{FSpecArgs, AddOptions, AddCompLevel}).add();
    if (!result.written)
        return result.stored;
    if (!result.kept.isEmpty())
        m_lastError = Lang(Text::StoredNotRemoved).arg(result.kept.join(QStringLiteral(", ")));
    // The member list of the new archive is read; a failure to read it is the one the
    // caller sees.
    const QString keepError = m_lastError;
    d->reader.readMembers(m_members);
    if (m_lastError.isEmpty())
        m_lastError = keepError;
    return result.stored;
}
