/*
 * Builds a large INI-style settings file for benchmarks. It writes fixed `[options]`, `[mission
 * directories]` and `[window]` sections, then one generated section per mission, each named by
 * `fixtureSectionName`. `newSectionName` yields names with a different prefix, so they never match
 * a fixture section.
 */
#include "settingsfixture.h"

#include <QFile>

QString fixtureSectionName(int i)
{
    // The index is zero-padded to four digits and followed by a derived number. For example, i=3
    // gives "part 0003.1072333", because 1048576 + 3*7919 = 1072333.
    return QStringLiteral("The Mission of Thieves part %1.%2").arg(i, 4, 10, QChar(u'0')).arg(1048576 + i * 7919);
}

QString newSectionName(int i)
{
    return QStringLiteral("A newly found archive %1.%2").arg(i, 4, 10, QChar(u'0')).arg(2097152 + i * 104729);
}

qint64 writeSettingsFixture(const QString &path, int missionSections)
{
    QByteArray out;
    out += "[options]\n"
           "thief1dir=/home/player/games/Thief Gold\n"
           "thief2dir=/home/player/games/Thief 2\n"
           "compression level=5\n"
           "language=1\n"
           "columns=1111111\n"
           "last selection=The Mission of Thieves part 0042\n"
           "\n[mission directories]\n"
           "/home/player/fan missions/=1\n"
           "/home/player/fan missions/thief 2/=1\n"
           "/mnt/archive/old missions/=1\n"
           "\n[window]\ntop=10\nleft=20\nheight=700\nwidth=1000\n";
    for (int i = 0; i < missionSections; ++i) {
        out += "\n[" + fixtureSectionName(i).toUtf8() + "]\n";
        out += "type=" + QByteArray::number(1 + i % 2) + "\n";
        out += "title=\"The Mission of Thieves, part " + QByteArray::number(i) + "\"\n";
        // The bool converts to int, so the value is 1 for every third section (i = 0, 3, 6 …) and
        // 0 otherwise.
        out += "finished=" + QByteArray::number(i % 3 == 0) + "\n";
        out += "date=" + QByteArray::number(38000 + i) + "\n";
        out += "sounds=" + QByteArray::number(i % 40 + 1) + "\n";
        out += "textures=" + QByteArray::number(i % 70 + 1) + "\n";
        out += "objects=" + QByteArray::number(i % 15 + 1) + "\n";
    }
    QFile f(path);
    // A failed open or a short write returns -1 instead of a size.
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size())
        return -1;
    return out.size();
}
