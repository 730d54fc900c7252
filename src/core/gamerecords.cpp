#include "core/gamerecords.h"

#include "core/fileaccess.h"

#include <QStringList>

std::array<thiefdata, 3> GameRecords;
quint8 SelectedGame = 0;
const std::array<QString, 5> GameLanguageNames = {QString(), QStringLiteral("english"), QStringLiteral("german"),
                                                  QStringLiteral("french"), QStringLiteral("spanish")};

void ReadInstalledMission(int g)
{
    if (g < 1 || g > 2)
        return;
    thiefdata &rec = GameRecords[g];
    if (rec.gameDir.isEmpty())
        return;
    const QString marker = rec.gameDir + QLatin1String(MarkerFileName);
    if (FileAccess::fileExists(marker)) {
        const QStringList lines = FileAccess::readTextLines(marker);
        const QString first = lines.value(0);
        rec.installedIdentity = lines.value(1);
        rec.installedArchive = first;
    } else {
        rec.installedArchive = OriginalArchiveName;
        rec.installedIdentity = NoMarkerIdentity;
    }
}

void ResetGameRecords()
{
    for (thiefdata &r : GameRecords)
        r = thiefdata();
    SelectedGame = 0;
}
