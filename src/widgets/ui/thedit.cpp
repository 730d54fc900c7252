/*
 * A line edit that shows its full text in a hint window when the text is wider than the field.
 * Each edit registers with the shared hint controller when it is constructed and unregisters when
 * destroyed. Mouse moves report the edit to the controller, which calls back ShowHintAt to decide
 * whether a hint appears and where. Focus loss, key presses, clicks and leaving the field clear
 * the hint when this edit owns it.
 */
#include "widgets/ui/thedit.h"

#include "widgets/ui/thintcontroller.h"

#include <QFontMetrics>
#include <QMouseEvent>

THEdit::THEdit(QWidget *parent) : QLineEdit(parent)
{
    // Mouse tracking lets mouseMoveEvent run with no button held, which is the only case in which
    // the pointer is reported.
    setMouseTracking(true);
    HintController()->RegisterControl(this, [this](const QPoint &p) { return ShowHintAt(p); });
}

THEdit::~THEdit()
{
    HintController()->UnregisterControl(this);
}

bool THEdit::TextTruncated(const QString &text) const
{
    // Allows 4 pixels for the frame. For example, a framed field 100 pixels wide hints at any text
    // wider than 96 pixels.
    const int margin = hasFrame() ? 4 : 0;
    return QFontMetrics(font()).horizontalAdvance(text) > width() - margin;
}

bool THEdit::ShowHintAt(const QPoint &)
{
    // A masked text is never shown in the clear.
    if (echoMode() != QLineEdit::Normal)
        return false;
    QString Text = text();
    bool ShowHint = TextTruncated(Text);
    if (OnShowHint)
        OnShowHint(ShowHint, Text);
    if (ShowHint) {
        THintController *hc = HintController();
        hc->SetHintFont(font());
        // The hint rectangle starts at the field's top-left corner and ends 5 pixels past the
        // text's width measured in the hint font.
        const QPoint origin = mapToGlobal(QPoint(0, -2));
        int left = origin.x();
        int top = origin.y();
        const int right = mapToGlobal(QPoint(QFontMetrics(hc->HintFont()).horizontalAdvance(Text) + 5, 0)).x();
        top += 2;
        int bottom = top + height() - 4;
        // For example, for a framed field 24 pixels high whose top is at y, top ends at y-1 and
        // bottom at y+17, an 18-pixel hint over the text line. Without a frame, top is y-2 and
        // bottom is y+20.
        if (hasFrame()) {
            top -= 1;
            left -= 1;
            bottom -= 3;
        } else {
            top -= 2;
            left -= 2;
        }
        hc->ActivateHint(QRect(left, top, right - left, bottom - top), Text);
    }
    return ShowHint;
}

void THEdit::mouseMoveEvent(QMouseEvent *event)
{
    // Only plain hovering reports the pointer, so a drag or a move with a modifier key held does
    // not bring up the hint.
    if (SpHint && event->buttons() == Qt::NoButton && event->modifiers() == Qt::NoModifier)
        HintController()->MouseOverControl(this);
    QLineEdit::mouseMoveEvent(event);
}

void THEdit::resetIfCurrent()
{
    // Only the hint this edit owns is cleared, never a hint that another control is showing.
    if (HintController()->CurrentControl() == this)
        HintController()->ResetHint();
}

void THEdit::focusOutEvent(QFocusEvent *event)
{
    resetIfCurrent();
    QLineEdit::focusOutEvent(event);
}

void THEdit::keyPressEvent(QKeyEvent *event)
{
    resetIfCurrent();
    QLineEdit::keyPressEvent(event);
}

void THEdit::mousePressEvent(QMouseEvent *event)
{
    resetIfCurrent();
    QLineEdit::mousePressEvent(event);
}

void THEdit::leaveEvent(QEvent *event)
{
    // The hint opening under the pointer takes the pointer from the control: no leaving.
    if (!HintController()->PointerOnHint())
        resetIfCurrent();
    QLineEdit::leaveEvent(event);
}
