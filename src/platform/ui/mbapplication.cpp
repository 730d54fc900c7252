#include "platform/ui/mbapplication.h"

#include "core/errors.h"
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

void MbApplication::ReportError(const std::exception &error)
{
    QString text;
    if (const auto *mb = dynamic_cast<const MbError *>(&error))
        text = mb->text();
    else
        text = QString::fromLocal8Bit(error.what());
    ShowMessage(text, MsgIcon::Error);
}
