/*
 * Builds the flag lines for mission n and writes them whole through the file access layer's atomic
 * line writer.
 */
#include "installation/missionflags.h"

#include "core/fileaccess.h"

QStringList MissionFlagLines(int n, int game)
{
    QStringList lines;
    lines << (game == 1 ? QStringLiteral("miss_1: \"no_loadout\"") : QStringLiteral("miss_1: \"skip\""));
    // For n = 3 only miss_2 is added here; for n of 2 or less the loop adds nothing.
    for (int k = 2; k <= n - 1; ++k)
        lines << QStringLiteral("miss_%1: \"skip\"").arg(k);
    lines << QStringLiteral("miss_%1: \"no_briefing, no_loadout, end\"").arg(n);
    return lines;
}

void WriteMissionFlags(const QString &path, quint8 n, int game)
{
    FileAccess::writeTextLinesAtomic(path, MissionFlagLines(n, game));
}
