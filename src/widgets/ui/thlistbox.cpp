/*
 * Shows a hint for a list entry whose text is too wide. Each list registers its ShowHintAt with
 * the shared controller on construction and unregisters on destruction. Buttonless mouse moves
 * start the controller's wait, and the controller later calls ShowHintAt. That call measures the
 * entry, lets OnShowHint decide, and places the hint window over the entry. Focus loss, key
 * presses, clicks and a real leave reset the hint, but only while this list is the current
 * control.
 */
#include "widgets/ui/thlistbox.h"

#include "widgets/ui/thintcontroller.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>

THListBox::THListBox(QWidget *parent) : QListWidget(parent)
{
    // Mouse moves without a button held reach mouseMoveEvent only with tracking on the viewport,
    // which is where the entries lie.
    viewport()->setMouseTracking(true);
    HintController()->RegisterControl(this, [this](const QPoint &p) { return ShowHintAt(p); });
}

THListBox::~THListBox()
{
    HintController()->UnregisterControl(this);
}

int THListBox::ItemHeight() const
{
    // Every row is taken to be as high as the first; an empty list falls back to the font's line
    // height.
    if (count() > 0)
        return sizeHintForRow(0);
    return fontMetrics().height();
}

bool THListBox::TextTruncated(const QString &text) const
{
    const QFontMetrics fm(font());
    // For example, with a frame, no scroll bar and a width of 200, 200 - 4 - 4 leaves 192 pixels,
    // so a text 193 pixels wide counts as truncated.
    int margin = frameShape() != QFrame::NoFrame ? 4 : 2;
    if (count() * ItemHeight() > height() - margin) // a vertical scroll bar is shown
        margin = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 2;
    return fm.horizontalAdvance(text) > width() - 4 - margin;
}

bool THListBox::ShowHintAt(const QPoint &screenPos)
{
    // itemAt works in viewport coordinates, so the screen point is mapped into the viewport and
    // not into the list itself.
    QListWidgetItem *item = itemAt(viewport()->mapFromGlobal(screenPos));
    if (!item)
        return false;
    const int index = row(item);
    QString Text = item->text();
    bool ShowHint = TextTruncated(Text);
    // The hint is placed and sized for the text as OnShowHint left it, not for the entry's own
    // text.
    if (OnShowHint)
        OnShowHint(index, ShowHint, Text);
    if (ShowHint) {
        THintController *hc = HintController();
        hc->SetHintFont(font());
        // For example, an entry with its top at 40 and an ItemHeight of 18 gives a rectangle from
        // y 38 to 56. ActivateHint then adds 4 more, for 22 pixels. The width is the text's width
        // plus 5, from the viewport's left edge.
        const QPoint origin(0, visualItemRect(item).top() - 2);
        const QPoint topLeft = viewport()->mapToGlobal(origin);
        const QPoint bottomRight = viewport()->mapToGlobal(
            QPoint(QFontMetrics(hc->HintFont()).horizontalAdvance(Text) + 5, origin.y() + ItemHeight()));
        hc->ActivateHint(QRect(topLeft.x(), topLeft.y(), bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()),
                         Text);
        LastHintIndex = index;
    }
    return ShowHint;
}

void THListBox::mouseMoveEvent(QMouseEvent *event)
{
    // Only plain moves count; a drag or a modified move leaves the hint state as it is.
    if (SpHint && event->buttons() == Qt::NoButton && event->modifiers() == Qt::NoModifier) {
        THintController *hc = HintController();
        if (hc->HintState() == THintController::Showing && hc->CurrentControl() == this) {
            const QPoint pos = event->position().toPoint();
            QListWidgetItem *item = itemAt(pos);
            // Below the last entry there is no item: the hint ends.
            if (!item) {
                hc->ResetHint();
            } else if (row(item) != LastHintIndex) {
                // From one long entry to the next the hint follows at once, without a new wait.
                hc->HideHint();
                if (!ShowHintAt(viewport()->mapToGlobal(pos)))
                    hc->ResetHint();
            }
        }
        // Once the hint was reset above, this starts a new wait. While the hint still shows for
        // this list, this returns at once.
        hc->MouseOverControl(this);
    }
    QListWidget::mouseMoveEvent(event);
}

void THListBox::resetIfCurrent()
{
    if (HintController()->CurrentControl() == this)
        HintController()->ResetHint();
}

void THListBox::focusOutEvent(QFocusEvent *event)
{
    // Each of these events ends only this list's hint; a hint shown for another control is left
    // alone.
    resetIfCurrent();
    QListWidget::focusOutEvent(event);
}

void THListBox::keyPressEvent(QKeyEvent *event)
{
    resetIfCurrent();
    QListWidget::keyPressEvent(event);
}

void THListBox::mousePressEvent(QMouseEvent *event)
{
    resetIfCurrent();
    QListWidget::mousePressEvent(event);
}

void THListBox::leaveEvent(QEvent *event)
{
    // The hint opening under the pointer takes the pointer from the control: no leaving.
    if (!HintController()->PointerOnHint())
        resetIfCurrent();
    QListWidget::leaveEvent(event);
}
