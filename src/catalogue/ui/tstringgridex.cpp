/*
 * Wraps QTableView as a string grid with 1-based rows where row 0 is the header; the row accessors
 * add or subtract one when forwarding to the StringGridModel. Selection runs through a
 * GridSelectionModel whose mayChangeTo hook asks OnSelectCell. A change of the current row becomes
 * a single OnClick once the mouse, key or program operation that caused it is over;
 * m_operationDepth tracks that operation and m_quiet suppresses the click entirely. Column widths
 * are saved and restored around model resets, one column may stretch to fill the viewport, and
 * ColumnMenuState drives which columns are hidden. Rows hidden by RowFilter are hidden by
 * position, so the filter is applied again after rows are replaced or sorted.
 */
#include "catalogue/ui/tstringgridex.h"

#include "catalogue/gridselectionmodel.h"
#include "catalogue/stringgridmodel.h"
#include "catalogue/ui/gridheaderview.h"
#include "platform/guardedconnect.h"
#include "platform/ui/cursorguard.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSet>
#include <QStyle>

TStringGridEx::TStringGridEx(QWidget *parent)
    : QTableView(parent), m_model(new StringGridModel(5, this)), m_selection(nullptr),
      m_header(new GridHeaderView(this)), m_columnMenu(new QMenu(this))
{
    setHorizontalHeader(m_header);
    setModel(m_model);
    // This is created after setModel because setModel installs a selection model of its own; that
    // one is replaced and deleted below.
    m_selection = new GridSelectionModel(m_model, this);
    // The hook receives a 0-based model row and passes it on as a grid row (model row 4 becomes
    // row 5), with the current column, or 0 when there is no current cell. Quiet changes, or an
    // unset handler, are always allowed.
    m_selection->mayChangeTo = [this](int modelRow) {
        if (m_quiet || !OnSelectCell)
            return true;
        const QModelIndex cur = currentIndex();
        return OnSelectCell(cur.isValid() ? cur.column() : 0, modelRow + 1);
    };
    // setSelectionModel does not delete the model it replaces, so the old one is deleted only
    // after the view has stopped using it.
    QItemSelectionModel *old = selectionModel();
    setSelectionModel(m_selection);
    delete old;

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(19);
    verticalHeader()->setMinimumSectionSize(1);
    m_header->setSectionResizeMode(QHeaderView::Fixed);
    // Qt's own header click handling is off; sorting goes through headerReleased instead.
    m_header->setSectionsClickable(false);
    m_header->setHighlightSections(false);
    m_header->setStretchLastSection(false);
    m_header->setMinimumSectionSize(1);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setShowGrid(true);
    setCornerButtonEnabled(false);
    // Every width change goes to columnResized, whether the user drags a column or setColumnWidth
    // is called.
    connectGuarded(m_header, &QHeaderView::sectionResized, this,
                   [this](int column, int, int newWidth) { columnResized(column, newWidth); });
}

TStringGridEx::~TStringGridEx() = default;

// ---- contents -----------------------------------------------------------------------

int TStringGridEx::ColCount() const
{
    return m_model->columnCount();
}

void TStringGridEx::setColCount(int columns)
{
    m_model->setColumns(columns);
}

int TStringGridEx::RowCount() const
{
    // The header row counts, so an empty model gives 1.
    return m_model->rowCount() + 1;
}

QString TStringGridEx::Cells(int col, int row) const
{
    // value() gives an empty text for a column outside the header list.
    if (row == 0)
        return m_model->headerTexts().value(col);
    return m_model->cell(row - 1, col);
}

void TStringGridEx::setCells(int col, int row, const QString &text)
{
    if (row == 0) {
        QStringList h = m_model->headerTexts();
        // A column outside the header list is ignored. The list is copied, changed and written
        // back as a whole.
        if (col >= 0 && col < h.size()) {
            h[col] = text;
            m_model->setHeaderTexts(h);
        }
        return;
    }
    m_model->setCell(row - 1, col, text);
}

QStringList TStringGridEx::RowTexts(int row) const
{
    return row == 0 ? m_model->headerTexts() : m_model->row(row - 1);
}

void TStringGridEx::setRowTexts(int row, const QStringList &texts)
{
    if (row == 0)
        m_model->setHeaderTexts(texts);
    else
        m_model->setRowTexts(row - 1, texts);
}

QStringList TStringGridEx::HeaderTexts() const
{
    return m_model->headerTexts();
}

void TStringGridEx::setHeaderTexts(const QStringList &texts)
{
    m_model->setHeaderTexts(texts);
}

void TStringGridEx::setDataRows(QList<QStringList> rows)
{
    // The reset's change of current index must not start the click handling; m_quiet returns to
    // its old value at the end of the scope.
    QScopedValueRollback quiet(m_quiet, true);
    // The model reset forgets the columns' widths and hidden state: keep them.
    const QList<int> widths = currentWidths();
    m_model->setRows(std::move(rows));
    applyWidths(widths);
    // The new rows are filtered by the current rule.
    applyRowFilter();
}

void TStringGridEx::applyRowFilter()
{
    const int n = m_model->rowCount();
    // No filter gives an empty vector, which shows every row. Rows past the vector's end are shown
    // too: with 5 rows and {true, false}, only model row 1 is hidden.
    const std::vector<bool> show = RowFilter ? RowFilter(m_model->rows()) : std::vector<bool>();
    const bool updates = updatesEnabled();
    // Repainting is held off while many rows toggle, and the earlier setting is restored rather
    // than forced to true.
    setUpdatesEnabled(false);
    for (int r = 0; r < n; ++r) {
        const bool hide = size_t(r) < show.size() && !show[size_t(r)];
        // Only rows whose state actually changes are touched.
        if (isRowHidden(r) != hide)
            setRowHidden(r, hide);
    }
    setUpdatesEnabled(updates);
}

int TStringGridEx::ShownRowCount() const
{
    int shown = 0;
    for (int r = 0; r < m_model->rowCount(); ++r)
        shown += isRowHidden(r) ? 0 : 1;
    return shown;
}

// ---- current row --------------------------------------------------------------------

int TStringGridEx::Row() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

bool TStringGridEx::setRow(int row)
{
    // Row 0 (the header) and rows past the end return false without any change.
    if (row < 1 || row >= RowCount())
        return false;
    if (row == Row())
        return true;
    // The current column is kept; with no current cell, column() is -1 and column 0 is used.
    const int col = std::max(0, currentIndex().column());
    // With the depth raised, currentChanged only marks the click as pending. flushClick then runs
    // it here, synchronously, so an error in OnClick reaches the caller of setRow.
    ++m_operationDepth;
    m_selection->setCurrentIndex(m_model->index(row - 1, col),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    --m_operationDepth;
    // OnSelectCell may have refused the change through mayChangeTo, so the result is read back
    // rather than assumed.
    const bool current = Row() == row;
    flushClick();
    return current;
}

void TStringGridEx::setRowQuietly(int row)
{
    QScopedValueRollback quiet(m_quiet, true);
    // 0 or any row out of range clears the selection instead.
    if (row < 1 || row >= RowCount()) {
        m_selection->clear();
        return;
    }
    const int col = std::max(0, currentIndex().column());
    m_selection->setCurrentIndex(m_model->index(row - 1, col),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TStringGridEx::Click()
{
    runClick();
}

void TStringGridEx::runClick()
{
    if (OnClick)
        OnClick();
}

void TStringGridEx::flushClick()
{
    // While an operation is still running, the click waits for the outermost one to finish.
    if (!m_clickPending || m_operationDepth > 0)
        return;
    m_clickPending = false;
    // By the time the click runs, the current row may be gone (for example, the handler replaced
    // the rows); with no current row, no click is made.
    if (Row() > 0)
        runClick();
}

void TStringGridEx::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // A move within the same row, such as Left or Right, is not a row change.
    if (current.row() == previous.row() && current.isValid() == previous.isValid())
        return;
    // Set even for quiet changes, so the release of this press does not also count as a click on
    // an unchanged row.
    m_pressChangedRow = true;
    if (m_quiet || !current.isValid())
        return;
    m_clickPending = true;
    // If an operation flushes the click first, m_clickPending is already false and the queued call
    // does nothing.
    if (m_operationDepth == 0) // from elsewhere: as soon as the event loop is back
        QMetaObject::invokeMethod(
            this, [this] { runGuarded([this] { flushClick(); }); }, Qt::QueuedConnection);
}

void TStringGridEx::keyPressEvent(QKeyEvent *event)
{
    // Only unmodified Enter or Return activates a row. On a hidden row, or with no handler, the
    // key gets the table's normal handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        const int row = Row();
        if (row > 0 && OnRowActivated && !isRowHidden(row - 1)) {
            event->accept();
            runGuarded([&] { OnRowActivated(row); });
            return;
        }
    }
    // Arrow keys and similar change the current row inside the base handler; the click they cause
    // runs once it returns.
    ++m_operationDepth;
    QTableView::keyPressEvent(event);
    --m_operationDepth;
    runGuarded([this] { flushClick(); });
}

void TStringGridEx::focusInEvent(QFocusEvent *event)
{
    // Taking the focus selects nothing: the item view would make its first row current.
    const bool hadCurrent = currentIndex().isValid();
    // The base focus handling may make a cell current. That change is kept quiet and then undone
    // if there was no current cell before.
    QScopedValueRollback quiet(m_quiet, true);
    QTableView::focusInEvent(event);
    if (!hadCurrent && currentIndex().isValid())
        m_selection->clearCurrentIndex();
}

void TStringGridEx::mousePressEvent(QMouseEvent *event)
{
    // Each press starts undecided about whether it changed the row; currentChanged sets the flag
    // when it does.
    m_pressChangedRow = false;
    if (event->button() != Qt::LeftButton) {
        // Only the left button selects, as in a string grid; a right press on a data
        // row opens nothing either.
        m_pressOnRow = false;
        event->accept();
        return;
    }
    const QModelIndex at = indexAt(event->position().toPoint());
    // A press outside any cell records false, so its release is not a click.
    m_pressOnRow = at.isValid();
    ++m_operationDepth;
    QTableView::mousePressEvent(event);
    --m_operationDepth;
    runGuarded([this] { flushClick(); });
}

void TStringGridEx::contextMenuEvent(QContextMenuEvent *event)
{
    int row = 0;
    QPoint at = event->globalPos();
    // The menu key uses the current row and opens at the centre of its cell. A mouse click uses
    // the row under the pointer, which does not become current.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        row = Row();
        const QModelIndex current = currentIndex();
        if (current.isValid())
            at = viewport()->mapToGlobal(visualRect(current).center());
    } else {
        const QModelIndex index = indexAt(event->pos());
        row = index.isValid() ? index.row() + 1 : 0;
    }
    // The header row, empty space or an unset handler leave the event ignored, so it passes on.
    if (row <= 0 || row >= RowCount() || !OnRowContextMenu) {
        event->ignore();
        return;
    }
    event->accept();
    runGuarded([&] { OnRowContextMenu(row, at); });
}

void TStringGridEx::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !at.isValid()) {
        event->accept();
        return;
    }
    // The press before made the row current (or refused to): act on the current row only.
    const int row = at.row() + 1;
    event->accept();
    // If OnSelectCell refused the press, the clicked row is not current and nothing happens.
    if (row == Row() && OnRowActivated)
        runGuarded([&] { OnRowActivated(row); });
}

void TStringGridEx::mouseReleaseEvent(QMouseEvent *event)
{
    // The condition below requires the press to have been on a cell without changing the row, and
    // the release to be over a cell.
    QTableView::mouseReleaseEvent(event);
    // A click on the row that is current already is still a click.
    if (event->button() == Qt::LeftButton && m_pressOnRow && !m_pressChangedRow &&
        indexAt(event->position().toPoint()).isValid() && Row() > 0)
        runGuarded([this] { runClick(); });
    // Cleared for every release, so a later release without a press on a row makes no click.
    m_pressOnRow = false;
}

// ---- sorting ------------------------------------------------------------------------

void TStringGridEx::SortByColumn()
{
    sortRows(true);
}

void TStringGridEx::SortByColumnQuietly()
{
    sortRows(false);
}

void TStringGridEx::sortRows(bool notify)
{
    // With nothing to sort, only the header is repainted.
    if (SortIndex < 0 || SortIndex >= ColCount() || m_model->rowCount() == 0) {
        m_header->viewport()->update();
        return;
    }
    const CursorGuard wait;
    // The current row before sorting, used to tell whether it moved.
    const int before = Row();
    {
        // The current row moves with its data; that is no new selection.
        QScopedValueRollback quiet(m_quiet, true);
        m_model->sortByColumn(SortIndex, SortDirection == Descending);
    }
    // Hidden rows are hidden by position: the filter follows the rows to their new places.
    if (RowFilter)
        applyRowFilter();
    m_header->viewport()->update();
    // A click runs only when the current data row lands at another position. For example, if it
    // stays at row 3, no click runs.
    if (notify && Row() != before && Row() > 0)
        runClick();
}

void TStringGridEx::headerReleased(int column)
{
    if (column < 0 || column >= ColCount())
        return;
    // Clicking the same column reverses the order; a new column starts ascending.
    if (column == SortIndex) {
        SortDirection = SortDirection == Ascending ? Descending : Ascending;
    } else {
        SortIndex = column;
        SortDirection = Ascending;
    }
    runGuarded([this] { SortByColumn(); });
}

// ---- columns ------------------------------------------------------------------------

QList<int> TStringGridEx::currentWidths() const
{
    QList<int> w(ColCount());
    for (int c = 0; c < w.size(); ++c)
        w[c] = isColumnHidden(c) ? -1 : naturalColumnWidth(c);
    return w;
}

void TStringGridEx::applyWidths(const QList<int> &widths)
{
    // Entries beyond the column count, and columns beyond the list's end, are left as they are.
    for (int c = 0; c < widths.size() && c < ColCount(); ++c) {
        if (widths[c] < 0) {
            setColumnHidden(c, true);
        } else {
            setColumnHidden(c, false);
            setColumnWidth(c, widths[c]);
        }
    }
    fitStretchColumn();
    viewport()->update();
    m_header->viewport()->update();
}

void TStringGridEx::setStretchColumn(int column)
{
    // An invalid column turns stretching off. The column's present width becomes its natural
    // width.
    m_stretchColumn = column >= 0 && column < ColCount() ? column : -1;
    m_stretchNatural = m_stretchColumn < 0 ? 0 : columnWidth(m_stretchColumn);
    fitStretchColumn();
}

int TStringGridEx::naturalColumnWidth(int column) const
{
    // The saved natural width applies only while it is known and the column is visible.
    if (column == m_stretchColumn && m_stretchNatural > 0 && !isColumnHidden(column))
        return m_stretchNatural;
    return columnWidth(column);
}

void TStringGridEx::columnResized(int column, int newWidth)
{
    // A width of 0 is a column being hidden: it is fitted once it is (applyWidths).
    if (m_fitting || newWidth <= 0)
        return;
    // Resizing the stretch column by hand sets its new natural width.
    if (column == m_stretchColumn)
        m_stretchNatural = newWidth;
    fitStretchColumn();
}

void TStringGridEx::fitStretchColumn()
{
    const int c = m_stretchColumn;
    if (c < 0 || c >= ColCount() || isColumnHidden(c))
        return;
    int others = 0;
    for (int i = 0; i < ColCount(); ++i)
        if (i != c && !isColumnHidden(i))
            others += columnWidth(i);
    const int natural = m_stretchNatural > 0 ? m_stretchNatural : columnWidth(c);
    // Example: with a viewport 500 wide, others 300 wide and natural width 150, the width is 200;
    // if the others are 400 wide, it stays at 150.
    const int width = std::max(natural, viewport()->width() - others);
    if (width == columnWidth(c))
        return;
    QScopedValueRollback fitting(m_fitting, true);
    setColumnWidth(c, width);
}

bool TStringGridEx::viewportEvent(QEvent *event)
{
    const bool handled = QTableView::viewportEvent(event);
    // The base handler runs first, so the viewport already has its new width here.
    if (event->type() == QEvent::Resize)
        fitStretchColumn();
    return handled;
}

TextWidthCache &TStringGridEx::textWidths()
{
    // A row can be drawn in bold (the installed missions): a width must hold the bold text.
    QFont bold = font();
    bold.setBold(true);
    m_textWidths.useFont(bold);
    return m_textWidths;
}

// Example: a focus frame margin of 2 gives 2 * 3 + 1 = 7; a margin of 0 gives 3, which is raised
// to 5.
int TStringGridEx::cellTextMargin() const
{
    // The style's text margin on either side of a cell's text, and the grid line.
    return std::max(5, 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1);
}

int TStringGridEx::headerTextWidth(const QString &text) const
{
    // The header draws in its own font, and leaves room for the sort mark.
    return m_header->fontMetrics().horizontalAdvance(text) + 20;
}

void TStringGridEx::AutoSizeColumns()
{
    TextWidthCache &widths = textWidths();
    const QStringList header = m_model->headerTexts();
    const QList<QStringList> &rows = m_model->rows();
    const int margin = cellTextMargin();
    for (int c = 0; c < ColCount(); ++c) {
        // The width starts from the header text's width and is raised for each row's text plus the
        // margin.
        int w = headerTextWidth(header.value(c));
        for (const QStringList &r : rows)
            widths.fit(w, r[c], margin);
        // Auto-sizing shows every column again.
        setColumnHidden(c, false);
        setColumnWidth(c, w);
    }
    fitStretchColumn();
    viewport()->update();
    m_header->viewport()->update();
}

void TStringGridEx::ApplyColumnVisibility(const QString &text)
{
    // The menu state edits the width list in place: -1 hides a column.
    QList<int> widths = currentWidths();
    m_menuState.ApplyColumnVisibility(text, m_model->headerTexts(), widths);
    applyWidths(widths);
    rebuildMenu();
}

QString TStringGridEx::ColumnVisibilityText() const
{
    return m_menuState.ColumnVisibilityText();
}

int TStringGridEx::VisibleColumnCount() const
{
    return m_menuState.VisibleColumnCount();
}

void TStringGridEx::ToggleColumn(int item)
{
    QList<int> widths = currentWidths();
    // The ticks are refreshed even when nothing was applied, so a refused toggle shows its old
    // tick again.
    if (m_menuState.ToggleColumn(item, widths))
        applyWidths(widths);
    syncMenuChecks();
}

void TStringGridEx::rebuildMenu()
{
    const QList<QAction *> old = m_columnMenu->actions();
    // Deleting the old actions also drops their connections, whose item indexes would no longer be
    // right.
    for (auto it = old.crbegin(); it != old.crend(); ++it) {
        m_columnMenu->removeAction(*it);
        delete *it;
    }
    const QList<ColumnMenuState::Item> &items = m_menuState.items();
    for (int i = 0; i < items.size(); ++i) {
        QAction *a = m_columnMenu->addAction(items[i].caption);
        a->setCheckable(true);
        a->setChecked(items[i].ticked);
        a->setData(i);
        // The item index is captured by value, so each action toggles its own item.
        connectGuarded(a, &QAction::triggered, this, [this, i] { ToggleColumn(i); });
    }
}

void TStringGridEx::syncMenuChecks()
{
    const QList<QAction *> actions = m_columnMenu->actions();
    const QList<ColumnMenuState::Item> &items = m_menuState.items();
    for (int i = 0; i < actions.size() && i < items.size(); ++i)
        actions[i]->setChecked(items[i].ticked);
}

void TStringGridEx::showColumnMenu(const QPoint &globalPos)
{
    // The ticks are refreshed from the state before the menu opens.
    syncMenuChecks();
    m_columnMenu->popup(globalPos);
}

// ---- painting -----------------------------------------------------------------------

void TStringGridEx::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    // A silver line near the right edge of a column whose next column is hidden.
    const int lastRow = rows - 1;
    // The marker lines stop at the bottom of the last row, or at the viewport's bottom if that is
    // higher.
    const int bottom = rowViewportPosition(lastRow) + rowHeight(lastRow);
    QPainter p(viewport());
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    for (int c = 0; c + 1 < ColCount(); ++c) {
        if (isColumnHidden(c) || !isColumnHidden(c + 1))
            continue;
        // Example: a column at x 100 that is 60 wide gives a line at 157.
        const int x = columnViewportPosition(c) + columnWidth(c) - 1 - 2;
        p.drawLine(x, 0, x, std::min(bottom, viewport()->height()) - 1);
    }
}
