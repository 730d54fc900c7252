#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Archive files dropped on the window from a file manager, to be copied (never moved)
// into the first mission folder that exists.
struct MissionDrop
{
    struct Item
    {
        QString source;        // the dropped file
        QString target;        // the mission folder + its file name
        bool replaces = false; // a file of that name is there already
    };
    QString targetDir;   // ends in a separator; empty: no mission folder to copy into
    QList<Item> items;   // mission archives (".zip", any letter case) that are files
    QStringList ignored; // anything else dropped, and archives already in that folder
};

// missionDirs: the mission folders in settings order.
MissionDrop PlanMissionDrop(const QStringList &droppedFiles, const QStringList &missionDirs);

struct MissionDropResult
{
    QStringList copied;   // targets now in the mission folder
    QStringList declined; // targets the player chose to keep as they were
    QStringList failed;   // sources that could not be copied
};

// Copies the planned archives; before replacing a file asks confirmReplace(file name,
// folder), and keeps it when the answer is no. A copy is complete before it takes the
// target's name, so a failed one leaves the folder as it was.
MissionDropResult CopyDroppedArchives(
    const MissionDrop &drop, const std::function<bool(const QString &fileName, const QString &dir)> &confirmReplace);
