#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The column menu of the sortable grid, free of widgets: one item per column, ticked
// while the column is visible, remembering the width to restore while it is hidden.
//
// Widths are given and returned as one value per column, -1 for a hidden column.
// The visibility text has one character per item: "1" ticked, "0" hidden.
class ColumnMenuState
{
public:
    struct Item
    {
        QString caption;
        bool ticked = true;
        int column = 0;
        int width = 0; // the column's width to restore when it is shown again
    };

    // Width given to a column that is hidden when the menu is rebuilt and whose width
    // was never known.
    static constexpr int FallbackWidth = 64;

    // Rebuilds the items from the header texts and the current widths, then hides the
    // columns whose character in the text is "0" (characters beyond the text, and any
    // other character, leave the column visible). A text that marks every column "0"
    // leaves column 0 visible. A column hidden before and now marked visible is shown
    // again with its remembered width.
    void ApplyColumnVisibility(const QString &text, const QStringList &headers, QList<int> &widths);

    // The click on item i: hides a visible column (unless it is the last one visible)
    // or shows a hidden one. Returns false when nothing changed.
    bool ToggleColumn(int i, QList<int> &widths);

    QString ColumnVisibilityText() const;
    int VisibleColumnCount() const;

    const QList<Item> &items() const { return m_items; }
    bool isEmpty() const { return m_items.isEmpty(); }

private:
    void hide(Item &item, QList<int> &widths);
    QList<Item> m_items;
};
