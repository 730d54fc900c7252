#pragma once

#include <QStringList>

namespace Drives {

// The places a directory picker offers as drives: on Windows the drive roots ("C:\");
// on Linux the root, the home folder and the mounted volumes that hold files (pseudo
// and system file systems left out), without a trailing separator except "/".
QStringList Roots();

} // namespace Drives
