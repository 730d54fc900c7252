#pragma once

#include "catalogue/missioncatalogue.h"

#include <QString>

class Settings;
class TStringGridEx;

// Puts the mission catalogue on the mission list grid (QuestGrid), so that the main
// window's handlers only pass their controls.
class MissionListPresenter
{
public:
    // The grid settings of the mission list: seven columns, rows 19 pixels high, lines
    // between all cells, whole-row selection, no editing, and the painting of pictures,
    // megabytes and dates.
    static void ConfigureQuestGrid(TStringGridEx &grid);

    // RebuildMissionList on the grid: with the hourglass, saves the grid's column
    // visibility text (when hooks.columnVisibilityText is not set), runs the catalogue,
    // and in full mode shows the result (ApplyRebuild) unless it was superseded.
    // The caller shows result.currentBarText (both modes, unless superseded) and, in full
    // mode, result.caption.
    static MissionListRebuild RebuildMissionList(TStringGridEx &grid, MissionCatalogue &catalogue, bool refreshOnly,
                                                 MissionCatalogue::Hooks hooks);

    // Shows a full rebuild on the grid: the rows in one go, the header row, automatic
    // widths (the size and date columns widened to the megabytes and dates they draw),
    // the visibility text, the sort by title in the grid's present direction,
    // then the row of the last selection (else the last Original row) becomes current,
    // and the grid's click handling runs once for the current row, also when it was
    // current already, so the info panel always matches the selected row.
    static void ApplyRebuild(TStringGridEx &grid, const MissionListRebuild &result);

    // The header row and the column menu in the language in force; a visible column too
    // narrow for its new header is widened, the rows stay as they are.
    static void ApplyHeaderTexts(TStringGridEx &grid);

    // The grid row (from 1) to select: the first whose name column equals the last
    // selection without regard to case, else the first whose title column equals the
    // name of the last Original row; 0 when there is none.
    static int FindSelectionRow(const TStringGridEx &grid, const QString &lastSelection,
                                const QString &lastOriginalName);

    // The settings section of a grid row, and the row refreshed from its section
    // (installation refreshes the installed row this way); a visible column too narrow
    // for the row's new texts is widened.
    static QString MissionSectionName(const TStringGridEx &grid, int row);
    static void LoadRowMetadata(TStringGridEx &grid, int row, Settings &settings);
};
