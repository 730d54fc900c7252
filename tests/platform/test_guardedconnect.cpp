// connectGuarded under a plain QApplication, without the program's application object
// and its catch point: an error a handler raises must be reported by the connection
// itself, and the program goes on.
#include "core/errors.h"
#include "platform/guardedconnect.h"
#include "platform/messageservice.h"
#include "support/recordingmessageservice.h"

#include <QPushButton>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

// Three signals with zero, one and two arguments, so the tests can connect handlers that take
// fewer arguments than the signal sends.
class Emitter : public QObject
{
    Q_OBJECT
signals:
    void nothing();
    void number(int value);
    void numberAndText(int value, const QString &text);
};

class Receiver : public QObject
{
    Q_OBJECT
public:
    QList<int> seen;
    int calls = 0;
    void plain() { ++calls; }
    // The text of this IoError is the message the first data row expects to see reported word for
    // word.
    void failing() { throw IoError(QStringLiteral("Unable to write to /x/MSBSetting.ini")); }
    void takesNumber(int value) { seen << value; }
};

} // namespace

class TestGuardedConnect : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void errorsAreReportedAndTheNextSignalRuns_data();
    void errorsAreReportedAndTheNextSignalRuns();
    void handlerTakesTheLeadingArguments();
    void goesWithTheReceiver();
    void realClickOnAButton();

private:
    // Collects every message the guarded connections report, so each test can read back its text
    // and icon.
    RecordingMessageService m_messages;
    std::unique_ptr<ScopedMessageService> m_scope;
};

void TestGuardedConnect::init()
{
    m_messages.clear();
    // init runs before every test function and every data row, so each starts with an empty record
    // and a fresh scope around it.
    m_scope = std::make_unique<ScopedMessageService>(&m_messages);
}

void TestGuardedConnect::cleanup()
{
    // Ends the scope after each test, before the next init creates a new one.
    m_scope.reset();
}

void TestGuardedConnect::errorsAreReportedAndTheNextSignalRuns_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    // The kind column picks what the handler throws: 0 the program's IoError through
    // Receiver::failing, 1 a std::runtime_error, 2 an int. The text column is the message expected
    // for that kind.
    QTest::newRow("the program's error: its own text") << 0 << "Unable to write to /x/MSBSetting.ini";
    QTest::newRow("any other standard error: what()") << 1 << "plain failure";
    QTest::newRow("not a standard error at all") << 2 << "An unexpected error stopped the operation.";
}

void TestGuardedConnect::errorsAreReportedAndTheNextSignalRuns()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    Emitter e;
    Receiver r;
    int runs = 0;
    // The first run throws and the second returns at once, so a second emission proves the
    // connection stays alive after an error.
    connectGuarded(&e, &Emitter::nothing, &r, [&] {
        ++runs;
        if (runs > 1)
            return;
        if (kind == 0)
            r.failing();
        if (kind == 1)
            throw std::runtime_error("plain failure");
        // Only kind 2 gets this far, because kinds 0 and 1 have already thrown.
        throw 42;
    });
    emit e.nothing();
    QCOMPARE(m_messages.texts(), QStringList{text});
    QCOMPARE(m_messages.shown.first().icon, MsgIcon::Error);
    emit e.nothing();
    QCOMPARE(runs, 2);
    // Still a single message: the second run raised nothing, so nothing new was reported.
    QCOMPARE(m_messages.shown.size(), 1);
}

void TestGuardedConnect::handlerTakesTheLeadingArguments()
{
    Emitter e;
    Receiver r;
    // A member function that takes none of the signal's arguments, one that takes the
    // first, and a lambda that takes both.
    connectGuarded(&e, &Emitter::numberAndText, &r, &Receiver::plain);
    connectGuarded(&e, &Emitter::numberAndText, &r, &Receiver::takesNumber);
    QString text;
    connectGuarded(&e, &Emitter::numberAndText, &r,
                   [&](int value, const QString &t) { text = t + QString::number(value); });
    // seen gets 7 from the numberAndText emission and then 8 from this one, which gives the order
    // {7, 8} checked below.
    connectGuarded(&e, &Emitter::number, &r, &Receiver::takesNumber);
    connectGuarded(&e, &Emitter::nothing, &r, &Receiver::failing);
    emit e.numberAndText(7, QStringLiteral("seven "));
    emit e.number(8);
    emit e.nothing();
    // Only Receiver::plain counts calls, and it is connected once.
    QCOMPARE(r.calls, 1);
    QCOMPARE(r.seen, QList<int>({7, 8}));
    QCOMPARE(text, QStringLiteral("seven 7"));
    QCOMPARE(m_messages.shown.size(), 1);
}

void TestGuardedConnect::goesWithTheReceiver()
{
    Emitter e;
    int runs = 0;
    {
        Receiver r;
        // The lambda uses none of r's members, but the connection is tied to r. Once r is
        // destroyed at the end of the block, the second emission runs nothing and runs stays 1.
        connectGuarded(&e, &Emitter::nothing, &r, [&] { ++runs; });
        emit e.nothing();
    }
    emit e.nothing();
    QCOMPARE(runs, 1);
}

void TestGuardedConnect::realClickOnAButton()
{
    // The click travels through Qt Widgets' event delivery; an error escaping the
    // handler there would end the process.
    QPushButton button;
    Receiver r;
    // failing is connected before plain. Each click reports the error and plain still runs, so two
    // clicks give two calls and two identical messages.
    connectGuarded(&button, &QPushButton::clicked, &r, &Receiver::failing);
    connectGuarded(&button, &QPushButton::clicked, &r, &Receiver::plain);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(r.calls, 2);
    QCOMPARE(m_messages.texts(),
             QStringList({"Unable to write to /x/MSBSetting.ini", "Unable to write to /x/MSBSetting.ini"}));
}

QTEST_MAIN(TestGuardedConnect)
#include "test_guardedconnect.moc"
