#pragma once

#include <QApplication>

// The application object. An error that escapes an event handler ends up here: its
// text is shown in a message box and the program goes on, as a handled error would.
class MbApplication : public QApplication
{
    Q_OBJECT
public:
    MbApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the text of an escaped error through the message service.
    static void ReportError(const std::exception &error);
};
