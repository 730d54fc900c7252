#include "platform/ui/layoutnow.h"

#include <QLayout>
#include <QWidget>

void ApplyLayoutsNow(QWidget *window)
{
    // Parents before their children: a child's layout fills the size its parent gave it.
    QList<QWidget *> widgets{window};
    widgets += window->findChildren<QWidget *>();
    for (QWidget *w : widgets)
        if (QLayout *l = w->layout()) {
            l->invalidate();
            l->activate();
        }
}
