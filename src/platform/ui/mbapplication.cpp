/*
 * Wraps Qt's event delivery so that a standard exception thrown by a handler is reported and the
 * event counts as not handled.
 */
#include "platform/ui/mbapplication.h"

#include "platform/messageservice.h"

MbApplication::MbApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool MbApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ReportError(e);
    }
    return false;
}
