/*
 * Checks the about box and the version values behind it. TDZVersionInfo reads values by index from
 * the running program's own file, or from another file, and TAboutForm builds its labels from that
 * object. One form serves two uses. Cut to TAboutForm::SplashHeight, it is a non-modal splash with
 * the OK button below its edge. At full height, it is a modal box closed by that button. Link
 * labels open their targets through DesktopServices, whose opener one test swaps for a recorder.
 */
#include "core/buildinfo.h"
#include "platform/ui/desktopservices.h"
#include "widgets/aboutinfo.h"
#include "widgets/dzversioninfo.h"
#include "widgets/ui/taboutform.h"

#include <QFontDatabase>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

class TestAbout : public QObject
{
    Q_OBJECT
private slots:
    void versionValues_data();
    void versionValues();
    void otherFileHasNoVersionInformation();
    void labels();
    void splashHidesTheOkButton();
    void aboutBoxShowsIt();
    void linksOpenThroughTheDesktop();
};

void TestAbout::versionValues_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("value");
    QTest::newRow("ProductName") << int(TDZVersionInfo::ProductName) << QStringLiteral(MB_PRODUCT_NAME);
    QTest::newRow("ProductVersion") << int(TDZVersionInfo::ProductVersion) << QStringLiteral("1.1");
    QTest::newRow("FileVersion") << int(TDZVersionInfo::FileVersion) << QStringLiteral("1.1");
    QTest::newRow("LegalCopyright") << int(TDZVersionInfo::LegalCopyright) << QStringLiteral(MB_LEGAL_COPYRIGHT);
    QTest::newRow("key without a value") << int(TDZVersionInfo::Comments) << QString();
    // Indexes -1 and 12 lie outside the key table and must yield an empty string, not an error.
    QTest::newRow("index below the table") << -1 << QString();
    QTest::newRow("index beyond the table") << 12 << QString();
}

void TestAbout::versionValues()
{
    QFETCH(int, index);
    QFETCH(QString, value);
    TDZVersionInfo info;
    // A default object reads the test binary itself, so the build must embed version information
    // in every executable.
    QVERIFY(info.valid());
    QCOMPARE(info.FileName(), QCoreApplication::applicationFilePath());
    QCOMPARE(info.GetVerValue(index), value);
    // Pins the key name table: entry 9 must read ProductName.
    QCOMPARE(QString::fromLatin1(TDZVersionInfo::VerKeyNames[9]), QStringLiteral("ProductName"));
}

void TestAbout::otherFileHasNoVersionInformation()
{
    TDZVersionInfo info;
    info.setFileName(QStringLiteral("/no/such/file"));
    QVERIFY(!info.valid());
    QCOMPARE(info.GetVerValue(TDZVersionInfo::ProductVersion), QString());
    info.setFileName(QString()); // back to the program's own file
    QVERIFY(info.valid());
    QCOMPARE(info.GetVerValue(TDZVersionInfo::ProductVersion), QStringLiteral("1.1"));
}

void TestAbout::labels()
{
    TDZVersionInfo info;
    TAboutForm form(&info);
    QCOMPARE(form.objectName(), QStringLiteral("AboutForm"));
    QCOMPARE(form.Label1->text(), QStringLiteral("Mossbarrow"));
    QCOMPARE(form.Version->text(), QStringLiteral("Version 1.1"));
    QCOMPARE(form.Copyright->text(), QStringLiteral(MB_LEGAL_COPYRIGHT));
    QCOMPARE(form.Label5->text(), QStringLiteral("ご利用頂き誠に有難う御座います"));
    QCOMPARE(form.URL->text(), AuthorWebAddress);
    QCOMPARE(form.URL->toolTip(), AuthorWebAddress);
    QCOMPARE(form.Mail->text(), QStringLiteral("メール: ") + AuthorMailAddress);
    QCOMPARE(form.Mail->toolTip(), QStringLiteral("mailto:") + AuthorMailAddress);
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
    // The thank-you line and the mail label need a font that has Japanese characters.
    QVERIFY(!QFontDatabase::families(QFontDatabase::Japanese).isEmpty());
    // The OK button starts with no text; the about box test sets its caption itself.
    QCOMPARE(form.OKBtn->text(), QString());
    // Without version information: "Version " alone and no copyright line.
    TAboutForm bare(nullptr);
    QCOMPARE(bare.Version->text(), QStringLiteral("Version "));
    QCOMPARE(bare.Copyright->text(), QString());
}

void TestAbout::splashHidesTheOkButton()
{
    TDZVersionInfo info;
    TAboutForm splash(&info);
    splash.setFixedHeight(TAboutForm::SplashHeight);
    splash.show();
    // SplashHeight is 260, the edge every label must stay above and the OK button must start
    // below.
    QCOMPARE(splash.height(), 260);
    QVERIFY(!splash.isModal());
    // Every label lies inside the window; the OK button below its edge.
    for (QLabel *l : {splash.Label1, splash.Version, splash.Copyright, splash.Label5, splash.URL, splash.Mail})
        QVERIFY2(l->mapTo(&splash, QPoint(0, l->height())).y() <= 260, qPrintable(l->objectName()));
    QVERIFY(splash.OKBtn->mapTo(&splash, QPoint(0, 0)).y() >= 260);
    // The button either lies outside the visible part of the window or has no visible area of its
    // own.
    QVERIFY(!splash.visibleRegion().intersects(splash.OKBtn->geometry()) || splash.OKBtn->visibleRegion().isEmpty());
}

void TestAbout::aboutBoxShowsIt()
{
    TDZVersionInfo info;
    TAboutForm box(&info);
    box.OKBtn->setText(QStringLiteral("OK"));
    // exec() blocks in its own event loop, so the checks and the closing click are queued on a
    // zero timer that runs once the dialog is up; without the click, exec() would never return.
    QTimer::singleShot(0, [&] {
        // At full height, 326 pixels against the splash's 260, the OK button must be visible.
        QCOMPARE(box.height(), 326);
        QVERIFY(box.isModal());
        QVERIFY(!box.OKBtn->visibleRegion().isEmpty());
        QTest::mouseClick(box.OKBtn, Qt::LeftButton);
    });
    box.exec();
    QVERIFY(!box.isVisible());
}

void TestAbout::linksOpenThroughTheDesktop()
{
    QStringList opened;
    // The recorder replaces the real opener so that clicks launch nothing.
    DesktopServices::SetOpener([&](const QString &url) { opened << url; });
    TDZVersionInfo info;
    TAboutForm box(&info);
    box.show();
    QTest::mouseClick(box.URL, Qt::LeftButton);
    QTest::mouseClick(box.Mail, Qt::LeftButton);
    // A right click must open nothing, so the expected list holds only the two left clicks.
    QTest::mouseClick(box.Mail, Qt::RightButton);
    // The opener is reset before the comparison, because a failing QCOMPARE returns early and
    // would leave the recorder installed.
    DesktopServices::SetOpener(nullptr);
    QCOMPARE(opened, QStringList({AuthorWebAddress, QStringLiteral("mailto:") + AuthorMailAddress}));
}

QTEST_MAIN(TestAbout)
#include "test_widgets_about.moc"
