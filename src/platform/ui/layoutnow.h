#pragma once

class QWidget;

// Places a window's controls by its layouts at once, nested layouts included. A window
// that is not shown yet gets no resize events, so its layouts would otherwise wait for
// the window to be shown.
void ApplyLayoutsNow(QWidget *window);
