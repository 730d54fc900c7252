#pragma once

#include "platform/zipcomponent.h"

// Whether the mission list may move its current row: not while the archive component
// Zip is busy (an extraction or an installation that keeps the window responsive), so
// the row the operation concerns stays the selected one.
inline bool QuestGridSelectCell(const ZipComponent &Zip)
{
    return !Zip.busy();
}
