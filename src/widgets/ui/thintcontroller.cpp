#include "widgets/ui/thintcontroller.h"

#include "widgets/ui/thintwindow.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

THintController::THintController() : m_timer(new QTimer(this))
{
    m_timer->setInterval(HintDelay);
    connect(m_timer, &QTimer::timeout, this, &THintController::TimerTick);
}

THintController::~THintController()
{
    // At process exit the application may be gone already; a window cannot be freed then.
    if (m_window && QCoreApplication::instance())
        delete m_window.data();
}

void THintController::RegisterControl(QWidget *control, ShowHintProc proc)
{
    m_controls.append(control);
    m_procs.Add({std::move(proc), control});
}

void THintController::UnregisterControl(QWidget *control)
{
    if (control == m_currentControl)
        ResetHint();
    const qsizetype i = m_controls.indexOf(control);
    if (i >= 0) {
        m_controls.removeAt(i);
        m_procs.Delete(int(i));
    }
    // The window lives as long as there are controls to show hints for, so it is gone
    // before the application is.
    if (m_controls.isEmpty() && m_window)
        delete m_window.data();
}

void THintController::MouseOverControl(QWidget *control)
{
    if (control != m_currentControl)
        ResetHint();
    if (m_currentControl)
        return; // still the same control: the wait goes on, or the hint stays
    m_currentControl = control;
    m_hintState = Waiting;
    setTimerOn(true);
}

void THintController::ResetHint()
{
    setTimerOn(false);
    m_timer->setInterval(HintDelay);
    m_tickCount = 0;
    if (m_hintState == Showing)
        HideHint();
    m_currentControl = nullptr;
    m_hintState = Idle;
}

void THintController::ShowHintFor(QWidget *control)
{
    m_tickCount = 0;
    const qsizetype i = m_controls.indexOf(control);
    const THintProcRec rec = m_procs.Get(int(i));
    if (i >= 0 && rec.Proc && rec.Proc(CursorPos()))
        m_hintState = Showing;
    else
        ResetHint();
}

void THintController::TimerTick()
{
    if (m_hintState == Waiting && m_tickCount > 0)
        ShowHintFor(m_currentControl);
    else if (m_hintState == Waiting)
        ++m_tickCount;
}

void THintController::ActivateHint(const QRect &rect, const QString &text)
{
    if (!m_window)
        m_window = new THintWindow;
    // Owned by the control's window, so that a modal dialog holding the control does not
    // keep the pointer from the hint laid over it.
    QWidget *owner = m_currentControl ? m_currentControl->window() : nullptr;
    if (m_window->parentWidget() != owner)
        m_window->setParent(owner, m_window->windowFlags());
    m_window->setFont(m_hintFont);
    m_window->setText(text);

    QRect r = rect.adjusted(0, 0, 0, 4);
    QScreen *screen = QGuiApplication::screenAt(r.topLeft());
    if (!screen && m_currentControl)
        screen = m_currentControl->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect s = screen->geometry();
        if (r.bottom() > s.bottom())
            r.moveBottom(s.bottom());
        if (r.right() > s.right())
            r.moveRight(s.right());
        if (r.left() < s.left())
            r.moveLeft(s.left());
    }
    m_window->setGeometry(r);
    m_window->show();
}

namespace {

// The widget of the control under a screen point (a list's entries lie in its
// viewport), or none when the point is not on the control.
QWidget *controlPartAt(QWidget *control, const QPoint &globalPos)
{
    if (!control || !control->isVisible())
        return nullptr;
    const QPoint local = control->mapFromGlobal(globalPos);
    if (!control->rect().contains(local))
        return nullptr;
    QWidget *child = control->childAt(local);
    return child ? child : control;
}

} // namespace

void THintController::PointerOnHintWindow(QMouseEvent *event)
{
    const QPoint globalPos = event->globalPosition().toPoint();
    QWidget *target = m_hintState == Showing ? controlPartAt(m_currentControl, globalPos) : nullptr;
    if (!target) {
        ResetHint();
        return;
    }
    if (event->type() == QEvent::MouseButtonPress && (target->focusPolicy() & Qt::ClickFocus))
        target->setFocus(Qt::MouseFocusReason);
    QMouseEvent passed(event->type(), target->mapFromGlobal(globalPos), globalPos, event->button(), event->buttons(),
                       event->modifiers());
    QCoreApplication::sendEvent(target, &passed);
}

void THintController::PointerLeftHintWindow()
{
    if (m_hintState == Showing && !controlPartAt(m_currentControl, CursorPos()))
        ResetHint();
}

bool THintController::PointerOnHint() const
{
    return m_hintState == Showing && m_window && m_window->isVisible() && m_window->geometry().contains(CursorPos());
}

void THintController::HideHint()
{
    if (m_window)
        m_window->hide();
}

void THintController::SetCursorPosSource(std::function<QPoint()> source)
{
    m_cursorPos = std::move(source);
}

QPoint THintController::CursorPos() const
{
    return m_cursorPos ? m_cursorPos() : QCursor::pos();
}

void THintController::SetManualTimer(bool manual)
{
    m_manualTimer = manual;
    if (manual)
        m_timer->stop();
    else if (m_timerOn)
        m_timer->start();
}

void THintController::setTimerOn(bool on)
{
    m_timerOn = on;
    if (on && !m_manualTimer)
        m_timer->start();
    else
        m_timer->stop();
}

THintController *HintController()
{
    static THintController controller;
    return &controller;
}
