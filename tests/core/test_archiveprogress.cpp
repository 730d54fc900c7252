/*
 * Checks how ArchiveProgress turns archive callbacks into changes on a progress view. Kind 0
 * writes a status line built from progressprefix, a verb from the language table and the member
 * name. Kind 1 adds bytes to the position, kind 4 sets the maximum, and any other kind only
 * processes events. ZipProgress and Zip2Progress get the same checks, because they differ in the
 * verb and in whether expectedTotal overrides the reported size. Every case runs against a
 * NullProgressView that records status, position, maximum and event runs.
 */
#include "core/archiveprogress.h"
#include "core/languagetable.h"
#include "support/nullprogressview.h"
#include "platform/zipcomponent.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>

class TestArchiveProgress : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The language table is global, so it is cleared first: only the three ids set here
        // resolve, and the expected strings depend on nothing loaded elsewhere.
        ClearLanguageTable();
        SetLang(1, QStringLiteral("Installing"));
        SetLang(18, QStringLiteral("extracting"));
        SetLang(19, QStringLiteral("storing"));
        // A fresh object drops any progressprefix or expectedTotal that an earlier case set, since
        // m_progress lives across cases.
        m_progress = ArchiveProgress();
    }

    void memberBeginsShowsPrefixVerbAndName_data()
    {
        QTest::addColumn<bool>("second");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The expected strings show that ZipProgress takes its verb from id 18 and Zip2Progress
        // from id 19, joined as prefix, space, verb, space, name and three dots.
        QTest::newRow("Zip, mission extraction")
            << false << QStringLiteral("Installing") << QStringLiteral("intrface\\goals.str")
            << QStringLiteral("Installing extracting intrface\\goals.str...");
        QTest::newRow("Zip2, backup") << true << QStringLiteral("Backup") << QStringLiteral("strings\\missflag.str")
                                      << QStringLiteral("Backup storing strings\\missflag.str...");
        // A null prefix still leaves the joining space, so the text begins with a blank.
        QTest::newRow("empty prefix") << false << QString() << QStringLiteral("a.txt")
                                      << QStringLiteral(" extracting a.txt...");
    }
    void memberBeginsShowsPrefixVerbAndName()
    {
        QFETCH(bool, second);
        QFETCH(QString, prefix);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        m_progress.progressprefix = prefix;
        NullProgressView view;
        // The position is set beforehand and must survive kind 0, which shows that the start of a
        // member touches only the status text.
        view.setProgressPosition(7);
        if (second)
            m_progress.Zip2Progress(view, 0, 12345, name);
        else
            m_progress.ZipProgress(view, 0, 12345, name);
        QCOMPARE(view.statusText(), expected);
        QCOMPARE(view.progressPosition(), 7);
        // The maximum is left untouched at the view's default of 100.
        QCOMPARE(view.progressMaximum(), 100);
        // Each callback processes events once, whatever its kind.
        QCOMPARE(view.eventRuns(), 1);
    }

    void bytesAdvanceThePosition()
    {
        for (bool second : {false, true}) {
            NullProgressView view;
            view.setStatusText(QStringLiteral("kept"));
            // A pointer to member selects the handler, so both go through identical calls and
            // checks.
            auto handler = second ? &ArchiveProgress::Zip2Progress : &ArchiveProgress::ZipProgress;
            (m_progress.*handler)(view, 1, 1000, QStringLiteral("a"));
            (m_progress.*handler)(view, 1, 2500, QStringLiteral("a"));
            // 1000 + 2500 = 3500: the position accumulates the sizes instead of being replaced by
            // the last one.
            QCOMPARE(view.progressPosition(), 3500);
            QCOMPARE(view.statusText(), QStringLiteral("kept"));
            QCOMPARE(view.eventRuns(), 2);
        }
    }

    void totalSetsTheMaximum_data()
    {
        QTest::addColumn<bool>("second");
        QTest::addColumn<qint64>("expectedTotal");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("maximum");
        // With expectedTotal at 0 the size passed with kind 4 becomes the maximum; a nonzero
        // expectedTotal replaces it, but only in ZipProgress.
        QTest::newRow("Zip without expected total") << false << qint64(0) << qint64(123456) << qint64(123456);
        QTest::newRow("Zip with expected total") << false << qint64(5000) << qint64(123456) << qint64(5000);
        QTest::newRow("Zip2 ignores the expected total") << true << qint64(5000) << qint64(123456) << qint64(123456);
        QTest::newRow("Zip2 without expected total") << true << qint64(0) << qint64(99) << qint64(99);
        // 6,000,000,000 does not fit in 32 bits, so the maximum must stay a 64-bit value from
        // argument to view.
        QTest::newRow("beyond 32 bits") << false << qint64(0) << qint64(6'000'000'000) << qint64(6'000'000'000);
    }
    void totalSetsTheMaximum()
    {
        QFETCH(bool, second);
        QFETCH(qint64, expectedTotal);
        QFETCH(qint64, size);
        QFETCH(qint64, maximum);
        m_progress.expectedTotal = expectedTotal;
        NullProgressView view;
        (m_progress.*(second ? &ArchiveProgress::Zip2Progress : &ArchiveProgress::ZipProgress))(view, 4, size,
                                                                                                QString());
        QCOMPARE(view.progressMaximum(), maximum);
        // Kind 4 only sets the maximum; the position stays at 0.
        QCOMPARE(view.progressPosition(), 0);
        QCOMPARE(view.eventRuns(), 1);
    }

    void otherKindsOnlyProcessEvents()
    {
        m_progress.progressprefix = QStringLiteral("p");
        // Kinds around and far from 0, 1 and 4, including a negative one, must all leave text,
        // position and maximum alone.
        for (int kind : {2, 3, 5, 255, -1}) {
            NullProgressView view;
            view.setStatusText(QStringLiteral("kept"));
            view.setProgressPosition(3);
            m_progress.ZipProgress(view, kind, 40, QStringLiteral("x"));
            m_progress.Zip2Progress(view, kind, 40, QStringLiteral("x"));
            QCOMPARE(view.statusText(), QStringLiteral("kept"));
            QCOMPARE(view.progressPosition(), 3);
            QCOMPARE(view.progressMaximum(), 100);
            QCOMPARE(view.eventRuns(), 2);
        }
    }

    // Driven by a real extraction the bar runs from empty to exactly full.
    void extractionFillsTheBar()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("m.zip"));
        // Three members total 306000 bytes, but only two are selected below: 300000 + 5000 =
        // 305000.
        QVERIFY(TestSupport::makeZip(archive, {{QStringLiteral("intrface/goals.str"), QByteArray(300000, 'g')},
                                               {QStringLiteral("a.exe"), QByteArray(1000, 'x')},
                                               {QStringLiteral("b.txt"), QByteArray(5000, 'b')}}));
        ZipComponent zip;
        zip.setZipFileName(archive);
        NullProgressView view;
        zip.OnProgress = [this, &view](int kind, qint64 size, const QString &name) {
            m_progress.ZipProgress(view, kind, size, name);
        };
        m_progress.progressprefix = Lang(1);
        // The total is set to the size of the selected members only, so the bar ends exactly full
        // even though a.exe is skipped.
        m_progress.expectedTotal = 305000;
        // The spec uses backslashes while the member is stored as intrface/goals.str; Extract must
        // still report two files.
        zip.FSpecArgs = {QStringLiteral("intrface\\goals.str"), QStringLiteral("b.txt")};
        zip.ExtrBaseDir = dir.filePath(QStringLiteral("game"));
        QCOMPARE(zip.Extract(), 2);
        // The maximum is expectedTotal, not any total the component reports with kind 4.
        QCOMPARE(view.progressMaximum(), 305000);
        QCOMPARE(view.progressPosition(), 305000);
        // The status keeps the last member begun, b.txt, which lies after goals.str in the
        // archive.
        QCOMPARE(view.statusText(), QStringLiteral("Installing extracting b.txt..."));
        // Only a lower bound is checked, since how many byte reports arrive is up to the
        // component.
        QVERIFY(view.eventRuns() >= 5);
    }

private:
    // Shared by all cases and reset in init before each one.
    ArchiveProgress m_progress;
};

// Runs the cases under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestArchiveProgress)
#include "test_archiveprogress.moc"
