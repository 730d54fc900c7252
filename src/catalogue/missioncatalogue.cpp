#include "catalogue/missioncatalogue.h"

#include <QCryptographicHash>

#include "catalogue/missioncolumns.h"
#include "catalogue/missionmetadata.h"
#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/gamerecords.h"
#include "core/helpers.h"
#include "core/inifile.h"
#include "core/languagetable.h"
#include "platform/messageservice.h"
#include "platform/zipcomponent.h"

#include <optional>

namespace {

const QString kOptions = QStringLiteral("options");
const QString kColumns = QStringLiteral("columns");
const QString kLastSelection = QStringLiteral("last selection");
const QString kMissionDirectories = QStringLiteral("mission directories");
const QString kType = QStringLiteral("type");
const QString kAbsent = QStringLiteral("@");
const QString kZipExtension = QStringLiteral(".zip");
const QString kBarGap = QStringLiteral("                          Thief "); // 26 blanks

// The archives of one message; more would make the box taller than a screen.
constexpr int MaxListedArchives = 20;

QString originalRowName(int g) { return QStringLiteral(" Original (Thief %1)").arg(g); }

QStringList headerRow()
{
    QStringList h(MissionColumn::Count);
    h[MissionColumn::Title] = Lang(75);
    h[MissionColumn::Size] = Lang(76);
    h[MissionColumn::Name] = Lang(77);
    h[MissionColumn::Kind] = Lang(78);
    h[MissionColumn::Directory] = Lang(79);
    h[MissionColumn::Finished] = Lang(14);
    h[MissionColumn::Date] = Lang(80);
    return h;
}

} // namespace

const QString MissionCatalogue::ContactAddress = QStringLiteral("mossbarrow@users.noreply.example");

MissionCatalogue::MissionCatalogue(IniFile &settings, GameRecordTable &records)
    : m_settings(settings), m_records(records), m_zip(std::make_unique<ZipComponent>())
{
    // The scan tells the player about unreadable archives itself, all in one message.
    m_zip->reportErrors = false;
}

MissionCatalogue::~MissionCatalogue() = default;

QString MissionCatalogue::UnknownLanguageMessage(const QString &value)
{
    return QStringLiteral("Your language \"%1\" is unknown to Mossbarrow yet. Please send a copy of your "
                          "install.cfg to %2 for future implementation.")
        .arg(value, ContactAddress);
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

bool MissionCatalogue::isMissionArchive(const QString &dir, const QString &nativeDir, const QString &fileName,
                                        qint64 size)
{
    Q_UNUSED(dir);
    const QString name = fileName.left(std::max<qsizetype>(0, fileName.size() - 4));
    const QString section = ArchiveSectionName(name, QString::number(size));
    if (m_settings.ReadInteger(section, kType, -1) != -1)
        return true;

    const QString path = nativeDir + fileName;
    ++m_opened;
    QString error;
    try {
        m_zip->setZipFileName(path);
        error = m_zip->lastError();
    } catch (const std::exception &e) {
        // Whatever goes wrong inside one archive must not end the scan.
        error = QString::fromLocal8Bit(e.what());
    }
    if (!error.isEmpty()) {
        // The component's messages name the archive themselves.
        m_unreadable << (error.contains(path) ? error : QStringLiteral("%1: %2").arg(path, error));
        const FileAccess::FileStamp stamp = FileAccess::fileStamp(path);
        m_unreadableKeys << ReportedArchiveKey(fileName, stamp.size, stamp.modifiedNs);
        return false;
    }
    for (const ZipMember &m : m_zip->members()) {
        if (m.path.toLower().contains(QLatin1String(".mis"))) {
            try {
                m_settings.WriteInteger(section, kType, 0);
            } catch (const SettingsValueError &) {
                // A file name the settings cannot hold as a section (a line break, a
                // leading blank): the archive is still a mission, only not remembered.
            }
            return true;
        }
    }
    return false;
}

QString MissionCatalogue::ReportedArchiveKey(const QString &fileName, qint64 size, qint64 modifiedNs)
{
    // A digest, not the name itself: a file name may hold what a key cannot ("=", "[").
    const QByteArray identity = fileName.toUtf8() + '\n' + QByteArray::number(size) + '\n' +
                                QByteArray::number(modifiedNs / 1000000000);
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
        if (m_reported.contains(found[i]) || (!key.isEmpty() && m_settings.ValueExists(ReportedArchivesSection, key)))
            continue;
        fresh << found[i];
        freshKeys << key;
    }
    if (fresh.isEmpty())
        return;
    for (const QString &a : fresh)
        m_reported.insert(a);
    try {
        IniFile::BatchScope batch(m_settings);
        for (const QString &key : freshKeys)
            if (!key.isEmpty())
                m_settings.WriteBool(ReportedArchivesSection, key, true);
        batch.commit();
    } catch (const std::exception &) {
        // Not remembered: told again at the next start, which costs nothing else.
    }
    QString text = fresh.size() == 1
                       ? QStringLiteral("This archive could not be read and is not in the mission list:\n\n")
                       : QStringLiteral("These %1 archives could not be read and are not in the mission list:\n\n")
                             .arg(fresh.size());
    for (int i = 0; i < fresh.size() && i < MaxListedArchives; ++i)
        text += fresh[i] + u'\n';
    if (fresh.size() > MaxListedArchives)
        text += QStringLiteral("... and %1 more.\n").arg(fresh.size() - MaxListedArchives);
    text += QStringLiteral("\nAn archive may be damaged or incomplete; downloading it again usually helps.");
    ShowMessage(text, MsgIcon::Warning);
}

void MissionCatalogue::addInstalledMission(int g, MissionListRebuild &result)
{
    ReadInstalledMission(m_records, g);
    result.currentBarText += kBarGap + QString::number(g) + QStringLiteral(": ")
                             + ExtractFileName(m_records[size_t(g)].installedArchive);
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
        m_result.currentBarText = Lang(16);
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
                m_settings.WriteString(kOptions, kColumns, columns);
        }
        GameRecordTable &records = m_catalogue.m_records;
        records[1].gameDir = WithTrailingBackslash(m_settings.ReadString(kOptions, QStringLiteral("thief1dir"), QString()));
        records[2].gameDir = WithTrailingBackslash(m_settings.ReadString(kOptions, QStringLiteral("thief2dir"), QString()));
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
            rec.gameLanguage = GameLanguageFromInstallCfg(FileAccess::readTextLines(cfg), rec.gameLanguage,
                                                          [](const QString &value) {
                                                              ShowMessage(UnknownLanguageMessage(value));
                                                          });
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

    void scanMissionDirectories()
    {
        const QStringList directories = m_settings.ReadSection(kMissionDirectories);
        for (const QString &entry : directories) {
            if (!FileAccess::dirExists(entry))
                continue;
            const QString dir = WithTrailingBackslash(entry);
            // Resolved once: every archive of the folder is reached without resolving again.
            const QString nativeDir = WithTrailingBackslash(FileAccess::nativePath(dir));
            const QList<FileAccess::DirEntry> listing =
                FileAccess::listEntries(nativeDir, QStringLiteral("*"), FileAccess::AllEntries);
            for (const FileAccess::DirEntry &file : listing)
                addMissionRow(dir, nativeDir, file);
        }
    }

    void addMissionRow(const QString &dir, const QString &nativeDir, const FileAccess::DirEntry &file)
    {
        const QString &fileName = file.name;
        if (ExtractFileExt(fileName).toLower() != kZipExtension)
            return;
        if (!m_catalogue.isMissionArchive(dir, nativeDir, fileName, file.size))
            return;
        QStringList row(MissionColumn::Count);
        row[MissionColumn::Name] = fileName.left(fileName.size() - 4);
        row[MissionColumn::Directory] = dir;
        row[MissionColumn::Size] = QString::number(file.size);
        LoadRowMetadata(m_settings, row);
        m_result.rows.append(std::move(row));
    }

    // Headers, column visibility, caption and the row to select.
    void describeList()
    {
        m_result.headers = headerRow();
        m_result.columnsText = m_settings.ReadString(kOptions, kColumns, QString());
        m_result.caption = m_hooks.applicationTitle + QStringLiteral("  -  ") + QString::number(m_result.rows.size())
                           + u' ' + Lang(15);
        if (m_settings.ReadString(kOptions, kLastSelection, kAbsent) == kAbsent)
            m_settings.WriteString(kOptions, kLastSelection, m_result.lastOriginalName);
        m_result.lastSelection = m_settings.ReadString(kOptions, kLastSelection, kAbsent);
    }

    MissionCatalogue &m_catalogue;
    IniFile &m_settings;
    const Hooks &m_hooks;
    const int m_generation;
    std::optional<IniFile::BatchScope> m_batch;
    MissionListRebuild m_result;
};

MissionListRebuild MissionCatalogue::RebuildMissionList(bool refreshOnly, const Hooks &hooks)
{
    if (!refreshOnly)
        return FullRebuild(*this, hooks).run();
    MissionListRebuild result;
    result.refreshOnly = true;
    result.currentBarText = Lang(16);
    for (int g = 1; g <= 2; ++g)
        if (!m_records[size_t(g)].gameDir.isEmpty())
            addInstalledMission(g, result);
    return result;
}
