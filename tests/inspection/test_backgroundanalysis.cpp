// The analysis of the whole list on worker threads, against the analysis of a selection.

#include "catalogue/missionmetadata.h"
#include "core/fileaccess.h"
#include "core/gamerecords.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "core/languagetable.h"
#include "inspection/backgroundanalysis.h"
#include "inspection/selectioncontroller.h"
#include "platform/zipcomponent.h"
#include "support/recordingmessageservice.h"
#include "support/testsupport.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::FixtureMember;

namespace {

// A dozen kinds of mission: decided by the mission file, by a readme, by a game system,
// with and without titles in several languages, notes, language folders.
QList<FixtureMember> missionMembers(int i)
{
    // The index as text goes into each title, so archive 0 is titled "Keep 0" and archive 1 "Tower
    // 1", which the first test looks for.
    const QByteArray n = QByteArray::number(i);
    QList<FixtureMember> m;
    // Six layouts in turn: archive i takes layout i % 6, so 24 archives give four of each, and
    // archive 7 has layout 1 with the title "Tower 7".
    switch (i % 6) {
    case 0:
        // The marker follows 3000 bytes of padding, so it is not at the start of the mission file;
        // the key title_20 matches miss20.
        m = {{"miss20.mis", QByteArray(3000, 'x') + "SKYOBJVAR"},
             {"strings\\titles.str", "title_20: \"Keep " + n + "\"\n"}};
        break;
    case 1:
        m = {{"miss5.mis", "plain"},
             {"strings\\english\\titles.str", "title_5: \"Tower " + n + "\"\n"},
             {"strings\\german\\titles.str", "title_5: \"Turm " + n + "\"\n"},
             {"intrface\\page.pcx", "p"}};
        break;
    case 2:
        // The readme names the game in its first line, with CRLF line endings.
        m = {{"miss7.mis", "x"}, {"readme.txt", "Game: Thief 2\r\nA mission.\r\n"}, {"snd\\a.wav", "w"}};
        break;
    case 3:
        // Here the mission file sits in a subfolder, next to a dark.gam file at the top.
        m = {{"maps\\miss9.mis", "x"}, {"dark.gam", "g"}, {"books\\b.str", "b"}, {"obj\\o.bin", "o"}};
        break;
    case 4:
        m = {{"miss12.mis", "SKYOBJVAR"}, {"fam\\t.pcx", "t"}, {"mesh\\c.bin", "c"}};
        break;
    default:
        // The title key title_31 does not match the mission number 30, so this title belongs to no
        // mission in the archive.
        m = {{"miss30.mis", "x"}, {"strings\\titles.str", "title_31: \"Other\"\n"}, {"movies\\m.avi", "v"}};
        break;
    }
    return m;
}

QByteArray fileBytes(const QString &path)
{
    return TestSupport::readFile(path);
}

} // namespace

// init gives each test function its own folder and a fresh pair of game records, so no file from
// one test reaches another.
class TestBackgroundAnalysis : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void resultsEqualSelectionAnalysis();
    void analysedMissionsAreNotStartedAgain();
    void cancelMidwayLeavesConsistentFile();
    void newRunCancelsTheRunningOne();
    void vanishedArchiveWritesNothing();
    void writesAreBatched();
    void inMemoryCopyKeepsWritesAndTouchesNoFile();
    void solidArchiveIsUnpackedOnce();

private:
    // n archives, their sections as the scan leaves them (type 0).
    QList<BackgroundJob> makeMissions(int n, const QString &settingsPath);
    // The file one selection after the other would leave, starting from the same file.
    QByteArray selectionReference(const QList<BackgroundJob> &jobs, const QByteArray &start);
    QMap<QString, QString> section(IniFile &settings, const QString &name);

    QTemporaryDir m_dir;
    int m_case = 0;
    QString m_root;
    GameState m_games;
    RecordingMessageService m_messages;
    ScopedMessageService m_scopedMessages{&m_messages};
};

void TestBackgroundAnalysis::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Slots run from 1 to LanguageSlotCount inclusive, each labelled "<n>", so language names in
    // the results are the same on every machine.
    for (int n = 1; n <= LanguageSlotCount; ++n)
        SetLang(n, QStringLiteral("<%1>").arg(n));
}

void TestBackgroundAnalysis::init()
{
    // m_case is raised before use, so the first test works in case1/ and each later one in a new
    // folder under the same temporary directory.
    m_root = m_dir.path() + QStringLiteral("/case%1/").arg(++m_case);
    QDir().mkpath(m_root + "missions");
    QDir().mkpath(m_root + "thief1");
    QDir().mkpath(m_root + "thief2");
    m_games = GameState();
    // Records 1 and 2 point at the empty thief1/ and thief2/ folders of this case; the last field
    // is the record's own index.
    m_games.GameRecords[1] = thiefdata{OriginalArchiveName, NoMarkerIdentity, m_root + "thief1/", 1};
    m_games.GameRecords[2] = thiefdata{OriginalArchiveName, NoMarkerIdentity, m_root + "thief2/", 2};
}

QList<BackgroundJob> TestBackgroundAnalysis::makeMissions(int n, const QString &settingsPath)
{
    IniFile settings(settingsPath);
    // The writes are grouped under one scope and committed at the end; the commit is reached only
    // when every archive was made.
    IniFile::BatchScope batch(settings);
    QList<BackgroundJob> jobs;
    for (int i = 0; i < n; ++i) {
        // Three digits, zero-padded (Mission007), so names sort in the order the archives are
        // made.
        const QString name = QStringLiteral("Mission%1").arg(i, 3, 10, QLatin1Char('0'));
        const QString path = m_root + "missions/" + name + ".zip";
        if (!TestSupport::makeZip(path, missionMembers(i)))
            return {};
        // The section name takes the archive's size in bytes, so it can only be built after the
        // zip is written.
        const QString sectionName = ArchiveSectionName(name, QString::number(QFileInfo(path).size()));
        settings.WriteInteger(sectionName, "type", 0);
        jobs << BackgroundJob{path, sectionName};
    }
    batch.commit();
    return jobs;
}

QByteArray TestBackgroundAnalysis::selectionReference(const QList<BackgroundJob> &jobs, const QByteArray &start)
{
    const QString path = m_root + "reference.ini";
    TestSupport::writeFile(path, start);
    IniFile settings(path);
    ZipComponent zip;
    // A copy, so what the controller changes in the game records never reaches m_games, which the
    // analysis runs are given.
    GameState games = m_games;
    Settings typed(settings);
    // Each job is selected in order through the same controller, as a player going down the list
    // would do.
    SelectionController controller(zip, typed, games, {});
    for (const BackgroundJob &job : jobs) {
        GridRowInfo row;
        row.row = 1;
        row.rowCount = 2;
        row.kind = "01";
        row.dir = QFileInfo(job.archivePath).path() + "/";
        row.name = QFileInfo(job.archivePath).completeBaseName();
        // Only other suffixes set the extension, as ".7z" for Solid.7z; a zip leaves it at its
        // default.
        if (const QString suffix = QFileInfo(job.archivePath).suffix(); suffix != QLatin1String("zip"))
            row.extension = u'.' + suffix;
        row.title = row.name;
        row.sectionName = job.sectionName;
        controller.select(row);
    }
    // reference.ini is written again on every call, so a caller that reopens it reads the result
    // of the latest call.
    return fileBytes(path);
}

QMap<QString, QString> TestBackgroundAnalysis::section(IniFile &settings, const QString &name)
{
    QMap<QString, QString> out;
    // A missing section gives an empty map, so an untouched or unknown section compares equal to
    // {}.
    for (const QString &key : settings.ReadSection(name))
        out[key] = settings.ReadString(name, key, QString());
    return out;
}

void TestBackgroundAnalysis::resultsEqualSelectionAnalysis()
{
    const QString path = m_root + "MSBSetting.ini";
    const QList<BackgroundJob> jobs = makeMissions(24, path);
    QVERIFY(!jobs.isEmpty());
    // The reference starts from the very bytes the scan left, taken before the analysis touches
    // the file.
    const QByteArray reference = selectionReference(jobs, fileBytes(path));

    IniFile settings(path);
    Settings analysisSettings(settings);
    BackgroundAnalysis analysis(analysisSettings);
    analysis.setWorkerPriority(WorkerPriority::Normal);
    QSignalSpy finished(&analysis, &BackgroundAnalysis::finished);
    // start returns how many jobs it took on: all 24 here, since none was analysed before.
    QCOMPARE(analysis.start(jobs, m_games.GameRecords), 24);
    analysis.waitForFinished();
    QCOMPARE(finished.size(), 1);
    // The finished signal's first argument is false for a run that completes and true for one that
    // is cancelled.
    QCOMPARE(finished[0][0].toBool(), false);
    QCOMPARE(analysis.done(), 24);
    // Byte for byte what the selections write, in the same places.
    QCOMPARE(fileBytes(path), reference);
    QVERIFY(reference.contains("title=\"Keep 0\""));
    QVERIFY(reference.contains("title=\"Tower 1\""));
    // Nothing was said to the player: the workers' archive components stay silent.
    QVERIFY(m_messages.shown.isEmpty());
}

void TestBackgroundAnalysis::analysedMissionsAreNotStartedAgain()
{
    const QString path = m_root + "MSBSetting.ini";
    const QList<BackgroundJob> jobs = makeMissions(6, path);
    IniFile settings(path);
    Settings analysisSettings(settings);
    BackgroundAnalysis analysis(analysisSettings);
    analysis.setWorkerPriority(WorkerPriority::Normal);
    QCOMPARE(analysis.start(jobs, m_games.GameRecords), 6);
    analysis.waitForFinished();
    // The second start finds every section already analysed, takes nothing and leaves no run
    // going.
    QCOMPARE(analysis.start(jobs, m_games.GameRecords), 0);
    QVERIFY(!analysis.isRunning());
    // The same archive twice (one folder under two spellings) is analysed once.
    QList<BackgroundJob> twice = makeMissions(1, m_root + "other.ini");
    // The same job appended twice counts once, so start returns 1.
    twice << twice.first();
    IniFile other(m_root + "other.ini");
    Settings secondSettings(other);
    BackgroundAnalysis second(secondSettings);
    QCOMPARE(second.start(twice, m_games.GameRecords), 1);
    second.waitForFinished();
}

void TestBackgroundAnalysis::cancelMidwayLeavesConsistentFile()
{
    const QString path = m_root + "MSBSetting.ini";
    const QList<BackgroundJob> jobs = makeMissions(60, path);
    const QByteArray before = fileBytes(path);
    const QString refPath = m_root + "ref.ini";
    TestSupport::writeFile(refPath, selectionReference(jobs, before));
    IniFile reference(refPath);
    // The file as the scan left it, kept apart so each section can be compared with its state
    // before the run.
    IniFile untouched(m_root + "before.ini");
    TestSupport::writeFile(untouched.path(), before);

    {
        IniFile settings(path);
        Settings analysisSettings(settings);
        BackgroundAnalysis analysis(analysisSettings);
        // One worker makes progress come one mission at a time, so the cancel at 5 lands early in
        // the 60 jobs.
        analysis.setThreadCount(1);
        analysis.setWorkerPriority(WorkerPriority::Normal);
        QSignalSpy finished(&analysis, &BackgroundAnalysis::finished);
        // The slot runs in the analysis object's context; cancel is called when exactly five
        // missions are done.
        connect(&analysis, &BackgroundAnalysis::progress, &analysis, [&](int done, int) {
            if (done == 5)
                analysis.cancel();
        });
        analysis.start(jobs, m_games.GameRecords);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(finished[0][0].toBool(), true);
        QVERIFY(!analysis.isRunning());
        // A cancelled run still writes the file once, keeping the missions it finished.
        QCOMPARE(analysis.rewrites(), 1);
    }
    // Every section is either what a selection writes or what it was before: no mission
    // is half-written, and those that were finished are kept.
    IniFile settings(path);
    int analysed = 0;
    for (const BackgroundJob &job : jobs) {
        const QMap<QString, QString> now = section(settings, job.sectionName);
        if (now == section(reference, job.sectionName))
            ++analysed;
        else
            QCOMPARE(now, section(untouched, job.sectionName));
    }
    // At least the five done before cancel must be complete, and fewer than all 60.
    QVERIFY2(analysed >= 5 && analysed < jobs.size(), qPrintable(QString::number(analysed)));
}

void TestBackgroundAnalysis::newRunCancelsTheRunningOne()
{
    const QString path = m_root + "MSBSetting.ini";
    const QList<BackgroundJob> jobs = makeMissions(30, path);
    const QByteArray reference = selectionReference(jobs, fileBytes(path));
    IniFile settings(path);
    Settings analysisSettings(settings);
    BackgroundAnalysis analysis(analysisSettings);
    analysis.setThreadCount(1);
    analysis.setWorkerPriority(WorkerPriority::Normal);
    QSignalSpy finished(&analysis, &BackgroundAnalysis::finished);
    // A rebuild of the list starts over: the run ends cancelled, the new one takes the rest.
    int second = -1;
    connect(&analysis, &BackgroundAnalysis::progress, &analysis, [&](int done, int) {
        // second stays -1 until the restart, so a later report of 2 cannot start a third run.
        if (done == 2 && second < 0)
            second = analysis.start(jobs, m_games.GameRecords);
    });
    analysis.start(jobs, m_games.GameRecords);
    QTRY_VERIFY_WITH_TIMEOUT(second >= 0, 60000);
    // Two or more missions were done before the restart, so the new run takes at most 28 of the
    // 30, and at least one.
    QVERIFY2(second > 0 && second <= 28, qPrintable(QString::number(second)));
    analysis.waitForFinished();
    // Two finished signals: the first run ends cancelled, the second completes.
    QCOMPARE(finished.size(), 2);
    QCOMPARE(finished[0][0].toBool(), true);
    QCOMPARE(finished[1][0].toBool(), false);
    // Despite the restart, the file ends byte for byte as the selections leave it.
    QCOMPARE(fileBytes(path), reference);
}

void TestBackgroundAnalysis::vanishedArchiveWritesNothing()
{
    const QString path = m_root + "MSBSetting.ini";
    const QList<BackgroundJob> jobs = makeMissions(12, path);
    IniFile settings(path);
    Settings analysisSettings(settings);
    BackgroundAnalysis analysis(analysisSettings);
    analysis.setThreadCount(1);
    analysis.setWorkerPriority(WorkerPriority::Normal);
    QSignalSpy written(&analysis, &BackgroundAnalysis::sectionsWritten);
    analysis.start(jobs, m_games.GameRecords);
    // The last one goes while the first ones are analysed.
    QVERIFY(QFile::remove(jobs.last().archivePath));
    analysis.waitForFinished();
    // The vanished archive still counts as done, giving 12.
    QCOMPARE(analysis.done(), 12);
    // Its section keeps only the type=0 the scan wrote.
    QCOMPARE(section(settings, jobs.last().sectionName), (QMap<QString, QString>{{"type", "0"}}));
    QCOMPARE(settings.ReadInteger(jobs.first().sectionName, "type", 0), 2);
    QStringList all;
    // Each sectionsWritten signal carries a list of archive paths; together they hold the 11
    // archives that remain.
    for (const QList<QVariant> &signal : written)
        all += signal[0].toStringList();
    QVERIFY(!all.contains(jobs.last().archivePath));
    QCOMPARE(all.size(), 11);
}

void TestBackgroundAnalysis::writesAreBatched()
{
    const QString path = m_root + "MSBSetting.ini";
    const QList<BackgroundJob> jobs = makeMissions(20, path);
    const QByteArray before = fileBytes(path);
    IniFile settings(path);
    Settings analysisSettings(settings);
    BackgroundAnalysis analysis(analysisSettings);
    analysis.setWorkerPriority(WorkerPriority::Normal);
    // Within one interval nothing reaches the file until the run ends; then one rewrite.
    analysis.setFlushInterval(3600 * 1000);
    bool unchangedUntilLast = true;
    connect(&analysis, &BackgroundAnalysis::progress, &analysis, [&](int done, int total) {
        // Checked on every progress report before the last: the file must still hold the scan's
        // bytes.
        if (done < total && fileBytes(path) != before)
            unchangedUntilLast = false;
    });
    analysis.start(jobs, m_games.GameRecords);
    analysis.waitForFinished();
    QVERIFY(unchangedUntilLast);
    QCOMPARE(analysis.rewrites(), 1);

    // With a short interval a long run writes several times, each a whole file.
    const QList<BackgroundJob> more = makeMissions(30, m_root + "second.ini");
    IniFile second(m_root + "second.ini");
    Settings slowSettings(second);
    BackgroundAnalysis slow(slowSettings);
    slow.setThreadCount(1);
    slow.setWorkerPriority(WorkerPriority::Normal);
    // A zero interval flushes at every chance, so 30 missions give between 2 and 30 rewrites.
    slow.setFlushInterval(0);
    slow.start(more, m_games.GameRecords);
    slow.waitForFinished();
    QVERIFY(slow.rewrites() >= 2);
    QVERIFY(slow.rewrites() <= 30);
}

void TestBackgroundAnalysis::inMemoryCopyKeepsWritesAndTouchesNoFile()
{
    // The names of the files in this case's folder, compared after the in-memory copy has been
    // written.
    const QStringList before = QDir(m_root).entryList(QDir::Files);
    std::unique_ptr<IniFile> copy = IniFile::InMemory();
    copy->WriteString("A.1", "title", "\"x\"");
    copy->WriteInteger("A.1", "type", 2);
    QCOMPARE(copy->ReadString("A.1", "title", "_"), QString("x"));
    // takeWrites gives the writes in the order made and empties the list, so a second call returns
    // none.
    const std::vector<IniFile::Write> writes = copy->takeWrites();
    QCOMPARE(int(writes.size()), 2);
    QCOMPARE(writes[0].value, QString("\"x\""));
    QCOMPARE(writes[1].key, QString("type"));
    QVERIFY(copy->takeWrites().empty());
    QCOMPARE(QDir(m_root).entryList(QDir::Files), before);
    // The copy's path either does not exist or names a directory, never a file it has written.
    QVERIFY(!QFileInfo::exists(copy->path()) || QFileInfo(copy->path()).isDir());
}

// A solid 7z holds every member behind the ones before it: the analysis reads what it
// needs in one pass, whatever order it asks in, and learns what a selection learns.
void TestBackgroundAnalysis::solidArchiveIsUnpackedOnce()
{
    const QString path = m_root + "missions/Solid.7z";
    // The mission file last: the game is decided before titles and notes are read.
    QVERIFY(TestSupport::make7z(path, {{"readme.txt", "A mission.\r\n" + QByteArray(40000, 'r')},
                                       {"strings/titles.str", "title_20: \"Solid\"\n"},
                                       {"intrface/miss20/goals.str", "goal_0: \"Steal\"\n"},
                                       {"miss20.mis", QByteArray(80000, 'x') + "SKYOBJVAR"}}));
    // The section base carries the ".7z" extension, unlike the zip sections made by makeMissions.
    const QString sectionName =
        ArchiveSectionName(MissionSectionBase("Solid", ".7z"), QString::number(QFileInfo(path).size()));
    const BackgroundJob job{path, sectionName};
    ZipComponent zip;
    // Errors are not reported, so the unpacking shows nothing to the player, as in a worker.
    zip.reportErrors = false;
    int reads = 0;
    // Each pass over the archive reports its total size once, so counting TotalSize counts passes.
    zip.OnProgress = [&](int kind, qint64, const QString &) { reads += kind == ZipComponent::TotalSize ? 1 : 0; };
    // Never set, so the analysis runs to its end.
    const std::atomic<bool> cancel{false};
    // The section starts as the scan leaves it, with only type=0.
    const BackgroundResult result = AnalyseDetached(zip, job, {{"type", "0"}}, m_games.GameRecords, cancel);
    QCOMPARE(result.kind, BackgroundResult::Kind::Analysed);
    QCOMPARE(reads, 1);

    // The reference file starts with just this section, as the in-memory copy does.
    const QByteArray reference = selectionReference({job}, "[" + sectionName.toUtf8() + "]\ntype=0\n");
    std::unique_ptr<IniFile> copy = IniFile::InMemory();
    copy->WriteString(sectionName, "type", "0");
    // Replaying the result's writes onto the copy gives the section a background run would write.
    for (const IniFile::Write &w : result.writes)
        copy->WriteString(w.section, w.key, w.value);
    // Reads back the reference.ini that selectionReference has just written.
    IniFile written(m_root + "reference.ini");
    QCOMPARE(section(*copy, sectionName), section(written, sectionName));
    QVERIFY(reference.contains("title=\"Solid\""));
}

// A test main with no GUI application object.
QTEST_GUILESS_MAIN(TestBackgroundAnalysis)
#include "test_backgroundanalysis.moc"
