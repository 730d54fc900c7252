#pragma once

#include <QApplication>

// The application object. The windows' handlers report their own errors (see
// connectGuarded); an error that escapes any other event handler ends up here: its text
// is shown in a message box and the program goes on, as a handled error would.
class MbApplication : public QApplication
{
    Q_OBJECT
public:
    MbApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
