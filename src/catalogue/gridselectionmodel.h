#pragma once

#include <QItemSelectionModel>
#include <functional>

// The selection of a row-wise grid that can refuse to move: before the current row or
// the selection goes to another row, it asks mayChangeTo(row); a refusal leaves both
// where they are. Keyboard, mouse and program all pass through here. Row moves made by
// the model itself (a sort moving the current row with its data) are not asked.
class GridSelectionModel : public QItemSelectionModel
{
    Q_OBJECT
public:
    explicit GridSelectionModel(QAbstractItemModel *model, QObject *parent = nullptr);

    // Asked with the model row (from 0) that would become current; null: always allowed.
    std::function<bool(int row)> mayChangeTo;

    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override;

private:
    bool allowed(int targetRow) const;
};
