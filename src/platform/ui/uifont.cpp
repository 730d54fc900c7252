/*
 * Builds the desktop's general user-interface font at a pixel height.
 */
#include "platform/ui/uifont.h"

#include <QFontDatabase>

QFont UiFont(int pixelHeight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPixelSize(pixelHeight);
    return f;
}
