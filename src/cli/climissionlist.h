#pragma once

#include "catalogue/missioncatalogue.h"

#include <QList>
#include <QString>
#include <QStringList>

class Settings;

// The mission list without its grid: the rows of a full rebuild in the order the window
// shows them after start-up (sorted by title, ascending), and the lookups the commands
// need. A configured game folder without install.cfg, for which the window would open
// the setup dialog, is reported on standard error and the list is built all the same.
class CliMissionList
{
public:
    CliMissionList(Settings &settings, GameRecordTable &records);

    // RebuildMissionList in full mode, then the sort by title.
    void rebuild();
    // RebuildMissionList in refresh mode: the game records read their marker files again.
    void refresh();

    const QList<QStringList> &rows() const { return m_rows; }
    const MissionListRebuild &lastRebuild() const { return m_last; }
    MissionCatalogue &catalogue() { return m_catalogue; }

    // The first row whose name column equals the name without regard to letter case or
    // to blanks at either end (the Original rows' names begin with one), or -1.
    int find(const QString &name) const;

    // Whether a row stands for a game without any fan mission (its directory is empty).
    static bool isOriginal(const QStringList &row);
    // The archive of a row (directory + name + ".zip", or the 7z or RAR extension the row
    // keeps), or " Original".
    static QString archivePath(const QStringList &row);
    // The game whose installed mission the row is (1 or 2), 0 when none. An Original
    // row counts as installed in its game when that game holds no fan mission.
    int installedIn(const QStringList &row) const;

private:
    Settings &m_settings;
    GameRecordTable &m_records;
    MissionCatalogue m_catalogue;
    MissionCatalogue::Hooks m_hooks;
    MissionListRebuild m_last;
    QList<QStringList> m_rows;
    QStringList m_reportedGameDirs;
};
