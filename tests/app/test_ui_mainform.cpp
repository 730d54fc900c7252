#include "core/ui_fixture.h"

#include "core/inifile.h"
#include "app/mainformlayout.h"
#include "catalogue/ui/tstringgridex.h"
#include "app/tmainform.h"
#include "widgets/ui/taboutform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QAction>
#include <QtTest>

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
    void captionsFromLanguageTable_data();
    void captionsFromLanguageTable();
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

void TestMainForm::controlsCarryTheirNames()
{
    UiFixture::ProgramFolder folder;
    Tmainform f;
    QCOMPARE(f.objectName(), QStringLiteral("mainform"));
    const QList<QPair<const char *, QWidget *>> controls = {
        {"CurrentBar", f.CurrentBar},         {"Panel1", f.Panel1},
        {"QuestGrid", f.QuestGrid},           {"Panel3", f.Panel3},
        {"Questinfo", f.Questinfo},           {"gamesyscheck", f.gamesyscheck},
        {"goalscheck", f.goalscheck},         {"mapcheck", f.mapcheck},
        {"automapcheck", f.automapcheck},     {"texturecheck", f.texturecheck},
        {"soundscheck", f.soundscheck},       {"objectscheck", f.objectscheck},
        {"creaturescheck", f.creaturescheck}, {"bookscheck", f.bookscheck},
        {"moviescheck", f.moviescheck},       {"scriptcheck", f.scriptcheck},
        {"NotesCaption", f.NotesCaption},     {"noteslabel", f.noteslabel},
        {"LanguageCombo", f.LanguageCombo},   {"OrigPanel", f.OrigPanel},
        {"questmemo", f.questmemo},           {"finished", f.finished},
        {"Panel2", f.Panel2},                 {"playbutton", f.playbutton},
        {"dromedbutton", f.dromedbutton},     {"installonlybutton", f.installonlybutton},
        {"VoteButton", f.VoteButton},         {"SetupButton", f.SetupButton},
        {"AboutButton", f.AboutButton},       {"ProgressBar", f.ProgressBar},
        {"StatusBar", f.StatusBar}};
    for (const auto &[name, widget] : controls) {
        QVERIFY2(widget, name);
        QCOMPARE(f.findChild<QWidget *>(QLatin1String(name)), widget);
    }
    // The list and the info panel live in Panel1; the buttons and the progress bar in Panel2.
    QCOMPARE(f.QuestGrid->parentWidget(), f.Panel1);
    QCOMPARE(f.Panel3->parentWidget(), f.Panel1);
    for (QWidget *b : {static_cast<QWidget *>(f.playbutton), static_cast<QWidget *>(f.AboutButton),
                       static_cast<QWidget *>(f.ProgressBar)})
        QCOMPARE(b->parentWidget(), f.Panel2);
    QCOMPARE(f.finished->parentWidget(), &f);
    QCOMPARE(f.ImageList.size(), 5);
    for (const QIcon &icon : f.ImageList)
        QVERIFY(!icon.pixmap(16, 16).isNull());
}

void TestMainForm::initialState()
{
    UiFixture::ProgramFolder folder;
    Tmainform f;
    f.show();
    QVERIFY(!f.VoteButton->isVisible());
    QVERIFY(!f.ProgressBar->isVisible());
    QVERIFY(!f.OrigPanel->isVisible());
    QVERIFY(!f.LanguageCombo->isVisible());
    QCOMPARE(f.dromedbutton->text(), QStringLiteral("DromEd"));
    QCOMPARE(f.Questinfo->text(), QStringLiteral("構成:"));
    QCOMPARE(f.mapcheck->text(), QStringLiteral("[ ]"));
    QCOMPARE(f.Panel3->width(), 266);
    QCOMPARE(f.CurrentBar->height(), 19);
    QCOMPARE(f.Panel2->height(), 41);
    QCOMPARE(f.StatusBar->height(), 17);
    QCOMPARE(f.finished->width(), 65);
    QVERIFY(f.questmemo->isReadOnly());
    QCOMPARE(f.finished->focusPolicy(), Qt::NoFocus);
    const QList<QPair<QToolButton *, QRect>> buttons = {{f.playbutton, QRect(8, 3, 85, 36)},
                                                        {f.dromedbutton, QRect(104, 3, 85, 36)},
                                                        {f.installonlybutton, QRect(200, 3, 110, 36)}};
    // Designed places; a caption wider than the designed width takes room to the right.
    for (const auto &[b, r] : buttons) {
        QCOMPARE(b->pos(), r.topLeft());
        QCOMPARE(b->height(), r.height());
        QVERIFY(b->width() >= r.width());
        QVERIFY(b->width() == r.width() || b->width() <= b->sizeHint().width());
    }
}

void TestMainForm::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("403.5 up to even") << 403.5 << 404;
    QTest::newRow("404.5 down to even") << 404.5 << 404;
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("1.5") << 1.5 << 2;
    QTest::newRow("below half") << 150.45 << 150;
    QTest::newRow("above half") << 150.55 << 151;
    QTest::newRow("negative half") << -2.5 << -2;
}

void TestMainForm::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(RoundHalfEven(value), expected);
}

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
    QTest::newRow("minimum") << QSize(610, 460) << 209 << 540 << 520 << 417 << 308;
}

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
    QCOMPARE(l.statusBar.bottom(), client.height() - 1);
    QCOMPARE(l.panel2.bottom() + 1, l.statusBar.top());
    QCOMPARE(l.questmemo.bottom() + 1, l.panel2.top());
    QCOMPARE(l.finishedTop, l.questmemo.top() - 25);
}

void TestMainForm::resizePlacesTheParts()
{
    UiFixture::ProgramFolder folder;
    Tmainform f;
    f.show();
    f.resize(800, 660);
    QCOMPARE(f.size(), QSize(800, 660));
    QCOMPARE(f.Panel1->height(), 300); // 660 * 5/11
    QCOMPARE(f.Panel1->y(), 19);
    QCOMPARE(f.questmemo->y(), 319);
    QCOMPARE(f.finished->x(), 730);
    QCOMPARE(f.finished->y(), f.questmemo->y() - 25);
    QCOMPARE(f.AboutButton->x(), 800 - 85 - 5);
    QCOMPARE(f.SetupButton->x(), f.AboutButton->x() - 93 - 10);
    QCOMPARE(f.VoteButton->x(), 404);
    QCOMPARE(f.StatusBar->geometry().bottom(), 659);
    QCOMPARE(f.Panel2->geometry().bottom(), 659 - 17);
    // The box sits above the list panel, not under it.
    QVERIFY(f.finished->isVisible());
    QCOMPARE(f.childAt(f.finished->geometry().center()), static_cast<QWidget *>(f.finished));
    // A caption too wide for 65 pixels moves the box left instead of cutting it off.
    f.finished->setText(QStringLiteral("Played through to the very end"));
    f.FormResize();
    QVERIFY(f.finished->width() >= f.finished->sizeHint().width());
    QVERIFY(f.finished->geometry().right() < f.width());
    QVERIFY(f.finished->x() < 730);
    // So do the action buttons, up to the next button.
    f.installonlybutton->setText(QStringLiteral("Install only, and start nothing at all, please"));
    f.playbutton->setText(QStringLiteral("A very long caption for play"));
    f.FormResize();
    QVERIFY(f.installonlybutton->width() > 110);
    QVERIFY(f.installonlybutton->geometry().right() < f.SetupButton->x());
    QCOMPARE(f.playbutton->geometry().right(), f.dromedbutton->x() - 4);
    QCOMPARE(f.installonlybutton->x(), 200);
}

void TestMainForm::minimumSize()
{
    UiFixture::ProgramFolder folder;
    Tmainform f;
    f.show();
    f.resize(500, 300);
    // The limit holds for the outer window, frame included.
    QCOMPARE(f.frameGeometry().size(), QSize(610, 460));
    QCOMPARE(f.minimumSize() + (f.frameGeometry().size() - f.size()), QSize(610, 460));
}

void TestMainForm::captionsFromLanguageTable_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("prefixOdd");
    QTest::newRow("English") << 1 << "E";
    QTest::newRow("Deutsch, even slots from English") << 2 << "D";
    QTest::newRow("unknown language number") << 9 << "E";
}

void TestMainForm::captionsFromLanguageTable()
{
    QFETCH(int, language);
    QFETCH(QString, prefixOdd);
    UiFixture::ProgramFolder folder;
    settingsFile().WriteInteger("options", "language", language);
    Tmainform f;
    f.LoadLanguageTable();
    auto slot = [&](int n) { return ((n % 2) ? prefixOdd : QStringLiteral("E")) + QString::number(n); };
    QCOMPARE(f.AboutButton->text(), slot(6));
    QCOMPARE(f.AboutButton->toolTip(), slot(7));
    QCOMPARE(f.installonlybutton->text(), slot(8));
    QCOMPARE(f.installonlybutton->toolTip(), slot(9));
    QCOMPARE(f.dromedbutton->text(), QStringLiteral("DromEd"));
    QCOMPARE(f.dromedbutton->toolTip(), slot(10));
    QCOMPARE(f.playbutton->text(), slot(11));
    QCOMPARE(f.playbutton->toolTip(), slot(12));
    QCOMPARE(f.finished->text(), slot(14));
    QCOMPARE(f.NotesCaption->text(), slot(25));
    const QList<QCheckBox *> boxes = f.contentChecks();
    for (int i = 0; i < 10; ++i)
        QCOMPARE(boxes[i]->text(), slot(37 + i));
    QCOMPARE(f.scriptcheck->text(), slot(81));
    QCOMPARE(f.VoteButton->text(), slot(49));
    QCOMPARE(f.VoteButton->toolTip(), slot(50));
    QCOMPARE(f.SetupButton->text(), slot(72));
    QCOMPARE(f.SetupButton->toolTip(), slot(67));
    QCOMPARE(f.GameMenuThief1->text(), slot(82));
    QCOMPARE(f.GameMenuThief2->text(), slot(83));
}

void TestMainForm::restoreGeometryDefaults()
{
    UiFixture::ProgramFolder folder;
    settingsFile().WriteInteger("window", "top", 100);
    settingsFile().WriteInteger("window", "left", 50);
    Tmainform f;
    f.RestoreWindowGeometry();
    f.show();
    QCOMPARE(f.frameGeometry().topLeft(), QPoint(50, 100));
    QCOMPARE(f.frameGeometry().size(), QSize(610, 460));
    QCOMPARE(f.windowState(), Qt::WindowNoState);
}

void TestMainForm::saveGeometryWritesOuterRectInOrder()
{
    UiFixture::ProgramFolder folder;
    Tmainform f;
    f.setGeometry(30, 40, 700, 500);
    f.show();
    f.SaveWindowGeometry();
    const QRect r = f.frameGeometry();
    QCOMPARE(settingsFile().ReadSection("window"),
             QStringList({"top", "left", "height", "width"}));
    QCOMPARE(settingsFile().ReadInteger("window", "top", 0), r.top());
    QCOMPARE(settingsFile().ReadInteger("window", "left", 0), r.left());
    QCOMPARE(settingsFile().ReadInteger("window", "height", 0), r.height());
    QCOMPARE(settingsFile().ReadInteger("window", "width", 0), r.width());
}

void TestMainForm::saveThenRestoreRoundTrip()
{
    UiFixture::ProgramFolder folder;
    QRect saved;
    {
        Tmainform f;
        f.setGeometry(70, 80, 720, 530);
        f.show();
        f.SaveWindowGeometry();
        saved = f.frameGeometry();
    }
    Tmainform g;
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

void TestMainForm::formClose()
{
    QFETCH(bool, windowTop);
    UiFixture::ProgramFolder folder;
    settingsFile().WriteString("options", "columns", "1101111");
    if (windowTop)
        settingsFile().WriteInteger("window", "top", 5);
    Tmainform f;
    f.setGeometry(20, 25, 640, 480);
    f.show();
    QVERIFY(f.close());
    QCOMPARE(settingsFile().SectionExists("window"), windowTop);
    if (windowTop) {
        QCOMPARE(settingsFile().ReadInteger("window", "top", 0), f.frameGeometry().top());
        QCOMPARE(settingsFile().ReadInteger("window", "width", 0), f.frameGeometry().width());
    }
    // No column choice to keep yet: the stored one stays as it was.
    QCOMPARE(settingsFile().ReadString("options", "columns", ""), QStringLiteral("1101111"));
}

void TestMainForm::formCloseDeletesEditorScriptOnlyInGameDirs()
{
    UiFixture::ProgramFolder folder;
    const QString game1 = folder.file("thief1/");
    const QString other = folder.file("elsewhere/");
    QVERIFY(TestSupport::writeFile(game1 + "mossbarrow.dromed", "x"));
    QVERIFY(TestSupport::writeFile(other + "mossbarrow.dromed", "x"));
    GameRecords[1].gameDir = game1;
    GameRecords[2].gameDir.clear();
    Tmainform f;
    f.show();
    f.close();
    QVERIFY(!QFile::exists(game1 + "mossbarrow.dromed"));
    QVERIFY(QFile::exists(other + "mossbarrow.dromed"));
}

void TestMainForm::progressViewOnStatusAndProgressBar()
{
    UiFixture::ProgramFolder folder;
    Tmainform f;
    f.resize(800, 600);
    f.show();
    ProgressView &view = f;
    view.setStatusText("Extracting");
    QCOMPARE(f.StatusBar->text(), QStringLiteral("Extracting"));
    QCOMPARE(view.statusText(), QStringLiteral("Extracting"));
    view.setProgressVisible(true);
    QVERIFY(f.ProgressBar->isVisible());
    QCOMPARE(f.ProgressBar->geometry(), f.Panel2->rect());
    QCOMPARE(f.Panel2->childAt(f.playbutton->geometry().center()), static_cast<QWidget *>(f.ProgressBar));
    view.setProgressMaximum(200);
    view.setProgressPosition(50);
    QCOMPARE(f.ProgressBar->maximum(), 200);
    QCOMPARE(f.ProgressBar->value(), 50);
    // Totals beyond the bar's own range are scaled, not wrapped.
    view.setProgressMaximum(8'000'000'000LL);
    view.setProgressPosition(4'000'000'000LL);
    QCOMPARE(view.progressMaximum(), 8'000'000'000LL);
    QVERIFY(f.ProgressBar->value() > 0);
    QCOMPARE(double(f.ProgressBar->value()) / f.ProgressBar->maximum(), 0.5);
    view.setProgressVisible(false);
    QVERIFY(!f.ProgressBar->isVisible());
    QVERIFY(!view.progressVisible());
}

void TestMainForm::contentChecksIgnoreClicks()
{
    UiFixture::ProgramFolder folder;
    Tmainform f;
    f.resize(800, 600);
    f.show();
    f.mapcheck->setChecked(true);
    f.goalscheck->setChecked(false);
    QTest::mouseClick(f.mapcheck, Qt::LeftButton, {}, QPoint(6, f.mapcheck->height() / 2));
    QTest::mouseClick(f.goalscheck, Qt::LeftButton, {}, QPoint(6, f.goalscheck->height() / 2));
    QTest::mouseClick(f.goalscheck, Qt::RightButton, {}, QPoint(6, f.goalscheck->height() / 2));
    QVERIFY(f.mapcheck->isChecked());
    QVERIFY(!f.goalscheck->isChecked());
    // The finished box is the one box the player sets.
    QTest::mouseClick(f.finished, Qt::LeftButton, {}, QPoint(6, f.finished->height() / 2));
    QVERIFY(f.finished->isChecked());
}

void TestMainForm::aboutBoxIsModalWithOkCaption()
{
    UiFixture::ProgramFolder folder;
    Tmainform f;
    f.LoadLanguageTable();
    f.show();
    int height = 0;
    QString caption;
    bool okVisible = false;
    bool modal = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<TAboutForm *>(QApplication::activeModalWidget());
        QVERIFY(box);
        height = box->height();
        caption = box->OKBtn->text();
        okVisible = box->OKBtn->isVisible() && box->rect().contains(box->OKBtn->geometry());
        modal = box->isModal();
        QTest::mouseClick(box->OKBtn, Qt::LeftButton);
    });
    f.AboutButtonClick();
    QCOMPARE(height, 326);
    QCOMPARE(caption, QStringLiteral("E73"));
    QVERIFY(okVisible);
    QVERIFY(modal);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMainForm::applicationTitleFromVersionInfo()
{
    UiFixture::ProgramFolder folder;
    Tmainform f;
    QCOMPARE(f.ApplicationTitle(), QStringLiteral("Mossbarrow v1.1"));
    QCOMPARE(f.windowTitle(), f.ApplicationTitle());
    QCOMPARE(QGuiApplication::applicationDisplayName(), f.ApplicationTitle());
}

void TestMainForm::rebuildSetsGameDirectories()
{
    UiFixture::ProgramFolder folder;
    const QString t1 = folder.file("t1");
    QDir().mkpath(t1);
    // With install.cfg: a configured game without one opens the setup dialog.
    QVERIFY(TestSupport::writeFile(t1 + "/install.cfg", "language english\r\n"));
    settingsFile().WriteString("options", "thief1dir", t1);
    Tmainform f;
    f.RebuildMissionList(false);
    QCOMPARE(GameRecords[1].gameDir, t1 + '/');
    QCOMPARE(GameRecords[2].gameDir, QString());
    QCOMPARE(GameRecords[1].installedArchive, OriginalArchiveName);
    QVERIFY(TestSupport::writeFile(t1 + "/Mossbarrow.Current", "C:\\m\\a.zip\r\n$1234\r\n"));
    f.RebuildMissionList(true);
    QCOMPARE(GameRecords[1].installedArchive, QStringLiteral("C:\\m\\a.zip"));
}

void TestMainForm::questGridAndNotesViewerAreTheRealControls()
{
    UiFixture::ProgramFolder folder;
    Tmainform f;
    f.show();
    auto *grid = qobject_cast<TStringGridEx *>(f.findChild<QWidget *>("QuestGrid"));
    QVERIFY(grid);
    QCOMPARE(f.QuestGrid, grid);
    QCOMPARE(grid->parentWidget(), f.Panel1);
    QCOMPARE(grid->ColCount(), 7);
    QCOMPARE(f.findChildren<QTableView *>().size(), 1);
    auto *memo = qobject_cast<TOLEEdit *>(f.findChild<QWidget *>("questmemo"));
    QVERIFY(memo);
    QCOMPARE(f.questmemo, memo);
    f.resize(900, 700);
    QCOMPARE(memo->y(), 19 + 318);
}

QTEST_MAIN(TestMainForm)
#include "test_ui_mainform.moc"
