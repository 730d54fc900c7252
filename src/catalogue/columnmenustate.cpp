/*
 * Keeps the grid's column menu as plain items beside a width list in which -1 marks a hidden
 * column. ApplyColumnVisibility rebuilds every item from the current widths and then hides columns
 * by the text, ToggleColumn flips one item afterwards, and ColumnVisibilityText writes the state
 * back. All hiding goes through hide, which moves the width into the item so that showing can put
 * it back.
 */
#include "catalogue/columnmenustate.h"

#include <QHash>

void ColumnMenuState::ApplyColumnVisibility(const QString &text, const QStringList &headers, QList<int> &widths)
{
    // A column that is hidden now keeps the width its old item remembered, so a rebuilt
    // menu never loses where to restore it.
    QHash<int, int> remembered;
    for (const Item &it : m_items)
        if (!it.ticked)
            remembered.insert(it.column, it.width);

    m_items.clear();
    const int n = int(widths.size());
    for (int i = 0; i < n; ++i) {
        Item it;
        it.caption = headers.value(i);
        it.column = i;
        it.ticked = true;
        if (widths[i] >= 0) {
            it.width = widths[i];
        } else {
            // A hidden column takes the width its old hidden item held; a column with no such item
            // gets FallbackWidth, 64.
            it.width = remembered.value(i, FallbackWidth);
            widths[i] = it.width; // a ticked item stands for a visible column
        }
        m_items.append(it);
    }

    // Example: n = 3 and text "000" make allHidden true, so only columns 1 and 2 are hidden; "00"
    // is shorter than n and hides columns 0 and 1.
    bool allHidden = n > 0 && text.size() >= n;
    for (int i = 0; i < n && allHidden; ++i)
        allHidden = text[i] == u'0';

    for (int i = 0; i < n; ++i) {
        if (i < text.size() && text[i] == u'0' && !(allHidden && i == 0))
            hide(m_items[i], widths);
    }
}

void ColumnMenuState::hide(Item &item, QList<int> &widths)
{
    item.ticked = false;
    // The width is read before it is overwritten with -1, so the item remembers the real width.
    item.width = widths[item.column];
    widths[item.column] = -1;
}

bool ColumnMenuState::ToggleColumn(int i, QList<int> &widths)
{
    if (i < 0 || i >= m_items.size())
        return false;
    Item &item = m_items[i];
    if (item.column >= widths.size())
        return false;
    if (item.ticked && VisibleColumnCount() < 2)
        return false; // the last visible column cannot be hidden
    if (item.ticked) {
        hide(item, widths);
    } else {
        item.ticked = true;
        widths[item.column] = item.width;
    }
    return true;
}

QString ColumnMenuState::ColumnVisibilityText() const
{
    QString t;
    t.reserve(m_items.size());
    for (const Item &it : m_items)
        t += it.ticked ? u'1' : u'0';
    return t;
}

int ColumnMenuState::VisibleColumnCount() const
{
    int n = 0;
    for (const Item &it : m_items)
        n += it.ticked ? 1 : 0;
    return n;
}
