/*
 * Builds the mission list through MissionCatalogue without a grid, keeps its rows in the window's
 * start-up order, and answers the commands' lookups by name, archive and installed game. rebuild
 * fills the rows that find reads; refresh rereads through the catalogue but leaves the stored rows
 * as they were.
 */
#include "cli/climissionlist.h"

#include "catalogue/gridsort.h"
#include "catalogue/missioncolumns.h"
#include "catalogue/missionmetadata.h"
#include "core/fileaccess.h"
#include "core/gamerecords.h"
#include "core/languagetable.h"
#include "inspection/crc32.h"
#include "inspection/installedmark.h"
#include "platform/messageservice.h"

CliMissionList::CliMissionList(Settings &settings, GameRecordTable &records)
    : m_settings(settings), m_records(records), m_catalogue(settings, records)
{
    // The window opens its setup dialog here; a command line can only say what is wrong.
    m_hooks.showSetupDialog = [this] {
        // Games 1 and 2 are checked in turn and one warning at most is shown per call; a folder
        // already warned about is skipped, so repeated rebuilds warn once per folder. install.cfg
        // is joined to the folder path with nothing in between.
        for (int g = 1; g <= 2; ++g) {
            const QString dir = m_records[size_t(g)].gameDir;
            if (dir.isEmpty() || m_reportedGameDirs.contains(dir) ||
                FileAccess::fileExists(dir + QStringLiteral("install.cfg")))
                continue;
            m_reportedGameDirs << dir;
            ShowMessage(Lang(Text::CliNoInstallCfg).arg(g).arg(dir), MsgIcon::Warning);
            return;
        }
    };
}

void CliMissionList::rebuild()
{
    m_last = m_catalogue.RebuildMissionList(false, m_hooks);
    m_rows = m_last.rows;
    // The window sorts a fresh list by title, in the grid's direction, ascending at start.
    const QList<int> order = GridSort::SortedOrder(m_rows, MissionColumn::Title, false);
    QList<QStringList> sorted;
    sorted.reserve(m_rows.size());
    for (int i : order)
        sorted << m_rows[i];
    m_rows = std::move(sorted);
}

void CliMissionList::refresh()
{
    m_catalogue.RebuildMissionList(true, m_hooks);
}

int CliMissionList::find(const QString &name) const
{
    const QString wanted = name.trimmed();
    // A linear scan; with duplicate names the earliest row in title order wins.
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows[r][MissionColumn::Name].trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

bool CliMissionList::isOriginal(const QStringList &row)
{
    return row.value(MissionColumn::Directory).isEmpty();
}

QString CliMissionList::archivePath(const QStringList &row)
{
    if (isOriginal(row))
        return OriginalArchiveName;
    return MissionArchivePath(row);
}

int CliMissionList::installedIn(const QStringList &row) const
{
    return InstalledGameOfRow(row, m_records);
}
