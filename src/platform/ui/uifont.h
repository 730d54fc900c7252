#pragma once

#include <QFont>

// The font of the program's windows: the desktop's own user-interface font at the
// given character height in pixels. Japanese texts render through the font system's
// fallback (Noto Sans CJK on Linux).
QFont UiFont(int pixelHeight = 12);
