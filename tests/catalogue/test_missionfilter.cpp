// The filter rule of the mission list, without the list.

#include "catalogue/missioncolumns.h"
#include "catalogue/missionfilter.h"
#include "core/languageslots.h"
#include "core/languagetable.h"

#include <QtTest>

namespace {

// kind, title, name, folder, size, finished, date
QStringList row(const QString &kind, const QString &title, const QString &name, const QString &dir,
                const QString &finished = QString())
{
    // Builds a seven-field row in the column order listed above. A row with no folder also gets no
    // size, as the Original row below does.
    return {kind, title, name, dir, dir.isEmpty() ? QString() : QStringLiteral("1000"), finished, QString()};
}

} // namespace

class TestMissionFilter : public QObject
{
    Q_OBJECT
private slots:
    void matching_data();
    void matching();
    void matchAllFollowsChangedRows();
    void caption();
};

void TestMissionFilter::matching_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("game");
    QTest::addColumn<int>("finished");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<bool>("shown");

    const QStringList schoenau = row("21", "Die Burg Schönau", "schoenau_v2", "/fms/german/");
    const QStringList keep = row("11", "The Keep", "keep", "/home/me/fms/", "F");
    // Only the title, name and folder differ between these rows and the words typed. The kind's
    // first digit is what the game cases below turn on.
    const QStringList undecided = row("01", "newone", "newone", "/fms/");
    const QStringList original = row("20", " Original (Thief 2)", " Original (Thief 2)", QString());

    // Here game and finished 0 mean no restriction. Finished 1 keeps only finished rows ("F") and
    // 2 keeps only unfinished ones.
    QTest::newRow("no filter") << "" << 0 << 0 << keep << true;
    // Accents and letter case are folded away on both sides, so "schonau" and "SCHÖNAU" each find
    // the title's "Schönau".
    QTest::newRow("accent dropped") << "schonau" << 0 << 0 << schoenau << true;
    QTest::newRow("letter case") << "SCHÖNAU" << 0 << 0 << schoenau << true;
    QTest::newRow("word in the name") << "v2" << 0 << 0 << schoenau << true;
    QTest::newRow("word in the folder") << "german" << 0 << 0 << schoenau << true;
    // The two spaces make no empty word: each word only has to occur in some field, here "burg" in
    // the title and "german" in the folder.
    QTest::newRow("every word somewhere") << "burg  german" << 0 << 0 << schoenau << true;
    QTest::newRow("one word missing") << "burg keep" << 0 << 0 << schoenau << false;
    // Each word is looked for inside single fields, never in the joined text of two fields.
    QTest::newRow("not across fields") << "schönau_v2 die" << 0 << 0 << schoenau << false;
    QTest::newRow("no such word") << "castle" << 0 << 0 << keep << false;
    // The title holds a one-character ligature, which is spelt out as its letters before matching,
    // so "fi" finds it.
    QTest::newRow("ligature spelt out") << "fi" << 0 << 0 << row("11", "ﬁnal", "x", "/f/") << true;
    // With game 2 a "21" row is shown and with game 1 it is not. An undecided "01" row is hidden
    // once any game is chosen.
    QTest::newRow("Thief 2 chosen, Thief 2 row") << "" << 2 << 0 << schoenau << true;
    QTest::newRow("Thief 1 chosen, Thief 2 row") << "" << 1 << 0 << schoenau << false;
    QTest::newRow("game chosen, undecided row") << "" << 1 << 0 << undecided << false;
    QTest::newRow("finished only, finished") << "" << 0 << 1 << keep << true;
    QTest::newRow("finished only, not finished") << "" << 0 << 1 << schoenau << false;
    QTest::newRow("not finished, finished") << "" << 0 << 2 << keep << false;
    QTest::newRow("not finished, not finished") << "" << 0 << 2 << schoenau << true;
    // An Original row stays visible whatever the words, game or finished setting are.
    QTest::newRow("Original row stays with words") << "castle" << 0 << 0 << original << true;
    QTest::newRow("Original row stays with a game") << "" << 1 << 2 << original << true;
}

void TestMissionFilter::matching()
{
    QFETCH(QString, text);
    QFETCH(int, game);
    QFETCH(int, finished);
    QFETCH(QStringList, row);
    QFETCH(bool, shown);
    MissionFilter f;
    f.text = text;
    f.game = game;
    f.finished = MissionFilter::Finished(finished);
    // The matcher works from the filter last given to setFilter, so the filter must be set before
    // any match.
    MissionFilterMatcher m;
    m.setFilter(f);
    QCOMPARE(m.matches(row), shown);
    // The cached path of a whole list gives the same answer.
    QCOMPARE(m.matchAll({row}).at(0), shown);
}

void TestMissionFilter::matchAllFollowsChangedRows()
{
    MissionFilterMatcher m;
    MissionFilter f;
    f.text = QStringLiteral("keep");
    m.setFilter(f);
    QList<QStringList> rows{row("01", "m1", "m1", "/f/"), row("01", "keep", "keep", "/f/")};
    // matchAll answers with one bool per row, in the rows' order.
    QCOMPARE(m.matchAll(rows), (std::vector<bool>{false, true}));
    // The analysis found the first one's title: the folded text kept for it is renewed.
    rows[0][MissionColumn::Title] = QStringLiteral("The Keep");
    QCOMPARE(m.matchAll(rows), (std::vector<bool>{true, true}));
    // Emptied text makes the filter inactive, and then every row passes.
    f.text.clear();
    m.setFilter(f);
    QVERIFY(!f.active());
    QCOMPARE(m.matchAll(rows), (std::vector<bool>{true, true}));
}

void TestMissionFilter::caption()
{
    // Sets the two language texts the caption is built from: %1 and %2 take the counts.
    SetLang(Text::MissionCount, QStringLiteral("%1 missions"));
    SetLang(Text::MissionsShown, QStringLiteral("%1 shown of %2 missions"));
    // Unfiltered, the caption shows the total with the count text. Filtered, it shows 3 shown of
    // 12, after the list name and a dash.
    QCOMPARE(MissionListCaption("Mossbarrow v1.1", 12, 12, false), QString::fromUtf8("Mossbarrow v1.1 – 12 missions"));
    QCOMPARE(MissionListCaption("Mossbarrow v1.1", 12, 3, true),
             QString::fromUtf8("Mossbarrow v1.1 – 3 shown of 12 missions"));
}

QTEST_GUILESS_MAIN(TestMissionFilter)
#include "test_missionfilter.moc"
