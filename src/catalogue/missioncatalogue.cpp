#include "catalogue/missioncatalogue.h"

#include <QCryptographicHash>

#include "catalogue/missioncolumns.h"
#include "catalogue/missionmetadata.h"
#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/gamerecords.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/languagetable.h"
#include "platform/messageservice.h"
#include "platform/zipcomponent.h"

#include <QScopeGuard>

#include <optional>

namespace {

const QString kAbsent = QStringLiteral("@");
const QString kBarGap = QStringLiteral("                          Thief "); // 26 blanks

// The archives of one message; more would make the box taller than a screen.
constexpr int MaxListedArchives = 20;

QString originalRowName(int g)
{
    return QStringLiteral(" Original (Thief %1)").arg(g);
}

} // namespace

QStringList MissionCatalogue::HeaderTexts()
{
    QStringList h(MissionColumn::Count);
    h[MissionColumn::Title] = Lang(Text::TitleColumn);
    h[MissionColumn::Size] = Lang(Text::SizeColumn);
    h[MissionColumn::Name] = Lang(Text::NameColumn);
    h[MissionColumn::Kind] = Lang(Text::TypeColumn);
    h[MissionColumn::Directory] = Lang(Text::FolderColumn);
    h[MissionColumn::Finished] = Lang(Text::Finished);
    h[MissionColumn::Date] = Lang(Text::LastPlayedColumn);
    return h;
}

const QString MissionCatalogue::ContactAddress = QStringLiteral("mossbarrow@users.noreply.example");

MissionCatalogue::MissionCatalogue(Settings &settings, GameRecordTable &records)
    : m_settings(settings), m_records(records), m_zip(std::make_unique<ZipComponent>())
{
    // The scan tells the player about unreadable archives itself, all in one message.
    m_zip->reportErrors = false;
}

MissionCatalogue::~MissionCatalogue() = default;

QString MissionCatalogue::UnknownLanguageMessage(const QString &value)
{
    return Lang(Text::UnknownGameLanguage).arg(value, ContactAddress);
}

quint8 MissionCatalogue::GameLanguageFromInstallCfg(const QStringList &lines, quint8 current,
                                                    const std::function<void(const QString &)> &unknownLanguage)
{
    quint8 language = current;
    for (const QString &line : lines) {
        if (!line.contains(QLatin1String("language"), Qt::CaseSensitive))
            continue;
        const QString value = TrimBlanks(line.mid(9, 256));
        language = 0;
        for (int i = 1; i <= 4; ++i) {
            if (GameLanguageNames[size_t(i)] == value) {
                language = quint8(i);
                break;
            }
        }
        if (language == 0) {
            if (unknownLanguage)
                unknownLanguage(value);
            language = 1;
        }
    }
    return language;
}

qint64 MissionCatalogue::entrySize(const QString &path)
{
    // Taken literally: a name holding "*" or "?" is a name, not a pattern.
    const qint64 size = FileAccess::fileSize(path);
    if (size >= 0)
        return size;
    return FileAccess::dirExists(path) ? 0 : -1;
}

bool MissionCatalogue::IsMissionArchive(const QString &dir, const QString &fileName)
{
    const QString nativeDir = WithTrailingBackslash(FileAccess::nativePath(dir));
    return isMissionArchive(dir, nativeDir, fileName, entrySize(nativeDir + fileName));
}

QString MissionCatalogue::sectionOf(const QString &fileName, qint64 size)
{
    return ArchiveSectionName(MissionSectionBase(MissionRowName(fileName), MissionRowExtension(fileName)),
                              QString::number(size));
}

bool MissionCatalogue::isMissionArchive(const QString &dir, const QString &nativeDir, const QString &fileName,
                                        qint64 size)
{
    Q_UNUSED(dir);
    const QString section = sectionOf(fileName, size);
    MissionRecord mission = m_settings.mission(section);
    if (mission.isKnownMission())
        return true;

    const QString path = nativeDir + fileName;
    // Read ahead by the scan, or now, in turn.
    const auto ahead = m_readAhead.constFind(path);
    MemberListVerdict verdict;
    if (ahead != m_readAhead.cend()) {
        verdict = *ahead;
        m_readAhead.erase(ahead);
    } else {
        verdict = MemberListScan::readWithComponent(*m_zip, path);
        ++m_opened;
    }
    if (!verdict.error.isEmpty()) {
        m_unreadable << verdict.error;
        const FileAccess::FileStamp stamp = FileAccess::fileStamp(path);
        m_unreadableKeys << ReportedArchiveKey(fileName, stamp.size, stamp.modifiedNs);
        return false;
    }
    if (!verdict.holdsMissionFile)
        return false;
    try {
        mission.setType(0);
    } catch (const SettingsValueError &) {
        // A file name the settings cannot hold as a section (a line break, a leading
        // blank): the archive is still a mission, only not remembered.
    }
    return true;
}

void MissionCatalogue::readAhead(QList<ScanCandidate> &candidates)
{
    m_readAhead.clear();
    // Exactly the archives the scan would open: those the settings do not know, one per
    // section (a second archive of the same name and size is known once the first is).
    // What is known now stays known while the scan runs: it is not looked up again.
    QStringList paths;
    QSet<QString> sections;
    QSet<QString> seen;
    for (ScanCandidate &c : candidates) {
        c.known = m_settings.mission(c.section).isKnownMission();
        if (c.known || sections.contains(c.section))
            continue;
        sections.insert(c.section);
        const QString path = c.nativeDir + c.fileName;
        if (!seen.contains(path)) {
            seen.insert(path);
            paths << path;
        }
    }
    if (paths.size() < 2 || MemberListScan::workerCount(paths.size(), m_scanThreads) < 2)
        return;
    const QList<MemberListVerdict> verdicts = MemberListScan::readAll(paths, m_scanThreads);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        m_readAhead.insert(paths[i], verdicts[i]);
        if (verdicts[i].opened)
            ++m_opened;
    }
}

QString MissionCatalogue::ReportedArchiveKey(const QString &fileName, qint64 size, qint64 modifiedNs)
{
    // A digest, not the name itself: a file name may hold what a key cannot ("=", "[").
    const QByteArray identity =
        fileName.toUtf8() + '\n' + QByteArray::number(size) + '\n' + QByteArray::number(modifiedNs / 1000000000);
    return QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex());
}

void MissionCatalogue::reportUnreadable(const QStringList &found)
{
    // Told once: in this run, and in later runs while the archive keeps its name, size
    // and date (the settings remember it); a changed archive is told about again.
    QStringList fresh;
    QStringList freshKeys;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const QString key = m_unreadableKeys.value(i);
        if (m_reported.contains(found[i]) || (!key.isEmpty() && m_settings.archiveReported(key)))
            continue;
        fresh << found[i];
        freshKeys << key;
    }
    if (fresh.isEmpty())
        return;
    for (const QString &a : fresh)
        m_reported.insert(a);
    try {
        Settings::BatchScope batch(m_settings);
        for (const QString &key : freshKeys)
            if (!key.isEmpty())
                m_settings.setArchiveReported(key);
        batch.commit();
    } catch (const std::exception &) {
        // Not remembered: told again at the next start, which costs nothing else.
    }
    QString text =
        (fresh.size() == 1 ? Lang(Text::UnreadableArchive) : Lang(Text::UnreadableArchives).arg(fresh.size())) +
        QStringLiteral("\n\n");
    for (int i = 0; i < fresh.size() && i < MaxListedArchives; ++i)
        text += fresh[i] + u'\n';
    if (fresh.size() > MaxListedArchives)
        text += Lang(Text::UnreadableArchivesMore).arg(fresh.size() - MaxListedArchives) + u'\n';
    text += u'\n' + Lang(Text::UnreadableArchivesHint);
    ShowMessage(text, MsgIcon::Warning);
}

void MissionCatalogue::addInstalledMission(int g, MissionListRebuild &result)
{
    ReadInstalledMission(m_records, g);
    result.currentBarText +=
        kBarGap + QString::number(g) + QStringLiteral(": ") + ExtractFileName(m_records[size_t(g)].installedArchive);
}

// One full rebuild, step by step. Every settings write of it lands in one rewrite of the
// file, except around the setup dialog, which writes on its own.
class MissionCatalogue::FullRebuild
{
public:
    FullRebuild(MissionCatalogue &catalogue, const Hooks &hooks)
        : m_catalogue(catalogue), m_settings(catalogue.m_settings), m_hooks(hooks),
          m_generation(++catalogue.m_fullRebuilds)
    {
        m_batch.emplace(m_settings);
    }

    MissionListRebuild run()
    {
        readGameFolders();
        m_result.currentBarText = Lang(Text::InstalledLabel);
        for (int g = 1; g <= 2; ++g) {
            if (m_catalogue.m_records[size_t(g)].gameDir.isEmpty())
                continue;
            addOriginalRow(g);
            if (!readGameLanguage(g)) {
                m_result.superseded = true;
                return m_result;
            }
            m_catalogue.addInstalledMission(g, m_result);
        }
        scanMissionDirectories();
        describeList();
        // The writes reach the file before anything is shown.
        if (m_batch)
            m_batch->commit();
        m_result.unreadableArchives = m_catalogue.m_unreadable;
        m_catalogue.reportUnreadable(m_catalogue.m_unreadable);
        return m_result;
    }

private:
    // The grid's column visibility is saved first; the game folders come from the settings.
    void readGameFolders()
    {
        m_catalogue.m_unreadable.clear();
        m_catalogue.m_unreadableKeys.clear();
        if (m_hooks.columnVisibilityText) {
            const QString columns = m_hooks.columnVisibilityText();
            if (!columns.isEmpty())
                m_settings.setColumns(columns);
        }
        GameRecordTable &records = m_catalogue.m_records;
        records[1].gameDir = WithTrailingBackslash(m_settings.gameFolder(1));
        records[2].gameDir = WithTrailingBackslash(m_settings.gameFolder(2));
    }

    void addOriginalRow(int g)
    {
        QStringList row(MissionColumn::Count);
        row[MissionColumn::Name] = originalRowName(g);
        LoadRowMetadata(m_settings, row);
        row[MissionColumn::Kind] = QString::number(g) + u'0';
        m_result.lastOriginalName = row[MissionColumn::Name];
        m_result.rows.append(std::move(row));
    }

    // The game's own language from its install.cfg. Without one the setup dialog opens;
    // false when it was confirmed and its own rebuild superseded this one.
    bool readGameLanguage(int g)
    {
        thiefdata &rec = m_catalogue.m_records[size_t(g)];
        const QString cfg = rec.gameDir + QStringLiteral("install.cfg");
        if (FileAccess::fileExists(cfg)) {
            rec.gameLanguage =
                GameLanguageFromInstallCfg(FileAccess::readTextLines(cfg), rec.gameLanguage,
                                           [](const QString &value) { ShowMessage(UnknownLanguageMessage(value)); });
            return true;
        }
        if (!m_hooks.showSetupDialog)
            return true;
        // The dialog writes the settings on its own; whatever this rebuild wrote so far
        // reaches the file first.
        m_batch->commit();
        m_batch.reset();
        m_hooks.showSetupDialog();
        // The dialog was confirmed and rebuilt the list from the new settings: that list
        // is complete and current, this one would be stale.
        if (m_catalogue.m_fullRebuilds != m_generation)
            return false;
        m_batch.emplace(m_settings);
        return true;
    }

    // The archives of every mission directory, in directory order and each directory's
    // listing order; their member lists are read ahead, all together, and the rows made
    // in that same order.
    void scanMissionDirectories()
    {
        QList<ScanCandidate> candidates;
        const QStringList directories = m_settings.missionFolders();
        for (const QString &entry : directories) {
            if (!FileAccess::dirExists(entry))
                continue;
            const QString dir = WithTrailingBackslash(entry);
            // Resolved once: every archive of the folder is reached without resolving again.
            const QString nativeDir = WithTrailingBackslash(FileAccess::nativePath(dir));
            const QList<FileAccess::DirEntry> listing =
                FileAccess::listEntries(nativeDir, QStringLiteral("*"), FileAccess::AllEntries);
            for (const FileAccess::DirEntry &file : listing) {
                if (!IsMissionArchiveName(file.name))
                    continue;
                candidates.append({dir, nativeDir, file.name, file.size, sectionOf(file.name, file.size)});
            }
        }
        // Verdicts never outlive the scan, also when an error ends it.
        const auto forget = qScopeGuard([this] { m_catalogue.m_readAhead.clear(); });
        m_catalogue.readAhead(candidates);
        for (const ScanCandidate &c : candidates)
            addMissionRow(c);
    }

    void addMissionRow(const ScanCandidate &c)
    {
        if (!c.known && !m_catalogue.isMissionArchive(c.dir, c.nativeDir, c.fileName, c.size))
            return;
        QStringList row(MissionColumn::Count);
        row[MissionColumn::Name] = MissionRowName(c.fileName);
        if (const QString ext = MissionRowExtension(c.fileName); !ext.isEmpty())
            row << ext; // MissionColumn::Extension
        row[MissionColumn::Directory] = c.dir;
        row[MissionColumn::Size] = QString::number(c.size);
        LoadRowMetadata(m_settings, row);
        m_result.rows.append(std::move(row));
    }

    // Headers, column visibility, caption and the row to select.
    void describeList()
    {
        m_result.headers = HeaderTexts();
        m_result.columnsText = m_settings.columns();
        m_result.caption = m_hooks.applicationTitle + QStringLiteral("  -  ") + QString::number(m_result.rows.size()) +
                           u' ' + Lang(Text::MissionsWord);
        if (!m_settings.lastSelection())
            m_settings.setLastSelection(m_result.lastOriginalName);
        m_result.lastSelection = m_settings.lastSelection().value_or(kAbsent);
    }

    MissionCatalogue &m_catalogue;
    Settings &m_settings;
    const Hooks &m_hooks;
    const int m_generation;
    std::optional<Settings::BatchScope> m_batch;
    MissionListRebuild m_result;
};

MissionListRebuild MissionCatalogue::RebuildMissionList(bool refreshOnly, const Hooks &hooks)
{
    if (!refreshOnly)
        return FullRebuild(*this, hooks).run();
    MissionListRebuild result;
    result.refreshOnly = true;
    result.currentBarText = Lang(Text::InstalledLabel);
    for (int g = 1; g <= 2; ++g)
        if (!m_records[size_t(g)].gameDir.isEmpty())
            addInstalledMission(g, result);
    return result;
}
