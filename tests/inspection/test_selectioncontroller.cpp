// The mission selection on archives built here with makeZip, read by the program's
// archive component.

#include "catalogue/missionmetadata.h"
#include "core/archiveprogress.h"
#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/gamerecords.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "core/languagetable.h"
#include "support/nullprogressview.h"
#include "inspection/analysisstate.h"
#include "inspection/crc32.h"
#include "inspection/gamedecision.h"
#include "inspection/selectioncontroller.h"
#include "support/recordingmessageservice.h"
#include "platform/zipcomponent.h"
#include "support/fileaccesscounter.h"
#include "support/testsupport.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::FixtureMember;

namespace {

// The game as an analysis of this program leaves it cached: decided by the current rule.
void cacheGame(IniFile &settings, const QString &section, int game)
{
    // Writing GameRuleVersion beside the type marks the cached game as decided by the current
    // rule; refreshOnlyNewRows shows that a type stored without it is decided anew.
    settings.WriteInteger(section, "type", game);
    settings.WriteInteger(section, "game rule", GameRuleVersion);
}

QString slot(int n)
{
    // initTestCase sets each language slot n to "<n>", so expected texts name slots; for example,
    // slot(36) is "<36>".
    return QStringLiteral("<%1>").arg(n);
}

// Every file below a folder with its size and modification time.
QStringList snapshot(const QString &root)
{
    QStringList out;
    // Hidden and system files are included, and modification times are in milliseconds, so a
    // rewrite that keeps a file's size still shows. The list is sorted so the order of iteration
    // cannot affect comparisons.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << QStringLiteral("%1 %2 %3")
                   .arg(it.filePath())
                   .arg(it.fileInfo().size())
                   .arg(it.fileInfo().lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

// Calls back into the selection while the analysis lets pending events run.
class ReentrantProgress : public NullProgressView
{
public:
    // Runs after each pass of pending events, which lets reentrySkipped call select while an
    // analysis is still in progress.
    std::function<void()> onEvents;
    void processEvents() override
    {
        NullProgressView::processEvents();
        if (onEvents)
            onEvents();
    }
};

bool failSettingsWrites(const QString &path)
{
    // Fault-injector predicate that is true for any path ending in the settings file's name, so
    // accesses to that file fail and the analysis throws SettingsWriteError.
    return path.endsWith(QLatin1String("MSBSetting.ini"));
}

} // namespace

class TestSelectionController : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sameRowTwiceRunsOneAnalysis();
    void titleRowIsNoDataRow();
    void missionRowSetsGameAndState();
    void refreshOnlyNewRows_data();
    void refreshOnlyNewRows();
    void originalRow_data();
    void originalRow();
    void vanishedArchive();
    void finishedMarkShownWithoutWriting();
    void finishedClickWrites_data();
    void finishedClickWrites();
    void editorButton_data();
    void editorButton();
    void installedIdentity_data();
    void installedIdentity();
    void reentrySkipped();
    void errorLeavesControllerUsable();
    void nothingWrittenToDisk();
    void languageSelection();
    void eachContextKeepsItsOwnSelection();
    void voteUrl_data();
    void voteUrl();

private:
    GridRowInfo missionRow(const QString &name, int row = 1, const QString &kind = QStringLiteral("01"));
    GridRowInfo originalRow(int game, int row = 2);
    void writeArchive(const QString &name, const QList<FixtureMember> &members);

    QTemporaryDir m_dir;
    GameState m_games;
    QString m_root;
    QString m_missions;
    std::unique_ptr<IniFile> m_settings;
    std::unique_ptr<Settings> m_typed; // the same file setting by setting
    std::unique_ptr<ZipComponent> m_zip;
    std::unique_ptr<SelectionController> m_controller;
    RecordingMessageService m_messages;
    std::unique_ptr<ScopedMessageService> m_scopedMessages;
    ReentrantProgress m_progress;
    // The answer given by the isInstalledArchive hook.
    bool m_installed = false;
    // Each (archive, game) pair the controller asked the hook about, in order.
    QList<QPair<QString, int>> m_installedQueries;
    // Numbers each test's own folder, so cases never share missions or settings.
    int m_case = 0;
};

void TestSelectionController::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Placeholders are set once for every language slot and serve all tests.
    for (int n = 1; n <= LanguageSlotCount; ++n)
        SetLang(n, slot(n));
}

void TestSelectionController::init()
{
    m_games = GameState();
    // Each test gets a fresh case folder with its own missions, thief1 and thief2 directories.
    // Both game records point there and have no installed marker.
    m_root = m_dir.path() + QStringLiteral("/case%1/").arg(++m_case);
    m_missions = m_root + "missions/";
    QDir().mkpath(m_missions);
    QDir().mkpath(m_root + "thief1");
    QDir().mkpath(m_root + "thief2");
    m_games.GameRecords[1] = thiefdata{OriginalArchiveName, NoMarkerIdentity, m_root + "thief1/", 1};
    m_games.GameRecords[2] = thiefdata{OriginalArchiveName, NoMarkerIdentity, m_root + "thief2/", 1};
    // The old controller goes first, before the Settings and IniFile it was built on are replaced.
    m_controller.reset();
    m_typed.reset();
    m_settings = std::make_unique<IniFile>(m_root + "MSBSetting.ini");
    m_typed = std::make_unique<Settings>(*m_settings);
    m_zip = std::make_unique<ZipComponent>();
    m_installed = false;
    m_installedQueries.clear();
    m_messages.clear();
    // Messages shown during a select go to m_messages until cleanup resets the scope.
    m_scopedMessages = std::make_unique<ScopedMessageService>(&m_messages);
    m_progress.onEvents = nullptr;
    SelectionController::Hooks hooks;
    // Logs every query and answers with m_installed, so tests can check both what was asked and
    // the effect of the answer.
    hooks.isInstalledArchive = [this](const QString &a, int g) {
        m_installedQueries << qMakePair(a, g);
        return m_installed;
    };
    hooks.progress = &m_progress;
    m_controller = std::make_unique<SelectionController>(*m_zip, *m_typed, m_games, hooks);
}

void TestSelectionController::cleanup()
{
    // Cleared here as well, so a test that failed before clearing it cannot make later tests'
    // settings writes fail.
    FileAccess::setFaultInjector(nullptr);
    m_scopedMessages.reset();
}

GridRowInfo TestSelectionController::missionRow(const QString &name, int row, const QString &kind)
{
    GridRowInfo r;
    r.row = row;
    // With five rows, 0 is the title row and 5 is past the end, so neither is a data row. The row
    // key is dir plus name, and sectionName is where cacheGame writes.
    r.rowCount = 5;
    r.kind = kind;
    r.title = name;
    r.name = name;
    r.dir = m_missions;
    r.sectionName = name + ".1000";
    return r;
}

GridRowInfo TestSelectionController::originalRow(int game, int row)
{
    GridRowInfo r;
    r.row = row;
    r.rowCount = 5;
    // Kind is the game digit then 0; for game 2, "2 0" with the space removed gives "20".
    r.kind = QStringLiteral("%1 0").arg(game).remove(u' ');
    r.title = QStringLiteral(" Original (Thief %1)").arg(game);
    r.name = r.title;
    // The title starts with a space, which the section name drops, giving for example "Original
    // (Thief 2)"; the row has no dir.
    r.sectionName = r.title.mid(1);
    return r;
}

void TestSelectionController::writeArchive(const QString &name, const QList<FixtureMember> &members)
{
    // Mission archives live in the case's missions folder as <name>.zip.
    QVERIFY(TestSupport::makeZip(m_missions + name + ".zip", members));
}

void TestSelectionController::sameRowTwiceRunsOneAnalysis()
{
    writeArchive("Keep", {{"miss20.mis", "x"}, {"intrface\\goals.str", "g"}});
    writeArchive("Cellar", {{"miss21.mis", "x"}});
    cacheGame(*m_settings, "Keep.1000", 1);
    cacheGame(*m_settings, "Cellar.1000", 1);

    QCOMPARE(m_controller->select(missionRow("Keep")).kind, SelectionOutcome::Kind::Mission);
    QCOMPARE(m_controller->analysisCount(), 1);
    // The remembered key is dir plus name, not the row number, which is why the moved row below is
    // still skipped.
    QCOMPARE(m_controller->lastRowKey(), m_missions + "Keep");
    const SelectionOutcome again = m_controller->select(missionRow("Keep"));
    QCOMPARE(again.kind, SelectionOutcome::Kind::Skipped);
    QVERIFY(!again.analysis);
    QCOMPARE(m_controller->analysisCount(), 1);
    // After a list rebuild the row may sit elsewhere: it is still the row handled last.
    QCOMPARE(m_controller->select(missionRow("Keep", 3)).kind, SelectionOutcome::Kind::Skipped);
    QCOMPARE(m_controller->analysisCount(), 1);
    QCOMPARE(m_controller->select(missionRow("Cellar", 2)).kind, SelectionOutcome::Kind::Mission);
    QCOMPARE(m_controller->select(missionRow("Keep")).kind, SelectionOutcome::Kind::Mission);
    // Switching to Cellar and back to Keep analyses each anew: three analyses in total.
    QCOMPARE(m_controller->analysisCount(), 3);
}

void TestSelectionController::titleRowIsNoDataRow()
{
    GridRowInfo row = missionRow("Keep", 0);
    QCOMPARE(m_controller->select(row).kind, SelectionOutcome::Kind::NoDataRow);
    // Even a row without data becomes the row handled last, yet no analysis runs and no game is
    // selected.
    QCOMPARE(m_controller->lastRowKey(), m_missions + "Keep");
    row.row = 5; // not below the row count
    row.name = "Other";
    QCOMPARE(m_controller->select(row).kind, SelectionOutcome::Kind::NoDataRow);
    QCOMPARE(m_controller->analysisCount(), 0);
    QCOMPARE(m_games.SelectedGame, quint8(0));
}

void TestSelectionController::missionRowSetsGameAndState()
{
    writeArchive("Keep", {{"MISS20.MIS", "x"},
                          {"strings\\missflag.str", "f"},
                          {"strings\\titles.str", "t"},
                          {"intrface\\german\\goals.str", "g"},
                          {"intrface\\french\\goals.str", "g"}});
    // Game 2 comes from the cache, and the stored title feeds questinfo together with the game.
    cacheGame(*m_settings, "Keep.1000", 2);
    m_settings->WriteString("Keep.1000", "title", "\"The Keep\"");
    const SelectionOutcome out = m_controller->select(missionRow("Keep"));
    QCOMPARE(out.kind, SelectionOutcome::Kind::Mission);
    QVERIFY(out.analysis);
    QCOMPARE(out.analysis->questinfo, QString("Thief 2 : \"The Keep\""));
    QCOMPARE(m_games.SelectedGame, quint8(2));
    // Extraction is aimed at the selected game's directory.
    QCOMPARE(m_zip->ExtrBaseDir, m_games.GameRecords[2].gameDir);
    QCOMPARE(m_zip->zipFileName(), m_missions + "Keep.zip");
    QCOMPARE(m_controller->CurrentAnalysis().misfile, QString("MISS20.MIS"));
    QCOMPARE(int(m_controller->CurrentAnalysis().missnumber), 20);
    QVERIFY(m_controller->CurrentAnalysis().hasmissflag);
    QCOMPARE(m_controller->CurrentAnalysis().titlesfile, QString("strings\\titles.str"));
    // Language folders are listed in archive order, with the first selected.
    QCOMPARE(m_controller->CurrentAnalysis().languageItems, QStringList({"german", "french"}));
    QCOMPARE(m_controller->CurrentAnalysis().languageIndex, 0);
    QVERIFY(out.playEnabled);
    QVERIFY(out.installOnlyEnabled);
    // The install check is asked once, with the archive's full path and the selected game.
    QCOMPARE(m_installedQueries, (QList<QPair<QString, int>>{{m_missions + "Keep.zip", 2}}));
}

void TestSelectionController::refreshOnlyNewRows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("storedType");
    QTest::addColumn<bool>("refresh");
    // The kind column's first digit holds the game already known for the row, 0 for a newly
    // scanned one.
    QTest::newRow("newly scanned") << "01" << 1 << true;
    QTest::newRow("game known") << "21" << 1 << false;
    QTest::newRow("Thief 1 known") << "11" << 1 << false;
    // Cached by the first rule as Thief 2; the mission holds no marker.
    QTest::newRow("decided anew by a newer rule") << "21" << 2 << true;
}

void TestSelectionController::refreshOnlyNewRows()
{
    QFETCH(QString, kind);
    QFETCH(int, storedType);
    QFETCH(bool, refresh);
    writeArchive("Keep", {{"miss20.mis", "x"}});
    m_settings->WriteInteger("Keep.1000", "type", storedType);
    QCOMPARE(m_controller->select(missionRow("Keep", 1, kind)).refreshRow, refresh);
    // In every row the stored type ends as 1, either written or decided anew because no marker is
    // present.
    QCOMPARE(m_settings->ReadInteger("Keep.1000", "type", 0), 1);

    // The player's word on the row, then the same row again: analysed again once the
    // window forgets the row handled last.
    SetChosenGame(*m_typed, "Keep.1000", 2);
    QCOMPARE(m_controller->select(missionRow("Keep", 1, kind)).kind, SelectionOutcome::Kind::Skipped);
    m_controller->forgetLastRow();
    const SelectionOutcome again = m_controller->select(missionRow("Keep", 1, kind));
    QCOMPARE(again.kind, SelectionOutcome::Kind::Mission);
    QCOMPARE(m_games.SelectedGame, quint8(2));
    QVERIFY(again.analysis->gameChosen);
}

void TestSelectionController::originalRow_data()
{
    QTest::addColumn<int>("game");
    QTest::addColumn<QString>("title"); // empty: as the program fills it
    QTest::addColumn<bool>("installed");
    QTest::addColumn<int>("selected");

    QTest::newRow("Thief 1, nothing installed") << 1 << "" << true << 1;
    QTest::newRow("Thief 2, a mission installed") << 2 << "" << false << 2;
    QTest::newRow("title changed by hand: name decides") << 2 << "My own title" << true << 2;
    // Here the name says Thief 1, but a title that begins " Original (Thief 2)" yields game 2. In
    // the row before, an unrecognised title leaves the name to decide.
    QTest::newRow("digit from the title") << 1 << " Original (Thief 2) or so" << true << 2;
}

void TestSelectionController::originalRow()
{
    QFETCH(int, game);
    QFETCH(QString, title);
    QFETCH(bool, installed);
    QFETCH(int, selected);
    // A mission analysed before: the analysis state survives the Original row.
    writeArchive("Keep", {{"miss20.mis", "x"}});
    cacheGame(*m_settings, "Keep.1000", 1);
    m_controller->select(missionRow("Keep"));
    QCOMPARE(m_zip->count(), 1);
    m_installedQueries.clear();

    m_installed = installed;
    GridRowInfo row = originalRow(game);
    if (!title.isEmpty())
        row.title = title;
    // Created after the mission's analysis, so only accesses made while handling the Original row
    // are counted.
    auto counter = std::make_unique<TestSupport::FileAccessCounter>(m_settings->path());
    const SelectionOutcome out = m_controller->select(row);
    QCOMPARE(out.kind, SelectionOutcome::Kind::Original);
    QCOMPARE(int(m_games.SelectedGame), selected);
    QCOMPARE(m_zip->zipFileName(), OriginalArchiveName);
    // The Original row switches the archive name to OriginalArchiveName and empties the member
    // list, yet the earlier analysis below stays current.
    QCOMPARE(m_zip->count(), 0);
    QVERIFY(out.playEnabled);
    QCOMPARE(out.originalText, slot(34) + "\n" + slot(35));
    QVERIFY(out.origPanelVisible);
    // Install-only is offered exactly when the hook reports the Original archive as not installed
    // for the selected game.
    QCOMPARE(out.installOnlyEnabled, !installed);
    QCOMPARE(m_installedQueries, (QList<QPair<QString, int>>{{OriginalArchiveName, selected}}));
    QVERIFY(!out.analysis);
    QCOMPARE(m_controller->analysisCount(), 1);
    QCOMPARE(m_controller->CurrentAnalysis().misfile, QString("miss20.mis"));
    QCOMPARE(counter->writes(), 0);
}

void TestSelectionController::vanishedArchive()
{
    // No archive is written for "Gone"; game 2 is selected beforehand and has an editor, for the
    // check below.
    m_games.SelectedGame = 2;
    QVERIFY(TestSupport::writeFile(m_games.GameRecords[2].gameDir + "dromed.exe", "MZ"));
    const SelectionOutcome out = m_controller->select(missionRow("Gone"));
    QCOMPARE(out.kind, SelectionOutcome::Kind::Vanished);
    QVERIFY(out.rebuildList);
    QVERIFY(!out.analysis);
    // One message is shown: slot 36, a space, then the missing archive's path.
    QCOMPARE(m_messages.texts(), QStringList{slot(36) + " " + m_missions + "Gone.zip"});
    QCOMPARE(m_controller->analysisCount(), 0);
    QVERIFY(out.dromedEnabled); // the editor button follows the game selected before
    // The rebuild selects the remembered row again: it is the row handled last.
    QCOMPARE(m_controller->select(missionRow("Gone", 2)).kind, SelectionOutcome::Kind::Skipped);
    // The skipped reselect after the rebuild shows no second message.
    QCOMPARE(m_messages.shown.size(), 1);
}

void TestSelectionController::finishedMarkShownWithoutWriting()
{
    GridRowInfo row = originalRow(1);
    row.finished = "F";
    {
        TestSupport::FileAccessCounter counter(m_settings->path());
        // The finished column's "F" alone ticks the mark; selecting never writes the setting.
        QVERIFY(m_controller->select(row).finishedChecked);
        QVERIFY(!m_controller->select(originalRow(2)).finishedChecked);
        QCOMPARE(counter.writes(), 0);
    }
    QVERIFY(!m_settings->ValueExists("Original (Thief 1)", "finished"));
}

void TestSelectionController::finishedClickWrites_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    QTest::newRow("ticked") << true << "F"
                            << "1";
    QTest::newRow("cleared") << false << ""
                             << "0";
}

void TestSelectionController::finishedClickWrites()
{
    QFETCH(bool, ticked);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    // The click returns the column text, "F" or empty, and stores "1" or "0". The "-" default
    // would show that no value was written.
    QCOMPARE(SelectionController::finishedClick(*m_typed, "Original (Thief 2)", ticked), column);
    QCOMPARE(m_settings->ReadString("Original (Thief 2)", "finished", "-"), stored);
}

void TestSelectionController::editorButton_data()
{
    QTest::addColumn<bool>("original");
    QTest::addColumn<QString>("editorName"); // in the Thief 2 directory; empty: none
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("mission, editor present") << false << "dromed.exe" << true << true;
    QTest::newRow("mission, editor in other case") << false << "DromEd.EXE" << true << true;
    QTest::newRow("mission, no editor") << false << "" << true << false;
    QTest::newRow("mission, game not configured") << false << "" << false << false;
    QTest::newRow("Original, editor present") << true << "DROMED.EXE" << true << true;
    QTest::newRow("Original, no editor") << true << "" << true << false;
    QTest::newRow("Original, game not configured") << true << "" << false << false;
}

void TestSelectionController::editorButton()
{
    QFETCH(bool, original);
    QFETCH(QString, editorName);
    QFETCH(bool, configured);
    QFETCH(bool, enabled);
    if (!editorName.isEmpty())
        QVERIFY(TestSupport::writeFile(m_games.GameRecords[2].gameDir + editorName, "MZ"));
    // Game 1 also has an editor, so enabling depends only on the selected game's directory. Case
    // differences in the file name do not matter.
    QVERIFY(TestSupport::writeFile(m_games.GameRecords[1].gameDir + "dromed.exe", "MZ")); // the other game's
    if (!configured)
        m_games.GameRecords[2].gameDir.clear();
    writeArchive("Keep", {{"miss20.mis", "x"}});
    cacheGame(*m_settings, "Keep.1000", 2);
    const SelectionOutcome out = m_controller->select(original ? originalRow(2) : missionRow("Keep"));
    QCOMPARE(m_games.SelectedGame, quint8(2));
    QCOMPARE(out.dromedEnabled, enabled);
    if (!original) {
        QCOMPARE(out.analysis->dromedEnabled, enabled);
        QCOMPARE(out.playEnabled, configured);
    }
}

void TestSelectionController::installedIdentity_data()
{
    QTest::addColumn<bool>("original");
    QTest::addColumn<QString>("installedName"); // in Thief 2; empty: no marker file
    QTest::addColumn<QString>("identity");      // "size": the archive's size
    QTest::addColumn<bool>("enabled");
    QTest::newRow("the installed archive") << false << "Keep.zip"
                                           << "size" << false;
    QTest::newRow("installed by checksum") << false << "Keep.zip"
                                           << "crc" << false;
    QTest::newRow("same name, other identity") << false << "Keep.zip"
                                               << "123" << true;
    QTest::newRow("name differs in case") << false << "keep.zip"
                                          << "size" << true;
    QTest::newRow("another archive installed") << false << "Cellar.zip"
                                               << "size" << true;
    QTest::newRow("Original, nothing installed") << true << ""
                                                 << "" << false;
    QTest::newRow("Original, a mission installed") << true << "Keep.zip"
                                                   << "size" << true;
}

void TestSelectionController::installedIdentity()
{
    QFETCH(bool, original);
    QFETCH(QString, installedName);
    QFETCH(QString, identity);
    QFETCH(bool, enabled);
    writeArchive("Keep", {{"miss20.mis", "SKYOBJVAR"}});
    const QString archive = m_missions + "Keep.zip";
    // "size" and "crc" are replaced by the archive's byte size or its CRC-32, so either form of
    // identity can match.
    if (identity == "size")
        identity = QString::number(QFileInfo(archive).size());
    else if (identity == "crc")
        identity = FileCrc32(archive);
    if (!installedName.isEmpty()) {
        // Only the file name is compared, and case-sensitively, per the rows above. Install-only
        // is disabled only when both name and identity match.
        m_games.GameRecords[2].installedArchive = "C:\\missions\\" + installedName;
        m_games.GameRecords[2].installedIdentity = identity;
    }
    // The program's own identity test, on the records the controller was given; the
    // phase text goes where the hook puts it.
    ArchiveProgress progress;
    SelectionController::Hooks hooks;
    hooks.setProgressPrefix = [&progress](const QString &prefix) { progress.progressprefix = prefix; };
    // A separate controller whose hooks set only the progress prefix, so the built-in installed
    // test is the one used.
    SelectionController controller(*m_zip, *m_typed, m_games, hooks);
    const SelectionOutcome out = controller.select(original ? originalRow(2) : missionRow("Keep"));
    QCOMPARE(m_games.SelectedGame, quint8(2));
    QCOMPARE(out.installOnlyEnabled, enabled);
    if (!original) {
        QCOMPARE(out.analysis->installOnlyEnabled, enabled);
        // Analysing a mission sets the progress prefix to slot 71.
        QCOMPARE(progress.progressprefix, slot(71));
    }
}

void TestSelectionController::reentrySkipped()
{
    writeArchive("Keep", {{"miss20.mis", "x"}});
    writeArchive("Cellar", {{"miss21.mis", "x"}});
    cacheGame(*m_settings, "Keep.1000", 1);
    cacheGame(*m_settings, "Cellar.1000", 1);
    QList<SelectionOutcome::Kind> inner;
    // Every select attempted during Keep's analysis is recorded. Each must be skipped, not queued,
    // and must not change the row handled last.
    m_progress.onEvents = [&] { inner << m_controller->select(missionRow("Cellar", 2)).kind; };
    QCOMPARE(m_controller->select(missionRow("Keep")).kind, SelectionOutcome::Kind::Mission);
    // Proves that pending events really ran during the analysis, so the loop below checks
    // something.
    QVERIFY(!inner.isEmpty());
    for (SelectionOutcome::Kind k : inner)
        QCOMPARE(k, SelectionOutcome::Kind::Skipped);
    QCOMPARE(m_controller->analysisCount(), 1);
    QCOMPARE(m_controller->lastRowKey(), m_missions + "Keep");
    // The row moved to during the analysis is handled by the next click on it.
    m_progress.onEvents = nullptr;
    QCOMPARE(m_controller->select(missionRow("Cellar", 2)).kind, SelectionOutcome::Kind::Mission);
}

void TestSelectionController::errorLeavesControllerUsable()
{
    writeArchive("Keep", {{"miss20.mis", "x"}, {"mesh\\a.bin", "m"}});
    writeArchive("Cellar", {{"miss21.mis", "x"}});
    // Keep has no cached game, so its analysis writes one to the settings file, and that write is
    // failed.
    cacheGame(*m_settings, "Cellar.1000", 1);
    FileAccess::setFaultInjector(failSettingsWrites);
    QVERIFY_THROWS_EXCEPTION(SettingsWriteError, m_controller->select(missionRow("Keep")));
    FileAccess::setFaultInjector(nullptr);
    // After the exception, a cached mission analyses normally with the same controller.
    QCOMPARE(m_controller->select(missionRow("Cellar", 2)).kind, SelectionOutcome::Kind::Mission);
}

void TestSelectionController::nothingWrittenToDisk()
{
    const QByteArray rtf = "{\\rtf1\\ansi Notes\\par}";
    // No game is cached here, so game 2 comes from analysing the mission file's content.
    writeArchive("Keep", {{"miss20.mis", QByteArray(20000, 'x') + "SKYOBJVAR"},
                          {"strings\\titles.str", "title_20: \"Keep\"\n"},
                          {"keep.rtf", rtf},
                          {"readme.txt", "r"},
                          {"intrface\\miss20\\page001.pcx", "p"}});
    // The settings file is created first and left out of both snapshots, since the analysis may
    // write to it.
    QVERIFY(TestSupport::writeFile(m_root + "MSBSetting.ini", "[options]\r\n"));
    const QString settings = m_root + "MSBSetting.ini";
    QStringList before = snapshot(m_dir.path());
    before.removeIf([&](const QString &s) { return s.startsWith(settings + ' '); });
    const QString cwdBefore = FileAccess::currentDir();
    const QStringList cwdFiles = snapshot(cwdBefore);

    const SelectionOutcome out = m_controller->select(missionRow("Keep"));
    QVERIFY(out.analysis);
    // The mission file, the titles file and the notes were all read.
    QCOMPARE(out.analysis->game, quint8(2));
    QCOMPARE(out.analysis->questinfo, QString("Thief 2 : \"Keep\""));
    QCOMPARE(out.analysis->notesMember, QString("keep.rtf"));
    QCOMPARE(out.analysis->notes, rtf);

    QStringList after = snapshot(m_dir.path());
    after.removeIf([&](const QString &s) { return s.startsWith(settings + ' '); });
    QCOMPARE(after, before);
    // Neither the temporary folder nor the current directory changed, so the mission, titles and
    // notes were read in memory.
    QCOMPARE(snapshot(cwdBefore), cwdFiles);
}

void TestSelectionController::languageSelection()
{
    writeArchive("Keep", {{"miss20.mis", "x"}, {"a\\german\\x", "x"}, {"a\\french\\x", "x"}});
    cacheGame(*m_settings, "Keep.1000", 1);
    m_controller->select(missionRow("Keep"));
    QCOMPARE(m_controller->CurrentAnalysis().selectedLanguage(), QString("german"));
    m_controller->setLanguageIndex(1);
    QCOMPARE(m_controller->CurrentAnalysis().selectedLanguage(), QString("french"));
    // 7 is outside the two language items, so the call leaves French selected.
    m_controller->setLanguageIndex(7); // not an item: ignored
    QCOMPARE(m_controller->CurrentAnalysis().selectedLanguage(), QString("french"));
}

// Two runs of the program (two windows, a window and a command) each work on their own
// records, selected game and analysis.
void TestSelectionController::eachContextKeepsItsOwnSelection()
{
    writeArchive("Keep", {{"miss20.mis", "x"}, {"a\\german\\x", "x"}, {"a\\french\\x", "x"}});
    cacheGame(*m_settings, "Keep.1000", 2);
    // The second context shares the settings but has its own records, archive component and empty
    // hooks. Only game 1 is copied, so its game 2 has no directory.
    GameState other;
    other.GameRecords[1] = m_games.GameRecords[1];
    ZipComponent otherZip;
    SelectionController second(otherZip, *m_typed, other, {});
    m_controller->select(missionRow("Keep"));
    m_controller->setLanguageIndex(1);
    second.select(originalRow(1));
    QCOMPARE(m_games.SelectedGame, quint8(2));
    QCOMPARE(other.SelectedGame, quint8(1));
    QCOMPARE(m_controller->CurrentAnalysis().selectedLanguage(), QString("french"));
    // The second has never analysed a mission, so its current analysis is empty.
    QCOMPARE(second.CurrentAnalysis().misfile, QString());
    QCOMPARE(other.GameRecords[2].gameDir, QString());
    second.select(missionRow("Keep"));
    // Each controller keeps its own language index: the second starts at the first item, German.
    QCOMPARE(second.CurrentAnalysis().selectedLanguage(), QString("german"));
    QCOMPARE(m_controller->CurrentAnalysis().selectedLanguage(), QString("french"));
    // The second's game 2 is not configured: nothing to install into there.
    QVERIFY(!second.lastAnalysis()->installOnlyEnabled);
    QVERIFY(m_controller->lastAnalysis()->installOnlyEnabled);
}

void TestSelectionController::voteUrl_data()
{
    QTest::addColumn<QString>("setting"); // "-": absent
    QTest::addColumn<QString>("url");     // empty: no page
    // "-" means the setting is never written; an empty url means no vote page.
    QTest::newRow("absent") << "-"
                            << "";
    QTest::newRow("empty") << ""
                           << "";
    // A bare host gets https and the path /thief/vote; an explicit http scheme and port are kept.
    QTest::newRow("host") << "votes.example.org"
                          << "https://votes.example.org/thief/vote";
    QTest::newRow("host and port over http") << "http://votes.example.org:8080/"
                                             << "http://votes.example.org:8080/thief/vote";
    // Anything beyond a scheme, host and port is refused: paths, user information, other schemes
    // and blanks all give an empty URL.
    QTest::newRow("a path is refused") << "example.org/evil?x=1"
                                       << "";
    QTest::newRow("user information is refused") << "me@example.org"
                                                 << "";
    QTest::newRow("another scheme is refused") << "file:///etc/passwd"
                                               << "";
    QTest::newRow("script is refused") << "javascript:alert(1)"
                                       << "";
    QTest::newRow("blank inside is refused") << "ex ample.org"
                                             << "";
}

void TestSelectionController::voteUrl()
{
    QFETCH(QString, setting);
    QFETCH(QString, url);
    if (setting != "-")
        m_settings->WriteString("options", "vote host", setting);
    QCOMPARE(SelectionController::voteUrl(*m_typed).toString(), url);
}

QTEST_GUILESS_MAIN(TestSelectionController)
#include "test_selectioncontroller.moc"
