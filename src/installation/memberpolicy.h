#pragma once

#include <QString>

// Why an archive member must not be installed into a game folder, or an empty text when
// it may. Besides the paths no archive may write (outside the target folder, control
// characters, device names), installation refuses members that would overwrite the
// program's own bookkeeping in the game folder (the marker file, the backup archive,
// the saves archives) and names that no Windows file can carry. Every rule is applied
// to the member's normal form, the place the extractor writes to; the extractor asks
// this same function about every member it writes into a game folder.
QString InstallMemberProblem(const QString &memberPath);
