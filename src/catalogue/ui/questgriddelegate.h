#pragma once

#include "catalogue/ui/questgridpictures.h"

#include <QStyledItemDelegate>
#include <functional>
#include <memory>

class QPainter;

// The painting of the mission list's data cells. Four columns show pictures or
// formatted values instead of their texts: the kind column the game's emblem, the size
// column megabytes, the finished column the green tick, the date column the day in the
// short date format. Each is painted over the cell's default drawing on the row's
// background (the highlight colour on the selected row, white elsewhere); pictures sit
// centred, 2 pixels below the cell's top. Cells whose text is empty or not a whole
// number keep their default drawing.
class QuestGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit QuestGridDelegate(QObject *parent = nullptr);
    ~QuestGridDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The drawing that follows the default drawing of one data cell.
    // rect: the cell; selected: the cell belongs to the selected row.
    static void QuestGridDrawCell(QPainter &painter, int column, const QString &text, const QRect &rect, bool selected,
                                  const QPalette &palette, const QuestGridPictures &pictures,
                                  const QLocale &locale = QLocale());

    const QuestGridPictures &pictures() const;

    // Rows drawn in bold (model rows, from 0): the missions installed in the games.
    std::function<bool(int modelRow)> RowEmphasised;

private:
    mutable std::unique_ptr<QuestGridPictures> m_pictures;
};
