/*
 * Paints a hint and hands every pointer event on it to the shared controller, which decides
 * whether the pointer passes through to the control or ends the hint.
 */
#include "widgets/ui/thintwindow.h"

#include "widgets/ui/thintcontroller.h"

#include <QPainter>
#include <QToolTip>

THintWindow::THintWindow(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("HintWindow"));
    // Together with the no-focus flag and policy, showing the hint never activates it, so the
    // control keeps the keyboard focus and gets no focus-out that would reset the hint.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, only moves with a button held would arrive, and the list beneath could not
    // follow the pointer from entry to entry.
    setMouseTracking(true);
    setPalette(QToolTip::palette());
    setAutoFillBackground(false);
}

void THintWindow::setText(const QString &text)
{
    m_text = text;
    update();
}

void THintWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::ToolTipText));
    p.setBrush(palette().color(QPalette::ToolTipBase));
    // The pen lines the outer pixels, so the rectangle shrinks by one to keep its right and bottom
    // edges inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawText(rect().adjusted(1, 1, -1, -1), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_text);
}

void THintWindow::mouseMoveEvent(QMouseEvent *event)
{
    HintController()->PointerOnHintWindow(event);
}

void THintWindow::mousePressEvent(QMouseEvent *event)
{
    HintController()->PointerOnHintWindow(event);
}

void THintWindow::mouseReleaseEvent(QMouseEvent *event)
{
    HintController()->PointerOnHintWindow(event);
}

void THintWindow::leaveEvent(QEvent *)
{
    HintController()->PointerLeftHintWindow();
}
