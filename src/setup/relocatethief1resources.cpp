#include "setup/relocatethief1resources.h"

// Not offered yet: leaving the directory as it is equals the user declining the move.
void RelocateThief1Resources(const QString &thief1Dir) { Q_UNUSED(thief1Dir); }
