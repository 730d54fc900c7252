#pragma once

#include "catalogue/columnmenustate.h"
#include "catalogue/ui/textwidthcache.h"

#include <QList>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <vector>

class GridHeaderView;
class GridSelectionModel;
class QMenu;
class StringGridModel;

// The sortable string grid: a table of texts whose first row is the header row.
//
// Rows are counted as in a string grid: row 0 is the header, rows 1 to RowCount() - 1
// are the data rows; Row() is the current row (0 when there is none).
//
// A left click on a column header sorts by that column (again: the reverse order);
// the sort is numeric when every value of the column is empty or a number, otherwise
// by text, and the current row stays on the same data row. A right click on the header
// opens the column menu, which hides and shows columns; its state is the column
// visibility text ("1" visible, "0" hidden, one character per column). The last visible
// column cannot be hidden. A line at the right edge of a column marks hidden columns
// after it.
class TStringGridEx : public QTableView
{
    Q_OBJECT
public:
    enum SortDirType { Ascending, Descending };

    explicit TStringGridEx(QWidget *parent = nullptr);
    ~TStringGridEx() override;

    // Contents.
    int ColCount() const;
    void setColCount(int columns);
    int RowCount() const; // the header row and the data rows
    QString Cells(int col, int row) const;
    void setCells(int col, int row, const QString &text);
    QStringList RowTexts(int row) const;
    void setRowTexts(int row, const QStringList &texts);
    QStringList HeaderTexts() const;
    void setHeaderTexts(const QStringList &texts);
    // Replaces every data row at once. No row is current afterwards.
    void setDataRows(QList<QStringList> rows);
    StringGridModel *gridModel() const { return m_model; }

    // The current row, and making a row current. A change asks OnSelectCell first and
    // runs OnClick afterwards; setRow returns whether the row is current now.
    int Row() const;
    bool setRow(int row);
    // Makes a row current without asking and without the click handling (0: none).
    void setRowQuietly(int row);
    // Runs the click handling as a click on the current row does.
    void Click();

    // Sorting: SortIndex is the column (-1: none), SortDirection the order of the last
    // sort. SortByColumn sorts the data rows by them.
    int SortIndex = -1;
    SortDirType SortDirection = Ascending;
    void SortByColumn();
    // The same without the click handling when the current row moves with its data.
    void SortByColumnQuietly();

    // Columns.
    void AutoSizeColumns();
    // The column that takes the width the other visible columns leave free in the list
    // (-1: none), when the list or a column changes size and when columns are hidden or
    // shown. It never gets narrower than its own width, the one set, measured or
    // restored for it, which is also the width the column menu remembers.
    void setStretchColumn(int column);
    int stretchColumn() const { return m_stretchColumn; }
    // A column's width before any stretching: for the stretch column its own width.
    int naturalColumnWidth(int column) const;
    // The widths of texts in the grid's font, kept from one sizing to the next.
    TextWidthCache &textWidths();
    // The width a cell needs beside its text's own.
    int cellTextMargin() const;
    // The width a column needs for its header text.
    int headerTextWidth(const QString &text) const;
    void ApplyColumnVisibility(const QString &text);
    QString ColumnVisibilityText() const;
    int VisibleColumnCount() const;
    // The click on item i of the column menu.
    void ToggleColumn(int item);
    QMenu *columnMenu() const { return m_columnMenu; }
    // The header row's mouse rules (used by the header view; callable from tests).
    void headerReleased(int column);
    void showColumnMenu(const QPoint &globalPos);

    // Events of the string grid: OnSelectCell(col, row) says whether a cell may become
    // current; OnClick follows a click on a data row and every change of the current row.
    // When the player's mouse or keys set them off, an error they raise is reported
    // (runGuarded) and goes no further; when the program does (Click, setRow,
    // SortByColumn), it reaches the caller.
    std::function<bool(int col, int row)> OnSelectCell;
    std::function<void()> OnClick;
    // A right click (or the menu key) on a data row: the row under the pointer (the
    // current row for the key) and where a menu would open. The current row stays.
    std::function<void(int row, const QPoint &globalPos)> OnRowContextMenu;
    // A double click with the left button, Enter or Return on a data row.
    std::function<void(int row)> OnRowActivated;

    // Which data rows are shown: given every data row's texts (data row i + 1 at i), true
    // for each row to show. None: every row. The grid applies it again itself after
    // replacing or sorting its rows; applyRowFilter after a change of the rule or a row.
    std::function<std::vector<bool>(const QList<QStringList> &rows)> RowFilter;
    void applyRowFilter();
    // Data rows shown (not hidden by RowFilter).
    int ShownRowCount() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    friend class GridHeaderView;
    QList<int> currentWidths() const;
    void applyWidths(const QList<int> &widths);
    void columnResized(int column, int newWidth);
    void fitStretchColumn();
    void rebuildMenu();
    void syncMenuChecks();
    void sortRows(bool notify);
    void runClick();
    void flushClick();

    StringGridModel *m_model;
    GridSelectionModel *m_selection;
    GridHeaderView *m_header;
    QMenu *m_columnMenu;
    ColumnMenuState m_menuState;
    TextWidthCache m_textWidths;
    int m_stretchColumn = -1;
    int m_stretchNatural = 0;
    bool m_fitting = false;
    bool m_quiet = false;
    bool m_pressChangedRow = false;
    bool m_pressOnRow = false;
    // A change of the current row runs the click handling once the operation that made
    // it (mouse, key, program) is over, never from inside the selection's own signal:
    // the handler may replace every row.
    int m_operationDepth = 0;
    bool m_clickPending = false;
};
