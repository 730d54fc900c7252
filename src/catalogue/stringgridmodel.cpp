/*
 * Keeps a string grid's rows as lists of texts behind a flat, read-only Qt table model. Rows
 * arrive in bulk with one model reset, while single rows and cells change with dataChanged.
 * Sorting reorders whole rows and remaps persistent indexes so selections follow their data. fit
 * pads each incoming row to the column count, which lets data() index any column below m_columns.
 */
#include "catalogue/stringgridmodel.h"

#include "catalogue/gridsort.h"

#include <vector>

// A negative column count becomes 0, and the header gets one text per column.
StringGridModel::StringGridModel(int columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::max(0, columns))
{
    m_header.resize(m_columns);
}

int StringGridModel::rowCount(const QModelIndex &parent) const
{
    // No index has children, so the table stays flat.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int StringGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant StringGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_rows[index.row()][index.column()];
    return QVariant();
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_header.size() ? QVariant(m_header[section]) : QVariant();
    // The vertical header numbers rows from 1.
    return QVariant(section + 1);
}

Qt::ItemFlags StringGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Items are never editable.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void StringGridModel::fit(QStringList &row) const
{
    // Only pads; texts beyond the column count are kept.
    while (row.size() < m_columns)
        row.append(QString());
}

void StringGridModel::setColumns(int columns)
{
    columns = std::max(0, columns);
    if (columns == m_columns)
        return;
    beginResetModel();
    m_columns = columns;
    m_header.resize(m_columns);
    for (QStringList &r : m_rows) {
        // Rows are cut to the new count and then padded: going from 7 to 5 columns, a 7-text row
        // loses its last two texts, and any texts beyond the old count are lost too.
        r.resize(std::min<qsizetype>(r.size(), m_columns));
        fit(r);
    }
    endResetModel();
}

void StringGridModel::setHeaderTexts(const QStringList &texts)
{
    m_header = texts;
    m_header.resize(m_columns);
    if (m_columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

void StringGridModel::setRows(QList<QStringList> rows)
{
    // Pads before the reset so views never see a short row.
    for (QStringList &r : rows)
        fit(r);
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void StringGridModel::setRowTexts(int r, QStringList texts)
{
    if (r < 0 || r >= m_rows.size())
        return;
    fit(texts);
    m_rows[r] = std::move(texts);
    if (m_columns > 0)
        emit dataChanged(index(r, 0), index(r, m_columns - 1));
}

QString StringGridModel::cell(int r, int c) const
{
    // Columns past m_columns may be read; value() gives an empty text beyond the row's end.
    if (r < 0 || r >= m_rows.size() || c < 0)
        return QString();
    return m_rows[r].value(c);
}

void StringGridModel::setCell(int r, int c, const QString &text)
{
    // Writes are limited to the shown columns.
    if (r < 0 || r >= m_rows.size() || c < 0 || c >= m_columns)
        return;
    m_rows[r][c] = text;
    const QModelIndex i = index(r, c);
    emit dataChanged(i, i);
}

void StringGridModel::sortByColumn(int column, bool descending, const QLocale &locale)
{
    if (column < 0 || column >= m_columns || m_rows.isEmpty())
        return;
    applyOrder(GridSort::SortedOrder(m_rows, column, descending, locale));
}

void StringGridModel::applyOrder(const QList<int> &order)
{
    if (order.size() != m_rows.size())
        return;
    // The order is checked as a permutation before any signal, so a bad order such as {0,0,2}
    // leaves the model and its views untouched.
    std::vector<bool> seen(size_t(order.size()), false);
    for (int o : order) {
        if (o < 0 || o >= order.size() || seen[size_t(o)])
            return; // not a permutation of the rows
        seen[size_t(o)] = true;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<QStringList> moved;
    moved.reserve(m_rows.size());
    // newPos is the inverse permutation: order {2,0,1} gives newPos[2]=0, newPos[0]=1 and
    // newPos[1]=2.
    QList<int> newPos(m_rows.size());
    for (int p = 0; p < order.size(); ++p) {
        moved.append(std::move(m_rows[order[p]]));
        newPos[order[p]] = p;
    }
    m_rows = std::move(moved);
    // Persistent indexes are remapped between the two layout signals, so the view's current row
    // moves with its data.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &i : from)
        to.append(index(newPos[i.row()], i.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
