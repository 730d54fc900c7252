/*
 * Sets the wait cursor only when a QApplication exists, and restores only a cursor it set.
 */
#include "platform/ui/cursorguard.h"

#include <QApplication>

CursorGuard::CursorGuard()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_active = true;
    }
}

CursorGuard::~CursorGuard()
{
    if (m_active)
        QApplication::restoreOverrideCursor();
}
