#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QLocale>
#include <QStringList>

// The rows of a string grid: every row holds one text per column; the header texts are
// the header row. Rows are numbered from 0 here (the grid's data row 1 is row 0).
// Rows are set in bulk; a sort moves whole rows, and persistent indexes (the view's
// current row among them) follow their rows. A row may hold texts beyond the columns:
// they are not shown, and travel with their row (cell() reads them).
class StringGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit StringGridModel(int columns = 7, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Changing the column count keeps the rows, padded or cut to the new count.
    void setColumns(int columns);
    void setHeaderTexts(const QStringList &texts);
    const QStringList &headerTexts() const { return m_header; }

    // Replaces every row at once (one model reset). Each row is padded to the column
    // count.
    void setRows(QList<QStringList> rows);
    const QList<QStringList> &rows() const { return m_rows; }
    QStringList row(int r) const { return m_rows.value(r); }
    void setRowTexts(int r, QStringList texts);
    QString cell(int r, int c) const;
    void setCell(int r, int c, const QString &text);

    // Sorts the rows by a column (numeric or text, see GridSort) and moves them.
    void sortByColumn(int column, bool descending, const QLocale &locale = QLocale());
    // Moves the rows into a new order: order[p] is the old index of the row for position p.
    void applyOrder(const QList<int> &order);

private:
    void fit(QStringList &row) const;
    int m_columns;
    QStringList m_header;
    QList<QStringList> m_rows;
};
