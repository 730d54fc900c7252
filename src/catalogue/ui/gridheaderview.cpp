#include "catalogue/ui/gridheaderview.h"

#include "catalogue/ui/tstringgridex.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// A line from a towards b without b itself, as a pen moved with "line to" draws it: the
// next line starts where this one ends.
void lineTo(QPainter *p, QPoint a, QPoint b)
{
    const int n = std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
    if (n == 0)
        return;
    if (n == 1) {
        p->drawPoint(a);
        return;
    }
    const auto step = [&](int from, int to) { return from + int(std::lround(double(to - from) * (n - 1) / n)); };
    p->drawLine(a, QPoint(step(a.x(), b.x()), step(a.y(), b.y())));
}

} // namespace

GridHeaderView::GridHeaderView(TStringGridEx *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid) {}

void GridHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();

    // The cell's edges as a string grid counts them: right and bottom just outside.
    const int right = rect.x() + rect.width();
    const int top = rect.y();
    const int bottom = rect.y() + rect.height();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (logicalIndex + 1 < count() && isSectionHidden(logicalIndex + 1)) {
        painter->setPen(Qt::black);
        painter->drawLine(right - 2, top, right - 2, bottom - 1);
    }
    if (logicalIndex == m_grid->SortIndex) {
        const QPen white(Qt::white);
        const QPen shadow(palette().color(QPalette::Dark));
        if (m_grid->SortDirection == TStringGridEx::Descending) {
            // Pointing down.
            painter->setPen(white);
            lineTo(painter, {right - 6, top + 6}, {right - 13, top + 6});
            lineTo(painter, {right - 13, top + 6}, {right - 10, bottom - 6});
            painter->setPen(shadow);
            lineTo(painter, {right - 10, bottom - 6}, {right - 6, top + 6});
        } else {
            // Pointing up.
            painter->setPen(white);
            lineTo(painter, {right - 13, bottom - 6}, {right - 10, top + 6});
            painter->setPen(shadow);
            lineTo(painter, {right - 10, top + 6}, {right - 6, bottom - 6});
            lineTo(painter, {right - 6, bottom - 6}, {right - 13, bottom - 6});
        }
    }
    painter->restore();
}

void GridHeaderView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        m_grid->showColumnMenu(mapToGlobal(event->position().toPoint()));
        event->accept();
        return;
    }
    event->accept(); // the header is not resized or moved by dragging
}

void GridHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // A release beyond the last column does nothing.
        m_grid->headerReleased(logicalIndexAt(event->position().toPoint()));
    }
    event->accept();
}

void GridHeaderView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like any other.
    mousePressEvent(event);
}

void GridHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void GridHeaderView::contextMenuEvent(QContextMenuEvent *event)
{
    // The right press has opened the menu already.
    event->accept();
}
