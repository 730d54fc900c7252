/*
 * Maps a mission-list row to the game it is installed in by building the archive name the row
 * stands for and asking IsInstalledArchive for each configured game.
 */
#include "inspection/installedmark.h"

#include "catalogue/missioncolumns.h"
#include "inspection/crc32.h"

int InstalledGameOfRow(const QStringList &row, const GameRecordTable &records)
{
    const QString dir = row.value(MissionColumn::Directory);
    if (dir.isEmpty()) {
        const QString kind = row.value(MissionColumn::Kind);
        // A row without a directory takes its game from the first digit of its Kind text; only 1
        // or 2 with a configured game directory go on.
        const int g = kind.isEmpty() ? 0 : kind.at(0).digitValue();
        if (g < 1 || g > 2 || records[size_t(g)].gameDir.isEmpty())
            return 0;
        return IsInstalledArchive(OriginalArchiveName, records, g) ? g : 0;
    }
    const QString archive = dir + row.value(MissionColumn::Name) + QStringLiteral(".zip");
    // Game 1 is tried first, so it wins when both games report the archive.
    for (int g = 1; g <= 2; ++g)
        if (!records[size_t(g)].gameDir.isEmpty() && IsInstalledArchive(archive, records, g))
            return g;
    return 0;
}
