#pragma once

#include "core/gamerecords.h"

#include <QStringList>

// The game a mission list row (seven texts) is installed in, 1 or 2, and 0 when none:
// a mission row when its archive is the game's installed one (IsInstalledArchive); an
// Original row of a configured game when that game holds no fan mission.
int InstalledGameOfRow(const QStringList &row, const GameRecordTable &records);
