/*
 * Tests the grid's logic without widgets: GridSort's text-to-number conversion and row ordering,
 * ColumnMenuState's visibility text and width bookkeeping, and StringGridModel's row storage and
 * reordering. The sorting cases go through sortedValues, which wraps each value as a one-column
 * row and maps the indexes GridSort::SortedOrder returns back to values. The visibility cases
 * apply a text of one character per column to a width list, then check that hidden columns read -1
 * and that the saved text rebuilds the same state. The model cases check that a sort carries
 * persistent indexes with their rows and that a malformed order leaves the rows as they were.
 */
#include "catalogue/columnmenustate.h"
#include "catalogue/gridsort.h"
#include "catalogue/stringgridmodel.h"

#include <QPersistentModelIndex>
#include <QtTest>

namespace {

// Row i holds values[i] as its only cell, so sorted row indexes map straight back to values.
QList<QStringList> column(const QStringList &values)
{
    QList<QStringList> rows;
    for (const QString &v : values)
        rows << QStringList{v};
    return rows;
}

// SortedOrder returns row indexes, e.g. {"10","2",""} ascending gives {2,1,0}, read back as
// {"","2","10"}. The C locale makes '.' the decimal separator.
QStringList sortedValues(const QStringList &values, bool descending, const QLocale &locale = QLocale::c())
{
    const QList<QStringList> rows = column(values);
    QStringList out;
    for (int i : GridSort::SortedOrder(rows, 0, descending, locale))
        out << values[i];
    return out;
}

} // namespace

class TestGridLogic : public QObject
{
    Q_OBJECT
private slots:
    void textToFloat_data();
    void textToFloat();
    void sortOrder_data();
    void sortOrder();
    void descendingIsExactReverse();
    void decimalSeparatorFollowsLocale();
    void largeColumnSortsLikeReference();

    void visibilityText_data();
    void visibilityText();
    void lastVisibleColumnCannotBeHidden();
    void toggleRestoresWidth();
    void rebuiltMenuKeepsHiddenWidth();

    void modelSortMovesRowsAndCurrentRow();
    void modelRejectsBrokenOrder();
};

void TestGridLogic::textToFloat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << "42" << true << 42.0;
    QTest::newRow("blanks around") << "  12 " << true << 12.0;
    QTest::newRow("negative decimal") << "-2.5" << true << -2.5;
    QTest::newRow("plus sign") << "+3" << true << 3.0;
    QTest::newRow("exponent") << "1e3" << true << 1000.0;
    QTest::newRow("signed exponent") << "2.5E-1" << true << 0.25;
    QTest::newRow("trailing point") << "1." << true << 1.0;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("sign only") << "-" << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << false << 0.0;
    QTest::newRow("exponent only") << "e3" << false << 0.0;
    QTest::newRow("comma in C locale") << "1,5" << false << 0.0;
    QTest::newRow("hex") << "0x10" << false << 0.0;
    QTest::newRow("letters after") << "12abc" << false << 0.0;
    // A leading zero still converts ("01" is 1), so such codes sort as numbers.
    QTest::newRow("kind code") << "01" << true << 1.0;
    QTest::newRow("infinite") << "inf" << false << 0.0;
    QTest::newRow("out of range") << "1e999" << false << 0.0;
}

void TestGridLogic::textToFloat()
{
    QFETCH(QString, text);
    QFETCH(bool, converts);
    QFETCH(double, value);
    // The value is only compared when conversion succeeds, so failing rows say nothing about what
    // v holds afterwards.
    double v = -1;
    QCOMPARE(GridSort::TextToFloat(text, v, u'.'), converts);
    if (converts)
        QCOMPARE(v, value);
}

void TestGridLogic::sortOrder_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("ascending");
    QTest::newRow("numeric with an empty cell") << QStringList{"10", "2", ""} << QStringList{"", "2", "10"};
    // A single non-number cell turns the whole column textual, where "10" precedes "2" character
    // by character; an empty cell alone does not, as the row above shows.
    QTest::newRow("one text value makes it textual")
        << QStringList{"10", "2", "", "x"} << QStringList{"", "10", "2", "x"};
    // The two alphas are equal keys; the quicksort's exchanges decide their order.
    QTest::newRow("case alike") << QStringList{"beta", "Alpha", "alpha"} << QStringList{"alpha", "Alpha", "beta"};
    // An empty cell sorts as -999999999, so only a value below that, such as -1000000000, comes
    // before it.
    QTest::newRow("empty counts as -999999999")
        << QStringList{"5", "", "-1000000000"} << QStringList{"-1000000000", "", "5"};
    // Case is folded for a-z only: "a" and "Z" interleave as letters, while é is not folded and
    // sorts after both.
    QTest::newRow("only a-z change case") << QStringList{"\u00e9", "Z", "a"} << QStringList{"a", "Z", "\u00e9"};
    QTest::newRow("prefix first") << QStringList{"abc", "ab", "a"} << QStringList{"a", "ab", "abc"};
    QTest::newRow("kind codes") << QStringList{"21", "01", "10", "11", "20"}
                                << QStringList{"01", "10", "11", "20", "21"};
    // "aB" must sort before "a_": the underscore orders after letters whatever their case.
    QTest::newRow("underscore after letters") << QStringList{"a_", "aB"} << QStringList{"aB", "a_"};
}

void TestGridLogic::sortOrder()
{
    QFETCH(QStringList, values);
    QFETCH(QStringList, ascending);
    QCOMPARE(sortedValues(values, false), ascending);
}

void TestGridLogic::descendingIsExactReverse()
{
    // Many equal keys: the descending order must mirror the ascending one row for row.
    QList<QStringList> rows;
    // i % 3 gives three keys shared by 14, 13 and 13 rows; the second cell keeps the rows
    // distinct.
    for (int i = 0; i < 40; ++i)
        rows << QStringList{QStringLiteral("k%1").arg(i % 3), QString::number(i)};
    const QList<int> asc = GridSort::SortedOrder(rows, 0, false, QLocale::c());
    QList<int> desc = GridSort::SortedOrder(rows, 0, true, QLocale::c());
    // Reversed, the descending order must match the ascending one exactly, ties included, so
    // descending is not merely a stable sort with the comparison turned round.
    std::reverse(desc.begin(), desc.end());
    QCOMPARE(desc, asc);
}

void TestGridLogic::decimalSeparatorFollowsLocale()
{
    const QLocale german(QLocale::German, QLocale::Germany);
    // Under the German locale ',' is the decimal separator, so "1,5" is a number and "1.5" is not,
    // which makes the second column textual.
    QVERIFY(GridSort::IsNumericColumn(column({"1,5", "10", ""}), 0, german));
    QVERIFY(!GridSort::IsNumericColumn(column({"1.5", "10"}), 0, german));
    QCOMPARE(sortedValues({"10", "1,5", "2"}, false, german), QStringList({"1,5", "2", "10"}));
}

void TestGridLogic::largeColumnSortsLikeReference()
{
    // The quicksort must order correctly (not only like itself) on a big mixed column.
    QList<QStringList> rows;
    // The fixed seed keeps the column the same on each run; 300 possible values over 5000 rows
    // give many ties.
    QRandomGenerator rng(7);
    for (int i = 0; i < 5000; ++i)
        rows << QStringList{QString::number(rng.bounded(300))};
    const QList<int> order = GridSort::SortedOrder(rows, 0, false, QLocale::c());
    QCOMPARE(order.size(), rows.size());
    // A set as large as the row count proves the order is a permutation: no row lost or repeated.
    QSet<int> seen(order.begin(), order.end());
    QCOMPARE(seen.size(), rows.size());
    // Checked with toInt rather than through GridSort, so the order is compared against an
    // independent reference.
    for (int p = 1; p < order.size(); ++p)
        QVERIFY(rows[order[p - 1]][0].toInt() <= rows[order[p]][0].toInt());
}

void TestGridLogic::visibilityText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<QString>("saved");
    // One character per column: '0' hides it, '1' shows it, and the saved text writes the state
    // back the same way.
    QTest::newRow("1011111 hides column 1") << "1011111" << QList<int>{1} << "1011111";
    QTest::newRow("0111111 hides column 0") << "0111111" << QList<int>{0} << "0111111";
    // With every column off, column 0 is kept visible, so at least one column always shows.
    QTest::newRow("0000000 keeps column 0") << "0000000" << QList<int>{1, 2, 3, 4, 5, 6} << "1000000";
    // Columns past the end of a short text stay visible; characters other than '0' count as shown,
    // and characters beyond the seventh are ignored.
    QTest::newRow("short text") << "10" << QList<int>{1} << "1011111";
    QTest::newRow("other characters show") << "1x1?111" << QList<int>{} << "1111111";
    QTest::newRow("empty text") << "" << QList<int>{} << "1111111";
    QTest::newRow("longer text") << "111111100" << QList<int>{} << "1111111";
    // The final '1' keeps column 6 visible, so no column is forced back on.
    QTest::newRow("last column kept by its own 1") << "0000001" << QList<int>{0, 1, 2, 3, 4, 5} << "0000001";
}

void TestGridLogic::visibilityText()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, hidden);
    QFETCH(QString, saved);
    ColumnMenuState menu;
    // Widths change in place: a hidden column reads -1, and the menu keeps its old width for when
    // it is shown again.
    QList<int> widths{30, 40, 50, 60, 70, 80, 90};
    const QList<int> original = widths;
    menu.ApplyColumnVisibility(text, {"k", "t", "n", "d", "s", "f", "a"}, widths);
    for (int c = 0; c < 7; ++c)
        QCOMPARE(widths[c], hidden.contains(c) ? -1 : original[c]);
    QCOMPARE(menu.ColumnVisibilityText(), saved);
    QCOMPARE(menu.VisibleColumnCount(), 7 - int(hidden.size()));
    // The saved text reproduces the same state.
    ColumnMenuState again;
    QList<int> w2 = original;
    again.ApplyColumnVisibility(menu.ColumnVisibilityText(), {"k", "t", "n", "d", "s", "f", "a"}, w2);
    QCOMPARE(w2, widths);
}

void TestGridLogic::lastVisibleColumnCannotBeHidden()
{
    ColumnMenuState menu;
    QList<int> widths{30, 40, 50};
    menu.ApplyColumnVisibility("011", {"a", "b", "c"}, widths);
    // After column 1 is hidden, only column 2 shows, so the following toggle of column 2 returns
    // false and changes nothing.
    QVERIFY(menu.ToggleColumn(1, widths));
    QCOMPARE(menu.ColumnVisibilityText(), QString("001"));
    QVERIFY(!menu.ToggleColumn(2, widths));
    QCOMPARE(menu.ColumnVisibilityText(), QString("001"));
    QCOMPARE(widths, QList<int>({-1, -1, 50}));
}

void TestGridLogic::toggleRestoresWidth()
{
    ColumnMenuState menu;
    QList<int> widths{30, 40, 50};
    menu.ApplyColumnVisibility("111", {"a", "b", "c"}, widths);
    QVERIFY(menu.ToggleColumn(1, widths));
    QCOMPARE(widths[1], -1);
    // Only the hidden column takes back its stored width, so column 0's new 33 survives the
    // restore.
    widths[0] = 33; // a visible column changes meanwhile
    QVERIFY(menu.ToggleColumn(1, widths));
    QCOMPARE(widths, QList<int>({33, 40, 50}));
    // Column 7 lies past the three columns, so the toggle fails.
    QVERIFY(!menu.ToggleColumn(7, widths));
}

void TestGridLogic::rebuiltMenuKeepsHiddenWidth()
{
    // Applying a text while a column is hidden must neither lose its width nor leave a
    // ticked item over a hidden column.
    ColumnMenuState menu;
    QList<int> widths{30, 40, 50};
    menu.ApplyColumnVisibility("101", {"a", "b", "c"}, widths);
    QCOMPARE(widths, QList<int>({30, -1, 50}));
    menu.ApplyColumnVisibility("111", {"a", "b", "c"}, widths);
    QCOMPARE(widths, QList<int>({30, 40, 50}));
    QCOMPARE(menu.ColumnVisibilityText(), QString("111"));
    // Applying "101" twice must not overwrite the stored 40 with the -1 the hidden column already
    // holds; the toggle below proves 40 is still there.
    menu.ApplyColumnVisibility("101", {"a", "b", "c"}, widths);
    menu.ApplyColumnVisibility("101", {"a", "b", "c"}, widths);
    QVERIFY(menu.ToggleColumn(1, widths));
    QCOMPARE(widths, QList<int>({30, 40, 50}));
}

void TestGridLogic::modelSortMovesRowsAndCurrentRow()
{
    // Shorter rows are padded with empty cells up to the three columns; longer rows keep their
    // extra text.
    StringGridModel model(3);
    model.setRows({{"b", "2", "x"}, {"c", "3"}, {"a", "1", "z", "extra"}});
    QCOMPARE(model.row(1), QStringList({"c", "3", ""}));
    // A text beyond the columns is no column: it is not shown, and it travels with its row.
    QCOMPARE(model.row(2), QStringList({"a", "1", "z", "extra"}));
    QCOMPARE(model.columnCount(), 3);
    QVERIFY(!model.index(2, 3).isValid());
    QCOMPARE(model.cell(2, 3), QString("extra"));
    // The index follows row "c": ascending on column 0 (a, b, c) puts it at row 2, descending on
    // column 1 (3, 2, 1) at row 0.
    const QPersistentModelIndex current(model.index(1, 2)); // row "c"
    model.sortByColumn(0, false, QLocale::c());
    QCOMPARE(model.cell(0, 0), QString("a"));
    QCOMPARE(model.row(0), QStringList({"a", "1", "z", "extra"}));
    QCOMPARE(current.row(), 2);
    QCOMPARE(current.column(), 2);
    model.sortByColumn(1, true, QLocale::c());
    QCOMPARE(model.cell(0, 0), QString("c"));
    QCOMPARE(current.row(), 0);
}

void TestGridLogic::modelRejectsBrokenOrder()
{
    StringGridModel model(1);
    model.setRows({{"a"}, {"b"}});
    // A repeated row, a short order and an index past the rows each leave the rows untouched; only
    // a full permutation such as {1,0} reorders them.
    model.applyOrder({0, 0});
    model.applyOrder({0});
    model.applyOrder({1, 5});
    QCOMPARE(model.rows(), QList<QStringList>({{"a"}, {"b"}}));
    model.applyOrder({1, 0});
    QCOMPARE(model.rows(), QList<QStringList>({{"b"}, {"a"}}));
}

QTEST_GUILESS_MAIN(TestGridLogic)
#include "test_gridlogic.moc"
