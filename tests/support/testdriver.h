#pragma once

#include "platform/messageservice.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QFile>

// Drives the real program from a script, for the tests that start it as a process
// (first start, second instance). Only active when the environment variable
// MOSSBARROW_TEST_SCRIPT names a readable script file; nothing else switches it on.
//
// Script lines (blank lines and lines starting with "#" are skipped):
//   <window> settext <control> <text>   set a line edit's text
//   <window> additem <control> <text>   append an item to a list widget
//   <window> select <control> <index>   select an item of a combo box or list
//   <window> click <control>            click a button
//   <window> close                      close the window
//   message <ok|cancel|yes|no>          answer for the next message box
// Window lines run in order, each as soon as the window with that objectName is shown.
// Every window shown and every message is logged to MOSSBARROW_TEST_LOG (default: the
// script's name followed by ".log"); message boxes never block.
class TestDriver : public QObject, public MessageService
{
    Q_OBJECT
public:
    static constexpr const char *ScriptVariable = "MOSSBARROW_TEST_SCRIPT";
    static constexpr const char *LogVariable = "MOSSBARROW_TEST_LOG";

    // Installs the driver on the application when the environment asks for it;
    // returns it (owned by the application) or nullptr.
    static TestDriver *installFromEnvironment();
    void log(const QString &line);

    MsgAnswer show(MsgIcon icon, const QString &title, const QString &text, MsgButtons buttons) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Step
    {
        QString window;
        QString action;
        QString control;
        QString text;
    };
    TestDriver(QList<Step> steps, QList<MsgAnswer> answers, const QString &logPath);
    void pump();
    void runStep(QWidget *window, const Step &step);

    QList<Step> m_steps;
    QList<MsgAnswer> m_answers;
    QFile m_log;
};
