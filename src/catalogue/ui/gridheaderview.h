#pragma once

#include <QHeaderView>

class TStringGridEx;

// The header row of TStringGridEx: a left release over a column sorts by it, a right
// press opens the column menu, and the painting adds the sort mark and the mark of
// hidden columns.
class GridHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridHeaderView(TStringGridEx *grid);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    TStringGridEx *m_grid;
};
