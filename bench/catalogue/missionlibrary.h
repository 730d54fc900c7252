#pragma once

#include <QString>
#include <QStringList>

// Writes a library of fan-mission archives for the benchmarks: archives with the member
// lists real missions have (mission file, goals and titles strings, many sounds,
// textures, objects, books, the odd movie and readme), spread over several mission
// directories. Member contents are a few bytes: the scan reads member lists only.
namespace MissionLibrary {

struct Library
{
    QStringList directories; // each ending in "/"
    int archives = 0;
    qint64 members = 0;
    qint64 bytes = 0;
};

// Writes `count` archives into `directoryCount` folders under root. Deterministic.
Library generate(const QString &root, int count, int directoryCount = 3, quint32 seed = 1234);

// Random but plausible mission titles, for the sort benchmarks.
QString missionTitle(quint32 n);

} // namespace MissionLibrary
