/*
 * Checks that exceptions thrown from a slot reached by a click do not end the program. The first
 * click throws IoError, the second std::runtime_error and the third returns normally. Each thrown
 * message is expected, in order, in the recording message service, with an error icon, and all
 * three clicks must count.
 */
#include "core/errors.h"
#include "support/recordingmessageservice.h"
#include "platform/ui/mbapplication.h"

#include <QPushButton>
#include <QtTest>

class TestApplication : public QObject
{
    Q_OBJECT
private slots:
    void escapedErrorIsShownAndTheProgramGoesOn();
};

void TestApplication::escapedErrorIsShownAndTheProgramGoesOn()
{
    RecordingMessageService messages;
    ScopedMessageService scope(&messages);
    QPushButton button;
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        if (clicks == 1)
            throw IoError(QStringLiteral("Unable to write to C:\\x.ini"));
        if (clicks == 2)
            throw std::runtime_error("plain failure");
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 3);
    QCOMPARE(messages.texts(), QStringList({"Unable to write to C:\\x.ini", "plain failure"}));
    QCOMPARE(messages.shown.first().icon, MsgIcon::Error);
}

int main(int argc, char **argv)
{
    // Set before the application object is built, so Qt uses the offscreen platform without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    MbApplication app(argc, argv);
    TestApplication t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_ui_application.moc"
