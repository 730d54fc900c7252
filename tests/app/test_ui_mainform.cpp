/*
 * Qt Test cases for the main window Tmainform and for the pure layout helpers it uses. Each GUI
 * case builds a fresh UiFixture::ProgramFolder and constructs the window on folder.context. It
 * reaches the child widgets through UiFixture::MainControls, so the name and parent checks in
 * controlsCarryTheirNames come before everything else. Layout is checked two ways:
 * ComputeMainFormLayout and RoundHalfEven are called directly on sizes, and real widget geometry
 * is read after show, resize or FormResize. Effects on settings (language, the window section,
 * columns, game directories) are checked by reading the folder's IniFile after calls such as
 * LoadLanguageTable, SaveWindowGeometry, RestoreWindowGeometry, close and RebuildMissionList.
 */
#include "core/ui_fixture.h"
#include "app/mainform_controls.h"

#include "core/inifile.h"
#include "app/mainformlayout.h"
#include "catalogue/ui/tstringgridex.h"
#include "app/tmainform.h"
#include "widgets/ui/taboutform.h"
#include "platform/ui/qtmessageservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QProgressBar>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QAction>
#include <QtTest>

// QTest runs each private slot as one test function. A slot with a matching _data slot is
// table-driven: the _data slot declares columns and rows, and its partner reads one row per run
// with QFETCH or QTEST.
class TestMainForm : public QObject
{
    Q_OBJECT
private slots:
    void controlsCarryTheirNames();
    void initialState();
    void roundHalfEven_data();
    void roundHalfEven();
    void layoutArithmetic_data();
    void layoutArithmetic();
    void resizePlacesTheParts();
    void minimumSize();
    void finishedBoxUnderTheLanguageBox_data();
    void finishedBoxUnderTheLanguageBox();
    void captionsFromLanguageTable_data();
    void captionsFromLanguageTable();
    void qtButtonsSpeakTheChosenLanguage();
    void restoreGeometryDefaults();
    void saveGeometryWritesOuterRectInOrder();
    void saveThenRestoreRoundTrip();
    void formClose_data();
    void formClose();
    void formCloseDeletesEditorScriptOnlyInGameDirs();
    void progressViewOnStatusAndProgressBar();
    void contentChecksIgnoreClicks();
    void aboutBoxIsModalWithOkCaption();
    void applicationTitleFromVersionInfo();
    void rebuildSetsGameDirectories();
    void questGridAndNotesViewerAreTheRealControls();
};

// Checks that each control named in the list exists and is the only widget with that name under
// the form. It also checks which panel each control is parented to, and that the form's image list
// holds five icons, each of which renders to a non-null 16x16 pixmap.
void TestMainForm::controlsCarryTheirNames()
{
    UiFixture::ProgramFolder folder;
    Tmainform f(folder.context);
    const UiFixture::MainControls c(f);
    QCOMPARE(f.objectName(), QStringLiteral("mainform"));
    const QList<QPair<const char *, QWidget *>> controls = {{"CurrentBar", c.CurrentBar},
                                                            {"Panel1", c.Panel1},
                                                            {"QuestGrid", c.QuestGrid},
                                                            {"Panel3", c.Panel3},
                                                            {"Questinfo", c.Questinfo},
                                                            {"gamesyscheck", c.gamesyscheck},
                                                            {"goalscheck", c.goalscheck},
                                                            {"mapcheck", c.mapcheck},
                                                            {"automapcheck", c.automapcheck},
                                                            {"texturecheck", c.texturecheck},
                                                            {"soundscheck", c.soundscheck},
                                                            {"objectscheck", c.objectscheck},
                                                            {"creaturescheck", c.creaturescheck},
                                                            {"bookscheck", c.bookscheck},
                                                            {"moviescheck", c.moviescheck},
                                                            {"scriptcheck", c.scriptcheck},
                                                            {"NotesCaption", c.NotesCaption},
                                                            {"noteslabel", c.noteslabel},
                                                            {"LanguageCombo", c.LanguageCombo},
                                                            {"OrigPanel", c.OrigPanel},
                                                            {"questmemo", c.questmemo},
                                                            {"finished", c.finished},
                                                            {"Panel2", c.Panel2},
                                                            {"playbutton", c.playbutton},
                                                            {"dromedbutton", c.dromedbutton},
                                                            {"installonlybutton", c.installonlybutton},
                                                            {"VoteButton", c.VoteButton},
                                                            {"SetupButton", c.SetupButton},
                                                            {"AboutButton", c.AboutButton},
                                                            {"ProgressBar", c.ProgressBar},
                                                            {"StatusBar", c.StatusBar}};
    // Each name is the one control's: a test that finds it finds that control.
    for (const auto &[name, widget] : controls) {
        // Passing the name as the message makes a null control report which entry failed.
        QVERIFY2(widget, name);
        // Exactly one match is required, because with a duplicate name a lookup by name could
        // return the wrong widget.
        QCOMPARE(f.findChildren<QWidget *>(QLatin1String(name)).size(), 1);
    }
    // The game menu entries are QActions rather than widgets, so they are searched for as QAction
    // children.
    for (const char *name : {"GameMenuThief1", "GameMenuThief2"})
        QCOMPARE(f.findChildren<QAction *>(QLatin1String(name)).size(), 1);
    // The list (under its filter row) and the info panel live in Panel1; the buttons and
    // the progress bar in Panel2.
    QCOMPARE(c.QuestGrid->parentWidget()->parentWidget(), c.Panel1);
    QCOMPARE(c.Panel3->parentWidget(), c.Panel1);
    for (QWidget *b : {static_cast<QWidget *>(c.playbutton), static_cast<QWidget *>(c.AboutButton),
                       static_cast<QWidget *>(c.ProgressBar)})
        QCOMPARE(b->parentWidget(), c.Panel2);
    // The finished box is a direct child of the form, not of the info panel. This lets its
    // position be given in form coordinates relative to questmemo (finishedTop = questmemo.top() -
    // 25).
    QCOMPARE(c.finished->parentWidget(), &f);
    // Five icons; the loop below rejects any icon that fails to render.
    QCOMPARE(f.imageList().size(), 5);
    for (const QIcon &icon : f.imageList())
        QVERIFY(!icon.pixmap(16, 16).isNull());
}

// State right after show, before any language table is loaded: the optional controls are hidden,
// the built-in captions are in place and the designed pixel sizes hold.
void TestMainForm::initialState()
{
    UiFixture::ProgramFolder folder;
    Tmainform f(folder.context);
    const UiFixture::MainControls c(f);
    f.show();
    QVERIFY(!c.VoteButton->isVisible());
    QVERIFY(!c.ProgressBar->isVisible());
    QVERIFY(!c.OrigPanel->isVisible());
    QVERIFY(!c.LanguageCombo->isVisible());
    QCOMPARE(c.dromedbutton->text(), QStringLiteral("DromEd"));
    // The info caption shown before LoadLanguageTable replaces it.
    QCOMPARE(c.Questinfo->text(), QStringLiteral("構成:"));
    QCOMPARE(c.mapcheck->text(), QStringLiteral("[ ]"));
    // These designed sizes come back in the layout tests: CurrentBar's 19 is Panel1's top, and
    // StatusBar's 17 separates the bottom of Panel2 from the bottom of the window.
    QCOMPARE(c.Panel3->width(), 266);
    QCOMPARE(c.CurrentBar->height(), 19);
    QCOMPARE(c.Panel2->height(), 41);
    QCOMPARE(c.StatusBar->height(), 17);
    QCOMPARE(c.finished->width(), 65);
    QVERIFY(c.questmemo->isReadOnly());
    QCOMPARE(c.finished->focusPolicy(), Qt::NoFocus);
    const QList<QPair<QToolButton *, QRect>> buttons = {{c.playbutton, QRect(8, 3, 85, 36)},
                                                        {c.dromedbutton, QRect(104, 3, 85, 36)},
                                                        {c.installonlybutton, QRect(200, 3, 110, 36)}};
    // Designed places; a caption wider than the designed width takes room to the right.
    for (const auto &[b, r] : buttons) {
        QCOMPARE(b->pos(), r.topLeft());
        QCOMPARE(b->height(), r.height());
        // A button may be wider than designed, but only up to its sizeHint. It grows to fit its
        // caption and no further, and its x and height stay as designed.
        QVERIFY(b->width() >= r.width());
        QVERIFY(b->width() == r.width() || b->width() <= b->sizeHint().width());
    }
}

// Rows for round-half-to-even: an exact .5 goes to the nearest even integer, and other fractions
// round normally.
void TestMainForm::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("403.5 up to even") << 403.5 << 404;
    QTest::newRow("404.5 down to even") << 404.5 << 404;
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("1.5") << 1.5 << 2;
    // 150.45 and 150.55 are not exact halves, so they round down and up as usual.
    QTest::newRow("below half") << 150.45 << 150;
    QTest::newRow("above half") << 150.55 << 151;
    // -2.5 lies between -3 and -2; the even one, -2, wins.
    QTest::newRow("negative half") << -2.5 << -2;
}

void TestMainForm::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(RoundHalfEven(value), expected);
}

// The expected values follow these rules. Panel1 height = RoundHalfEven(height * 5/11). Finished
// left = width - 70. About left = width - 90. Setup left = About left - 103. Vote left =
// RoundHalfEven((Setup left + 200) / 2). For 800x330: 710 - 103 = 607, and (607 + 200) / 2 =
// 403.5, which rounds to 404.
void TestMainForm::layoutArithmetic_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("panel1Height");
    QTest::addColumn<int>("finishedLeft");
    QTest::addColumn<int>("aboutLeft");
    QTest::addColumn<int>("setupLeft");
    QTest::addColumn<int>("voteLeft");
    // 330 * 5/11 = 150 exactly; 800 - 70 = 730.
    QTest::newRow("330 high, 800 wide") << QSize(800, 330) << 150 << 730 << 710 << 607 << 404;
    // 461 * 5/11 = 209.545... -> 210.
    QTest::newRow("designed size") << QSize(643, 461) << 210 << 573 << 553 << 450 << 325;
    // (609 + 200) / 2 = 404.5 goes to the even 404.
    QTest::newRow("vote half to even") << QSize(802, 500) << 227 << 732 << 712 << 609 << 404;
    // 460 * 5/11 = 209.09, giving 209. Then 610 - 70 = 540 and 610 - 90 = 520. Setup is 520 - 103
    // = 417, and (417 + 200) / 2 = 308.5 goes to the even 308.
    QTest::newRow("minimum") << QSize(610, 460) << 209 << 540 << 520 << 417 << 308;
}

// Checks the row's numbers, then the docking rules that hold at any size.
void TestMainForm::layoutArithmetic()
{
    QFETCH(QSize, client);
    const MainFormLayout l = ComputeMainFormLayout(client);
    QTEST(l.panel1.height(), "panel1Height");
    QTEST(l.finishedLeft, "finishedLeft");
    QTEST(l.aboutButtonLeft, "aboutLeft");
    QTEST(l.setupButtonLeft, "setupLeft");
    QTEST(l.voteButtonLeft, "voteLeft");
    // Docking: CurrentBar, Panel1, questmemo between, Panel2 and StatusBar at the bottom.
    QCOMPARE(l.panel1.top(), 19);
    QCOMPARE(l.questmemo.top(), 19 + l.panel1.height());
    // QRect::bottom() is inclusive (top + height - 1), so the status bar ending at height - 1
    // fills the last row. The +1 below means the adjacent parts touch without overlap.
    QCOMPARE(l.statusBar.bottom(), client.height() - 1);
    QCOMPARE(l.panel2.bottom() + 1, l.statusBar.top());
    QCOMPARE(l.questmemo.bottom() + 1, l.panel2.top());
    // The finished box sits 25 pixels above questmemo's top, so it is drawn over the lower edge of
    // the list panel.
    QCOMPARE(l.finishedTop, l.questmemo.top() - 25);
}

// Same arithmetic as layoutArithmetic, read back from the real widgets after a resize. Also checks
// how the layout reacts to captions that are wider than the designed widths.
void TestMainForm::resizePlacesTheParts()
{
    UiFixture::ProgramFolder folder;
    Tmainform f(folder.context);
    const UiFixture::MainControls c(f);
    f.show();
    f.resize(800, 660);
    QCOMPARE(f.size(), QSize(800, 660));
    // 660 * 5/11 = 300 exactly, so no rounding is involved.
    QCOMPARE(c.Panel1->height(), 300); // 660 * 5/11
    QCOMPARE(c.Panel1->y(), 19);
    // 19 (CurrentBar) + 300 (Panel1) = 319.
    QCOMPARE(c.questmemo->y(), 319);
    QCOMPARE(c.finished->x(), 730);
    QCOMPARE(c.finished->y(), c.questmemo->y() - 25);
    QCOMPARE(c.AboutButton->x(), 800 - 85 - 5);
    // Setup is 93 wide with a 10-pixel gap before About: 710 - 103 = 607.
    QCOMPARE(c.SetupButton->x(), c.AboutButton->x() - 93 - 10);
    // (607 + 200) / 2 = 403.5, which rounds to the even 404.
    QCOMPARE(c.VoteButton->x(), 404);
    QCOMPARE(c.StatusBar->geometry().bottom(), 659);
    // Panel2 ends directly above the 17 rows of the status bar.
    QCOMPARE(c.Panel2->geometry().bottom(), 659 - 17);
    // The box sits above the list panel, not under it.
    QVERIFY(c.finished->isVisible());
    // childAt at the box's centre returns the box itself, so no sibling covers it there.
    QCOMPARE(f.childAt(c.finished->geometry().center()), static_cast<QWidget *>(c.finished));
    // A caption too wide for 65 pixels moves the box left instead of cutting it off.
    c.finished->setText(QStringLiteral("Played through to the very end"));
    // FormResize is called directly to reapply the layout after the caption change, without a
    // resize event.
    f.FormResize();
    QVERIFY(c.finished->width() >= c.finished->sizeHint().width());
    QVERIFY(c.finished->geometry().right() < f.width());
    QVERIFY(c.finished->x() < 730);
    // The action buttons are as wide as their captions; the buttons to the right move
    // along instead of being covered (before, a caption was cut at the next button).
    c.installonlybutton->setText(QStringLiteral("Install only, start nothing"));
    c.playbutton->setText(QStringLiteral("A long caption for play"));
    c.SetupButton->setText(QStringLiteral("Einstellungen"));
    f.FormResize();
    for (QToolButton *b : {c.playbutton, c.dromedbutton, c.installonlybutton, c.SetupButton, c.AboutButton})
        QVERIFY2(b->width() >= b->fontMetrics().horizontalAdvance(b->text()) + b->iconSize().width() + 16,
                 qPrintable(b->objectName()));
    QVERIFY(c.installonlybutton->width() > 110);
    QVERIFY(c.SetupButton->width() > 93);
    QCOMPARE(c.playbutton->x(), 8);
    // Each action button starts at its designed x or 3 pixels after the previous button's right
    // edge, whichever is larger.
    QCOMPARE(c.dromedbutton->x(), std::max(104, c.playbutton->geometry().right() + 3));
    QCOMPARE(c.installonlybutton->x(), std::max(200, c.dromedbutton->geometry().right() + 3));
    // Even after pushing right, Install only must end before Setup begins.
    QVERIFY(c.installonlybutton->geometry().right() < c.SetupButton->x());
    QCOMPARE(c.AboutButton->x(), 800 - 85 - 5);
    // Setup's width stays 93 plus its caption growth, while its right edge keeps the 10-pixel gap
    // to About. QRect::right() is inclusive, hence 11.
    QCOMPARE(c.SetupButton->geometry().right(), c.AboutButton->x() - 11);
}

// The info panel stacks the language box over the finished box at every size: a click
// on the language box's arrow never reaches the finished box.
void TestMainForm::finishedBoxUnderTheLanguageBox_data()
{
    // The sizes cover the smallest allowed client size, the designed size and a large one.
    QTest::addColumn<QSize>("size");
    QTest::newRow("minimum") << QSize(MainFormLayout::MinimumWidth, MainFormLayout::MinimumHeight);
    QTest::newRow("designed") << QSize(643, 461);
    QTest::newRow("large") << QSize(1400, 1000);
}

// Loads the language table and shows the form so captions and sizes are real, then measures the
// combo against the finished box.
void TestMainForm::finishedBoxUnderTheLanguageBox()
{
    QFETCH(QSize, size);
    UiFixture::ProgramFolder folder;
    Tmainform f(folder.context);
    const UiFixture::MainControls c(f);
    f.LoadLanguageTable();
    f.show();
    // Waits until the window is exposed so the window system has settled geometry before the
    // resize.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.resize(size);
    c.LanguageCombo->addItems({"english", "french"});
    c.LanguageCombo->show();
    QCoreApplication::processEvents(); // the info panel's layout runs
    // The combo lives inside the info panel, so its rectangle is mapped into form coordinates to
    // compare it with the finished box, which is a direct child of the form.
    const QRect combo(c.LanguageCombo->mapTo(&f, QPoint(0, 0)), c.LanguageCombo->size());
    QVERIFY2(
        !combo.intersects(c.finished->geometry()),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(combo.x()).arg(combo.y()).arg(combo.width()).arg(combo.height())));
    // The combo lies fully above the box, not just beside it.
    QVERIFY(combo.bottom() < c.finished->y());
    QVERIFY(c.LanguageCombo->height() >= c.LanguageCombo->minimumSizeHint().height());
    // A point 4 pixels inside the combo's right edge, where the arrow sits, must hit the combo
    // itself and not a widget stacked over it.
    QCOMPARE(f.childAt(combo.center() + QPoint(combo.width() / 2 - 4, 0)), static_cast<QWidget *>(c.LanguageCombo));
    QCOMPARE(f.childAt(c.finished->geometry().center()), static_cast<QWidget *>(c.finished));
}

// Resizing below the limit is refused.
void TestMainForm::minimumSize()
{
    UiFixture::ProgramFolder folder;
    Tmainform f(folder.context);
    f.show();
    f.resize(500, 300);
    // The limit holds for the outer window, frame included.
    QCOMPARE(f.frameGeometry().size(), QSize(610, 460));
    // The minimum is set on the client area, and together with the frame margins it adds up to the
    // outer 610x460.
    QCOMPARE(f.minimumSize() + (f.frameGeometry().size() - f.size()), QSize(610, 460));
}

// "language" is the settings value and prefixOdd is the expected prefix of odd slots. In the
// fixture's table, language 2 supplies odd slots with "D" and leaves even slots to English. An
// unknown number falls back to English for every slot.
void TestMainForm::captionsFromLanguageTable_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("prefixOdd");
    QTest::newRow("English") << 1 << "E";
    QTest::newRow("Deutsch, even slots from English") << 2 << "D";
    QTest::newRow("unknown language number") << 9 << "E";
}

// Each control's caption and tooltip are compared with the table slot it is bound to.
void TestMainForm::captionsFromLanguageTable()
{
    QFETCH(int, language);
    QFETCH(QString, prefixOdd);
    UiFixture::ProgramFolder folder;
    folder.settings().WriteInteger("options", "language", language);
    Tmainform f(folder.context);
    const UiFixture::MainControls c(f);
    f.LoadLanguageTable();
    // Builds the expected text for slot n. For language 2, slot(7) is "D7" and slot(6) is "E6".
    auto slot = [&](int n) { return ((n % 2) ? prefixOdd : QStringLiteral("E")) + QString::number(n); };
    QCOMPARE(c.AboutButton->text(), slot(6));
    QCOMPARE(c.AboutButton->toolTip(), slot(7));
    QCOMPARE(c.installonlybutton->text(), slot(8));
    QCOMPARE(c.installonlybutton->toolTip(), slot(9));
    // The DromEd caption stays fixed whatever the language; only its tooltip comes from the table.
    QCOMPARE(c.dromedbutton->text(), QStringLiteral("DromEd"));
    QCOMPARE(c.dromedbutton->toolTip(), slot(10));
    QCOMPARE(c.playbutton->text(), slot(11));
    QCOMPARE(c.playbutton->toolTip(), slot(12));
    QCOMPARE(c.finished->text(), slot(14));
    QCOMPARE(c.NotesCaption->text(), slot(25));
    const QList<QCheckBox *> boxes = c.contentChecks();
    // The content check boxes, in contentChecks() order, take slots 37 to 46; scriptcheck uses
    // slot 81, outside that run.
    for (int i = 0; i < 10; ++i)
        QCOMPARE(boxes[i]->text(), slot(37 + i));
    QCOMPARE(c.scriptcheck->text(), slot(81));
    QCOMPARE(c.VoteButton->text(), slot(49));
    QCOMPARE(c.VoteButton->toolTip(), slot(50));
    QCOMPARE(c.SetupButton->text(), slot(72));
    // Setup's tooltip uses slot 67, lower than its caption's slot 72.
    QCOMPARE(c.SetupButton->toolTip(), slot(67));
    QCOMPARE(c.GameMenuThief1->text(), slot(82));
    QCOMPARE(c.GameMenuThief2->text(), slot(83));
}

// Qt's own buttons (a message box's Yes and No) follow the language the settings select,
// and go back when it changes again.
void TestMainForm::qtButtonsSpeakTheChosenLanguage()
{
    UiFixture::ProgramFolder folder;
    Tmainform f(folder.context);
    // A new message box is built on each call, so the caption reflects the language active at that
    // moment.
    const auto yesCaption = [] {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return box.button(QMessageBox::Yes)->text();
    };
    // Before any table is loaded, the standard button reads in English.
    QCOMPARE(yesCaption(), QStringLiteral("&Yes"));
    folder.settings().WriteInteger("options", "language", 2);
    f.LoadLanguageTable();
    QCOMPARE(yesCaption(), QStringLiteral("&Ja"));
    folder.settings().WriteInteger("options", "language", 1);
    f.LoadLanguageTable();
    QCOMPARE(yesCaption(), QStringLiteral("&Yes"));
}

// Only top and left are stored, so the size falls back to the 610x460 outer default and the window
// is not maximized.
void TestMainForm::restoreGeometryDefaults()
{
    UiFixture::ProgramFolder folder;
    folder.settings().WriteInteger("window", "top", 100);
    folder.settings().WriteInteger("window", "left", 50);
    Tmainform f(folder.context);
    f.RestoreWindowGeometry();
    f.show();
    QCOMPARE(f.frameGeometry().topLeft(), QPoint(50, 100));
    QCOMPARE(f.frameGeometry().size(), QSize(610, 460));
    QCOMPARE(f.windowState(), Qt::WindowNoState);
}

// The stored values are the outer frame rectangle, not the client geometry.
void TestMainForm::saveGeometryWritesOuterRectInOrder()
{
    UiFixture::ProgramFolder folder;
    Tmainform f(folder.context);
    f.setGeometry(30, 40, 700, 500);
    f.show();
    f.SaveWindowGeometry();
    const QRect r = f.frameGeometry();
    // ReadSection lists keys in file order, so this also checks the write order: top, left,
    // height, width.
    QCOMPARE(folder.settings().ReadSection("window"), QStringList({"top", "left", "height", "width"}));
    QCOMPARE(folder.settings().ReadInteger("window", "top", 0), r.top());
    QCOMPARE(folder.settings().ReadInteger("window", "left", 0), r.left());
    QCOMPARE(folder.settings().ReadInteger("window", "height", 0), r.height());
    QCOMPARE(folder.settings().ReadInteger("window", "width", 0), r.width());
}

// The first window is destroyed at the end of the inner block, before the second one reads the
// settings.
void TestMainForm::saveThenRestoreRoundTrip()
{
    UiFixture::ProgramFolder folder;
    QRect saved;
    {
        Tmainform f(folder.context);
        f.setGeometry(70, 80, 720, 530);
        f.show();
        f.SaveWindowGeometry();
        saved = f.frameGeometry();
    }
    Tmainform g(folder.context);
    g.RestoreWindowGeometry();
    g.show();
    QCOMPARE(g.frameGeometry(), saved);
}

void TestMainForm::formClose_data()
{
    QTest::addColumn<bool>("windowTop");
    QTest::newRow("window/top present: geometry saved") << true;
    QTest::newRow("window/top absent: nothing saved") << false;
}

// A window/top key present before construction decides whether closing writes geometry. Without
// it, no window section is created at all.
void TestMainForm::formClose()
{
    QFETCH(bool, windowTop);
    UiFixture::ProgramFolder folder;
    folder.settings().WriteString("options", "columns", "1101111");
    if (windowTop)
        folder.settings().WriteInteger("window", "top", 5);
    Tmainform f(folder.context);
    f.setGeometry(20, 25, 640, 480);
    f.show();
    // close() returning true means the close was accepted.
    QVERIFY(f.close());
    QCOMPARE(folder.settings().SectionExists("window"), windowTop);
    if (windowTop) {
        QCOMPARE(folder.settings().ReadInteger("window", "top", 0), f.frameGeometry().top());
        QCOMPARE(folder.settings().ReadInteger("window", "width", 0), f.frameGeometry().width());
    }
    // No column choice to keep yet: the stored one stays as it was.
    QCOMPARE(folder.settings().ReadString("options", "columns", ""), QStringLiteral("1101111"));
}

// Closing deletes the editor script file only inside configured game directories. A file with the
// same name elsewhere is left alone.
void TestMainForm::formCloseDeletesEditorScriptOnlyInGameDirs()
{
    UiFixture::ProgramFolder folder;
    // The trailing slash matches how game directories are stored (see RebuildMissionList below,
    // which appends '/').
    const QString game1 = folder.file("thief1/");
    const QString other = folder.file("elsewhere/");
    QVERIFY(TestSupport::writeFile(game1 + "mossbarrow.dromed", "x"));
    QVERIFY(TestSupport::writeFile(other + "mossbarrow.dromed", "x"));
    folder.context.games.GameRecords[1].gameDir = game1;
    // The second game gets no directory, so game1 is the only place where deletion may happen.
    folder.context.games.GameRecords[2].gameDir.clear();
    Tmainform f(folder.context);
    f.show();
    f.close();
    QVERIFY(!QFile::exists(game1 + "mossbarrow.dromed"));
    QVERIFY(QFile::exists(other + "mossbarrow.dromed"));
}

// Tmainform serves as the ProgressView, with status text going to StatusBar and progress going to
// ProgressBar.
void TestMainForm::progressViewOnStatusAndProgressBar()
{
    UiFixture::ProgramFolder folder;
    Tmainform f(folder.context);
    const UiFixture::MainControls c(f);
    f.resize(800, 600);
    f.show();
    ProgressView &view = f;
    view.setStatusText("Extracting");
    QCOMPARE(c.StatusBar->text(), QStringLiteral("Extracting"));
    QCOMPARE(view.statusText(), QStringLiteral("Extracting"));
    view.setProgressVisible(true);
    QVERIFY(c.ProgressBar->isVisible());
    // When shown, the bar fills Panel2, and it is stacked over the buttons, so a point on the play
    // button hits the bar.
    QCOMPARE(c.ProgressBar->geometry(), c.Panel2->rect());
    QCOMPARE(c.Panel2->childAt(c.playbutton->geometry().center()), static_cast<QWidget *>(c.ProgressBar));
    view.setProgressMaximum(200);
    view.setProgressPosition(50);
    QCOMPARE(c.ProgressBar->maximum(), 200);
    QCOMPARE(c.ProgressBar->value(), 50);
    // Totals beyond the bar's own range are scaled, not wrapped.
    view.setProgressMaximum(8'000'000'000LL);
    view.setProgressPosition(4'000'000'000LL);
    QCOMPARE(view.progressMaximum(), 8'000'000'000LL);
    QVERIFY(c.ProgressBar->value() > 0);
    QCOMPARE(double(c.ProgressBar->value()) / c.ProgressBar->maximum(), 0.5);
    view.setProgressVisible(false);
    QVERIFY(!c.ProgressBar->isVisible());
    QVERIFY(!view.progressVisible());
}

// The content check boxes only display state: left and right clicks on the indicator change
// nothing, while programmatic setChecked does.
void TestMainForm::contentChecksIgnoreClicks()
{
    UiFixture::ProgramFolder folder;
    Tmainform f(folder.context);
    const UiFixture::MainControls c(f);
    f.resize(800, 600);
    f.show();
    c.mapcheck->setChecked(true);
    c.goalscheck->setChecked(false);
    // x = 6 falls on the check indicator, at the box's vertical middle.
    QTest::mouseClick(c.mapcheck, Qt::LeftButton, {}, QPoint(6, c.mapcheck->height() / 2));
    QTest::mouseClick(c.goalscheck, Qt::LeftButton, {}, QPoint(6, c.goalscheck->height() / 2));
    QTest::mouseClick(c.goalscheck, Qt::RightButton, {}, QPoint(6, c.goalscheck->height() / 2));
    QVERIFY(c.mapcheck->isChecked());
    QVERIFY(!c.goalscheck->isChecked());
    // The finished box is the one box the player sets.
    QTest::mouseClick(c.finished, Qt::LeftButton, {}, QPoint(6, c.finished->height() / 2));
    QVERIFY(c.finished->isChecked());
}

// Opens the about box through AboutButtonClick and inspects it while its modal loop runs.
void TestMainForm::aboutBoxIsModalWithOkCaption()
{
    UiFixture::ProgramFolder folder;
    Tmainform f(folder.context);
    f.LoadLanguageTable();
    f.show();
    int height = 0;
    QString caption;
    bool okVisible = false;
    bool modal = false;
    QString settingsShown;
    // The zero-time timer fires inside the modal loop of AboutButtonClick. It records the box's
    // state and then clicks OK; without that click the call would not return. A failing QVERIFY
    // here only leaves the lambda, so the checks after the call decide the result.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<TAboutForm *>(QApplication::activeModalWidget());
        QVERIFY(box);
        height = box->height();
        caption = box->OKBtn->text();
        settingsShown = box->SettingsLocation->toolTip();
        okVisible = box->OKBtn->isVisible() && box->rect().contains(box->OKBtn->geometry());
        modal = box->isModal();
        QTest::mouseClick(box->OKBtn, Qt::LeftButton);
    });
    f.AboutButtonClick();
    QCOMPARE(height, 326);
    // OK's caption is English slot 73.
    QCOMPARE(caption, QStringLiteral("E73"));
    // It names the settings file of the window's own context.
    QCOMPARE(settingsShown, QDir::toNativeSeparators(folder.settings().path()));
    QVERIFY(okVisible);
    QVERIFY(modal);
    // After the call returns, no modal widget remains.
    QVERIFY(!QApplication::activeModalWidget());
}

// The title built from version info is the window title and also the default title for message
// boxes.
void TestMainForm::applicationTitleFromVersionInfo()
{
    UiFixture::ProgramFolder folder;
    Tmainform f(folder.context);
    QCOMPARE(f.ApplicationTitle(), QStringLiteral("Mossbarrow v1.1"));
    QCOMPARE(f.windowTitle(), f.ApplicationTitle());
    QCOMPARE(DefaultMessageTitle(), f.ApplicationTitle());
    // A display name would be appended by the window system to every title, repeating it.
    QVERIFY(!QGuiApplication::applicationDisplayName().contains(QStringLiteral("v1.1")));
}

// RebuildMissionList copies the configured game directory into GameRecords and reads each game's
// installed-archive marker.
void TestMainForm::rebuildSetsGameDirectories()
{
    UiFixture::ProgramFolder folder;
    const QString t1 = folder.file("t1");
    QDir().mkpath(t1);
    // With install.cfg: a configured game without one opens the setup dialog.
    QVERIFY(TestSupport::writeFile(t1 + "/install.cfg", "language english\r\n"));
    // The option is stored without a trailing slash; the record gets one appended.
    folder.settings().WriteString("options", "thief1dir", t1);
    Tmainform f(folder.context);
    f.RebuildMissionList(false);
    QCOMPARE(folder.context.games.GameRecords[1].gameDir, t1 + '/');
    // The second game is not configured, so its directory stays empty.
    QCOMPARE(folder.context.games.GameRecords[2].gameDir, QString());
    // Without a marker file, the installed archive is OriginalArchiveName.
    QCOMPARE(folder.context.games.GameRecords[1].installedArchive, OriginalArchiveName);
    // The first line of the marker file is the archive path; the second rebuild, called with true,
    // stores that path.
    QVERIFY(TestSupport::writeFile(t1 + "/Mossbarrow.Current", "C:\\m\\a.zip\r\n$1234\r\n"));
    f.RebuildMissionList(true);
    QCOMPARE(folder.context.games.GameRecords[1].installedArchive, QStringLiteral("C:\\m\\a.zip"));
}

void TestMainForm::questGridAndNotesViewerAreTheRealControls()
{
    UiFixture::ProgramFolder folder;
    Tmainform f(folder.context);
    const UiFixture::MainControls c(f);
    f.show();
    auto *grid = qobject_cast<TStringGridEx *>(f.findChild<QWidget *>("QuestGrid"));
    QVERIFY(grid);
    QCOMPARE(c.QuestGrid, grid);
    QCOMPARE(grid->parentWidget()->parentWidget(), c.Panel1);
    // The grid has seven columns.
    QCOMPARE(grid->ColCount(), 7);
    // The quest grid is the only table view in the whole form.
    QCOMPARE(f.findChildren<QTableView *>().size(), 1);
    auto *memo = qobject_cast<TOLEEdit *>(f.findChild<QWidget *>("questmemo"));
    QVERIFY(memo);
    QCOMPARE(c.questmemo, memo);
    f.resize(900, 700);
    // 700 * 5/11 = 318.18, giving 318, so questmemo starts at 19 + 318.
    QCOMPARE(memo->y(), 19 + 318);
}

// Creates the QApplication that widget tests need and runs every private slot in order.
QTEST_MAIN(TestMainForm)
#include "test_ui_mainform.moc"
