/*
 * Tests the mission grid widget, the delegate and pictures that draw its cells, and the presenter
 * that fills it from a mission catalogue. The Grid helper builds a shown seven-column grid with
 * four unsorted rows and counts calls of its click handler. Most grid tests drive it with real
 * mouse and key events at points taken from header sections and cell rectangles. Drawing tests
 * paint one cell into an image and compare it pixel for pixel with a hand-drawn expectation.
 * ListFixture builds a temporary folder with two game folders, three zipped missions and an ini
 * file, then rebuilds the list through the presenter.
 */
#include "catalogue/missioncatalogue.h"
#include "catalogue/missioncolumns.h"
#include "catalogue/stringgridmodel.h"
#include "catalogue/ui/missionlistpresenter.h"
#include "catalogue/ui/questgriddelegate.h"
#include "catalogue/ui/questgridpictures.h"
#include "catalogue/ui/tstringgridex.h"
#include "core/errors.h"
#include "core/gamerecords.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "core/languagetable.h"
#include "support/recordingmessageservice.h"
#include "support/testsupport.h"

#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The folder is "/fms/" only when a size is given, so an empty size makes a row like an Original
// row. Finished and date are left empty.
QStringList row(const QString &kind, const QString &title, const QString &name, const QString &size)
{
    return {kind, title, name, size.isEmpty() ? QString() : QStringLiteral("/fms/"), size, QString(), QString()};
}

// Grid row 0 is the header, so data starts at grid row 1, one above the model row of the same
// mission.
QStringList column(const TStringGridEx &g, int c)
{
    QStringList out;
    for (int r = 1; r < g.RowCount(); ++r)
        out << g.Cells(c, r);
    return out;
}

// Returns the middle of header section c in header-viewport coordinates, which is where header
// mouse events must be sent.
QPoint headerPoint(TStringGridEx &g, int c)
{
    QHeaderView *h = g.horizontalHeader();
    return QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2);
}

// Grid rows count the header, so model row gridRow - 1 is used. The result is the cell's centre in
// viewport coordinates.
QPoint cellPoint(TStringGridEx &g, int gridRow, int c = 1)
{
    return g.visualRect(g.model()->index(gridRow - 1, c)).center();
}

// Looks through the top-level widgets for a shown popup menu, to check whether a right click
// opened one.
QMenu *visibleMenu()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible())
            return m;
    return nullptr;
}

// The rows are unsorted on purpose: titles Cold Feet, alpha, Original, Beta and sizes 2000, 10,
// empty, 300 let the sort tests see real reordering.
struct Grid
{
    TStringGridEx grid;
    int clicks = 0;
    Grid()
    {
        grid.resize(700, 300);
        grid.setColCount(7);
        grid.setHeaderTexts({"K", "Title", "Name", "Dir", "Size", "F", "Date"});
        grid.setDataRows({row("21", "Cold Feet", "coldfeet", "2000"), row("11", "alpha", "a1", "10"),
                          row("10", " Original (Thief 1)", " Original (Thief 1)", ""), row("01", "Beta", "b", "300")});
        grid.AutoSizeColumns();
        // The empty visibility text leaves all seven columns shown, as "1111111" in the menu test
        // confirms.
        grid.ApplyColumnVisibility(QString());
        // Counts runs of the click handling, so tests can tell when selecting or sorting ran it
        // and when it did not.
        grid.OnClick = [this] { ++clicks; };
        grid.show();
    }
};

} // namespace

class TestQuestGrid : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void gridRowsAndCells();
    void headerClicksSort();
    void releaseBeyondLastColumnDoesNothing();
    void currentRowKeptAcrossSort();
    void rightClickOpensColumnMenuOnHeaderOnly();
    void menuHidesAndShowsColumns();
    void visibilityTexts_data();
    void visibilityTexts();
    void autoSizeColumns();
    void autoSizeColumnsMeasuresAsAWhole();
    void selectionRefusedWhileBusy();
    void clickOnCurrentRowIsAClick();
    void clickHandlerMayReplaceRows();
    void handlerErrorsStopAtTheGrid();
    void hiddenColumnAndSortMarks();
    void setDataRowsKeepsColumns();
    void stretchColumnTakesFreeWidth_data();
    void stretchColumnTakesFreeWidth();

    void drawKindColumn_data();
    void drawKindColumn();
    void drawSizeAndDate();
    void drawNothingForEmptyOrInvalid();
    void tickOnSelectedRowSitsOnHighlight();
    void whiteIsTransparent();
    void delegatePaintsWholeGrid();

    void presenterSelectsLastSelection();
    void presenterFallsBackToLastOriginalRow();
    void presenterRefreshLeavesRowsAlone();
    void presenterInterruptedRebuildShowsOneList();
    void presenterRowRefreshFromSettings();
};

void TestQuestGrid::init()
{
    QLocale::setDefault(QLocale::c());
}

void TestQuestGrid::gridRowsAndCells()
{
    Grid g;
    // The row count includes the header row: four data rows plus one.
    QCOMPARE(g.grid.RowCount(), 5);
    QCOMPARE(g.grid.ColCount(), 7);
    QCOMPARE(g.grid.Cells(1, 0), QString("Title"));
    QCOMPARE(g.grid.Cells(2, 1), QString("coldfeet"));
    g.grid.setCells(5, 1, "F");
    QCOMPARE(g.grid.RowTexts(1)[5], QString("F"));
    // Row 0 means no data row is current yet.
    QCOMPARE(g.grid.Row(), 0);
    // setRow refuses a row past the last one (9) and the header row (0), and neither refusal runs
    // the click handling.
    QVERIFY(!g.grid.setRow(9));
    QVERIFY(!g.grid.setRow(0));
    QCOMPARE(g.clicks, 0);
}

void TestQuestGrid::headerClicksSort()
{
    Grid g;
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    QWidget *hv = g.grid.horizontalHeader()->viewport();
    // A left click on the title header sorts ascending. The order ignores letter case ("alpha"
    // before "Beta"), and the leading space puts the Original row first.
    QTest::mouseClick(hv, Qt::LeftButton, {}, headerPoint(g.grid, 1));
    QCOMPARE(g.grid.SortIndex, 1);
    QCOMPARE(g.grid.SortDirection, TStringGridEx::Ascending);
    QCOMPARE(column(g.grid, 1), QStringList({" Original (Thief 1)", "alpha", "Beta", "Cold Feet"}));
    // A second click on the same header reverses the direction.
    QTest::mouseClick(hv, Qt::LeftButton, {}, headerPoint(g.grid, 1));
    QCOMPARE(g.grid.SortDirection, TStringGridEx::Descending);
    QCOMPARE(column(g.grid, 1), QStringList({"Cold Feet", "Beta", "alpha", " Original (Thief 1)"}));
    // Another column: ascending, numeric (the empty size first).
    QTest::mouseClick(hv, Qt::LeftButton, {}, headerPoint(g.grid, 4));
    QCOMPARE(g.grid.SortIndex, 4);
    QCOMPARE(g.grid.SortDirection, TStringGridEx::Ascending);
    QCOMPARE(column(g.grid, 4), QStringList({"", "10", "300", "2000"}));
    // Sorting the kind column compares its two-digit texts, giving "01", "10", "11", "21".
    QTest::mouseClick(hv, Qt::LeftButton, {}, headerPoint(g.grid, 0));
    QCOMPARE(column(g.grid, 0), QStringList({"01", "10", "11", "21"}));
    // A right click does not sort.
    QTest::mouseClick(hv, Qt::RightButton, {}, headerPoint(g.grid, 1));
    if (QMenu *m = visibleMenu())
        m->close();
    // The sort index is still 0 from the kind-column click.
    QCOMPARE(g.grid.SortIndex, 0);
}

void TestQuestGrid::releaseBeyondLastColumnDoesNothing()
{
    Grid g;
    // Widening leaves header space past the last column. The check below makes sure the click
    // point really lies inside the viewport.
    g.grid.resize(1600, 300);
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    QHeaderView *h = g.grid.horizontalHeader();
    const int beyond = h->sectionViewportPosition(6) + h->sectionSize(6) + 20;
    QVERIFY(beyond < h->viewport()->width());
    const QStringList before = column(g.grid, 1);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(beyond, h->height() / 2));
    // -1 means no column is sorted: a click beyond the last section hits no column.
    QCOMPARE(g.grid.SortIndex, -1);
    QCOMPARE(column(g.grid, 1), before);
}

void TestQuestGrid::currentRowKeptAcrossSort()
{
    Grid g;
    QVERIFY(g.grid.setRow(2)); // "alpha"
    QCOMPARE(g.clicks, 1);
    // SortByColumn sorts by the public SortIndex and SortDirection fields, set here directly.
    g.grid.SortIndex = 1;
    g.grid.SortByColumn();
    QCOMPARE(g.grid.Cells(1, g.grid.Row()), QString("alpha"));
    // Ascending by title puts alpha at grid row 2 again (after the Original row). The row number
    // is unchanged, so the click handler does not run.
    QCOMPARE(g.grid.Row(), 2);
    QCOMPARE(g.clicks, 1); // still row 2: no new selection
    // Already in order: the same mission stays current.
    g.grid.SortByColumn();
    QCOMPARE(g.grid.Cells(1, g.grid.Row()), QString("alpha"));
    QCOMPARE(g.clicks, 1);
    g.grid.SortDirection = TStringGridEx::Descending;
    g.grid.SortByColumn();
    // Descending order is Cold Feet, Beta, alpha, Original, so alpha moves to row 3 and the click
    // handling runs.
    QCOMPARE(g.grid.Row(), 3);
    QCOMPARE(g.grid.Cells(1, g.grid.Row()), QString("alpha"));
    QCOMPARE(g.clicks, 2); // the current row moved: the click handling ran
    // The selection highlight moved with it.
    const QModelIndexList sel = g.grid.selectionModel()->selectedRows();
    QCOMPARE(sel.size(), 1);
    // Model row 2 is grid row 3.
    QCOMPARE(sel[0].row(), 2);
    // Quiet sorting for list rebuilds.
    g.grid.SortDirection = TStringGridEx::Ascending;
    // The quiet sort moves alpha back to row 2 without running the click handling.
    g.grid.SortByColumnQuietly();
    QCOMPARE(g.grid.Row(), 2);
    QCOMPARE(g.clicks, 2);
}

void TestQuestGrid::rightClickOpensColumnMenuOnHeaderOnly()
{
    Grid g;
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    QVERIFY(g.grid.setRow(1));
    // A right click on a cell opens no menu and leaves the current row as it was.
    QTest::mouseClick(g.grid.viewport(), Qt::RightButton, {}, cellPoint(g.grid, 3));
    QVERIFY(!visibleMenu());
    QCOMPARE(g.grid.Row(), 1); // a right press selects nothing
    QTest::mouseClick(g.grid.horizontalHeader()->viewport(), Qt::RightButton, {}, headerPoint(g.grid, 2));
    QMenu *m = visibleMenu();
    QVERIFY(m);
    // A header right click opens the grid's own column menu, with one action per column labelled
    // by its header text.
    QCOMPARE(m, g.grid.columnMenu());
    QCOMPARE(m->actions().size(), 7);
    QCOMPARE(m->actions()[1]->text(), QString("Title"));
    m->close();
}

void TestQuestGrid::menuHidesAndShowsColumns()
{
    Grid g;
    const int w1 = g.grid.columnWidth(1);
    QList<QAction *> items = g.grid.columnMenu()->actions();
    // Triggering an action toggles its column, and the action's check state follows the column's
    // visibility.
    items[1]->trigger();
    QVERIFY(g.grid.isColumnHidden(1));
    QVERIFY(!items[1]->isChecked());
    // The visibility text has one character per column, '1' for shown.
    QCOMPARE(g.grid.ColumnVisibilityText(), QString("1011111"));
    items[1]->trigger();
    QVERIFY(!g.grid.isColumnHidden(1));
    // A column shown again gets back the width it had before hiding.
    QCOMPARE(g.grid.columnWidth(1), w1);
    QCOMPARE(g.grid.ColumnVisibilityText(), QString("1111111"));
    // Hides columns 0 to 5, leaving column 6 as the only visible one.
    for (int i = 0; i < 6; ++i)
        items[i]->trigger();
    QCOMPARE(g.grid.VisibleColumnCount(), 1);
    items[6]->trigger(); // the last visible column stays
    QVERIFY(!g.grid.isColumnHidden(6));
    QVERIFY(items[6]->isChecked());
    QCOMPARE(g.grid.ColumnVisibilityText(), QString("0000001"));
}

void TestQuestGrid::visibilityTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hidden"); // "1" where the column must be hidden
    QTest::newRow("1011111") << "1011111"
                             << "0100000";
    QTest::newRow("0111111") << "0111111"
                             << "1000000";
    // An all-zero text still leaves column 0 shown, so at least one column stays visible.
    QTest::newRow("0000000") << "0000000"
                             << "0111111";
}

void TestQuestGrid::visibilityTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, hidden);
    Grid g;
    g.grid.ApplyColumnVisibility(text);
    for (int c = 0; c < 7; ++c)
        QCOMPARE(g.grid.isColumnHidden(c), hidden[c] == u'1');
    // The saved text reproduces the state after a rebuild of the list.
    const QString saved = g.grid.ColumnVisibilityText();
    // Resizing the columns and then applying the saved text must give the same hidden set and
    // still seven menu actions.
    g.grid.AutoSizeColumns();
    g.grid.ApplyColumnVisibility(saved);
    for (int c = 0; c < 7; ++c)
        QCOMPARE(g.grid.isColumnHidden(c), hidden[c] == u'1');
    QCOMPARE(g.grid.columnMenu()->actions().size(), 7);
}

void TestQuestGrid::autoSizeColumns()
{
    Grid g;
    g.grid.ApplyColumnVisibility("0111111");
    g.grid.AutoSizeColumns();
    const QFontMetrics fm(g.grid.font());
    QFont boldFont = g.grid.font();
    boldFont.setBold(true);
    const QFontMetrics bold(boldFont);
    const int margin = g.grid.cellTextMargin();
    QVERIFY(!g.grid.isColumnHidden(0));
    // A column's width is its header text in the normal font plus 20, or its widest cell in bold
    // plus the cell margin if that is larger. For column 0 the header wins.
    QCOMPARE(g.grid.columnWidth(0), fm.horizontalAdvance("K") + 20);
    QCOMPARE(g.grid.columnWidth(1), bold.horizontalAdvance(" Original (Thief 1)") + margin);
    QCOMPARE(g.grid.columnWidth(4),
             std::max(fm.horizontalAdvance("Size") + 20, bold.horizontalAdvance("2000") + margin));
    // Every text is drawn whole, also in bold (the installed missions' rows): the style's
    // text rectangle of its cell, less the margins the style keeps inside it, holds it.
    const int styleMargin = g.grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &g.grid) + 1;
    for (int row = 0; row < g.grid.model()->rowCount(); ++row)
        for (int column = 0; column < 7; ++column) {
            const QModelIndex index = g.grid.model()->index(row, column);
            QStyleOptionViewItem opt;
            opt.initFrom(g.grid.viewport());
            opt.rect = g.grid.visualRect(index);
            opt.font = boldFont;
            opt.text = index.data().toString();
            opt.features |= QStyleOptionViewItem::HasDisplay;
            const QRect text = g.grid.style()
                                   ->subElementRect(QStyle::SE_ItemViewItemText, &opt, &g.grid)
                                   .adjusted(styleMargin, 0, -styleMargin, 0);
            QVERIFY2(bold.horizontalAdvance(opt.text) <= text.width(), qPrintable(opt.text));
        }
}

// Texts are measured only where they can be wider than the column, and widths are kept
// from one sizing to the next: the widths must be those of measuring every text anew,
// after new rows and after a change of font.
void TestQuestGrid::autoSizeColumnsMeasuresAsAWhole()
{
    // Recomputes the sizing rule from scratch: per column, the header advance plus 20, raised to
    // each bold cell's advance plus the cell margin.
    const auto fullMeasurement = [](const TStringGridEx &grid) {
        const QFontMetrics fm(grid.font());
        QFont boldFont = grid.font();
        boldFont.setBold(true);
        const QFontMetrics bold(boldFont);
        QList<int> widths;
        for (int c = 0; c < grid.ColCount(); ++c) {
            int w = fm.horizontalAdvance(grid.HeaderTexts().value(c)) + 20;
            for (int r = 1; r < grid.RowCount(); ++r)
                w = std::max(w, bold.horizontalAdvance(grid.Cells(c, r)) + grid.cellTextMargin());
            widths << w;
        }
        return widths;
    };
    const auto widths = [](const TStringGridEx &grid) {
        QList<int> w;
        for (int c = 0; c < grid.ColCount(); ++c)
            w << grid.columnWidth(c);
        return w;
    };
    // A fixed seed makes the random rows the same on every run.
    QRandomGenerator rng(7);
    // The pieces mix narrow and wide letters, kerning pairs, ligature pairs, a no-break space, a
    // tab, CJK, emoji, right-to-left text and a combining accent, so a text's width need not equal
    // the sum of its pieces.
    const QStringList pieces{"i",  "l", "W",      "M",  "mm",   "Wa", "AV", "To", "ff", "fi",      ". ", "é",
                             "ÆØ", "ß", "\u00A0", "\t", "日本", "語", "👻",  "Ω",  "ي",  "e\u0301", "  ", "WWW"};
    const auto makeRows = [&](int count) {
        QList<QStringList> rows;
        for (int i = 0; i < count; ++i) {
            QStringList r;
            for (int c = 0; c < 7; ++c) {
                QString t;
                // Titles get up to 11 pieces and other columns up to 4, so the title column has
                // the widest and most varied texts.
                for (int k = 0, n = int(rng.bounded(c == 1 ? 12 : 5)); k < n; ++k)
                    t += pieces[int(rng.bounded(int(pieces.size())))];
                r << t;
            }
            rows << r;
        }
        return rows;
    };
    TStringGridEx grid;
    grid.setColCount(7);
    grid.setHeaderTexts({"K", "Title", "Name", "Directory of the missions", "Size", "", "Date"});
    grid.setDataRows(makeRows(300));
    grid.AutoSizeColumns();
    QCOMPARE(widths(grid), fullMeasurement(grid));
    // A second sizing with nothing changed must give the same widths.
    grid.AutoSizeColumns();
    QCOMPARE(widths(grid), fullMeasurement(grid));
    // The widest titles of the next list are the plain ones.
    QList<QStringList> next = makeRows(300);
    next[17][1] = QString(60, u'W');
    next[18][2] = QString(40, u'i') + QStringLiteral("日本語");
    grid.setDataRows(next);
    grid.AutoSizeColumns();
    QCOMPARE(widths(grid), fullMeasurement(grid));
    // A larger bold font must make widths kept from the last sizing give way to new measurements.
    QFont bold = grid.font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 5);
    grid.setFont(bold);
    grid.AutoSizeColumns();
    QCOMPARE(widths(grid), fullMeasurement(grid));
}

void TestQuestGrid::selectionRefusedWhileBusy()
{
    Grid g;
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    bool busy = false;
    QList<int> asked;
    // The handler is asked with each target row and refuses the move by returning false. Every
    // asked row is recorded.
    g.grid.OnSelectCell = [&](int, int r) {
        asked << r;
        return !busy;
    };
    QVERIFY(g.grid.setRow(1));
    QCOMPARE(asked, QList<int>({1}));
    g.grid.setFocus();
    // While busy, a mouse click, a Down key and setRow all leave row 1 current.
    busy = true;
    const int clicks = g.clicks;
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, cellPoint(g.grid, 3));
    QCOMPARE(g.grid.Row(), 1);
    QTest::keyClick(&g.grid, Qt::Key_Down);
    QCOMPARE(g.grid.Row(), 1);
    QVERIFY(!g.grid.setRow(4));
    QCOMPARE(g.grid.Row(), 1);
    const QModelIndexList sel = g.grid.selectionModel()->selectedRows();
    QCOMPARE(sel.size(), 1);
    // The highlight also stays on model row 0, which is grid row 1.
    QCOMPARE(sel[0].row(), 0);
    QVERIFY(asked.contains(3) && asked.contains(4));
    busy = false;
    QTest::keyClick(&g.grid, Qt::Key_Down);
    QCOMPARE(g.grid.Row(), 2);
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, cellPoint(g.grid, 4));
    QCOMPARE(g.grid.Row(), 4);
    // At least the key move and the mouse click ran the click handling after busy was cleared.
    QVERIFY(g.clicks >= clicks + 2);
}

void TestQuestGrid::clickOnCurrentRowIsAClick()
{
    Grid g;
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    // Clicking a row makes it current and runs the click handling once.
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, cellPoint(g.grid, 2));
    QCOMPARE(g.grid.Row(), 2);
    QCOMPARE(g.clicks, 1);
    // A click on the row that is already current, even in another column, still counts as a click.
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, cellPoint(g.grid, 2, 3));
    QCOMPARE(g.clicks, 2);
    g.grid.Click();
    QCOMPARE(g.clicks, 3);
}

// Under a plain application object (no catch point of its own): an error raised by the
// handler of a click, a key, a right click or a header click is reported where the grid's
// event ends, and never unwinds through Qt's event delivery. The program's own calls
// still get the error.
void TestQuestGrid::handlerErrorsStopAtTheGrid()
{
    RecordingMessageService messages;
    ScopedMessageService scoped(&messages);
    Grid g;
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    // Each handler throws IoError whose text names its event, so the recorded messages show which
    // events reported.
    const auto fail = [](const char *what) { throw IoError(QString::fromLatin1(what)); };
    g.grid.OnClick = [&] { fail("click"); };
    g.grid.OnRowContextMenu = [&](int, const QPoint &) { fail("menu"); };
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, cellPoint(g.grid, 2));
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, cellPoint(g.grid, 2, 3));
    QTest::keyClick(g.grid.viewport(), Qt::Key_Down);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, cellPoint(g.grid, 2),
                           g.grid.viewport()->mapToGlobal(cellPoint(g.grid, 2)));
    QApplication::sendEvent(g.grid.viewport(), &menu);
    QTest::mouseClick(g.grid.horizontalHeader()->viewport(), Qt::LeftButton, {}, headerPoint(g.grid, 1));
    // In order: the first click, the click on the current row, the Down key moving to row 3, the
    // row menu, then the title sort moving the Original row from 3 to 1, which runs the click
    // handling again.
    QCOMPARE(messages.texts(), QStringList({"click", "click", "click", "menu", "click"}));
    QCOMPARE(messages.shown.first().icon, MsgIcon::Error);
    // A direct Click() call lets the error reach the caller.
    QVERIFY_THROWS_EXCEPTION(IoError, g.grid.Click());
}

void TestQuestGrid::clickHandlerMayReplaceRows()
{
    // The selection handler may rebuild the whole list (an archive that has gone away).
    Grid g;
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    int rebuilds = 0;
    // The handler replaces all rows with one row and makes it current quietly, so it does not call
    // itself again.
    g.grid.OnClick = [&] {
        ++rebuilds;
        g.grid.setDataRows({row("11", "only", "only", "1")});
        g.grid.setRowQuietly(1);
    };
    // Clicking grid row 3 runs the handler once and leaves one data row, current at row 1.
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, cellPoint(g.grid, 3));
    QCOMPARE(rebuilds, 1);
    QCOMPARE(g.grid.RowCount(), 2);
    QCOMPARE(g.grid.Row(), 1);
    g.grid.setDataRows({row("11", "a", "a", "1"), row("11", "b", "b", "2"), row("11", "c", "c", "3")});
    g.grid.setRowQuietly(1);
    g.grid.setFocus();
    // Down from row 1 to row 2 runs the handler, which again shrinks the list to one row.
    QTest::keyClick(&g.grid, Qt::Key_Down);
    QCOMPARE(rebuilds, 2);
    QCOMPARE(g.grid.RowCount(), 2);
    g.grid.setDataRows({row("11", "a", "a", "1"), row("11", "b", "b", "2")});
    QVERIFY(g.grid.setRow(2));
    QCOMPARE(rebuilds, 3);
    QCOMPARE(g.grid.RowCount(), 2);
}

void TestQuestGrid::hiddenColumnAndSortMarks()
{
    Grid g;
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    // Hides column 2, the title column's right neighbour.
    g.grid.ApplyColumnVisibility("1101111");
    g.grid.SortIndex = 1;
    g.grid.SortByColumn();
    const QImage shot = g.grid.grab().toImage();
    const QPoint origin = g.grid.viewport()->mapTo(&g.grid, QPoint(0, 0));
    const int x = g.grid.columnViewportPosition(1) + g.grid.columnWidth(1) - 3;
    const int y = g.grid.rowViewportPosition(0) + 5;
    // A mark in light grey (C0C0C0) is drawn 3 pixels inside the right edge of a column whose
    // right neighbour is hidden.
    QCOMPARE(shot.pixelColor(origin + QPoint(x, y)), QColor(0xC0, 0xC0, 0xC0));
    // No mark at a column whose neighbour is visible.
    const int x0 = g.grid.columnViewportPosition(0) + g.grid.columnWidth(0) - 3;
    QVERIFY(shot.pixelColor(origin + QPoint(x0, y)) != QColor(0xC0, 0xC0, 0xC0));

    QHeaderView *h = g.grid.horizontalHeader();
    const QImage head = h->grab().toImage();
    const int right = h->sectionViewportPosition(1) + h->sectionSize(1);
    QCOMPARE(head.pixelColor(right - 2, h->height() / 2), QColor(Qt::black));
    // Ascending, pointing up: the white edge rises from the bottom left, the shadow
    // edges begin at the tip.
    const QColor shadow = QColor(h->palette().color(QPalette::Dark).rgb());
    QCOMPARE(head.pixelColor(right - 13, h->height() - 6), QColor(Qt::white));
    QCOMPARE(head.pixelColor(right - 10, 6), shadow);
    QCOMPARE(head.pixelColor(right - 6, h->height() - 6), shadow);
    g.grid.SortDirection = TStringGridEx::Descending;
    g.grid.SortByColumn();
    // Descending, pointing down: white along the top edge, shadow from the tip.
    const QImage head2 = h->grab().toImage();
    QCOMPARE(head2.pixelColor(right - 6, 6), QColor(Qt::white));
    QCOMPARE(head2.pixelColor(right - 9, 6), QColor(Qt::white));
    QCOMPARE(head2.pixelColor(right - 10, h->height() - 6), shadow);
}

void TestQuestGrid::setDataRowsKeepsColumns()
{
    Grid g;
    g.grid.ApplyColumnVisibility("1011111");
    const int w4 = g.grid.columnWidth(4);
    // New rows keep the hidden columns and widths. They clear the current row to 0 and run no
    // click handling.
    g.grid.setDataRows({row("11", "x", "x", "1")});
    QVERIFY(g.grid.isColumnHidden(1));
    QCOMPARE(g.grid.columnWidth(4), w4);
    QCOMPARE(g.grid.RowCount(), 2);
    QCOMPARE(g.grid.Row(), 0);
    QCOMPARE(g.clicks, 0);
}

void TestQuestGrid::stretchColumnTakesFreeWidth_data()
{
    QTest::addColumn<QString>("columns");
    QTest::newRow("all shown") << "1111111";
    QTest::newRow("name and folder hidden") << "1100111";
    QTest::newRow("the last ones hidden") << "1111100";
}

// The title column fills what the others leave of the list's width, at any width and
// with any columns hidden; it never gets narrower than its measured width, the others
// keep theirs, and the column menu remembers the measured width, not the stretched one.
void TestQuestGrid::stretchColumnTakesFreeWidth()
{
    QFETCH(QString, columns);
    Grid g;
    QList<int> measured;
    for (int c = 0; c < 7; ++c)
        measured << g.grid.columnWidth(c);
    // The title column becomes the one that takes the free width.
    g.grid.setStretchColumn(1);
    g.grid.ApplyColumnVisibility(columns);
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    const auto othersWidth = [&] {
        int w = 0;
        for (int c = 0; c < 7; ++c)
            if (c != 1 && !g.grid.isColumnHidden(c))
                w += g.grid.columnWidth(c);
        return w;
    };
    const auto checkOthers = [&] {
        for (int c = 0; c < 7; ++c)
            if (c != 1 && !g.grid.isColumnHidden(c) && g.grid.columnWidth(c) != measured[c])
                return false;
        return true;
    };
    for (const int width : {900, 1400}) {
        g.grid.resize(width, 300);
        // The stretch may follow the resize only after event processing, hence the retrying
        // compare: title plus the other visible widths must equal the viewport.
        QTRY_COMPARE(g.grid.columnWidth(1) + othersWidth(), g.grid.viewport()->width());
        QVERIFY(g.grid.columnWidth(1) > measured[1]);
        QVERIFY(checkOthers());
        QCOMPARE(g.grid.horizontalScrollBar()->maximum(), 0);
        // The natural width stays the measured one while the shown width is stretched.
        QCOMPARE(g.grid.naturalColumnWidth(1), measured[1]);
    }
    // Showing a column takes its width from the title.
    QList<QAction *> items = g.grid.columnMenu()->actions();
    const int wide = g.grid.columnWidth(1);
    // The first hidden column, if any. In the "all shown" case the block is skipped.
    const int hidden = columns.indexOf(u'0');
    if (hidden >= 0) {
        items[hidden]->trigger();
        QCOMPARE(g.grid.columnWidth(hidden), measured[hidden]);
        // Showing the column takes exactly its measured width from the title, and hiding it again
        // gives that width back.
        QCOMPARE(g.grid.columnWidth(1), wide - measured[hidden]);
        items[hidden]->trigger();
        QCOMPARE(g.grid.columnWidth(1), wide);
    }
    // Hidden and shown again, the title is remembered at its measured width and stretched.
    items[1]->trigger();
    QVERIFY(g.grid.isColumnHidden(1));
    QCOMPARE(g.grid.columnMenu()->actions().size(), 7);
    items[1]->trigger();
    QCOMPARE(g.grid.columnWidth(1), wide);
    QCOMPARE(g.grid.naturalColumnWidth(1), measured[1]);
    QCOMPARE(g.grid.ColumnVisibilityText(), columns);
    // Narrower than the columns need: the title keeps its measured width.
    g.grid.resize(120, 300);
    QTRY_COMPARE(g.grid.columnWidth(1), measured[1]);
    QVERIFY(checkOthers());
    // Widened by the program (a longer title found): that is its own width now.
    g.grid.setColumnWidth(1, measured[1] + 300);
    QCOMPARE(g.grid.naturalColumnWidth(1), measured[1] + 300);
    g.grid.resize(1400, 300);
    QTRY_COMPARE(g.grid.columnWidth(1) + othersWidth(), g.grid.viewport()->width());
}

void TestQuestGrid::drawKindColumn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("picture"); // -1: none
    QTest::newRow("Thief 2 mission") << "21" << int(QuestGridPictures::Thief2);
    QTest::newRow("Thief 1 Original") << "10" << int(QuestGridPictures::Thief1);
    QTest::newRow("undecided") << "01" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestQuestGrid::drawKindColumn()
{
    QFETCH(QString, kind);
    QFETCH(int, picture);
    QuestGridPictures pics;
    // A 41-by-19 cell at (10, 20) inside a larger black image. Whole-image comparison also proves
    // nothing is drawn outside the cell.
    const QRect cell(10, 20, 41, 19);
    QImage img(80, 60, QImage::Format_ARGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        // A kind cell is filled white. "21" and "10" add a picture, while undecided and empty
        // kinds get the white fill only.
        QuestGridDelegate::QuestGridDrawCell(p, MissionColumn::Kind, kind, cell, false, QPalette(), pics);
    }
    QImage expected(80, 60, QImage::Format_ARGB32);
    expected.fill(Qt::black);
    {
        QPainter p(&expected);
        p.fillRect(cell, Qt::white);
        if (picture >= 0) // centred: (41 - 16) / 2 = 12 from the left, 2 below the top
            p.drawPixmap(QRect(22, 22, 16, 16), pics.picture(QuestGridPictures::Picture(picture)));
    }
    QCOMPARE(img, expected);
}

void TestQuestGrid::drawSizeAndDate()
{
    QuestGridPictures pics;
    QFont font;
    font.setPixelSize(12);
    const QRect cell(0, 0, 120, 19);
    QPalette pal;
    pal.setColor(QPalette::Text, Qt::black);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // The date's expected text is the US short form of 2000-01-01, matching the locale passed to
    // the drawing call.
    const QString date = us.toString(QDate(2000, 1, 1), QLocale::ShortFormat);
    for (const auto &[column, text, shown] :
         {std::tuple{int(MissionColumn::Size), QString("1048576"), QString("1.00 MB")},
          std::tuple{int(MissionColumn::Date), QString("36526"), date}}) {
        QImage img(120, 19, QImage::Format_ARGB32);
        img.fill(Qt::black);
        {
            QPainter p(&img);
            p.setFont(font);
            QuestGridDelegate::QuestGridDrawCell(p, column, text, cell, false, pal, pics, us);
        }
        QImage expected(120, 19, QImage::Format_ARGB32);
        expected.fill(Qt::black);
        {
            QPainter p(&expected);
            p.setFont(font);
            p.fillRect(cell, Qt::white);
            p.setPen(Qt::black);
            const QFontMetrics fm(font);
            // The text is right-aligned 2 pixels in from the right edge, with its baseline 2
            // pixels plus the ascent down, black on a white fill.
            p.drawText(QPoint(120 - 2 - fm.horizontalAdvance(shown), 2 + fm.ascent()), shown);
        }
        QCOMPARE(img, expected);
    }
}

void TestQuestGrid::drawNothingForEmptyOrInvalid()
{
    QuestGridPictures pics;
    const QRect cell(0, 0, 60, 19);
    // An empty or unparseable size or date, an empty finished mark and any title cell draw nothing
    // at all, even on a selected row.
    for (const auto &[column, text] :
         {std::pair{int(MissionColumn::Size), QString()}, std::pair{int(MissionColumn::Size), QString("12abc")},
          std::pair{int(MissionColumn::Date), QString()}, std::pair{int(MissionColumn::Date), QString("x")},
          std::pair{int(MissionColumn::Finished), QString()}, std::pair{int(MissionColumn::Title), QString("Title")}}) {
        QImage img(60, 19, QImage::Format_ARGB32);
        img.fill(Qt::black);
        const QImage before = img;
        {
            QPainter p(&img);
            QuestGridDelegate::QuestGridDrawCell(p, column, text, cell, true, QPalette(), pics);
        }
        QCOMPARE(img, before);
    }
}

void TestQuestGrid::tickOnSelectedRowSitsOnHighlight()
{
    QuestGridPictures pics;
    QPalette pal;
    pal.setColor(QPalette::Active, QPalette::Highlight, QColor(0x30, 0x60, 0xC0));
    const QRect cell(0, 0, 36, 19);
    QImage img(36, 19, QImage::Format_ARGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        // A selected finished cell "F" is filled with the highlight colour, and the tick picture
        // is drawn over it.
        QuestGridDelegate::QuestGridDrawCell(p, MissionColumn::Finished, "F", cell, true, pal, pics);
    }
    // The picture's corner (its transparent background) shows the highlight colour.
    QCOMPARE(img.pixelColor(10, 2), QColor(0x30, 0x60, 0xC0));
    QCOMPARE(img.pixelColor(0, 0), QColor(0x30, 0x60, 0xC0));
    bool tickDrawn = false;
    // The picture is centred: (36 - 16) / 2 = 10, so the 16-by-16 tick spans x 10 to 25 and y 2 to
    // 17. A pixel clearly greener than it is blue shows the tick.
    for (int y = 2; y < 18; ++y)
        for (int x = 10; x < 26; ++x)
            tickDrawn = tickDrawn || img.pixelColor(x, y).green() > img.pixelColor(x, y).blue() + 40;
    QVERIFY(tickDrawn);
}

void TestQuestGrid::whiteIsTransparent()
{
    // The source has no alpha. Pure white becomes fully transparent, while near-white (254, 255,
    // 255) stays opaque.
    QImage src(16, 16, QImage::Format_RGB32);
    src.fill(Qt::white);
    src.setPixelColor(5, 5, QColor(0, 128, 0));
    src.setPixelColor(6, 6, QColor(254, 255, 255));
    const QImage out = QuestGridPictures::whiteTransparent(src).toImage();
    QCOMPARE(out.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(out.pixelColor(5, 5), QColor(0, 128, 0));
    QCOMPARE(out.pixelColor(6, 6).alpha(), 255);
}

void TestQuestGrid::delegatePaintsWholeGrid()
{
    Grid g;
    // Installs the presenter's drawing on the grid, so cells are painted by the delegate rather
    // than plainly.
    MissionListPresenter::ConfigureQuestGrid(g.grid);
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    QVERIFY(g.grid.setRow(1));
    const QImage shot = g.grid.viewport()->grab().toImage();
    // Row 1 (kind "21", selected): the cell's background is the highlight colour.
    const QRect kindCell = g.grid.visualRect(g.grid.model()->index(0, 0));
    QCOMPARE(shot.pixelColor(kindCell.left() + 1, kindCell.top() + 1),
             g.grid.palette().color(QPalette::Active, QPalette::Highlight));
    // Row 4 (kind "01", not selected): white.
    const QRect other = g.grid.visualRect(g.grid.model()->index(3, 0));
    QCOMPARE(shot.pixelColor(other.left() + 1, other.top() + 1), QColor(Qt::white));
}

// ---- the presenter on a real catalogue -------------------------------------------------

namespace {

// Members are built in declaration order: tmp before paths, settings before typed and catalogue,
// and messages before scoped, which is given its address.
struct ListFixture
{
    QTemporaryDir tmp;
    QString fms;
    std::unique_ptr<IniFile> settings;
    std::unique_ptr<Settings> typed;
    GameRecordTable records;
    RecordingMessageService messages;
    ScopedMessageService scoped{&messages};
    std::unique_ptr<MissionCatalogue> catalogue;
    TStringGridEx grid;
    int clicks = 0;
    QStringList clickedNames;

    ListFixture()
    {
        // The missions folder path ends with a slash, since later paths are made by appending file
        // names.
        fms = tmp.filePath("fms") + u'/';
        QDir().mkpath(fms);
        settings = std::make_unique<IniFile>(tmp.filePath("MSBSetting.ini"));
        typed = std::make_unique<Settings>(*settings);
        // Clears the language table and sets one entry, so captions here do not depend on texts
        // set by earlier tests.
        ClearLanguageTable();
        SetLang(15, "missions");
        // Each game folder gets an install.cfg naming English and is registered under options as
        // thief1dir and thief2dir.
        for (int g = 1; g <= 2; ++g) {
            const QString dir = tmp.filePath(QString("thief%1/").arg(g));
            QDir().mkpath(dir);
            TestSupport::writeFile(dir + "install.cfg", "language english\n");
            settings->WriteString("options", QString("thief%1dir").arg(g), dir);
        }
        // Three archives, each holding one miss20.mis file, in mixed letter case to test the title
        // sort.
        for (const char *name : {"Zebra", "apple", "Mango"})
            TestSupport::makeZip(fms + name + ".zip", {{"miss20.mis", name}});
        settings->WriteBool("mission directories", fms, true);
        catalogue = std::make_unique<MissionCatalogue>(*typed, records);
        MissionListPresenter::ConfigureQuestGrid(grid);
        // Records the name of the row current at each click, so tests can check which mission the
        // click handling saw.
        grid.OnClick = [this] {
            ++clicks;
            clickedNames << grid.Cells(MissionColumn::Name, grid.Row());
        };
    }
    // refreshOnly is passed through, and setup becomes the hook the catalogue calls to show the
    // setup dialog.
    MissionListRebuild rebuild(bool refreshOnly = false, std::function<void()> setup = {})
    {
        MissionCatalogue::Hooks h;
        h.applicationTitle = "App";
        h.showSetupDialog = std::move(setup);
        return MissionListPresenter::RebuildMissionList(grid, *catalogue, refreshOnly, h);
    }
};

} // namespace

void TestQuestGrid::presenterSelectsLastSelection()
{
    ListFixture f;
    // "MANGO" still selects "Mango", so the last selection is matched regardless of case.
    f.settings->WriteString("options", "last selection", "MANGO");
    f.settings->WriteString("options", "columns", "1110111");
    const MissionListRebuild r = f.rebuild();
    // Five missions: three archives and the two Original rows.
    QCOMPARE(r.caption, QString("App  -  5 missions"));
    QCOMPARE(column(f.grid, MissionColumn::Title),
             QStringList({" Original (Thief 1)", " Original (Thief 2)", "apple", "Mango", "Zebra"}));
    QCOMPARE(f.grid.SortIndex, 1);
    QVERIFY(f.grid.isColumnHidden(3));
    QCOMPARE(f.grid.Cells(MissionColumn::Name, f.grid.Row()), QString("Mango"));
    QCOMPARE(f.clickedNames, QStringList({"Mango"}));
    // The same row is current after the next rebuild: the click handling runs again once.
    f.grid.ApplyColumnVisibility("1111101");
    f.rebuild();
    QCOMPARE(f.clickedNames, QStringList({"Mango", "Mango"}));
    QCOMPARE(f.settings->ReadString("options", "columns", ""), QString("1111101"));
    QVERIFY(f.grid.isColumnHidden(5));
    QVERIFY(!f.grid.isColumnHidden(3));
}

void TestQuestGrid::presenterFallsBackToLastOriginalRow()
{
    ListFixture f;
    // No row has this name, so the last Original row (Thief 2) is selected.
    f.settings->WriteString("options", "last selection", "Deleted Mission");
    f.rebuild();
    QCOMPARE(f.grid.Cells(MissionColumn::Name, f.grid.Row()), QString(" Original (Thief 2)"));
    QCOMPARE(f.clicks, 1);
    // Absent: the last Original row is written and selected.
    f.settings->DeleteKey("options", "last selection");
    f.rebuild();
    // With the key absent, the rebuild writes the chosen row's name into it.
    QCOMPARE(f.settings->ReadString("options", "last selection", "@"), QString(" Original (Thief 2)"));
    QCOMPARE(f.grid.Cells(MissionColumn::Name, f.grid.Row()), QString(" Original (Thief 2)"));
}

void TestQuestGrid::presenterRefreshLeavesRowsAlone()
{
    ListFixture f;
    f.settings->WriteString("options", "last selection", "apple");
    f.rebuild();
    // Sorts by size, so the rows differ from the rebuild's title order.
    f.grid.SortIndex = 4;
    f.grid.SortByColumn();
    const QList<QStringList> rows = f.grid.gridModel()->rows();
    const int current = f.grid.Row();
    const int clicks = f.clicks;
    // Writes a current-mission file naming Mango.zip in the first game's folder, and then adds a
    // new archive.
    TestSupport::writeFile(f.records[1].gameDir + "Mossbarrow.Current", (f.fms + "Mango.zip\r\n77\r\n").toUtf8());
    TestSupport::makeZip(f.fms + "new.zip", {{"miss20.mis", "n"}});
    // A refresh-only rebuild returns no caption and updates the current bar. It leaves rows,
    // current row and click count untouched, and new.zip is not added.
    const MissionListRebuild r = f.rebuild(true);
    QVERIFY(r.caption.isEmpty());
    QVERIFY(r.currentBarText.contains("Thief 1: Mango.zip"));
    QCOMPARE(f.grid.gridModel()->rows(), rows);
    QCOMPARE(f.grid.Row(), current);
    QCOMPARE(f.clicks, clicks);
}

void TestQuestGrid::presenterInterruptedRebuildShowsOneList()
{
    ListFixture f;
    // The game folder from the records, or the fixture's own thief1 folder when the records have
    // none.
    const QString t1 = f.records[1].gameDir.isEmpty() ? f.tmp.filePath("thief1/") : f.records[1].gameDir;
    // Without this file the rebuild calls the setup hook, which writes it and rebuilds from inside
    // the outer rebuild.
    QVERIFY(QFile::remove(t1 + "install.cfg"));
    int dialogs = 0;
    std::function<void()> setup;
    setup = [&] {
        ++dialogs;
        TestSupport::writeFile(t1 + "install.cfg", "language german\n");
        f.rebuild(false, setup); // the dialog's OK rebuilds the list
    };
    const MissionListRebuild outer = f.rebuild(false, setup);
    // The outer rebuild reports it was superseded by the inner one. The grid holds one list of
    // five missions plus the header, and the click handling ran once.
    QVERIFY(outer.superseded);
    QCOMPARE(dialogs, 1);
    QCOMPARE(f.grid.RowCount(), 6);
    QCOMPARE(column(f.grid, MissionColumn::Title),
             QStringList({" Original (Thief 1)", " Original (Thief 2)", "apple", "Mango", "Zebra"}));
    QCOMPARE(f.clicks, 1);
}

void TestQuestGrid::presenterRowRefreshFromSettings()
{
    ListFixture f;
    f.settings->WriteString("options", "last selection", "Zebra");
    f.rebuild();
    const int r = f.grid.Row();
    // The settings section of a mission is its name, a dot and its archive size in bytes.
    const QString section = MissionListPresenter::MissionSectionName(f.grid, r);
    QCOMPARE(section, QString("Zebra.%1").arg(QFileInfo(f.fms + "Zebra.zip").size()));
    // The title is stored in quotes, and the loaded row shows it without them.
    f.settings->WriteString(section, "title", "\"Stripes\"");
    f.settings->WriteInteger(section, "type", 2);
    f.settings->WriteBool(section, "finished", true);
    f.settings->WriteInteger(section, "date", 36526);
    // Re-reads the row's section: the row then shows kind "21", title Stripes, "F" and the date
    // number as text.
    MissionListPresenter::LoadRowMetadata(f.grid, r, *f.typed);
    QCOMPARE(f.grid.RowTexts(r), QStringList({"21", "Stripes", "Zebra", f.fms,
                                              QString::number(QFileInfo(f.fms + "Zebra.zip").size()), "F", "36526"}));
}

QTEST_MAIN(TestQuestGrid)
#include "test_questgrid.moc"
