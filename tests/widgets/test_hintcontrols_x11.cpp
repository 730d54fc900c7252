// The hint controls on a real X server with a window manager (run_under_x11.sh: Xvfb,
// openbox), the pointer moved by xdotool: the window system's own enter and leave
// events, which an offscreen run never produces. The timer is driven tick by tick, so
// a hint that follows the pointer at once is told apart from one that waited.

#include "widgets/ui/thedit.h"
#include "widgets/ui/thintcontroller.h"
#include "widgets/ui/thintwindow.h"
#include "widgets/ui/thlistbox.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

const QString kLongPath = QStringLiteral("/home/player/.wine/drive_c/Program Files/Looking Glass Studios/"
                                         "Thief The Dark Project Gold Edition/");
const QString kShortPath = QStringLiteral("/games/thief/");

} // namespace

class TestHintControlsX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editHintStaysUnderTheRestingPointer();
    void pointerOntoTheHintBeyondTheBoxHidesIt();
    void leavingTheBoxHidesIt();
    void listHintFollowsFromEntryToEntry();

private:
    void movePointer(const QPoint &globalPos);
    void movePointer(QWidget *w, const QPoint &local) { movePointer(w->mapToGlobal(local)); }
    void showHintOverEdit();
    bool hintShown() const;
    QString hintText() const;

    std::unique_ptr<QWidget> m_host;
    THEdit *m_edit = nullptr;
    THListBox *m_list = nullptr;
};

void TestHintControlsX11::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X server: run through tests/support/run_under_x11.sh");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is missing (tools/setup-deps.sh installs it)");
    HintController()->SetManualTimer(true);
}

void TestHintControlsX11::init()
{
    HintController()->ResetHint();
    movePointer(QPoint(1200, 1000)); // away from every window
    m_host = std::make_unique<QWidget>();
    // Modal, as the setup dialog is: the hint over it must still get the pointer.
    m_host->setWindowModality(Qt::ApplicationModal);
    m_host->setGeometry(100, 100, 345, 260);
    m_edit = new THEdit(m_host.get());
    m_edit->setGeometry(48, 16, 249, 21);
    m_edit->setText(kLongPath);
    m_list = new THListBox(m_host.get());
    m_list->setGeometry(8, 50, 225, 105);
    m_list->addItems({kLongPath + QStringLiteral("A"), kLongPath + QStringLiteral("B"), kShortPath});
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    m_host->activateWindow();
    QTRY_VERIFY(m_host->isActiveWindow());
}

void TestHintControlsX11::cleanup()
{
    HintController()->ResetHint();
    m_host.reset();
}

void TestHintControlsX11::movePointer(const QPoint &globalPos)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                              QString::number(globalPos.x()), QString::number(globalPos.y())});
    QVERIFY(xdotool.waitForFinished(10000));
    QCOMPARE(xdotool.exitCode(), 0);
    QTRY_COMPARE(QCursor::pos(), globalPos);
}

bool TestHintControlsX11::hintShown() const
{
    return HintController()->HintWindow() && HintController()->HintWindow()->isVisible();
}

QString TestHintControlsX11::hintText() const
{
    return hintShown() ? HintController()->HintWindow()->text() : QString();
}

void TestHintControlsX11::showHintOverEdit()
{
    THintController *hc = HintController();
    movePointer(m_edit, {30, 10});
    QTRY_COMPARE(hc->CurrentControl(), m_edit);
    hc->TimerTick();
    hc->TimerTick();
    QVERIFY(hintShown());
    QCOMPARE(hintText(), kLongPath);
    // The hint opened under the pointer; whatever the window system says about that
    // (the box left, the hint entered) is no reason to take it away.
    QTRY_VERIFY(QTest::qWaitForWindowExposed(hc->HintWindow()));
    QTest::qWait(300);
    QVERIFY(hintShown());
    QCOMPARE(hc->HintState(), int(THintController::Showing));
}

void TestHintControlsX11::editHintStaysUnderTheRestingPointer()
{
    showHintOverEdit();
    QVERIFY(HintController()->HintWindow()->geometry().contains(QCursor::pos()));

    // Moving within the box keeps it.
    movePointer(m_edit, {60, 12});
    QTest::qWait(200);
    QVERIFY(hintShown());
    QCOMPARE(HintController()->CurrentControl(), m_edit);
}

void TestHintControlsX11::pointerOntoTheHintBeyondTheBoxHidesIt()
{
    showHintOverEdit();
    const QRect hint = HintController()->HintWindow()->geometry();
    const QRect box(m_edit->mapToGlobal(QPoint(0, 0)), m_edit->size());
    QVERIFY(hint.right() > box.right() + 10);
    movePointer(m_edit, {m_edit->width() - 20, 10});
    movePointer(QPoint(box.right() + 8, hint.center().y()));
    QTRY_VERIFY(!hintShown());
    QCOMPARE(HintController()->HintState(), int(THintController::Idle));
}

void TestHintControlsX11::leavingTheBoxHidesIt()
{
    showHintOverEdit();
    movePointer(m_host.get(), {20, m_host->height() - 10});
    QTRY_VERIFY(!hintShown());
    QCOMPARE(HintController()->HintState(), int(THintController::Idle));
}

void TestHintControlsX11::listHintFollowsFromEntryToEntry()
{
    THintController *hc = HintController();
    // Inside the list: a long entry's rectangle is as wide as its text.
    auto rowCenter = [this](int row) { return QPoint(20, m_list->visualItemRect(m_list->item(row)).center().y()); };
    movePointer(m_list->viewport(), rowCenter(0));
    QTRY_COMPARE(hc->CurrentControl(), m_list);
    hc->TimerTick();
    hc->TimerTick();
    QCOMPARE(hintText(), kLongPath + QStringLiteral("A"));
    QTest::qWait(300);
    QVERIFY(hintShown());

    // The next long entry: its hint at once, no tick needed.
    movePointer(m_list->viewport(), rowCenter(1));
    QTRY_COMPARE(hintText(), kLongPath + QStringLiteral("B"));
    QCOMPARE(m_list->LastHintIndex, 1);
    QTest::qWait(300);
    QVERIFY(hintShown());

    // A short entry: gone.
    movePointer(m_list->viewport(), rowCenter(2));
    QTRY_VERIFY(!hintShown());
}

QTEST_MAIN(TestHintControlsX11)
#include "test_hintcontrols_x11.moc"
