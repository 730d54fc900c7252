/*
 * Reads a script named by an environment variable into a list of window steps and a queue of
 * message answers, then hooks into the application as an event filter and as the message service.
 * Each time a named top-level window is shown, the driver logs it and schedules pump. pump runs
 * the steps in order for as long as each step's window is visible, and it yields to the event loop
 * after every click or close. Message boxes are never shown: they are logged and answered from the
 * queue or with a default.
 */
#include "support/testdriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QWidget>

TestDriver *TestDriver::installFromEnvironment()
{
    const QString script = qEnvironmentVariable(ScriptVariable);
    // With no script variable, or with an unreadable file, no driver is created and the program
    // runs normally.
    if (script.isEmpty())
        return nullptr;
    QFile f(script);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return nullptr;
    QList<Step> steps;
    QList<MsgAnswer> answers;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList w = line.split(u' ', Qt::SkipEmptyParts);
        if (w.value(0) == QLatin1String("message")) {
            // Only the second word counts, and any word other than yes, no or cancel becomes Ok.
            const QString a = w.value(1).toLower();
            answers << (a == QLatin1String("yes")      ? MsgAnswer::Yes
                        : a == QLatin1String("no")     ? MsgAnswer::No
                        : a == QLatin1String("cancel") ? MsgAnswer::Cancel
                                                       : MsgAnswer::Ok);
            continue;
        }
        // Missing words become empty strings through value(); "dlg close", for instance, gives the
        // action close and an empty control.
        Step s{w.value(0), w.value(1), w.value(2), QString()};
        if (w.size() > 3) {
            // The text is everything after the control name, blanks kept.
            const qsizetype at = line.indexOf(s.control, line.indexOf(s.action) + s.action.size());
            s.text = line.mid(at + s.control.size() + 1);
        }
        steps << s;
    }
    QString logPath = qEnvironmentVariable(LogVariable);
    if (logPath.isEmpty())
        logPath = script + QStringLiteral(".log");
    auto *d = new TestDriver(steps, answers, logPath);
    // With the application as parent, the driver is deleted by it, and a filter on qApp sees the
    // events of every object.
    d->setParent(qApp);
    qApp->installEventFilter(d);
    SetMessageService(d);
    return d;
}

TestDriver::TestDriver(QList<Step> steps, QList<MsgAnswer> answers, const QString &logPath)
    : m_steps(std::move(steps)), m_answers(std::move(answers)), m_log(logPath)
{
    // Appending lets several runs share one log; if opening fails, log becomes a no-op.
    m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void TestDriver::log(const QString &line)
{
    if (!m_log.isOpen())
        return;
    m_log.write(line.toUtf8() + '\n');
    // Each line is flushed at once, so the log is complete even if the process ends without
    // cleanup.
    m_log.flush();
}

MsgAnswer TestDriver::show(MsgIcon icon, const QString &, const QString &text, MsgButtons buttons)
{
    // Newlines are escaped so that each message stays on one log line, and the icon is logged as
    // its number.
    log(QStringLiteral("message %1 %2").arg(int(icon)).arg(QString(text).replace(u'\n', QLatin1String("\\n"))));
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    // The fallback picks the non-committal answer: Ok for an OK-only box, No for Yes/No, Cancel
    // otherwise.
    return buttons == MsgButtons::Ok ? MsgAnswer::Ok : buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
}

bool TestDriver::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w->isWindow() && !w->objectName().isEmpty()) {
            // The main window's state is reported as visible or hidden when a top-level widget
            // named mainform exists, and as none otherwise.
            QString mainState = QStringLiteral("none");
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("mainform"))
                    mainState = top->isVisible() ? QStringLiteral("visible") : QStringLiteral("hidden");
            log(QStringLiteral("show %1 height=%2 main=%3").arg(w->objectName()).arg(w->height()).arg(mainState));
            // pump is deferred until the show has finished, so the window's controls are visible
            // when steps run.
            QTimer::singleShot(0, this, &TestDriver::pump);
        }
    }
    // The filter only observes; it passes every event on.
    return QObject::eventFilter(watched, event);
}

void TestDriver::pump()
{
    while (!m_steps.isEmpty()) {
        const Step s = m_steps.front();
        QWidget *target = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == s.window && top->isVisible())
                target = top;
        // The step stays queued, and the next window Show starts pump again.
        if (!target)
            return; // waits until that window is shown
        m_steps.removeFirst();
        // trimmed drops the trailing blank that a close step's empty control leaves behind.
        log(QStringLiteral("step %1 %2 %3").arg(s.window, s.action, s.control).trimmed());
        runStep(target, s);
        // settext, additem and select steps run back to back without yielding.
        if (s.action == QLatin1String("click") || s.action == QLatin1String("close")) {
            // The click may have opened or closed windows: go on from the event loop.
            QTimer::singleShot(0, this, &TestDriver::pump);
            return;
        }
    }
}

void TestDriver::runStep(QWidget *window, const Step &step)
{
    if (step.action == QLatin1String("close")) {
        window->close();
        return;
    }
    // findChild searches all descendants by objectName; a missing control is logged, and the step
    // is dropped.
    QWidget *control = window->findChild<QWidget *>(step.control);
    if (!control) {
        log(QStringLiteral("error no control %1").arg(step.control));
        return;
    }
    if (step.action == QLatin1String("settext")) {
        if (auto *e = qobject_cast<QLineEdit *>(control))
            e->setText(step.text);
    } else if (step.action == QLatin1String("additem")) {
        if (auto *l = qobject_cast<QListWidget *>(control))
            l->addItem(step.text);
    } else if (step.action == QLatin1String("select")) {
        // The index comes from the step text, and a non-number reads as 0; a control of another
        // type is skipped without a log line.
        if (auto *c = qobject_cast<QComboBox *>(control))
            c->setCurrentIndex(step.text.toInt());
        else if (auto *l = qobject_cast<QListWidget *>(control))
            l->setCurrentRow(step.text.toInt());
    } else if (step.action == QLatin1String("click")) {
        if (auto *b = qobject_cast<QAbstractButton *>(control))
            b->click();
    }
}
