#pragma once

#include "widgets/ui/thintproclist.h"
#include "widgets/ui/thintwindow.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>

class QMouseEvent;
class QTimer;

// Milliseconds between the controller's timer ticks; a hint comes on the second tick.
inline constexpr int HintDelay = 400;

// The one owner of the hint window and its timing, shared by every hint control.
//   Idle    --pointer moves over a hint control-->       Waiting
//   Waiting --second tick, the control shows a hint-->   Showing
//   Waiting/Showing --any reset-->                       Idle
class THintController : public QObject
{
    Q_OBJECT
public:
    enum State { Idle = 0, Waiting = 1, Showing = 2 };

    THintController();
    ~THintController() override;

    void RegisterControl(QWidget *control, ShowHintProc proc);
    // Resets first when the control is the current one (a control destroyed while its
    // hint shows takes the hint with it).
    void UnregisterControl(QWidget *control);
    // From a hint control's mouse move: starts the wait, unless the pointer still rests
    // on the control already waited for or shown.
    void MouseOverControl(QWidget *control);
    void ResetHint();
    void ShowHintFor(QWidget *control);
    // The timer's handler; public so that tests can drive the timing tick by tick.
    void TimerTick();

    // The hint window: shown with the text at a screen rectangle (its bottom 4 pixels
    // lower, moved to lie on the screen), and hidden again.
    void ActivateHint(const QRect &rect, const QString &text);
    void HideHint();
    // Pointer events of the hint window. Where the hint covers its control it lets the
    // pointer through to the control beneath (a list follows the pointer from entry to
    // entry, a click reaches the box); anywhere else the pointer has moved onto the hint,
    // which ends it. Leaving the hint for anything but its control ends it as well.
    void PointerOnHintWindow(QMouseEvent *event);
    void PointerLeftHintWindow();
    // The shown hint lies under the pointer. A window system hands the pointer to the
    // hint that opens beneath it, and tells the control it was left: that is no leaving.
    bool PointerOnHint() const;
    void SetHintFont(const QFont &font) { m_hintFont = font; }
    QFont HintFont() const { return m_hintFont; }
    THintWindow *HintWindow() const { return m_window; } // null until first shown

    int HintState() const { return m_hintState; }
    int TickCount() const { return m_tickCount; }
    QWidget *CurrentControl() const { return m_currentControl; }
    const QList<QWidget *> &Controls() const { return m_controls; }
    const THintProcList &Procs() const { return m_procs; }
    QTimer *Timer() const { return m_timer; }
    bool TimerActive() const { return m_timerOn; }

    // Test hooks: where the pointer is (normally QCursor::pos()), and a timer that never
    // fires by itself so that TimerTick alone moves the time on.
    void SetCursorPosSource(std::function<QPoint()> source);
    QPoint CursorPos() const;
    void SetManualTimer(bool manual);

private:
    void setTimerOn(bool on);

    QList<QWidget *> m_controls;
    THintProcList m_procs;
    QTimer *m_timer;
    bool m_timerOn = false;
    bool m_manualTimer = false;
    int m_tickCount = 0;
    QWidget *m_currentControl = nullptr;
    int m_hintState = Idle;
    QFont m_hintFont;
    QPointer<THintWindow> m_window;
    std::function<QPoint()> m_cursorPos;
};

// The controller every hint control registers with; made on first use, freed at exit.
THintController *HintController();
