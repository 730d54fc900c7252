#pragma once

#include "installation/missioninstaller.h"

#include <QString>

// What the status bar says after an installation, a removal or a launch, until the next
// action: "<mission> installed in Thief 2: 214 files", the Original row's removal, the
// game or DromEd started. title: the mission's title as the list shows it. Empty when
// nothing was done.
QString ActionStatusText(const InstallRequest &request, const InstallResult &result, const QString &title);
