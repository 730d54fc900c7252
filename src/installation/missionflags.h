#pragma once

#include <QString>
#include <QStringList>

// The lines of the game's mission flag file for a fan mission installed as mission n:
// every mission below n is skipped, mission n ends the campaign without briefing or
// loadout. The first line depends on the game (1: Thief 1, else Thief 2).
QStringList MissionFlagLines(int n, int game);

// Writes the mission flag file at path, replacing it whole (each line ended by CR LF).
// Raises IoError naming the file when it cannot be written, for instance when its
// folder does not exist.
void WriteMissionFlags(const QString &path, quint8 n, int game);
