/*
 * Wraps Qt's selection model so that every change of current row or selection first passes
 * allowed. Staying on the current row is let through, and any other row is put to mayChangeTo. The
 * single-index select is routed through the range overload, so both checks sit in one place.
 */
#include "catalogue/gridselectionmodel.h"

GridSelectionModel::GridSelectionModel(QAbstractItemModel *model, QObject *parent) : QItemSelectionModel(model, parent)
{}

bool GridSelectionModel::allowed(int targetRow) const
{
    if (targetRow == currentIndex().row() && currentIndex().isValid())
        return true;
    return !mayChangeTo || mayChangeTo(targetRow);
}

void GridSelectionModel::setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command)
{
    if (!allowed(index.isValid() ? index.row() : -1))
        return;
    QItemSelectionModel::setCurrentIndex(index, command);
}

void GridSelectionModel::select(const QModelIndex &index, QItemSelectionModel::SelectionFlags command)
{
    select(QItemSelection(index, index), command);
}

void GridSelectionModel::select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command)
{
    if (command == QItemSelectionModel::NoUpdate)
        return;
    int target = -1;
    // Only the first range's top row is asked about; an empty selection asks with -1.
    if (!selection.isEmpty())
        target = selection.first().top();
    if (!allowed(target))
        return;
    QItemSelectionModel::select(selection, command);
}
