/*
 * Tests the shared hint controller with its timer driven by hand and its cursor position supplied
 * by the test. moveTo sets m_cursor and sends a mouse move straight to a widget, and tick advances
 * the controller by timer steps. After each step a test checks the controller's state, current
 * control, tick count and hint window. init builds a fresh host holding one THEdit and one
 * THListBox for every test. cleanup destroys the host and requires the controller to be idle with
 * no hint shown, so tests that leave a hint or switch to the real timer must reset it themselves.
 */
#include "widgets/ui/thedit.h"
#include "widgets/ui/thintcontroller.h"
#include "widgets/ui/thintwindow.h"
#include "widgets/ui/thlistbox.h"

#include "setup/ui/tselectdirdlg.h"
#include "core/programfiles.h"
#include "core/settings.h"
#include "setup/ui/tsetupdlg.h"

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QtTest>

namespace {

// The short path fits both the edit and the list, so it never gets a hint; the long path is wider
// than both and is the text that triggers hints.
const QString kShortPath = QStringLiteral("/games/thief/");
const QString kLongPath = QStringLiteral("/home/player/.wine/drive_c/Program Files/Looking Glass Studios/"
                                         "Thief The Dark Project Gold Edition/");

// The first run of "i"s (after prefix) that is wider than limit pixels in font.
QString widerThan(const QFont &font, int limit, const QString &prefix = {})
{
    const QFontMetrics fm(font);
    QString s = prefix;
    while (fm.horizontalAdvance(s) <= limit)
        s += QLatin1Char('i');
    return s;
}

} // namespace

// The slots run in declaration order; init and cleanup surround each of them.
class TestHintControls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editPathThatFitsShowsNoHint();
    void editLongPathShowsAfterSecondTick_data();
    void editLongPathShowsAfterSecondTick();
    void movingOverTheSameControlKeepsTheWait();
    void resets_data();
    void resets();
    void leavingForTheHintKeepsIt_data();
    void leavingForTheHintKeepsIt();
    void hintLetsThePointerThroughToItsControl();
    void listMovesBetweenLongAndShortEntries();
    void listHintLiesOverTheEntry();
    void listTruncationMargins_data();
    void listTruncationMargins();
    void scrollBarShrinksTheUsableWidth();
    void spHintOffStopsNewHints();
    void heldButtonOrModifierStartsNoWait();
    void onShowHintVetoesOrChangesTheText();
    void anotherControlRestartsTheWait();
    void hintKeptOnScreen_data();
    void hintKeptOnScreen();
    void registrationFollowsTheControlsLife();
    void realTimerShowsTheHint();
    void setupDialogUsesHintControls();

private:
    void moveTo(QWidget *target, const QPoint &local, Qt::MouseButtons buttons = Qt::NoButton,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void moveOver(THListBox *list, int row);
    void tick(int n = 1);
    bool hintShown() const;
    QString hintText() const;
    QRect hintGeometry() const;

    // Owns the edit and the list through Qt parenting; resetting it deletes both.
    std::unique_ptr<QWidget> m_host;
    THEdit *m_edit = nullptr;
    THListBox *m_list = nullptr;
    // The global pointer position the controller reads through the lambda set in initTestCase.
    QPoint m_cursor;
};

void TestHintControls::initTestCase()
{
    // Both settings apply to every test. Manual mode lets tick stand in for the timer's timeouts,
    // and the cursor source makes the controller see m_cursor instead of the real pointer.
    HintController()->SetManualTimer(true);
    HintController()->SetCursorPosSource([this] { return m_cursor; });
}

void TestHintControls::init()
{
    // Clears anything a previous test may have left in the shared controller.
    HintController()->ResetHint();
    m_host = std::make_unique<QWidget>();
    // Fixed geometry keeps the width arithmetic predictable: the edit is 249 px wide and the list
    // is 225 by 105 px.
    m_host->setGeometry(100, 100, 345, 260);
    m_edit = new THEdit(m_host.get());
    m_edit->setGeometry(48, 16, 249, 21);
    m_list = new THListBox(m_host.get());
    m_list->setGeometry(8, 50, 225, 105);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

// Deleting the host deletes both controls, so the idle check also shows that losing a control ends
// its wait or hint.
void TestHintControls::cleanup()
{
    m_host.reset();
    QCOMPARE(HintController()->HintState(), int(THintController::Idle));
    QVERIFY(!hintShown());
}

void TestHintControls::moveTo(QWidget *target, const QPoint &local, Qt::MouseButtons buttons,
                              Qt::KeyboardModifiers modifiers)
{
    // m_cursor is set before the event is sent, so the controller reads the same point the event
    // carries.
    m_cursor = target->mapToGlobal(local);
    // The move is delivered directly to target, with no real pointer or event queue involved;
    // buttons and modifiers describe what is held during the move.
    QMouseEvent e(QEvent::MouseMove, local, m_cursor, Qt::NoButton, buttons, modifiers);
    QApplication::sendEvent(target, &e);
}

void TestHintControls::moveOver(THListBox *list, int row)
{
    // The centre of the row's rectangle, in the viewport's coordinates, since the viewport
    // receives the list's mouse events.
    moveTo(list->viewport(), list->visualItemRect(list->item(row)).center());
}

void TestHintControls::tick(int n)
{
    // Each call is one timer step of the controller.
    for (int i = 0; i < n; ++i)
        HintController()->TimerTick();
}

bool TestHintControls::hintShown() const
{
    // A hint window can exist while hidden, so only a visible one counts as shown.
    return HintController()->HintWindow() && HintController()->HintWindow()->isVisible();
}

QString TestHintControls::hintText() const
{
    return hintShown() ? HintController()->HintWindow()->text() : QString();
}

QRect TestHintControls::hintGeometry() const
{
    // Dereferences the window without a check, so it is called only after a hint has been shown.
    return HintController()->HintWindow()->geometry();
}

void TestHintControls::editPathThatFitsShowsNoHint()
{
    m_edit->setText(kShortPath);
    moveTo(m_edit, {10, 10});
    QCOMPARE(HintController()->HintState(), int(THintController::Waiting));
    // Three rounds of five ticks, each ending with a small move on the same control, followed by
    // five more ticks: a text that fits never shows a hint, and the controller ends idle.
    for (int round = 0; round < 3; ++round) {
        tick(5);
        moveTo(m_edit, {12 + round, 10});
    }
    tick(5);
    QVERIFY(!hintShown());
    QCOMPARE(HintController()->HintState(), int(THintController::Idle));
}

void TestHintControls::editLongPathShowsAfterSecondTick_data()
{
    QTest::addColumn<bool>("frame");
    QTest::newRow("framed") << true;
    QTest::newRow("without frame") << false;
}

void TestHintControls::editLongPathShowsAfterSecondTick()
{
    QFETCH(bool, frame);
    m_edit->setFrame(frame);
    m_edit->setText(kLongPath);
    THintController *hc = HintController();

    moveTo(m_edit, {30, 10});
    QCOMPARE(hc->HintState(), int(THintController::Waiting));
    QCOMPARE(hc->CurrentControl(), m_edit);
    QVERIFY(hc->TimerActive());
    // The controller's wait runs on a 400 ms interval.
    QCOMPARE(hc->Timer()->interval(), 400);
    tick();
    QVERIFY(!hintShown());
    // The first tick only counts; the hint appears on the second.
    QCOMPARE(hc->TickCount(), 1);
    tick();
    QVERIFY(hintShown());
    QCOMPARE(hc->HintState(), int(THintController::Showing));
    QCOMPARE(hintText(), kLongPath);
    // A tool-tip window that never takes the focus, but does see the pointer (moving onto
    // it ends it).
    const Qt::WindowFlags flags = hc->HintWindow()->windowFlags();
    QVERIFY(flags.testFlag(Qt::ToolTip) && flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(!flags.testFlag(Qt::WindowTransparentForInput));
    QVERIFY(!hc->HintWindow()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(QApplication::activeWindow() != hc->HintWindow());

    // Laid over the box: from its client origin, one pixel out with a frame and two
    // without, as wide as the text plus 5, as high as the box less 2 (plus 2 unframed).
    const QPoint g = m_edit->mapToGlobal(QPoint(0, 0));
    const int w = QFontMetrics(m_edit->font()).horizontalAdvance(kLongPath);
    // Example: a framed edit 21 px high with a 300 px text gives a rectangle one pixel up and left
    // of the edit's origin, 306 px wide and 19 px high.
    const QRect expected = frame ? QRect(g.x() - 1, g.y() - 1, w + 6, m_edit->height() - 2)
                                 : QRect(g.x() - 2, g.y() - 2, w + 7, m_edit->height() + 2);
    QCOMPARE(hintGeometry(), expected);
    QCOMPARE(hc->HintWindow()->font(), m_edit->font());

    // Info-tip colours: the frame in the text colour around the background.
    const QImage img = hc->HintWindow()->grab().toImage();
    const QPalette p = hc->HintWindow()->palette();
    // The corner pixel belongs to the frame; a pixel just inside the bottom-right corner shows the
    // background.
    QCOMPARE(img.pixelColor(0, 0), p.color(QPalette::ToolTipText));
    QCOMPARE(img.pixelColor(img.width() - 2, img.height() - 2), p.color(QPalette::ToolTipBase));

    // Further ticks change nothing while it shows.
    tick(3);
    QCOMPARE(hc->HintState(), int(THintController::Showing));
}

void TestHintControls::movingOverTheSameControlKeepsTheWait()
{
    m_edit->setText(kLongPath);
    moveTo(m_edit, {30, 10});
    tick();
    moveTo(m_edit, {40, 12});
    // A move within the same control does not restart the wait: the count stays at 1 and the next
    // tick shows the hint.
    QCOMPARE(HintController()->TickCount(), 1);
    tick();
    QVERIFY(hintShown());
}

void TestHintControls::resets_data()
{
    QTest::addColumn<bool>("onList");
    QTest::addColumn<QString>("action");
    // Ten rows: each of five actions, once on the edit and once on the list.
    for (bool onList : {false, true}) {
        for (const char *a : {"key", "mouse button", "leave", "focus loss", "pointer onto the hint"})
            QTest::addRow("%s: %s", onList ? "list" : "edit", a) << onList << QString::fromLatin1(a);
    }
}

void TestHintControls::resets()
{
    QFETCH(bool, onList);
    QFETCH(QString, action);
    m_edit->setText(kLongPath);
    m_list->addItems({kLongPath, kShortPath});
    QWidget *control = onList ? static_cast<QWidget *>(m_list) : m_edit;
    QWidget *target = onList ? m_list->viewport() : m_edit;
    if (onList)
        moveOver(m_list, 0);
    else
        moveTo(m_edit, {30, 10});
    // Two ticks bring up the hint before the action is taken.
    tick(2);
    QVERIFY(hintShown());

    const QPoint at = target->mapFromGlobal(m_cursor);
    if (action == "key") {
        QTest::keyClick(control, Qt::Key_End);
    } else if (action == "mouse button") {
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        // The press alone already hides the hint; the release only completes the click.
        QVERIFY(!hintShown());
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    } else if (action == "leave") {
        // The cursor is moved outside the host first, so the control's leave cannot be taken for a
        // move onto the hint.
        m_cursor = m_host->mapToGlobal(QPoint(m_host->width() + 40, m_host->height() + 40));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(control, &leave);
    } else if (action == "focus loss") {
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(control, &out);
    } else {
        // Onto the part of the hint that reaches beyond the control.
        THintWindow *hint = HintController()->HintWindow();
        const QPoint local(hint->width() - 3, 2);
        // The chosen point on the hint lies outside the control, so the move is clearly onto the
        // hint and not onto the control beneath it.
        QVERIFY(!control->rect().contains(control->mapFromGlobal(hint->mapToGlobal(local))));
        moveTo(hint, local);
    }
    // Every action ends the same way: hint hidden, controller idle, no current control, timer
    // stopped.
    QVERIFY(!hintShown());
    QCOMPARE(HintController()->HintState(), int(THintController::Idle));
    QCOMPARE(HintController()->CurrentControl(), nullptr);
    QVERIFY(!HintController()->TimerActive());
}

void TestHintControls::leavingForTheHintKeepsIt_data()
{
    QTest::addColumn<bool>("onList");
    QTest::newRow("edit") << false;
    QTest::newRow("list") << true;
}

void TestHintControls::leavingForTheHintKeepsIt()
{
    // A window system hands the pointer to the hint that opens beneath it and tells the
    // control it was left; the hint stays until the pointer leaves the hint as well.
    QFETCH(bool, onList);
    m_edit->setText(kLongPath);
    m_list->addItems({kLongPath, kShortPath});
    QWidget *control = onList ? static_cast<QWidget *>(m_list) : m_edit;
    if (onList)
        moveOver(m_list, 0);
    else
        moveTo(m_edit, {30, 10});
    tick(2);
    QVERIFY(hintShown());
    THintWindow *hint = HintController()->HintWindow();
    // The hint covers the pointer's position, which is what lets the control's leave be read as a
    // move onto the hint.
    QVERIFY(hintGeometry().contains(m_cursor));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(control, &leave);
    QVERIFY(hintShown());
    QVERIFY(HintController()->PointerOnHint());

    // Off the hint onto a part of the list the hint leaves free: still shown (an edit's
    // hint covers the whole box).
    QEvent leaveHint(QEvent::Leave);
    if (onList) {
        // A point 6 px above the list's bottom edge, outside the rectangle of row 0's hint.
        const QPoint free = m_list->mapToGlobal(QPoint(10, m_list->height() - 6));
        QVERIFY(!hintGeometry().contains(free));
        m_cursor = free;
        QApplication::sendEvent(hint, &leaveHint);
        QVERIFY(hintShown());
    }

    // Off the hint and off the control: gone.
    m_cursor = m_host->mapToGlobal(QPoint(m_host->width() + 40, 5));
    QApplication::sendEvent(hint, &leaveHint);
    QVERIFY(!hintShown());
    QCOMPARE(HintController()->HintState(), int(THintController::Idle));
}

void TestHintControls::hintLetsThePointerThroughToItsControl()
{
    const QString longA = kLongPath + QStringLiteral("A");
    const QString longB = kLongPath + QStringLiteral("B");
    m_edit->setText(kLongPath);
    m_list->addItems({longA, longB, kShortPath});
    THintController *hc = HintController();

    // Moving on the hint where it covers the edit is moving on the edit.
    moveTo(m_edit, {30, 10});
    tick(2);
    THintWindow *hint = hc->HintWindow();
    QVERIFY(hintShown());
    // Moving on the hint at a point over the edit keeps the hint and the Showing state.
    moveTo(hint, hint->mapFromGlobal(m_edit->mapToGlobal(QPoint(60, 8))));
    QVERIFY(hintShown());
    QCOMPARE(hc->HintState(), int(THintController::Showing));

    // A click there reaches the edit: the hint goes, the cursor lands in the text.
    m_edit->setCursorPosition(0);
    const QPoint click = m_edit->mapToGlobal(QPoint(m_edit->width() - 10, 10));
    // The press is sent to the hint at a point over the edit near its right end. The hint hides,
    // and the edit's cursor moves off 0, so the press reached the edit. The release goes to the
    // edit directly.
    QMouseEvent press(QEvent::MouseButtonPress, hint->mapFromGlobal(click), click, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(hint, &press);
    QVERIFY(!hintShown());
    QVERIFY(m_edit->cursorPosition() > 0);
    QMouseEvent release(QEvent::MouseButtonRelease, hint->mapFromGlobal(click), click, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(m_edit, &release);

    // The hint over an entry reaches into the next one; moving there follows the list's
    // rule: the next long entry's hint at once.
    moveOver(m_list, 0);
    tick(2);
    QCOMPARE(hintText(), longA);
    const QRect rowB = m_list->visualItemRect(m_list->item(1));
    // A point one pixel below the top of row 1, which the hint of row 0 still covers.
    const QPoint onB = m_list->viewport()->mapToGlobal(QPoint(20, rowB.top() + 1));
    QVERIFY(hintGeometry().contains(onB));
    moveTo(hint, hint->mapFromGlobal(onB));
    QCOMPARE(hc->HintState(), int(THintController::Showing));
    QCOMPARE(hintText(), longB);
    // The hint now belongs to row 1, the row under the pointer.
    QCOMPARE(m_list->LastHintIndex, 1);
    // Leaves the shared controller idle before cleanup checks it.
    hc->ResetHint();
}

void TestHintControls::listMovesBetweenLongAndShortEntries()
{
    const QString longA = kLongPath + QStringLiteral("A");
    const QString longB = kLongPath + QStringLiteral("B");
    m_list->addItems({longA, longB, kShortPath});
    THintController *hc = HintController();

    moveOver(m_list, 0);
    tick(2);
    QCOMPARE(hintText(), longA);
    QCOMPARE(m_list->LastHintIndex, 0);

    // Another long entry: the hint follows at once.
    moveOver(m_list, 1);
    QCOMPARE(hc->HintState(), int(THintController::Showing));
    QCOMPARE(hintText(), longB);
    QCOMPARE(m_list->LastHintIndex, 1);
    const QRect onB = hintGeometry();
    // A further move within the same entry keeps both the rectangle and the text.
    moveTo(m_list->viewport(), m_list->visualItemRect(m_list->item(1)).center() + QPoint(5, 1));
    QCOMPARE(hintGeometry(), onB);
    QCOMPARE(hintText(), longB);

    // A short entry: hidden; the wait starts again and ends without a hint.
    moveOver(m_list, 2);
    QVERIFY(!hintShown());
    // A short entry hides the hint at once and starts a new wait, which ends idle after two ticks
    // without a hint.
    QCOMPARE(hc->HintState(), int(THintController::Waiting));
    tick(2);
    QVERIFY(!hintShown());
    QCOMPARE(hc->HintState(), int(THintController::Idle));

    // Below the last entry: hidden at once.
    moveOver(m_list, 0);
    tick(2);
    QVERIFY(hintShown());
    const QRect last = m_list->visualItemRect(m_list->item(2));
    // A point below the last entry is over no entry: the hint hides at once and the ticks bring no
    // new one.
    moveTo(m_list->viewport(), QPoint(10, last.bottom() + 10));
    QVERIFY(!hintShown());
    tick(2);
    QVERIFY(!hintShown());
}

void TestHintControls::listHintLiesOverTheEntry()
{
    // With per-item scrolling the scroll bar's value is the index of the first visible row, so row
    // top + 2 is the third visible row.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    for (int i = 0; i < 20; ++i)
        m_list->addItem(kLongPath + QString::number(i));
    m_list->scrollToItem(m_list->item(12), QAbstractItemView::PositionAtTop);
    const int top = m_list->verticalScrollBar()->value();
    QVERIFY(top > 0);

    moveOver(m_list, top + 2);
    tick(2);
    QVERIFY(hintShown());
    QCOMPARE(m_list->LastHintIndex, top + 2);
    const int h = m_list->ItemHeight();
    // The hint starts 2 px above that row's top, at viewport y 2*h - 2, and spans the text width
    // plus 5 by h plus 4. Example: with h = 16 the hint's top lies at viewport y 30 and it is 20
    // px high.
    const QPoint origin = m_list->viewport()->mapToGlobal(QPoint(0, 2 * h - 2));
    const int w = QFontMetrics(m_list->font()).horizontalAdvance(m_list->item(top + 2)->text());
    QCOMPARE(hintGeometry(), QRect(origin.x(), origin.y(), w + 5, h + 4));
}

void TestHintControls::listTruncationMargins_data()
{
    QTest::addColumn<bool>("frame");
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("scrollBarMargin");
    QTest::newRow("3D border") << true << 2 << false;
    QTest::newRow("no border") << false << 2 << false;
    QTest::newRow("more entries than fit") << true << 30 << true;
}

void TestHintControls::listTruncationMargins()
{
    QFETCH(bool, frame);
    QFETCH(int, entries);
    QFETCH(bool, scrollBarMargin);
    m_list->setFrameShape(frame ? QFrame::StyledPanel : QFrame::NoFrame);
    for (int i = 0; i < entries; ++i)
        m_list->addItem(QString::number(i));
    // The margin is the scroll bar's extent plus 2 when the entries overflow, else 4 with a frame
    // and 2 without. Example: a framed 225 px list without a scroll bar has 225 - 4 - 4 = 217
    // usable pixels.
    const int margin = scrollBarMargin ? m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list) + 2
                                       : (frame ? 4 : 2);
    const int usable = m_list->width() - 4 - margin;
    const QFontMetrics fm(m_list->font());
    // Every text up to the usable width fits; the first one beyond it does not.
    QString s;
    // Each text up to the usable width must fit; the first text past it must be truncated.
    while (fm.horizontalAdvance(s) <= usable) {
        QVERIFY2(!m_list->TextTruncated(s), qPrintable(s));
        s += QLatin1Char('i');
    }
    QVERIFY(m_list->TextTruncated(s));
}

void TestHintControls::scrollBarShrinksTheUsableWidth()
{
    // Fits beside a border, not beside a scroll bar.
    const int scrollBar = m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    // The scroll bar's margin must be larger than a framed border's 4 px, or no text could fit
    // beside one and not the other.
    QVERIFY(scrollBar + 2 > 4);
    const QString text = widerThan(m_list->font(), m_list->width() - 4 - (scrollBar + 2));
    // The text is just too wide for the width left beside a scroll bar but within the width left
    // beside a border, which is the list's width less 8.
    QVERIFY(QFontMetrics(m_list->font()).horizontalAdvance(text) <= m_list->width() - 8);
    m_list->addItems({text, QStringLiteral("b")});

    moveOver(m_list, 0);
    tick(2);
    QVERIFY(!hintShown());

    // Twenty more entries overflow the list's 105 px height, so a scroll bar appears and the same
    // first entry is now truncated.
    for (int i = 0; i < 20; ++i)
        m_list->addItem(QStringLiteral("c%1").arg(i));
    moveOver(m_list, 0);
    tick(2);
    QVERIFY(hintShown());
    QCOMPARE(hintText(), text);
}

void TestHintControls::spHintOffStopsNewHints()
{
    m_edit->setText(kLongPath);
    m_list->addItem(kLongPath);
    // SpHint starts true on both controls.
    QVERIFY(m_edit->SpHint);
    QVERIFY(m_list->SpHint);
    m_edit->SpHint = false;
    m_list->SpHint = false;

    moveTo(m_edit, {30, 10});
    tick(3);
    moveOver(m_list, 0);
    tick(3);
    QVERIFY(!hintShown());
    // With SpHint off, moves start no wait at all, and the controller stays idle through the
    // ticks.
    QCOMPARE(HintController()->HintState(), int(THintController::Idle));

    // Turning it back on for the edit alone lets its hint show again after two ticks.
    m_edit->SpHint = true;
    moveTo(m_edit, {30, 10});
    tick(2);
    QVERIFY(hintShown());
    HintController()->ResetHint();
}

void TestHintControls::heldButtonOrModifierStartsNoWait()
{
    m_edit->setText(kLongPath);
    moveTo(m_edit, {30, 10}, Qt::LeftButton);
    moveTo(m_edit, {31, 10}, Qt::NoButton, Qt::ShiftModifier);
    // Neither a held button nor a held modifier starts a wait.
    QCOMPARE(HintController()->HintState(), int(THintController::Idle));
    tick(3);
    QVERIFY(!hintShown());
}

void TestHintControls::onShowHintVetoesOrChangesTheText()
{
    m_edit->setText(kLongPath);
    int calls = 0;
    // The handler is called once, when the hint is about to show; setting show to false vetoes it.
    m_edit->OnShowHint = [&](bool &show, QString &) {
        ++calls;
        show = false;
    };
    moveTo(m_edit, {30, 10});
    tick(2);
    QCOMPARE(calls, 1);
    QVERIFY(!hintShown());

    m_list->addItems({kLongPath, kShortPath});
    QList<int> indexes;
    // The list's handler also gets the row index, and it can force a hint on a short entry and
    // replace its text.
    m_list->OnShowHint = [&](int index, bool &show, QString &text) {
        indexes << index;
        show = true;
        text = QStringLiteral("entry %1").arg(index);
    };
    moveOver(m_list, 1); // a short entry, forced
    tick(2);
    QVERIFY(hintShown());
    QCOMPARE(hintText(), QStringLiteral("entry 1"));
    QCOMPARE(indexes, QList<int>{1});
    HintController()->ResetHint();
}

void TestHintControls::anotherControlRestartsTheWait()
{
    m_edit->setText(kLongPath);
    m_list->addItem(kShortPath);
    moveTo(m_edit, {30, 10});
    tick(2);
    QVERIFY(hintShown());
    moveOver(m_list, 0);
    // Moving to another control hides the hint at once, makes that control current and restarts
    // the wait with the tick count back at 0.
    QVERIFY(!hintShown());
    QCOMPARE(HintController()->CurrentControl(), m_list);
    QCOMPARE(HintController()->HintState(), int(THintController::Waiting));
    QCOMPARE(HintController()->TickCount(), 0);
    HintController()->ResetHint();
}

void TestHintControls::hintKeptOnScreen_data()
{
    QTest::addColumn<QRect>("asked");
    QTest::addColumn<QRect>("shown"); // relative to the screen's top left
    QTest::newRow("inside") << QRect(10, 10, 100, 20) << QRect(10, 10, 100, 24);
    QTest::newRow("beyond the right edge") << QRect(-50, 10, 100, 20) << QRect(-100, 10, 100, 24);
    QTest::newRow("beyond the bottom edge") << QRect(10, -10, 100, 20) << QRect(10, -24, 100, 24);
    QTest::newRow("wider than the screen") << QRect(10, 10, 5000, 20) << QRect(0, 10, 5000, 24);
}

void TestHintControls::hintKeptOnScreen()
{
    // Negative left or top in the table count from the screen's right or bottom edge.
    QFETCH(QRect, asked);
    QFETCH(QRect, shown);
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    // Turns a table rectangle into screen coordinates. Example: on a 1920 px screen at origin 0, a
    // left of -50 becomes 1870. The "beyond the right edge" row therefore asks for 1870 to 1969
    // and expects 1820, flush with the edge; in every row the height grows from 20 to 24.
    auto place = [&](QRect r) {
        if (r.left() < 0)
            r.moveLeft(s.right() + 1 + r.left());
        if (r.top() < 0)
            r.moveTop(s.bottom() + 1 + r.top());
        return r.translated(s.topLeft());
    };
    QRect expected = place(shown);
    if (shown.width() > s.width())
        expected.moveLeft(s.left());
    // The rectangle goes straight to ActivateHint, with no control or timer involved.
    HintController()->ActivateHint(place(asked), QStringLiteral("hint"));
    QCOMPARE(hintGeometry(), expected);
    HintController()->HideHint();
}

void TestHintControls::registrationFollowsTheControlsLife()
{
    THintController *hc = HintController();
    const int before = int(hc->Controls().size());
    auto *edit = new THEdit(m_host.get());
    edit->setGeometry(48, 200, 100, 21);
    edit->setText(kLongPath);
    edit->show();
    // By the time the new edit is shown it is registered: both the control list and the procedure
    // list grow by one, and the procedure at the edit's index names the edit, so the two stay
    // parallel.
    QCOMPARE(int(hc->Controls().size()), before + 1);
    QCOMPARE(hc->Procs().Count(), before + 1);
    const int index = int(hc->Controls().indexOf(edit));
    QCOMPARE(hc->Procs().Get(index).Control, edit);

    moveTo(edit, {10, 10});
    tick(2);
    QVERIFY(hintShown());
    // Deleting the control while its hint shows must hide the hint, clear the current control and
    // shrink both lists together, with m_list still found at matching indexes.
    delete edit;
    QVERIFY(!hintShown());
    QCOMPARE(hc->HintState(), int(THintController::Idle));
    QCOMPARE(hc->CurrentControl(), nullptr);
    QCOMPARE(int(hc->Controls().size()), before);
    QCOMPARE(hc->Procs().Count(), before);
    QCOMPARE(hc->Procs().Get(int(hc->Controls().indexOf(m_list))).Control, m_list);
}

void TestHintControls::realTimerShowsTheHint()
{
    m_edit->setText(kLongPath);
    // Real timer for this test only. The move starts it, QTRY waits up to 5 s for the hint,
    // ResetHint stops the timer, and manual mode is restored for the tests after it.
    HintController()->SetManualTimer(false);
    moveTo(m_edit, {30, 10});
    QVERIFY(HintController()->Timer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(hintShown(), 5000);
    HintController()->ResetHint();
    QVERIFY(!HintController()->Timer()->isActive());
    HintController()->SetManualTimer(true);
}

void TestHintControls::setupDialogUsesHintControls()
{
    QTemporaryDir programDir;
    // The dialog is built over an empty temporary program folder and default callbacks.
    const ProgramFiles files(programDir.path());
    Settings settings(files.settings());
    TSelectDirDlg picker;
    TSetupDlg dialog(files, settings, &picker, SetupCallbacks{});
    auto *missiondirs = dialog.findChild<THListBox *>(QStringLiteral("missiondirs"));
    auto *t1dir = dialog.findChild<THEdit *>(QStringLiteral("t1dir"));
    auto *t2dir = dialog.findChild<THEdit *>(QStringLiteral("t2dir"));
    QVERIFY(missiondirs && t1dir && t2dir);
    // The dialog's three path controls are the hint-aware classes with hints on, and the mission
    // list is sorted.
    QVERIFY(missiondirs->SpHint && t1dir->SpHint && t2dir->SpHint);
    QVERIFY(missiondirs->isSortingEnabled());

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    t1dir->setText(kLongPath);
    moveTo(t1dir, {10, 10});
    tick(2);
    QCOMPARE(hintText(), kLongPath);
    HintController()->ResetHint();

    t2dir->setText(kShortPath);
    moveTo(t2dir, {10, 10});
    tick(2);
    // In the same dialog a short path shows no hint, while a long one shows the full text.
    QVERIFY(!hintShown());
}

QTEST_MAIN(TestHintControls)
#include "test_hintcontrols.moc"
