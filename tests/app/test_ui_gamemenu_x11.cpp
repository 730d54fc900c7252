// The list's right-click menu under a real X server: Xvfb with the openbox window
// manager, the pointer moved and clicked by xdotool. Offscreen, the platform never turns
// a right press into a context menu, and menus never open under a pointer; here both
// happen as on a desktop.
//
// The test starts itself again under xvfb-run; it is skipped with a message where
// xvfb-run, openbox or xdotool are missing.

#include "core/ui_fixture.h"
#include "app/mainform_controls.h"

#include "catalogue/missioncolumns.h"
#include "catalogue/ui/tstringgridex.h"
#include "core/inifile.h"
#include "app/tmainform.h"
#include "inspection/analysisstate.h"
#include "platform/messageservice.h"
#include "support/recordingmessageservice.h"

#include <QAction>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

const char *UnderXvfb = "MB_UNDER_XVFB";

// Moves the pointer to a point of the screen and clicks a button (1 left, 3 right).
bool pointerClick(const QPoint &global, int button)
{
    const QString x = QString::number(global.x()), y = QString::number(global.y());
    if (QProcess::execute(QStringLiteral("xdotool"), {"mousemove", "--sync", x, y}) != 0)
        return false;
    QTest::qWait(150);
    return QProcess::execute(QStringLiteral("xdotool"), {"click", QString::number(button)}) == 0;
}

int rowNamed(const TStringGridEx &g, const QString &name)
{
    for (int r = 1; r < g.RowCount(); ++r)
        if (g.Cells(MissionColumn::Name, r) == name)
            return r;
    return 0;
}

QPoint rowCentre(TStringGridEx &g, int row)
{
    const QModelIndex at = g.model()->index(row - 1, MissionColumn::Name);
    g.scrollTo(at);
    return g.viewport()->mapToGlobal(g.visualRect(at).center());
}

// A window of another program that starts a drag of a file when pressed, as a file
// manager does.
class DragSource : public QWidget
{
public:
    explicit DragSource(QString file) : m_file(std::move(file)) {}

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(m_file)});
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    }

private:
    QString m_file;
};

} // namespace

class TestGameMenuX11 : public QObject
{
    Q_OBJECT
private slots:
    void rightClickWithARealPointer();

private:
    void underXvfb();
};

void TestGameMenuX11::rightClickWithARealPointer()
{
    if (qEnvironmentVariableIsSet(UnderXvfb)) {
        underXvfb();
        return;
    }
    for (const char *tool : {"xvfb-run", "openbox", "xdotool"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed: the right-click menu is not tried under a real X "
                                            "server (apt-get install xvfb openbox xdotool).")
                                 .arg(QLatin1String(tool))));
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(UnderXvfb), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // The window manager first, as on a desktop; the test itself after it.
    const QString script = QStringLiteral(
        "openbox >/dev/null 2>&1 & wm=$!; sleep 1; \"$1\" rightClickWithARealPointer; rc=$?; kill $wm; exit $rc");
    run.start(QStringLiteral("xvfb-run"), {"-a", "-s", "-screen 0 1280x1024x24", "sh", "-c", script, "sh",
                                           QCoreApplication::applicationFilePath()});
    QVERIFY(run.waitForStarted());
    QVERIFY2(run.waitForFinished(120000), "xvfb-run did not finish");
    const QString output = QString::fromLocal8Bit(run.readAll());
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains("PASS   : TestGameMenuX11::rightClickWithARealPointer()"), qPrintable(output));
}

void TestGameMenuX11::underXvfb()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    UiFixture::ProgramFolder program;
    RecordingMessageService messages;
    ScopedMessageService scopedMessages(&messages);
    const QString t1 = program.file("thief1") + u'/', t2 = program.file("thief2") + u'/';
    const QString missions = program.file("fms") + u'/';
    for (const auto &[dir, exe] : {std::pair{t1, "thief.exe"}, std::pair{t2, "thief2.exe"}}) {
        QVERIFY(TestSupport::writeFile(dir + exe, "MZ"));
        QVERIFY(TestSupport::writeFile(dir + "install.cfg", "language english\r\n"));
    }
    QVERIFY(QDir().mkpath(missions));
    QVERIFY(TestSupport::makeZip(missions + "keep.zip", {{"miss20.mis", "header SKYOBJVAR tail"},
                                                         {"strings\\titles.str", "title_20: \"The Keep\"\r\n"}}));
    IniFile &s = program.settings();
    s.WriteString("options", "thief1dir", t1);
    s.WriteString("options", "thief2dir", t2);
    s.WriteInteger("options", "compression level", 5);
    s.WriteString("mission directories", missions, "1");

    Tmainform f(program.context);
    const UiFixture::MainControls c(f);
    f.LoadLanguageTable();
    f.resize(900, 640);
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QTest::qWait(300); // the window manager places the window
    f.RebuildMissionList(false);
    const int keep = rowNamed(*c.QuestGrid, "keep");
    QVERIFY(keep > 0);

    // A left click selects and analyses: Thief 2 by its marker.
    QVERIFY(pointerClick(rowCentre(*c.QuestGrid, keep), 1));
    QTRY_COMPARE(c.QuestGrid->Row(), keep);
    QTRY_COMPARE(c.Questinfo->text(), QStringLiteral("Thief 2 : \"The Keep\""));

    // A right click opens the menu under the pointer, with the mission's game ticked.
    QVERIFY(pointerClick(rowCentre(*c.QuestGrid, keep), 3));
    QTRY_VERIFY(c.RowMenu->isVisible());
    QVERIFY(c.RowMenu->geometry().contains(rowCentre(*c.QuestGrid, keep) + QPoint(2, 2)));
    // The game is a submenu of the row's menu.
    QVERIFY(pointerClick(c.RowMenu->mapToGlobal(c.RowMenu->actionGeometry(c.GameMenu->menuAction()).center()), 1));
    QTRY_VERIFY(c.GameMenu->isVisible());
    QVERIFY(c.GameMenuThief2->isChecked());
    QVERIFY(!c.GameMenuThief1->isChecked());
    QCOMPARE(c.GameMenuThief1->text(), QStringLiteral("E82"));

    // Choosing Thief 1 with the pointer: kept, the row and the panel follow.
    const QPoint item = c.GameMenu->mapToGlobal(c.GameMenu->actionGeometry(c.GameMenuThief1).center());
    QVERIFY(pointerClick(item, 1));
    QTRY_VERIFY(!c.GameMenu->isVisible());
    QTRY_COMPARE(c.QuestGrid->Cells(MissionColumn::Kind, keep), QStringLiteral("11"));
    QTRY_COMPARE(c.Questinfo->text(), QStringLiteral("Thief 1 : \"The Keep\""));
    const QString section = "keep." + QString::number(QFileInfo(missions + "keep.zip").size());
    QCOMPARE(program.settings().ReadInteger(section, "chosen game", 0), 1);
    QCOMPARE(c.QuestGrid->Row(), keep);

    // The keyboard: Ctrl+F goes to the filter box, typed words filter, Esc clears.
    auto *edit = f.findChild<QLineEdit *>("FilterEdit");
    QVERIFY(pointerClick(rowCentre(*c.QuestGrid, keep), 1));
    QVERIFY(QProcess::execute(QStringLiteral("xdotool"), {"key", "--delay", "50", "ctrl+f"}) == 0);
    QTRY_VERIFY(edit->hasFocus());
    QVERIFY(QProcess::execute(QStringLiteral("xdotool"), {"type", "--delay", "30", "nothing"}) == 0);
    QTRY_COMPARE(edit->text(), QStringLiteral("nothing"));
    QTRY_VERIFY(c.QuestGrid->isRowHidden(keep - 1));
    QVERIFY(QProcess::execute(QStringLiteral("xdotool"), {"key", "Escape"}) == 0);
    QTRY_VERIFY(edit->text().isEmpty());
    QVERIFY(!c.QuestGrid->isRowHidden(keep - 1));

    // A drop from another program's window: an archive dragged with the pointer onto the
    // list is copied into the mission folder and selected.
    QVERIFY(QDir().mkpath(program.file("downloads")));
    const QString outside = program.file("downloads") + "/bell.zip";
    QVERIFY(TestSupport::makeZip(outside, {{"miss20.mis", "x"}}));
    DragSource source(outside);
    source.setGeometry(40, 700, 120, 80);
    source.show();
    QVERIFY(QTest::qWaitForWindowExposed(&source));
    QTest::qWait(300);
    const QPoint from = source.mapToGlobal(source.rect().center());
    const QPoint to = rowCentre(*c.QuestGrid, keep);
    const QString drag = QStringLiteral("sleep 0.3; xdotool mousemove --sync %1 %2 mousedown 1 sleep 0.3 "
                                        "mousemove %3 %4 sleep 0.3 mousemove --sync %5 %6 sleep 0.3 "
                                        "mousemove %7 %8 sleep 0.5 mouseup 1")
                             .arg(from.x())
                             .arg(from.y())
                             .arg(from.x() + 30)
                             .arg(from.y() - 30)
                             .arg(to.x())
                             .arg(to.y())
                             .arg(to.x() + 5)
                             .arg(to.y() + 2);
    QVERIFY(QProcess::startDetached(QStringLiteral("sh"), {"-c", drag}));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(missions + "bell.zip"), 15000);
    QVERIFY(QFileInfo::exists(outside)); // copied, not moved
    QTRY_COMPARE(c.QuestGrid->Cells(MissionColumn::Name, c.QuestGrid->Row()), QStringLiteral("bell"));
}

QTEST_MAIN(TestGameMenuX11)
#include "test_ui_gamemenu_x11.moc"
