#include "catalogue/ui/missionlistpresenter.h"

#include "catalogue/listformat.h"
#include "catalogue/missioncolumns.h"
#include "catalogue/missionmetadata.h"
#include "catalogue/stringgridmodel.h"
#include "catalogue/ui/questgriddelegate.h"
#include "catalogue/ui/tstringgridex.h"
#include "platform/ui/cursorguard.h"

#include <QApplication>
#include <QHeaderView>
#include <QSet>

namespace {

// The text the list draws for a cell: sizes in megabytes and dates are wider than the
// numbers they are stored as.
QString drawnText(int column, const QString &text)
{
    switch (column) {
    case MissionColumn::Size:
        return ListFormat::FormatMegabytes(text).value_or(text);
    case MissionColumn::Date:
        return ListFormat::FormatDayNumber(text).value_or(text);
    default:
        return text;
    }
}

// Widens a visible column whose drawn texts do not fit it; never narrows one.
void widenToFit(TStringGridEx &grid, int column, const QStringList &texts)
{
    if (grid.isColumnHidden(column))
        return;
    TextWidthCache &widths = grid.textWidths();
    int w = grid.naturalColumnWidth(column);
    const int margin = grid.cellTextMargin();
    for (const QString &t : texts)
        widths.fit(w, drawnText(column, t), margin);
    if (w != grid.naturalColumnWidth(column))
        grid.setColumnWidth(column, w);
}

} // namespace

void MissionListPresenter::ConfigureQuestGrid(TStringGridEx &grid)
{
    grid.setColCount(MissionColumn::Count);
    grid.setItemDelegate(new QuestGridDelegate(&grid));
    grid.verticalHeader()->setDefaultSectionSize(19);
    grid.setShowGrid(true);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.setStretchColumn(MissionColumn::Title);
}

MissionListRebuild MissionListPresenter::RebuildMissionList(TStringGridEx &grid, MissionCatalogue &catalogue,
                                                            bool refreshOnly, MissionCatalogue::Hooks hooks)
{
    std::optional<CursorGuard> wait;
    if (!refreshOnly)
        wait.emplace();
    if (!hooks.columnVisibilityText)
        hooks.columnVisibilityText = [&grid] { return grid.ColumnVisibilityText(); };
    MissionListRebuild result = catalogue.RebuildMissionList(refreshOnly, hooks);
    if (!refreshOnly && !result.superseded)
        ApplyRebuild(grid, result);
    return result;
}

void MissionListPresenter::ApplyHeaderTexts(TStringGridEx &grid)
{
    const QStringList headers = MissionCatalogue::HeaderTexts();
    grid.setHeaderTexts(headers);
    for (int column = 0; column < headers.size(); ++column)
        if (!grid.isColumnHidden(column)) {
            const int w = grid.headerTextWidth(headers[column]);
            if (w > grid.columnWidth(column))
                grid.setColumnWidth(column, w);
        }
    // The column menu names the columns by their headers.
    grid.ApplyColumnVisibility(grid.ColumnVisibilityText());
}

void MissionListPresenter::ApplyRebuild(TStringGridEx &grid, const MissionListRebuild &result)
{
    grid.setHeaderTexts(result.headers);
    grid.setDataRows(result.rows);
    // The first row added is current while the list is put in order, as in a grid
    // that was filled row by row; the sort moves it with its data.
    grid.setRowQuietly(result.rows.isEmpty() ? 0 : 1);
    grid.AutoSizeColumns();
    // The widths fit the stored texts; the size and date columns draw wider ones.
    for (const int column : {int(MissionColumn::Size), int(MissionColumn::Date)}) {
        QStringList texts;
        texts.reserve(result.rows.size());
        for (const QStringList &row : result.rows)
            texts << row.value(column);
        widenToFit(grid, column, texts);
    }
    grid.ApplyColumnVisibility(result.columnsText);
    grid.SortIndex = MissionColumn::Title;
    grid.SortByColumnQuietly();

    const int row = FindSelectionRow(grid, result.lastSelection, result.lastOriginalName);
    if (row > 0)
        grid.setRowQuietly(row);
    if (grid.Row() > 0) {
        grid.scrollTo(grid.model()->index(grid.Row() - 1, 0));
        grid.Click();
    }
}

int MissionListPresenter::FindSelectionRow(const TStringGridEx &grid, const QString &lastSelection,
                                           const QString &lastOriginalName)
{
    const QList<QStringList> &rows = grid.gridModel()->rows();
    for (int r = 0; r < rows.size(); ++r)
        if (rows[r][MissionColumn::Name].compare(lastSelection, Qt::CaseInsensitive) == 0)
            return r + 1;
    for (int r = 0; r < rows.size(); ++r)
        if (rows[r][MissionColumn::Title].compare(lastOriginalName, Qt::CaseInsensitive) == 0)
            return r + 1;
    return 0;
}

QString MissionListPresenter::MissionSectionName(const TStringGridEx &grid, int row)
{
    return ::MissionSectionName(grid.RowTexts(row));
}

void MissionListPresenter::LoadRowMetadata(TStringGridEx &grid, int row, Settings &settings)
{
    if (row < 1 || row >= grid.RowCount())
        return;
    QStringList texts = grid.RowTexts(row);
    ::LoadRowMetadata(settings, texts);
    grid.setRowTexts(row, texts);
    // A title or date just found shows whole.
    for (int column = 0; column < texts.size() && column < grid.ColCount(); ++column)
        widenToFit(grid, column, {texts[column]});
}
