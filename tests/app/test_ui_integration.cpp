// The main window with its subsystems on real folders: game directories, a mission
// directory with archives built here, the program's own settings and language files.
// Everything is driven through the real controls, headless.

#include "core/ui_fixture.h"
#include "app/mainform_controls.h"

#include "catalogue/listformat.h"
#include "catalogue/missioncolumns.h"
#include "catalogue/missionmetadata.h"
#include "catalogue/ui/questgriddelegate.h"
#include "catalogue/ui/tstringgridex.h"
#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/inifile.h"
#include "app/tmainform.h"
#include "inspection/analysisstate.h"
#include "inspection/backgroundanalysis.h"
#include "installation/gamelaunch.h"
#include "support/recordinglauncher.h"
#include "support/recordingmessageservice.h"
#include "platform/ui/desktopservices.h"
#include "platform/ui/mbapplication.h"
#include "platform/zipcomponent.h"
#include "setup/ui/tsetupdlg.h"

#include "audio_fixtures.h"
#include "installsupport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>
#include <QDragEnterEvent>
#include <QtTest>

#include <memory>

using TestSupport::FixtureMember;
using TestSupport::makeZip;
using TestSupport::writeFile;

namespace {

// Name and title cell of the row that stands for Thief 1 with no mission. The leading blank is
// part of the text, so compare rows against this constant and not against a trimmed literal.
const QString kOriginal1 = QStringLiteral(" Original (Thief 1)");
// The same for Thief 2. With no last selection stored, this row ends up selected at start, so many
// checks begin from it.
const QString kOriginal2 = QStringLiteral(" Original (Thief 2)");

// Two configured games and one mission directory, with the program's files opened on
// a fresh program folder and every message box recorded.
struct Library
{
    // A fresh program folder built on the given language file. The settings file, the window's
    // context and every path below come from it, so it must be built before the other members.
    UiFixture::ProgramFolder program;
    // Keeps each message box the program raises, and takes scripted answers from its answers
    // queue, so no dialog ever blocks.
    RecordingMessageService messages;
    // Declared after messages so that it is built after it and destroyed before it. Swapping the
    // two would hand the scope a pointer to an object not yet built.
    ScopedMessageService scopedMessages{&messages};
    // Records each program start instead of running it, so tests can read the started program's
    // path from starts.
    RecordingLauncher launcher;
    // Follows launcher for the same order-of-construction reason as scopedMessages.
    ScopedLauncher scopedLauncher{&launcher};
    // Game and mission folders, each ending in a slash so that file names can be appended
    // directly.
    QString t1;
    QString t2;
    QString missions;

    // t1Language goes into Thief 1's install.cfg, which lets a test give that game a language
    // other than English. languageFile becomes the program's text table.
    explicit Library(const QByteArray &t1Language = "english",
                     const QByteArray &languageFile = UiFixture::languageFile())
        : program(languageFile)
    {
        // The three folders lie inside the program folder. A mission path such as
        // "..\\outside.txt" seen from thief1 therefore points into the program folder.
        t1 = program.file(QStringLiteral("thief1")) + u'/';
        t2 = program.file(QStringLiteral("thief2")) + u'/';
        missions = program.file(QStringLiteral("fms")) + u'/';
        // Thief 1 gets dromed.exe and Thief 2 none. This is why later checks expect the editor
        // button to be enabled only for Thief 1 selections.
        writeFile(t1 + "thief.exe", "MZ");
        writeFile(t1 + "dromed.exe", "MZ");
        // install.cfg lines end in CRLF as the games write them. Only Thief 1's language can be
        // changed by the constructor argument.
        writeFile(t1 + "install.cfg", "language " + t1Language + "\r\n");
        writeFile(t2 + "thief2.exe", "MZ");
        writeFile(t2 + "install.cfg", "language english\r\n");
        // The mission folder starts empty, so the list holds only the two Original rows until an
        // archive is written.
        QDir().mkpath(missions);
        // Points the program at the two game folders and the one mission folder through the same
        // settings file the window reads at start.
        IniFile &s = settings();
        s.WriteString("options", "thief1dir", t1);
        s.WriteString("options", "thief2dir", t2);
        s.WriteInteger("options", "compression level", 5);
        // Keyed by the mission folder path itself, with "1" as the value.
        s.WriteString("mission directories", missions, "1");
        // Each test that is about the background analysis turns it on: elsewhere rows
        // would change while a test looks at them.
        s.WriteBool("options", "background analysis", false);
    }

    // The settings object of the program folder, shared with the running window, so a write here
    // is seen by the window without a restart.
    IniFile &settings() { return program.settings(); }
    // The game state the window updates on each selection; SelectedGame and GameRecords are read
    // from it.
    GameState &games() { return program.context.games; }

    // Zips members into the mission folder as name.zip and returns the full path. A zip that
    // cannot be written ends the whole run with qFatal, because no later check would mean
    // anything.
    QString archive(const QString &name, const QList<FixtureMember> &members) const
    {
        const QString path = missions + name + ".zip";
        if (!makeZip(path, members))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // A Thief 2 mission with a title, notes named like it, sounds and objects, no goals.
    QString keep() const
    {
        // In these tests a .mis holding SKYOBJVAR is analysed as Thief 2 and one without it as
        // Thief 1. The title_20 entry matches the number of miss20.mis.
        return archive("keep", {{"miss20.mis", "header SKYOBJVAR tail"},
                                {"strings\\titles.str", "title_20: \"The Keep\"\r\n"},
                                {"keep.txt", "Notes of the keep"},
                                {"snd\\door.wav", "RIFF"},
                                {"obj\\box.bin", "box"}});
    }
    // A Thief 1 mission with a map and goals and rich-text notes.
    QString bank() const
    {
        // Without titles.str, the info line of this mission shows a language text in place of a
        // quoted title. The rtf notes show as plain "Bank notes".
        return archive("bank", {{"mission.mis", "nothing of the other game"},
                                {"intrface\\map.pcx", "pcx"},
                                {"strings\\goals.str", "goal"},
                                {"bank.rtf", "{\\rtf1\\ansi Bank notes\\par}"}});
    }
};

// The window as the program starts it: language table, shown, the list built in full.
std::unique_ptr<Tmainform> startWindow(Library &lib)
{
    // Steps in the program's start order: text table, size, show, wait for exposure, then a full
    // rebuild. Until the rebuild nothing is selected, and the buttons stay disabled.
    auto f = std::make_unique<Tmainform>(lib.program.context);
    f->LoadLanguageTable();
    f->resize(900, 640);
    f->show();
    // Only a warning: offscreen windows are normally exposed, and a later check on geometry would
    // show the failure more precisely.
    if (!QTest::qWaitForWindowExposed(f.get()))
        qWarning("window not exposed");
    f->RebuildMissionList(false);
    return f;
}

// Grid row 0 is the header, so data rows run from 1 to RowCount()-1. A return of 0 means no row
// has that name, and callers compare against 0 for "gone".
int rowNamed(const TStringGridEx &g, const QString &name)
{
    for (int r = 1; r < g.RowCount(); ++r)
        if (g.Cells(MissionColumn::Name, r) == name)
            return r;
    return 0;
}

// Data rows only, in display order. This is what sort and filter checks compare.
QStringList column(const TStringGridEx &g, int c)
{
    QStringList out;
    for (int r = 1; r < g.RowCount(); ++r)
        out << g.Cells(c, r);
    return out;
}

// A left click with the mouse on a data row of the list.
void clickRow(Tmainform &f, int row)
{
    const UiFixture::MainControls c(f);
    TStringGridEx *g = c.QuestGrid;
    // Grid rows count from 1 and model rows from 0, hence row - 1. The Name column is used because
    // it always has text.
    const QModelIndex at = g->model()->index(row - 1, MissionColumn::Name);
    // Scrolling first makes visualRect describe a place on the viewport. For a row outside the
    // view the click would otherwise land on another row or on nothing.
    g->scrollTo(at);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
}

void clickRowNamed(Tmainform &f, const QString &name)
{
    const UiFixture::MainControls c(f);
    const int row = rowNamed(*c.QuestGrid, name);
    // A failed QVERIFY2 records the failure and returns from this helper only. The calling test
    // then goes on to its next check, which fails on the unchanged selection.
    QVERIFY2(row > 0, qPrintable(name));
    clickRow(f, row);
}

QString currentName(const Tmainform &f)
{
    const UiFixture::MainControls c(f);
    // Reads the name of the grid's current row, which is the row last selected by click, key or
    // rebuild.
    return c.QuestGrid->Cells(MissionColumn::Name, c.QuestGrid->Row());
}

// A right click on a data row, as the window system reports it: the press, then the
// context menu event the platform makes of it.
void rightClickRowNamed(Tmainform &f, const QString &name)
{
    const UiFixture::MainControls c(f);
    const int row = rowNamed(*c.QuestGrid, name);
    QVERIFY2(row > 0, qPrintable(name));
    TStringGridEx *g = c.QuestGrid;
    const QModelIndex at = g->model()->index(row - 1, MissionColumn::Name);
    g->scrollTo(at);
    const QPoint pos = g->visualRect(at).center();
    // The press comes first so the grid sees the button as a real click would leave it. The
    // hand-made QContextMenuEvent follows, because a synthetic press alone opens no menu.
    QTest::mousePress(g->viewport(), Qt::RightButton, {}, pos);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, g->viewport()->mapToGlobal(pos));
    // The event is sent to the viewport, where the grid's menu handling receives it. The menu
    // stays shown until the test calls hide.
    QApplication::sendEvent(g->viewport(), &menu);
    QTest::mouseRelease(g->viewport(), Qt::RightButton, {}, pos);
}

// A fault injector predicate: returning true makes the write to that path fail. Matching on the
// file name catches every write of the settings file.
bool failSettingsWrites(const QString &path)
{
    return path.endsWith(QLatin1String("MSBSetting.ini"));
}

// The marker file in a game folder. The tests read its first line as the installed archive's path
// and its second as its size, followed by the paths of the installed files.
QStringList markerOf(const QString &gameDir)
{
    return FileAccess::readTextLines(gameDir + "Mossbarrow.Current");
}

bool samePath(const QString &a, const QString &b)
{
    // canonicalFilePath is empty for a file that does not exist. Together with the isEmpty check,
    // two missing files never compare equal.
    return !a.isEmpty() && QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
}

// The window after an installation or removal, also one that failed.
void verifyWindowGivenBack(const Tmainform &f)
{
    // Checks that the window was given back in every way: enabled again, no busy cursor left, the
    // progress bar hidden, and the install-only button disabled.
    const UiFixture::MainControls c(f);
    QVERIFY(f.isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!c.ProgressBar->isVisible());
    QVERIFY(!c.installonlybutton->isEnabled());
}

} // namespace

class TestUiIntegration : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function, also a failed one. It resets the global file-access injector
    // and the desktop opener so they cannot reach the next test.
    void cleanup();

    void startShowsOriginalRowsAndMissions();
    void buttonsWaitForASelection();
    void missionRowShowsItsAnalysis();
    void sameRowTwiceRunsOneAnalysis();
    void originalRowWithAMissionInstalled();
    void languageChoiceReachesTheAnalysisState();
    void vanishedArchiveRebuildsTheList();
    void finishedBoxWritesSettingAndColumn();
    void rightClickSetsTheGame();
    void headerClickSortsAndKeepsTheSelection();
    void drawnTextsFitTheirColumns();
    void titleColumnFillsTheListWidth();
    void htmlNotesShowPicturesOfTheirArchive();
    void columnChoiceSavedOnClose();
    void clickHandlerBackAfterAnError();
    void voteButtonOpensOnlyAConfiguredHost();
    void setupOkRelocatesResourcesAndRebuilds();
    void setupLanguageRecaptionsTheWindow();
    void setupLanguageReachesTheInfoPanelAtOnce();
    void filterKeepsMatchingRowsAndOriginals();
    void doubleClickAndEnterPlay();
    void rowMenuActsOnItsRow();
    void installedMissionIsMarkedAndStatusSaysWhatWasDone();
    void droppedArchiveIsCopiedAndSelected();
    void backgroundAnalysisUpdatesRowsInPlace();
    void backgroundAnalysisStopsForCloseAndInstall();

    void playInstallsAndTheOriginalRowRestores();
    void installOnlyOnTheInstalledArchiveDoesNothing();
    void mp3MemberEndsAsWav();
    void failedInstallationGivesTheWindowBack_data();
    void failedInstallationGivesTheWindowBack();
    void unwritableSettingsAreReportedAndTheWindowGoesOn_data();
    void unwritableSettingsAreReportedAndTheWindowGoesOn();
};

void TestUiIntegration::cleanup()
{
    FileAccess::setFaultInjector(nullptr);
    DesktopServices::SetOpener(nullptr);
}

void TestUiIntegration::startShowsOriginalRowsAndMissions()
{
    Library lib;
    const QString keep = lib.keep();
    lib.bank();
    // A zip without a .mis and a file not ending in .zip: neither may appear in the list.
    lib.archive("readme", {{"readme.txt", "no mission here"}}); // not a mission archive
    // Written directly, not through archive, so it is not a zip file at all.
    writeFile(lib.missions + "broken.zip.bak", "x");
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    TStringGridEx &g = *c.QuestGrid;

    // The header row plus two Original rows plus keep and bank. Counted this way, the readme zip
    // and the .bak file gave no row.
    QCOMPARE(g.RowCount(), 5);
    // Sorted by title: the Original rows (leading blank) first, then the missions.
    QCOMPARE(column(g, MissionColumn::Title), QStringList({kOriginal1, kOriginal2, "bank", "keep"}));
    const int k = rowNamed(g, "keep");
    // Before any analysis the Kind cell begins with 0 and the title is the archive name. The size
    // is the zip's byte count, and the last two cells are empty.
    QCOMPARE(g.RowTexts(k),
             QStringList({"01", "keep", "keep", lib.missions, QString::number(QFileInfo(keep).size()), "", ""}));
    const int o1 = rowNamed(g, kOriginal1);
    QCOMPARE(g.Cells(MissionColumn::Kind, o1), QStringLiteral("10"));
    QCOMPARE(g.Cells(MissionColumn::Directory, o1), QString());
    QCOMPARE(g.Cells(MissionColumn::Size, o1), QString());
    // Seven headers, one per column, in column order.
    QCOMPARE(g.HeaderTexts(), QStringList({"E78", "E75", "E77", "E79", "E76", "E14", "E80"}));

    // The bar joins a label and the two games' current states with runs of 26 blanks; a blank
    // Original row name adds one more.
    const QString blanks(26, u' ');
    QCOMPARE(c.CurrentBar->text(), "E16" + blanks + "Thief 1:  Original" + blanks + "Thief 2:  Original");
    QCOMPARE(f->windowTitle(), f->ApplicationTitle() + " – E210 2"); // the Original rows not counted

    // No last selection yet: the last Original row is selected and shown.
    QCOMPARE(currentName(*f), kOriginal2);
    // The "@" default shows the start really wrote the selection rather than leaving it unset.
    QCOMPARE(lib.settings().ReadString("options", "last selection", "@"), kOriginal2);
    QCOMPARE(lib.games().SelectedGame, quint8(2));
    QVERIFY(c.OrigPanel->isVisible());
    // The cover panel's text for an Original row: two language texts joined by a newline.
    QCOMPARE(c.questmemo->toPlainText(), QStringLiteral("E34\nE35"));
    QVERIFY(c.playbutton->isEnabled());
    QVERIFY(!c.installonlybutton->isEnabled()); // nothing installed in Thief 2
    QVERIFY(!c.dromedbutton->isEnabled());      // no editor in Thief 2
    QVERIFY(lib.messages.shown.isEmpty());

    // Thief 1 has its editor.
    clickRowNamed(*f, kOriginal1);
    // Selecting the Thief 1 row switches the game, and with dromed.exe present, the editor button
    // becomes enabled.
    QCOMPARE(lib.games().SelectedGame, quint8(1));
    QVERIFY(c.dromedbutton->isEnabled());
}

void TestUiIntegration::buttonsWaitForASelection()
{
    Library lib;
    // Built without startWindow: no text table and no rebuild. This shows what the window offers
    // before any selection exists.
    Tmainform f(lib.program.context);
    const UiFixture::MainControls c(f);
    f.show();
    for (QToolButton *b : {c.playbutton, c.dromedbutton, c.installonlybutton})
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    // The first full rebuild selects a row, and only that enables the play button.
    f.RebuildMissionList(false);
    QVERIFY(c.playbutton->isEnabled());
}

void TestUiIntegration::missionRowShowsItsAnalysis()
{
    Library lib;
    lib.keep();
    lib.bank();
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);

    clickRowNamed(*f, "keep");
    QCOMPARE(currentName(*f), QStringLiteral("keep"));
    QCOMPARE(lib.games().SelectedGame, quint8(2));
    QVERIFY(!c.OrigPanel->isVisible());
    // The game found by the analysis and the title from titles.str, quoted.
    QCOMPARE(c.Questinfo->text(), QStringLiteral("Thief 2 : \"The Keep\""));
    QCOMPARE(c.questmemo->toPlainText(), QStringLiteral("Notes of the keep"));
    // The analysis named its phase for the progress display of the window's context.
    QCOMPARE(lib.program.context.archiveProgress.progressprefix, QStringLiteral("E71"));
    QVERIFY(c.soundscheck->isChecked());
    QVERIFY(c.objectscheck->isChecked());
    QVERIFY(!c.goalscheck->isChecked());
    QVERIFY(!c.mapcheck->isChecked());
    // The remarks about the mission's contents. The bank mission below has none, so its label is
    // empty and its caption hidden.
    QCOMPARE(c.noteslabel->text(), QStringLiteral("E32\n"));
    QVERIFY(c.NotesCaption->isVisible());
    QVERIFY(!c.LanguageCombo->isVisible());
    QVERIFY(c.playbutton->isEnabled());
    QVERIFY(c.installonlybutton->isEnabled());
    QVERIFY(!c.dromedbutton->isEnabled());
    // The analysis found the .mis member by name, and its number from that name: miss20.mis gives
    // 20.
    QCOMPARE(f->selection().CurrentAnalysis().misfile, QStringLiteral("miss20.mis"));
    QCOMPARE(f->selection().CurrentAnalysis().missnumber, quint8(20));
    // A newly scanned row shows the game and title just found.
    const int k = c.QuestGrid->Row();
    QCOMPARE(c.QuestGrid->Cells(MissionColumn::Kind, k), QStringLiteral("21"));
    // The settings file hands the stored quoted title back bare.
    QCOMPARE(c.QuestGrid->Cells(MissionColumn::Title, k), QStringLiteral("The Keep"));

    clickRowNamed(*f, "bank");
    QCOMPARE(lib.games().SelectedGame, quint8(1));
    QCOMPARE(c.Questinfo->text(), QStringLiteral("Thief 1 E47"));
    QCOMPARE(c.questmemo->toPlainText(), QStringLiteral("Bank notes"));
    QVERIFY(c.goalscheck->isChecked());
    QVERIFY(c.mapcheck->isChecked());
    QVERIFY(!c.soundscheck->isChecked());
    QCOMPARE(c.noteslabel->text(), QString());
    QVERIFY(!c.NotesCaption->isVisible());
    QVERIFY(c.dromedbutton->isEnabled());
    // After analysis bank's Kind begins with 1, as keep's begins with 2.
    QCOMPARE(c.QuestGrid->Cells(MissionColumn::Kind, c.QuestGrid->Row()), QStringLiteral("11"));

    // Back to an Original row: the cover panel and its two texts; no mission installed.
    clickRowNamed(*f, kOriginal1);
    QVERIFY(c.OrigPanel->isVisible());
    // The cover panel fills the whole of Panel3 and hides the mission details under it.
    QCOMPARE(c.OrigPanel->geometry(), c.Panel3->rect());
    QCOMPARE(c.questmemo->toPlainText(), QStringLiteral("E34\nE35"));
    QCOMPARE(c.noteslabel->text(), QString());
    QVERIFY(!c.installonlybutton->isEnabled());
}

void TestUiIntegration::sameRowTwiceRunsOneAnalysis()
{
    Library lib;
    lib.keep();
    lib.bank();
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    clickRowNamed(*f, "keep");
    // The first selection of keep runs one analysis. Clicking the selected row again must not run
    // another.
    QCOMPARE(f->selection().analysisCount(), 1);
    clickRowNamed(*f, "keep");
    QCOMPARE(f->selection().analysisCount(), 1);
    // The keyboard moves the selection like a click does.
    QTest::keyClick(c.QuestGrid, Qt::Key_Up);
    QCOMPARE(currentName(*f), QStringLiteral("bank"));
    QCOMPARE(f->selection().analysisCount(), 2);
    QCOMPARE(c.Questinfo->text(), QStringLiteral("Thief 1 E47"));
}

void TestUiIntegration::originalRowWithAMissionInstalled()
{
    Library lib;
    const QString keep = lib.keep();
    // A hand-written marker in the format markerOf reads: archive path, then size, each followed
    // by CRLF. The start then takes keep as installed in Thief 2.
    QVERIFY(writeFile(lib.t2 + "Mossbarrow.Current",
                      (keep + "\r\n" + QString::number(QFileInfo(keep).size()) + "\r\n").toUtf8()));
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    const QString blanks(26, u' ');
    QCOMPARE(c.CurrentBar->text(), "E16" + blanks + "Thief 1:  Original" + blanks + "Thief 2: keep.zip");
    QCOMPARE(currentName(*f), kOriginal2);
    // The start selected the Original row of Thief 2, and that row can now remove the installed
    // mission.
    QVERIFY(c.installonlybutton->isEnabled()); // the Original row would remove the mission
    // The installed archive itself cannot be installed again.
    clickRowNamed(*f, "keep");
    QVERIFY(!c.installonlybutton->isEnabled());
    QVERIFY(c.playbutton->isEnabled());
}

void TestUiIntegration::languageChoiceReachesTheAnalysisState()
{
    // Thief 1 is installed in German, and the archive offers only English and French folders.
    Library lib("german");
    lib.archive("lang",
                {{"miss5.mis", "m"}, {"intrface\\english\\goals.str", "e"}, {"intrface\\french\\goals.str", "f"}});
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    clickRowNamed(*f, "lang");
    QCOMPARE(lib.games().SelectedGame, quint8(1));
    QVERIFY(c.LanguageCombo->isVisible());
    QCOMPARE(c.LanguageCombo->count(), 2);
    // The box names the languages; the folders stay what is installed.
    QCOMPARE(c.LanguageCombo->currentText(), QStringLiteral("E320"));
    QCOMPARE(c.LanguageCombo->itemText(1), QStringLiteral("E322"));
    // The item data holds the folder name, while the visible text is a language text.
    QCOMPARE(c.LanguageCombo->currentData().toString(), QStringLiteral("english"));
    QCOMPARE(f->selection().CurrentAnalysis().selectedLanguage(), QStringLiteral("english"));
    QCOMPARE(c.noteslabel->text(), QStringLiteral("E29\n\nE30\n\nE33\n"));
    // A change of the box alone sets the analysis state's language, without a new selection of the
    // row.
    c.LanguageCombo->setCurrentIndex(1);
    QCOMPARE(f->selection().CurrentAnalysis().selectedLanguage(), QStringLiteral("french"));
    // Another archive without language folders empties the box.
    lib.keep();
    // keep was written after the start, so a rebuild is needed before it has a row to click.
    f->RebuildMissionList(false);
    clickRowNamed(*f, "keep");
    QVERIFY(!c.LanguageCombo->isVisible());
    QCOMPARE(c.LanguageCombo->count(), 0);
    QCOMPARE(f->selection().CurrentAnalysis().selectedLanguage(), QString());
}

void TestUiIntegration::vanishedArchiveRebuildsTheList()
{
    Library lib;
    lib.keep();
    const QString bank = lib.bank();
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    QCOMPARE(c.QuestGrid->RowCount(), 5);
    clickRowNamed(*f, "keep");
    QVERIFY(QFile::remove(bank));
    clickRowNamed(*f, "bank");
    // Clicking the vanished archive reports it once, with its full path, and removes its row.
    QCOMPARE(lib.messages.texts(), QStringList({"E36 " + bank}));
    QCOMPARE(c.QuestGrid->RowCount(), 4);
    QCOMPARE(rowNamed(*c.QuestGrid, "bank"), 0);
    QCOMPARE(f->windowTitle(), f->ApplicationTitle() + " – E210 1");
    // The rebuild selected the last selection without running the handler: the panel
    // still shows what it showed, and the row handled last is the vanished one.
    QCOMPARE(currentName(*f), kOriginal2);
    // lastRowKey is the mission folder plus the name without .zip, so it still names the row
    // removed.
    QCOMPARE(f->selection().lastRowKey(), lib.missions + "bank");
    QVERIFY(!c.OrigPanel->isVisible());
    QCOMPARE(c.Questinfo->text(), QStringLiteral("Thief 2 : \"The Keep\""));
    QCOMPARE(f->selection().analysisCount(), 1);
    // The handler is attached again: the next click runs it.
    QVERIFY(c.QuestGrid->OnClick);
    clickRowNamed(*f, kOriginal2);
    QVERIFY(c.OrigPanel->isVisible());
    clickRowNamed(*f, "keep");
    QCOMPARE(f->selection().analysisCount(), 2);
    QCOMPARE(c.Questinfo->text(), QStringLiteral("Thief 2 : \"The Keep\""));
}

void TestUiIntegration::rightClickSetsTheGame()
{
    Library lib;
    lib.keep();
    lib.bank();
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    clickRowNamed(*f, "keep");
    QCOMPARE(lib.games().SelectedGame, quint8(2));
    // Counted here so the checks below show which menu actions ran an analysis and which did not.
    const int analysesBefore = f->selection().analysisCount();

    // The selected mission: the menu ticks its game; choosing the other one is kept and
    // the panel follows at once.
    rightClickRowNamed(*f, "keep");
    // gameMenuOffered is a fixture check that the row menu was shown with its game submenu.
    QVERIFY(c.gameMenuOffered());
    QCOMPARE(c.GameMenuThief1->text(), QStringLiteral("E82"));
    QVERIFY(!c.GameMenuThief1->isChecked());
    QVERIFY(c.GameMenuThief2->isChecked());
    QCOMPARE(currentName(*f), QStringLiteral("keep")); // a right click selects nothing
    // Choosing Thief 1 for the selected keep row changes its Kind cell, the selected game and the
    // info line, and runs one more analysis.
    c.GameMenuThief1->trigger();
    // The menu is a popup left open by the right click; hiding it keeps the next right click from
    // landing on it.
    c.RowMenu->hide();
    const int keep = rowNamed(*c.QuestGrid, "keep");
    QCOMPARE(c.QuestGrid->Cells(MissionColumn::Kind, keep), QStringLiteral("11"));
    QCOMPARE(lib.games().SelectedGame, quint8(1));
    QCOMPARE(c.Questinfo->text(), QStringLiteral("Thief 1 : \"The Keep\""));
    QCOMPARE(f->selection().analysisCount(), analysesBefore + 1);
    // A mission's settings section is its archive name without .zip, a dot, and the zip's size in
    // bytes; the chosen game is stored there.
    const QString section = "keep." + QString::number(QFileInfo(lib.missions + "keep.zip").size());
    QCOMPARE(lib.settings().ReadInteger(section, "chosen game", 0), 1);

    // Another row than the selected one: only its row and its section change.
    rightClickRowNamed(*f, "bank");
    QVERIFY(c.gameMenuOffered());
    // Never analysed yet: no game to tick.
    QVERIFY(!c.GameMenuThief1->isChecked() && !c.GameMenuThief2->isChecked());
    c.GameMenuThief2->trigger();
    c.RowMenu->hide();
    QCOMPARE(c.QuestGrid->Cells(MissionColumn::Kind, rowNamed(*c.QuestGrid, "bank")), QStringLiteral("21"));
    QCOMPARE(currentName(*f), QStringLiteral("keep"));
    QCOMPARE(lib.games().SelectedGame, quint8(1));
    // Choosing a game for a row that is not selected changes only that row: no analysis, and the
    // selected game stays Thief 1.
    QCOMPARE(f->selection().analysisCount(), analysesBefore + 1);
    clickRowNamed(*f, "bank");
    QCOMPARE(lib.games().SelectedGame, quint8(2));

    // The choice outlives the window: a new start shows it.
    f.reset();
    f = startWindow(lib);
    const UiFixture::MainControls again(*f);
    QCOMPARE(again.QuestGrid->Cells(MissionColumn::Kind, rowNamed(*again.QuestGrid, "keep")), QStringLiteral("11"));
    QCOMPARE(again.QuestGrid->Cells(MissionColumn::Kind, rowNamed(*again.QuestGrid, "bank")), QStringLiteral("21"));

    // An Original row has no game to change.
    rightClickRowNamed(*f, kOriginal1);
    // For an Original row the game submenu's action is hidden, not disabled.
    QVERIFY(!again.GameMenu->menuAction()->isVisible());
    again.RowMenu->hide();

    // The menu key opens the menu for the current row.
    clickRowNamed(*f, "keep");
    // A keyboard context event has no mouse position. The grid must use its current row, which the
    // click above made keep.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), again.QuestGrid->mapToGlobal(QPoint()));
    QApplication::sendEvent(again.QuestGrid->viewport(), &key);
    QVERIFY(again.gameMenuOffered());
    // keep is shown ticked for Thief 1, the choice made through the menu before the restart.
    QVERIFY(again.GameMenuThief1->isChecked());
    again.RowMenu->hide();
}

void TestUiIntegration::finishedBoxWritesSettingAndColumn()
{
    Library lib;
    lib.keep();
    lib.bank();
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    clickRowNamed(*f, "keep");
    // Taken from the window itself, so the check uses whatever name the window computes for the
    // row.
    const QString section = f->MissionSectionName(c.QuestGrid->Row());
    QVERIFY(!c.finished->isChecked());
    // A point six pixels from the left edge at mid height lies inside the check box widget.
    QTest::mouseClick(c.finished, Qt::LeftButton, {}, QPoint(6, c.finished->height() / 2));
    QVERIFY(c.finished->isChecked());
    // The finished box writes "1" into the mission's section and puts "F" into its Finished cell
    // at once.
    QCOMPARE(lib.settings().ReadString(section, "finished", ""), QStringLiteral("1"));
    QCOMPARE(c.QuestGrid->Cells(MissionColumn::Finished, c.QuestGrid->Row()), QStringLiteral("F"));

    // Showing the mark of another row, and of this one again, writes nothing.
    clickRowNamed(*f, "bank");
    QVERIFY(!c.finished->isChecked());
    // Written behind the window's back; the box must show it when keep is selected again.
    lib.settings().WriteString(section, "finished", "1");
    // The file is read before the three selections, to prove that showing a mark makes no write.
    const QByteArray before = TestSupport::readFile(lib.program.file("MSBSetting.ini"));
    clickRowNamed(*f, "keep");
    QVERIFY(c.finished->isChecked());
    clickRowNamed(*f, kOriginal1);
    QVERIFY(!c.finished->isChecked());
    // Counting "finished" in the raw file would show any extra key written by the selections.
    QCOMPARE(TestSupport::readFile(lib.program.file("MSBSetting.ini")).count("finished"), before.count("finished"));

    clickRowNamed(*f, "keep");
    QTest::mouseClick(c.finished, Qt::LeftButton, {}, QPoint(6, c.finished->height() / 2));
    // Unticking stores "0" rather than removing the key, and empties the Finished cell.
    QCOMPARE(lib.settings().ReadString(section, "finished", ""), QStringLiteral("0"));
    QCOMPARE(c.QuestGrid->Cells(MissionColumn::Finished, c.QuestGrid->Row()), QString());
}

void TestUiIntegration::headerClickSortsAndKeepsTheSelection()
{
    Library lib;
    lib.keep();
    lib.bank();
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    TStringGridEx &g = *c.QuestGrid;
    clickRowNamed(*f, "keep");
    QHeaderView *h = g.horizontalHeader();
    // Clicks the middle of the header section of column c, in header viewport coordinates.
    const auto clickHeader = [&](int c) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2));
    };
    clickHeader(MissionColumn::Size);
    QCOMPARE(g.SortIndex, int(MissionColumn::Size));
    QStringList sizes = column(g, MissionColumn::Size);
    // The Original rows have no size. Their empty cells sort before both mission sizes, which are
    // compared as numbers.
    QCOMPARE(sizes.mid(0, 2), QStringList({"", ""}));
    QVERIFY(sizes[2].toLongLong() <= sizes[3].toLongLong());
    QCOMPARE(currentName(*f), QStringLiteral("keep"));
    clickHeader(MissionColumn::Size);
    QCOMPARE(g.SortDirection, TStringGridEx::Descending);
    // The second click reverses the order completely, so the Original rows end up last.
    std::reverse(sizes.begin(), sizes.end());
    QCOMPARE(column(g, MissionColumn::Size), sizes);
    QCOMPARE(currentName(*f), QStringLiteral("keep"));
    // Sorting moves rows without selecting any again, so no new analysis runs.
    QCOMPARE(f->selection().analysisCount(), 1);
}

void TestUiIntegration::filterKeepsMatchingRowsAndOriginals()
{
    Library lib;
    // Writes each archive's section as a finished analysis would leave it: game, game rule, quoted
    // title and finished mark. Filtering by game and title then works without any analysis.
    const auto known = [&](const QString &path, int game, const QString &title, bool finished) {
        const QString section = QFileInfo(path).completeBaseName() + "." + QString::number(QFileInfo(path).size());
        lib.settings().WriteInteger(section, "type", game);
        lib.settings().WriteInteger(section, "game rule", 2);
        lib.settings().WriteString(section, "title", '"' + title + '"');
        lib.settings().WriteBool(section, "finished", finished);
    };
    known(lib.keep(), 2, "The Keep", true);
    known(lib.bank(), 1, "First Bank", false);
    // The title has an ö, so the typed "schonau" below shows that the filter matches it without
    // the accent.
    known(lib.archive("burg", {{"miss20.mis", "x"}}), 2, QString::fromUtf8("Die Burg Schönau"), false);
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    TStringGridEx &g = *c.QuestGrid;
    // The filter controls are found by object name, because the fixture's control list does not
    // cover them.
    auto *edit = f->findChild<QLineEdit *>("FilterEdit");
    auto *game = f->findChild<QComboBox *>("FilterGame");
    auto *finished = f->findChild<QComboBox *>("FilterFinished");
    QVERIFY(edit && game && finished);
    const auto shownNames = [&] {
        QStringList out;
        for (int r = 1; r < g.RowCount(); ++r)
            if (!g.isRowHidden(r - 1))
                out << g.Cells(MissionColumn::Name, r);
        out.sort();
        return out;
    };
    QCOMPARE(f->windowTitle(), f->ApplicationTitle() + " – E210 3");

    // Ctrl+F takes the focus to the box; the typed words keep only what they name.
    QApplication::setActiveWindow(f.get());
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    g.setFocus();
    QTest::keyClick(f.get(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(edit->hasFocus());
    QTest::keyClicks(edit, "schonau");
    // The Original rows are never hidden by the filter.
    QCOMPARE(shownNames(), QStringList({kOriginal1, kOriginal2, "burg"}));
    // The title now shows the shown missions over all missions, 1 of 3, in place of the plain
    // count.
    QCOMPARE(f->windowTitle(), f->ApplicationTitle() + " – E211 1/3");
    // Sorting keeps the filter on the rows it hides.
    g.headerReleased(MissionColumn::Name);
    QCOMPARE(shownNames(), QStringList({kOriginal1, kOriginal2, "burg"}));
    // Esc empties the box: every row is back.
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(edit->text().isEmpty());
    QCOMPARE(shownNames().size(), 5);
    QCOMPARE(f->windowTitle(), f->ApplicationTitle() + " – E210 3");

    // The game and the finished mark.
    game->setCurrentIndex(2);
    QCOMPARE(shownNames(), QStringList({kOriginal1, kOriginal2, "burg", "keep"}));
    finished->setCurrentIndex(1);
    QCOMPARE(shownNames(), QStringList({kOriginal1, kOriginal2, "keep"}));
    // Item 1 of the game box is Thief 1. Bank is not finished, so no mission is left, shown as 0/3
    // in the title.
    game->setCurrentIndex(1);
    QCOMPARE(shownNames(), QStringList({kOriginal1, kOriginal2}));
    QCOMPARE(f->windowTitle(), f->ApplicationTitle() + " – E211 0/3");
    // Item 2 of the finished box keeps the unfinished missions; of the Thief 1 ones that is bank.
    finished->setCurrentIndex(2);
    QCOMPARE(shownNames(), QStringList({kOriginal1, kOriginal2, "bank"}));
    // A rebuild keeps the filter.
    f->RebuildMissionList(false);
    QCOMPARE(shownNames(), QStringList({kOriginal1, kOriginal2, "bank"}));
    // The choices are as wide as their texts.
    for (QComboBox *box : {game, finished})
        for (int i = 0; i < box->count(); ++i)
            QVERIFY(box->width() >= box->fontMetrics().horizontalAdvance(box->itemText(i)));
    // The three controls stand left to right without overlapping.
    QVERIFY(edit->geometry().right() < game->geometry().left());
    QVERIFY(game->geometry().right() < finished->geometry().left());
}

void TestUiIntegration::doubleClickAndEnterPlay()
{
    Library lib;
    lib.keep();
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    TStringGridEx &g = *c.QuestGrid;
    // An Original row without a mission installed plays the game.
    const int keep = rowNamed(g, "keep");
    const QModelIndex at = g.model()->index(keep - 1, MissionColumn::Name);
    const QPoint pos = g.visualRect(at).center();
    // A single click first selects keep, so the double click then acts on a mission row.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, pos);
    // A double click installs keep into Thief 2 and starts thief2.exe through the launcher.
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, pos);
    QCOMPARE(lib.launcher.starts.size(), 1);
    QVERIFY(samePath(lib.launcher.starts[0].program, lib.t2 + "thief2.exe"));
    // GameRecords is indexed by game number, so [2] is Thief 2.
    QVERIFY(samePath(lib.games().GameRecords[2].installedArchive, lib.missions + "keep.zip"));
    // Enter on the selected row does the same; a right double click does nothing.
    QTest::keyClick(&g, Qt::Key_Return);
    QCOMPARE(lib.launcher.starts.size(), 2);
    QTest::mouseDClick(g.viewport(), Qt::RightButton, {}, pos);
    QCOMPARE(lib.launcher.starts.size(), 2);
}

void TestUiIntegration::rowMenuActsOnItsRow()
{
    Library lib;
    lib.keep();
    lib.bank();
    QStringList opened;
    // Replaces the desktop's URL opener for this test; cleanup puts it back.
    DesktopServices::SetOpener([&](const QString &url) { opened << url; });
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    TStringGridEx &g = *c.QuestGrid;
    auto *menu = f->findChild<QMenu *>("RowMenu");
    const auto item = [&](const char *name) { return f->findChild<QAction *>(name); };
    clickRowNamed(*f, "keep");

    // The selected row: what its buttons offer.
    rightClickRowNamed(*f, "keep");
    QVERIFY(menu->isVisible());
    // For the selected row the menu items follow the toolbar buttons exactly.
    QCOMPARE(item("RowMenuPlay")->isEnabled(), c.playbutton->isEnabled());
    QCOMPARE(item("RowMenuDromed")->isEnabled(), c.dromedbutton->isEnabled());
    QCOMPARE(item("RowMenuInstallOnly")->isEnabled(), c.installonlybutton->isEnabled());
    QVERIFY(!item("RowMenuFinished")->isChecked());
    item("RowMenuCopyPath")->trigger();
    menu->hide();
    // The clipboard gets the archive's full path with native separators.
    QCOMPARE(QGuiApplication::clipboard()->text(), QDir::toNativeSeparators(lib.missions + "keep.zip"));

    // Another row: its folder, its finished mark, and nothing selected by the menu alone.
    rightClickRowNamed(*f, "bank");
    // bank was never analysed, so its game is not known and the editor cannot be offered.
    QVERIFY(item("RowMenuDromed")->isEnabled() == false); // its game is not known yet
    item("RowMenuOpenFolder")->trigger();
    // The folder is handed to the opener as a file URL of the mission folder.
    QCOMPARE(opened, QStringList{QUrl::fromLocalFile(QDir::toNativeSeparators(lib.missions)).toString()});
    // The menu is opened again, because triggering an action above may have closed it.
    rightClickRowNamed(*f, "bank");
    QVERIFY(!item("RowMenuFinished")->isChecked());
    // Sets the finished mark of the menu's row, bank, and not of the selected row keep.
    item("RowMenuFinished")->trigger(); // ticks it, as a click on it does
    menu->hide();
    QCOMPARE(currentName(*f), QStringLiteral("keep"));
    const QString bankSection = "bank." + QString::number(QFileInfo(lib.missions + "bank.zip").size());
    QVERIFY(lib.settings().ReadBool(bankSection, "finished", false));
    QCOMPARE(g.Cells(MissionColumn::Finished, rowNamed(g, "bank")), QStringLiteral("F"));
    QVERIFY(!c.finished->isChecked()); // the box shows the selected row's mark

    // Play on another row selects it first, then plays it as the button does.
    rightClickRowNamed(*f, "bank");
    item("RowMenuPlay")->trigger();
    menu->hide();
    QCOMPARE(currentName(*f), QStringLiteral("bank"));
    QCOMPARE(lib.launcher.starts.size(), 1);
    // Play from the menu selected bank first, and its analysis made it a Thief 1 mission, so
    // thief.exe was started.
    QVERIFY(samePath(lib.launcher.starts[0].program, lib.t1 + "thief.exe"));

    // An Original row: no folder, no path, no game.
    rightClickRowNamed(*f, kOriginal2);
    QVERIFY(menu->isVisible());
    QVERIFY(!item("RowMenuOpenFolder")->isEnabled());
    QVERIFY(!item("RowMenuCopyPath")->isEnabled());
    QVERIFY(!c.GameMenu->menuAction()->isVisible());
    menu->hide();
}

void TestUiIntegration::installedMissionIsMarkedAndStatusSaysWhatWasDone()
{
    Library lib;
    lib.keep();
    lib.bank();
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    TStringGridEx &g = *c.QuestGrid;
    // The grid's delegate must be a QuestGridDelegate and have a RowEmphasised callback, or the
    // checks below could not run.
    auto *delegate = qobject_cast<QuestGridDelegate *>(g.itemDelegate());
    QVERIFY(delegate && delegate->RowEmphasised);
    // RowEmphasised takes a model row, so the grid row from rowNamed is reduced by one.
    const auto marked = [&](const QString &name) { return delegate->RowEmphasised(rowNamed(g, name) - 1); };
    // Nothing installed: the Original rows are what the games hold.
    QVERIFY(marked(kOriginal1) && marked(kOriginal2));
    QVERIFY(!marked("keep") && !marked("bank"));

    clickRowNamed(*f, "keep");
    f->installonlybuttonClick();
    QVERIFY(marked("keep") && !marked(kOriginal2) && marked(kOriginal1));
    // The marker holds two lines of archive path and size before the file lines, so its line count
    // minus 2 gives the installed files.
    const int files = int(markerOf(lib.t2).size()) - 2;
    QVERIFY(files > 0);
    // The status text carries the mission's title, the game number and the file count.
    QCOMPARE(c.StatusBar->text(), QStringLiteral("E215 The Keep 2 %1").arg(files));
    // Another language says it in its own words at once, and back.
    lib.program.typedSettings().setLanguageIndex(1);
    QCOMPARE(c.StatusBar->text(), QStringLiteral("D215"));
    lib.program.typedSettings().setLanguageIndex(0);
    QCOMPARE(c.StatusBar->text(), QStringLiteral("E215 The Keep 2 %1").arg(files));
    // The mark moves with the next installation in the same game.
    SetChosenGame(lib.program.typedSettings(), "bank." + QString::number(QFileInfo(lib.missions + "bank.zip").size()),
                  2);
    f->RebuildMissionList(false);
    clickRowNamed(*f, "bank");
    f->playbuttonClick();
    // Installing bank into the same game moves the mark from keep to bank.
    QVERIFY(marked("bank") && !marked("keep"));
    QVERIFY(c.StatusBar->text().contains("E217 bank 2"));
    // The removal.
    clickRowNamed(*f, kOriginal2);
    // Install-only on the Original row removes bank, and the mark goes back to that row.
    f->installonlybuttonClick();
    QVERIFY(marked(kOriginal2) && !marked("bank"));
    QCOMPARE(c.StatusBar->text(), QStringLiteral("E216 2"));
}

void TestUiIntegration::droppedArchiveIsCopiedAndSelected()
{
    Library lib;
    lib.keep();
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    // The window must accept drops at all, or no drop event would reach it.
    QVERIFY(f->acceptDrops());
    const QString downloads = lib.program.file("downloads") + "/";
    QDir().mkpath(downloads);
    QVERIFY(makeZip(downloads + "bell.zip", {{"miss20.mis", "x"}}));
    QVERIFY(makeZip(downloads + "keep.zip", {{"miss20.mis", "new keep"}}));
    writeFile(downloads + "notes.txt", "not an archive");
    const auto drop = [&](const QStringList &files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &file : files)
            urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        const QPoint at = f->rect().center();
        // A drop is simulated as the system delivers it: an enter event that must be accepted,
        // then the drop itself.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(f.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(f.get(), &dropped);
        // The window forces a copy even though a move is offered, so the downloaded file stays
        // where it was.
        QCOMPARE(dropped.dropAction(), Qt::CopyAction);
    };

    // One archive and one text file are dropped together: the archive is copied and the other file
    // ignored.
    drop({downloads + "bell.zip", downloads + "notes.txt"});
    QVERIFY(QFileInfo::exists(lib.missions + "bell.zip"));
    QVERIFY(QFileInfo::exists(downloads + "bell.zip")); // copied, never moved
    QVERIFY(!QFileInfo::exists(lib.missions + "notes.txt"));
    QCOMPARE(currentName(*f), QStringLiteral("bell"));

    // A file of the same name: asked first; no keeps it, yes replaces it.
    lib.messages.answers = {MsgAnswer::No};
    drop({downloads + "keep.zip"});
    QCOMPARE(lib.messages.shown.size(), 1);
    // The question names the file, right after its language text.
    QVERIFY(lib.messages.shown[0].text.startsWith("E218 keep.zip"));
    QVERIFY(TestSupport::readFile(lib.missions + "keep.zip") != TestSupport::readFile(downloads + "keep.zip"));
    lib.messages.answers = {MsgAnswer::Yes};
    drop({downloads + "keep.zip"});
    // With Yes the dropped zip replaces the old one byte for byte, and its row is selected.
    QCOMPARE(TestSupport::readFile(lib.missions + "keep.zip"), TestSupport::readFile(downloads + "keep.zip"));
    QCOMPARE(currentName(*f), QStringLiteral("keep"));
}

void TestUiIntegration::backgroundAnalysisUpdatesRowsInPlace()
{
    Library lib;
    // The Library turns the background analysis off, so this test turns it on again before the
    // window starts.
    lib.settings().WriteBool("options", "background analysis", true);
    lib.keep();
    lib.bank();
    // Titles in the reverse order of the names: the title sort changes as they become known.
    for (int i = 0; i < 40; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Names m00 to m39 with two digits. Every odd i holds SKYOBJVAR, which makes it a Thief 2
        // mission in these tests.
        lib.archive(QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0')),
                    {{"miss20.mis", i % 2 ? "SKYOBJVAR" : "plain"},
                     {"strings\\titles.str", "title_20: \"T" + QByteArray::number(99 - i) + "\"\r\n"}});
    }
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    TStringGridEx &g = *c.QuestGrid;
    BackgroundAnalysis &analysis = f->backgroundAnalysis();
    QVERIFY(analysis.isRunning());
    // A row is selected and the list scrolled while the workers still run; both must survive the
    // rows being updated in place.
    clickRowNamed(*f, "m05");
    g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum() / 2);
    const int scroll = g.verticalScrollBar()->value();
    QVERIFY(scroll > 0);
    // Polls with events processed for up to 60 seconds, which lets the workers' results reach the
    // grid.
    QTRY_VERIFY_WITH_TIMEOUT(!analysis.isRunning(), 60000);

    // Every row knows its game and title; the place in the list is the player's still.
    QCOMPARE(currentName(*f), QStringLiteral("m05"));
    QCOMPARE(g.selectionModel()->selectedRows().size(), 1);
    QCOMPARE(g.selectionModel()->selectedRows().first().row() + 1, g.Row());
    QCOMPARE(g.verticalScrollBar()->value(), scroll);
    // The Kind cell begins with 0 until the row is analysed, so no row may begin with 0 now.
    for (int r = 1; r < g.RowCount(); ++r)
        QVERIFY2(!g.Cells(MissionColumn::Kind, r).startsWith(u'0'), qPrintable(g.Cells(MissionColumn::Name, r)));
    QCOMPARE(g.Cells(MissionColumn::Title, rowNamed(g, "keep")), QStringLiteral("The Keep"));
    QCOMPARE(g.Cells(MissionColumn::Kind, rowNamed(g, "m01")), QStringLiteral("21"));
    // m01 is odd, so it holds SKYOBJVAR (Kind 21), and its title is T(99-1) = T98.
    QCOMPARE(g.Cells(MissionColumn::Title, rowNamed(g, "m01")), QStringLiteral("T98"));
    QStringList titles = column(g, MissionColumn::Title);
    QStringList sorted = titles;
    // A stable sort by upper-case Latin-1 bytes. The grid's title column must already be in that
    // order, so the rows were sorted again as titles arrived.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return a.toUpper().toLatin1() < b.toUpper().toLatin1();
    });
    QCOMPARE(titles, sorted);
    // The status bar showed the progress and is clear again.
    QVERIFY(c.StatusBar->text().isEmpty());
    // A later selection finds everything cached: no extraction, the same title.
    clickRowNamed(*f, "m07");
    // m07 is odd, so it is Thief 2, and its title is T(99-7) = T92. Both come from what the
    // background pass stored.
    QCOMPARE(c.Questinfo->text(), QStringLiteral("Thief 2 : \"T92\""));
}

void TestUiIntegration::backgroundAnalysisStopsForCloseAndInstall()
{
    Library lib;
    lib.settings().WriteBool("options", "background analysis", true);
    lib.keep();
    for (int i = 0; i < 30; ++i)
        lib.archive(QStringLiteral("m%1").arg(i), {{"miss20.mis", QByteArray(200000, 'x')}});
    {
        auto f = startWindow(lib);
        QVERIFY(f->backgroundAnalysis().isRunning());
        clickRowNamed(*f, "keep");
        // Installing stops the background analysis before it touches the game folder.
        f->installonlybuttonClick();
        QVERIFY(!f->backgroundAnalysis().isRunning());
        // The workers may have finished every mission before the installation stopped
        // them: new archives make sure the next rebuild has something to learn.
        for (int i = 0; i < 5; ++i)
            lib.archive(QStringLiteral("n%1").arg(i), {{"miss20.mis", QByteArray(200000, 'x')}});
        // A rebuild starts the workers again if rows are left to analyse, which the n archives
        // make sure of.
        f->RebuildMissionList(false);
        QVERIFY(f->backgroundAnalysis().isRunning());
        // Closing the window stops the workers as well, so none outlives the window.
        f->close();
        QVERIFY(!f->backgroundAnalysis().isRunning());
    }
    // Turned off in the setup: nothing runs after a rebuild.
    lib.settings().WriteBool("options", "background analysis", false);
    auto f = startWindow(lib);
    QVERIFY(!f->backgroundAnalysis().isRunning());
}

void TestUiIntegration::drawnTextsFitTheirColumns()
{
    Library lib;
    // Sizes show as megabytes, wider than the byte counts they are stored as.
    lib.archive("k", {{"miss20.mis", QByteArray(3000, 'x')},
                      {"strings\\titles.str", "title_20: \"A Rather Long Title For A Short Name\"\r\n"}});
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    TStringGridEx &g = *c.QuestGrid;
    const QFontMetrics fm(g.font());
    const int k = rowNamed(g, "k");
    // The stored size is a byte count; the check uses the megabyte text the grid draws.
    const QString mb = ListFormat::FormatMegabytes(g.Cells(MissionColumn::Size, k)).value();
    // Two pixels of margin beyond the drawn text's advance.
    QVERIFY(g.columnWidth(MissionColumn::Size) >= fm.horizontalAdvance(mb) + 2);
    // The title found by the analysis is not cut off.
    clickRowNamed(*f, "k");
    const QString title = g.Cells(MissionColumn::Title, g.Row());
    QCOMPARE(title, QStringLiteral("A Rather Long Title For A Short Name"));
    // The title only becomes known once the row is selected; the column must have widened to fit
    // it.
    QVERIFY(g.columnWidth(MissionColumn::Title) >= fm.horizontalAdvance(title));
}

void TestUiIntegration::titleColumnFillsTheListWidth()
{
    Library lib;
    lib.keep();
    // One character per column in column order, where 0 hides that column. In this string Name is
    // hidden, and the menu toggle below shows it.
    lib.settings().WriteString("options", "columns", "1101011");
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    TStringGridEx &g = *c.QuestGrid;
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    QList<int> measured;
    // Each column's natural width, measured before any resize, is the base for all the checks
    // below.
    for (int col = 0; col < MissionColumn::Count; ++col)
        measured << g.naturalColumnWidth(col);
    const auto total = [&] {
        int sum = 0;
        for (int col = 0; col < MissionColumn::Count; ++col)
            sum += g.isColumnHidden(col) ? 0 : g.columnWidth(col);
        return sum;
    };
    // Filled means the shown columns together are exactly as wide as the viewport, with no slack
    // and no overflow.
    const auto filled = [&] { return total() == g.viewport()->width(); };
    const auto othersKept = [&] {
        for (int col = 0; col < MissionColumn::Count; ++col)
            if (col != MissionColumn::Title && !g.isColumnHidden(col) && g.columnWidth(col) != measured[col])
                return false;
        return true;
    };
    for (const int width : {1000, 1400}) {
        f->resize(width, 500);
        // QTRY waits for the resize to take effect. The message reports both widths if they never
        // meet.
        QTRY_VERIFY2(filled(),
                     qPrintable(QStringLiteral("columns %1, list %2").arg(total()).arg(g.viewport()->width())));
        QVERIFY(othersKept());
        // Only the Title column takes the slack, and never less than its natural width; its
        // natural width itself stays the same.
        QVERIFY(g.columnWidth(MissionColumn::Title) >= measured[MissionColumn::Title]);
        QCOMPARE(g.naturalColumnWidth(MissionColumn::Title), measured[MissionColumn::Title]);
    }
    const int wide = g.columnWidth(MissionColumn::Title);
    // A column shown through the header's menu takes its width from the title, and gives
    // it back when hidden again.
    c.QuestGrid->columnMenu()->actions()[MissionColumn::Name]->trigger();
    QVERIFY(filled());
    QVERIFY(g.columnWidth(MissionColumn::Name) > 0);
    QCOMPARE(g.columnWidth(MissionColumn::Title), wide - g.columnWidth(MissionColumn::Name));
    c.QuestGrid->columnMenu()->actions()[MissionColumn::Name]->trigger();
    QCOMPARE(g.columnWidth(MissionColumn::Title), wide);
    // A rebuild keeps it filled; the choice saved is the columns', not a width.
    f->RebuildMissionList(false);
    QTRY_VERIFY(filled());
    QVERIFY(othersKept());
    // Narrower than the columns need: the title keeps its measured width.
    f->resize(610, 500);
    // In a window narrower than the columns need, the title drops back to its natural width and
    // the list overflows.
    QTRY_COMPARE(g.columnWidth(MissionColumn::Title), measured[MissionColumn::Title]);
    QVERIFY(total() > g.viewport()->width());
    QVERIFY(othersKept());
    QVERIFY(f->close());
    // Closing saves the column choice, which is still the string given at start and not a width.
    QCOMPARE(lib.settings().ReadString("options", "columns", ""), QStringLiteral("1101011"));
}

void TestUiIntegration::htmlNotesShowPicturesOfTheirArchive()
{
    Library lib;
    // A 6×4 picture saved as PNG into memory; the same bytes go into the archive and onto the
    // disk.
    QImage shot(6, 4, QImage::Format_RGB32);
    shot.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    shot.save(&buffer, "PNG");
    // The same picture also lies on the disk beside the archive: only the archive's shows.
    writeFile(lib.missions + "outside.png", png);
    // The page names Pics/Shot.PNG while the member is docs/pics/shot.png, so the picture is found
    // regardless of letter case.
    lib.archive("gallery", {{"miss20.mis", "header SKYOBJVAR tail"},
                            {"Docs/gallery.htm", "<html><body><p>Shot: <img src=\"Pics/Shot.PNG\" alt=\"shot\"> "
                                                 "<img src=\"../../outside.png\" alt=\"outside\"></p></body></html>"},
                            {"docs/pics/shot.png", png}});
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    clickRowNamed(*f, "gallery");
    QTextDocument *doc = c.questmemo->document();
    QList<QSize> pictures;
    // Walks every fragment of the notes document and collects the size of each image it holds as a
    // resource.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                pictures << doc->resource(QTextDocument::ImageResource,
                                          QUrl(it.fragment().charFormat().toImageFormat().name()))
                                .value<QImage>()
                                .size();
    // Exactly one picture was loaded, and it has the archive's 6×4 size.
    QCOMPARE(pictures, QList<QSize>{QSize(6, 4)});
    QVERIFY(c.questmemo->toPlainText().contains("[outside]"));
    // The picture left out raises no message box.
    QVERIFY(lib.messages.shown.isEmpty());
}

void TestUiIntegration::columnChoiceSavedOnClose()
{
    Library lib;
    lib.keep();
    lib.settings().WriteString("options", "columns", "1101111");
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    // "1101111" has its 0 at Name's place, so Name starts hidden.
    QVERIFY(c.QuestGrid->isColumnHidden(MissionColumn::Name));
    // The directory column hidden through the header's menu.
    c.QuestGrid->columnMenu()->actions()[MissionColumn::Directory]->trigger();
    QVERIFY(c.QuestGrid->isColumnHidden(MissionColumn::Directory));
    QVERIFY(f->close());
    // Hiding Directory turns its place in the string to 0 as well: "1100111".
    QCOMPARE(lib.settings().ReadString("options", "columns", ""), QStringLiteral("1100111"));
    // The next start hides the same columns.
    auto g = startWindow(lib);
    const UiFixture::MainControls cg(*g);
    QCOMPARE(g->QuestGridColumnVisibilityText(), QStringLiteral("1100111"));
    QVERIFY(cg.QuestGrid->isColumnHidden(MissionColumn::Directory));
}

void TestUiIntegration::clickHandlerBackAfterAnError()
{
    Library lib;
    lib.keep();
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    const int k = rowNamed(*c.QuestGrid, "keep");
    // Moves the current row without running the click handler, so the handler below runs on keep.
    c.QuestGrid->setRowQuietly(k);
    FileAccess::setFaultInjector(failSettingsWrites);
    // Called directly, so the error from the failing settings write reaches the test instead of a
    // message box.
    QVERIFY_THROWS_EXCEPTION(SettingsWriteError, f->QuestGridClick());
    FileAccess::setFaultInjector(nullptr);
    // The handler detaches OnClick while it runs. It must be attached again even though it left by
    // an exception.
    QVERIFY(c.QuestGrid->OnClick);
    clickRowNamed(*f, kOriginal2);
    QVERIFY(c.OrigPanel->isVisible());
    clickRowNamed(*f, "keep");
    QCOMPARE(c.Questinfo->text(), QStringLiteral("Thief 2 : \"The Keep\""));
}

void TestUiIntegration::voteButtonOpensOnlyAConfiguredHost()
{
    Library lib;
    QStringList opened;
    DesktopServices::SetOpener([&](const QString &url) { opened << url; });
    Tmainform f(lib.program.context);
    const UiFixture::MainControls c(f);
    // With no vote host in the settings nothing is opened.
    f.VoteButtonClick();
    QVERIFY(opened.isEmpty());
    lib.settings().WriteString("options", "vote host", "votes.example.net");
    f.VoteButtonClick();
    // With a host set, the opened address is built as https with that host and a fixed path.
    QCOMPARE(opened, QStringList({"https://votes.example.net/thief/vote"}));
    // The vote button itself is never visible in the window.
    QVERIFY(!c.VoteButton->isVisibleTo(&f));
}

void TestUiIntegration::setupOkRelocatesResourcesAndRebuilds()
{
    Library lib;
    // An .osm file, a .crf in the game folder and a resname_base line in install.cfg. The setup's
    // OK asks whether to move the resources; the recorder answers Yes.
    writeFile(lib.t1 + "convict.osm", "x");
    writeFile(lib.t1 + "art.crf", "resources");
    writeFile(lib.t1 + "install.cfg", "language english\r\nresname_base c:\\thief\\\r\n");
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    // Header and two Original rows, since no archive exists yet.
    QCOMPARE(c.QuestGrid->RowCount(), 3);
    lib.keep(); // arrives while the program runs
    lib.messages.answers = {MsgAnswer::Yes};
    bool okPressed = false;
    // The setup dialog runs its own event loop inside the click below. A zero-time timer fires
    // inside that loop, finds the dialog as the active modal widget and presses OK.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TSetupDlg *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
        okPressed = true;
    });
    // This returns only once the dialog is closed, after the timer's OK.
    QTest::mouseClick(c.SetupButton, Qt::LeftButton);
    QVERIFY(okPressed);
    QVERIFY(!QApplication::activeModalWidget());
    // The question was asked, the resources moved, and the hourglass is gone again.
    QCOMPARE(lib.messages.texts(), QStringList({"E2\nE3"}));
    // The answer Yes moved art.crf into a crfs folder and pointed install.cfg at it.
    QCOMPARE(TestSupport::readFile(lib.t1 + "crfs/art.crf"), QByteArray("resources"));
    QVERIFY(!QFileInfo::exists(lib.t1 + "art.crf"));
    QVERIFY(TestSupport::readFile(lib.t1 + "install.cfg").contains("crfs"));
    QVERIFY(!QApplication::overrideCursor());
    // The OK rebuilt the list in full.
    QCOMPARE(c.QuestGrid->RowCount(), 4);
    QVERIFY(rowNamed(*c.QuestGrid, "keep") > 0);
    QCOMPARE(f->windowTitle(), f->ApplicationTitle() + " – E210 1");
}

void TestUiIntegration::setupLanguageRecaptionsTheWindow()
{
    Library lib;
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    QCOMPARE(c.playbutton->text(), QStringLiteral("E11"));
    QString whileOpen;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TSetupDlg *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // A pick in the language list, as the player makes it: the window behind the
        // dialog speaks the new language at once.
        dialog->Language->setCurrentIndex(1);
        emit dialog->Language->activated(1);
        whileOpen = c.playbutton->text();
        QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    });
    QTest::mouseClick(c.SetupButton, Qt::LeftButton);
    // The window behind the open dialog already showed the language of item 1.
    QCOMPARE(whileOpen, QStringLiteral("D11"));
    // Cancel went back to the language the dialog opened with, and so did the window.
    QCOMPARE(c.playbutton->text(), QStringLiteral("E11"));
    // The stored language value reads 1 after the cancel.
    QCOMPARE(lib.settings().ReadInteger("options", "language", 0), 1);
}

// The shipped language file: the language box names the mission's languages in the
// player's language, and a language confirmed in the setup dialog reaches every text of
// the window at once, the remarks of the selected mission included.
void TestUiIntegration::setupLanguageReachesTheInfoPanelAtOnce()
{
    // The language file shipped in the sources replaces the fixture's table, so texts appear in
    // their real wording.
    const QString shipped = TestSupport::sourceDir() + "/resources/Mslanguage.dat";
    Library lib("german", TestSupport::readFile(shipped));
    writeFile(lib.t1 + "convict.osm", "osm");
    // With an .osm file present and the crfs folder already there, the OK raises no message, as
    // the check after the first choice requires.
    QDir().mkpath(lib.t1 + "crfs");
    lib.archive("lang",
                {{"miss5.mis", "m"}, {"intrface\\english\\goals.str", "e"}, {"intrface\\french\\goals.str", "f"}});
    // Stored as the last selection, so the start and each rebuild come back to lang.
    lib.settings().WriteString("options", "last selection", "lang");
    IniFile file(shipped);
    // Reads a text from the shipped file by its language section and number, as the window reads
    // it.
    const auto text = [&](const char *language, int n) { return file.ReadString(language, QString::number(n), ""); };
    const auto remarks = [&](const char *language) {
        // The three remarks of lang's contents, built in the order and with the newlines of the
        // notes label.
        return text(language, 29) + "\n\n" + text(language, 30) + "\n\n" + text(language, 33) + "\n";
    };
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    clickRowNamed(*f, "lang");
    QCOMPARE(c.LanguageCombo->itemText(0), QStringLiteral("English"));
    QCOMPARE(c.LanguageCombo->itemText(1), QStringLiteral("French"));
    QCOMPARE(c.noteslabel->text(), remarks("English"));
    // The player's choice of folder.
    c.LanguageCombo->setCurrentIndex(1);
    const int analyses = f->selection().analysisCount();

    // Picked in the dialog and confirmed with OK.
    const auto chooseInSetup = [&](int language) {
        bool pressed = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TSetupDlg *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The dialog's list counts from 0 while the argument counts from 1: 2 is item 1,
            // Deutsch by the checks below.
            dialog->Language->setCurrentIndex(language - 1);
            emit dialog->Language->activated(language - 1);
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
            pressed = true;
        });
        QTest::mouseClick(c.SetupButton, Qt::LeftButton);
        QVERIFY(pressed);
        QVERIFY(!QApplication::activeModalWidget());
    };
    chooseInSetup(2);
    QVERIFY2(lib.messages.shown.isEmpty(), qPrintable(lib.messages.texts().join('|')));
    QCOMPARE(currentName(*f), QStringLiteral("lang"));
    QCOMPARE(c.LanguageCombo->itemText(0), QStringLiteral("Englisch"));
    QCOMPARE(c.LanguageCombo->itemText(1), QStringLiteral("Französisch"));
    QCOMPARE(c.noteslabel->text(), remarks("Deutsch"));
    QCOMPARE(c.Questinfo->text(), "Thief 1 " + text("Deutsch", 47));
    QCOMPARE(c.NotesCaption->text(), text("Deutsch", 25));
    QCOMPARE(c.playbutton->text(), text("Deutsch", 11));
    QCOMPARE(c.QuestGrid->HeaderTexts().value(MissionColumn::Title), text("Deutsch", 75));
    QVERIFY2(c.CurrentBar->text().startsWith(text("Deutsch", 16)), qPrintable(c.CurrentBar->text()));
    // Shown anew, not analysed anew: the choice of folder stays.
    QCOMPARE(f->selection().analysisCount(), analyses);
    QCOMPARE(c.LanguageCombo->currentData().toString(), QStringLiteral("french"));
    QCOMPARE(f->selection().CurrentAnalysis().selectedLanguage(), QStringLiteral("french"));

    chooseInSetup(5);
    // Item 4 of the dialog's list gives Japanese texts, and the folder choice is still French.
    QCOMPARE(c.LanguageCombo->itemText(1), QStringLiteral("フランス語"));
    QCOMPARE(c.noteslabel->text(), remarks("日本語"));
    QCOMPARE(c.LanguageCombo->currentData().toString(), QStringLiteral("french"));

    // The Original row's text follows as well.
    clickRowNamed(*f, kOriginal1);
    // Stored by hand so that the setup's rebuild comes back to the Original row and not to lang.
    lib.settings().WriteString("options", "last selection", kOriginal1);
    chooseInSetup(3);
    QCOMPARE(c.questmemo->toPlainText(), text("Français", 34) + "\n" + text("Français", 35));
}

void TestUiIntegration::playInstallsAndTheOriginalRowRestores()
{
    Library lib;
    writeFile(lib.t2 + "snd/door.wav", "the game's own door");
    writeFile(lib.t2 + "strings/missflag.str", "the game's own flags");
    writeFile(lib.t2 + "SAVES/game.sav", "a save of the game");
    // A snapshot of Thief 2's folder before anything is installed; the removal must give it back
    // exactly.
    const InstallTest::Snapshot before = InstallTest::snapshot(lib.t2);
    const QString keep = lib.keep();
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    clickRowNamed(*f, "keep");
    const int k = c.QuestGrid->Row();
    QVERIFY(c.playbutton->isEnabled());
    QTest::mouseClick(c.playbutton, Qt::LeftButton);

    QVERIFY2(lib.messages.shown.isEmpty(), qPrintable(lib.messages.texts().join('|')));
    const QStringList marker = markerOf(lib.t2);
    QCOMPARE(marker.value(0), keep);
    QCOMPARE(marker.value(1), QString::number(QFileInfo(keep).size()));
    // The marker lists each installed file with the game folder joined to the member's name as
    // stored in the archive, backslashes included.
    QVERIFY(marker.contains(lib.t2 + "miss20.mis"));
    QVERIFY(marker.contains(lib.t2 + "snd\\door.wav"));
    QCOMPARE(TestSupport::readFile(lib.t2 + "miss20.mis"), QByteArray("header SKYOBJVAR tail"));
    QCOMPARE(TestSupport::readFile(lib.t2 + "snd/door.wav"), QByteArray("RIFF"));
    // Installing also changed missflag.str, which the archive does not hold.
    QVERIFY(TestSupport::readFile(lib.t2 + "strings/missflag.str") != "the game's own flags");
    // The game was started, and its start stamped on the row.
    QCOMPARE(lib.launcher.starts.size(), 1);
    QVERIFY(samePath(lib.launcher.starts[0].program, lib.t2 + "thief2.exe"));
    QCOMPARE(c.QuestGrid->Row(), k);
    // The Date cell holds the day of the start as a day number.
    QCOMPARE(c.QuestGrid->Cells(MissionColumn::Date, k), QString::number(DayNumber(QDate::currentDate())));
    QCOMPARE(lib.settings().ReadString("options", "last selection", ""), QStringLiteral("keep"));
    QVERIFY(c.CurrentBar->text().endsWith("Thief 2: keep.zip"));
    verifyWindowGivenBack(*f);

    // The Original row takes the mission out again.
    clickRowNamed(*f, kOriginal2);
    QVERIFY(c.installonlybutton->isEnabled());
    QTest::mouseClick(c.playbutton, Qt::LeftButton);
    QVERIFY2(lib.messages.shown.isEmpty(), qPrintable(lib.messages.texts().join('|')));
    // Removal gives back every file as it was, and the save game survives both steps.
    QCOMPARE(InstallTest::roundTripDifferences(before, InstallTest::snapshot(lib.t2)), QStringList());
    QCOMPARE(TestSupport::readFile(lib.t2 + "SAVES/game.sav"), QByteArray("a save of the game"));
    // Play on the Original row also starts the game, recorded as the second start.
    QCOMPARE(lib.launcher.starts.size(), 2);
    QVERIFY(c.CurrentBar->text().endsWith("Thief 2:  Original"));
    QCOMPARE(lib.settings().ReadString("options", "last selection", ""), kOriginal2);
    verifyWindowGivenBack(*f);
}

void TestUiIntegration::installOnlyOnTheInstalledArchiveDoesNothing()
{
    Library lib;
    lib.bank();
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    clickRowNamed(*f, "bank");
    // bank is analysed as a Thief 1 mission, so the button installs it into Thief 1 without
    // starting anything.
    QTest::mouseClick(c.installonlybutton, Qt::LeftButton);
    QVERIFY(lib.launcher.starts.isEmpty());
    QVERIFY(QFileInfo::exists(lib.t1 + "mission.mis"));
    // The folder with bank installed, compared after the editor start below.
    const InstallTest::Snapshot installed = InstallTest::snapshot(lib.t1);
    verifyWindowGivenBack(*f);
    // Play on the installed archive only starts the game.
    QTest::mouseClick(c.playbutton, Qt::LeftButton);
    QCOMPARE(lib.launcher.starts.size(), 1);
    QVERIFY(samePath(lib.launcher.starts[0].program, lib.t1 + "thief.exe"));
    // The editor button starts the editor on it.
    QVERIFY(c.dromedbutton->isEnabled());
    QTest::mouseClick(c.dromedbutton, Qt::LeftButton);
    QCOMPARE(lib.launcher.starts.size(), 2);
    QVERIFY(samePath(lib.launcher.starts[1].program, lib.t1 + "dromed.exe"));
    // editormode is set when the editor was started rather than the game.
    QVERIFY(f->editormode);
    InstallTest::Snapshot after = InstallTest::snapshot(lib.t1);
    // The editor's configuration and script are all that changed.
    after.remove("dromed.cfg");
    after.remove("mossbarrow.dromed");
    QCOMPARE(InstallTest::allDifferences(installed, after), QStringList());
    QVERIFY(lib.messages.shown.isEmpty());
}

void TestUiIntegration::mp3MemberEndsAsWav()
{
    // Skips the test when the built program's folder, which holds the decoder module, is not
    // available.
    MB_REQUIRE_PROGRAM_DIR();
    Library lib;
    // The decoder module lies beside the program.
    QVERIFY(QFile::copy(QDir(TestSupport::programDir()).filePath("elamp.esp"), lib.program.file("elamp.esp")));
    writeFile(lib.t2 + "snd/music.wav", "the game's own music");
    const InstallTest::Snapshot before = InstallTest::snapshot(lib.t2);
    QVERIFY(QDir().mkpath(lib.program.file("source")));
    const QString mp3 = lib.program.file("source/music.mp3");
    QString error;
    // An mp3 is made at run time from a generated tone; on failure the error text tells why.
    QVERIFY2(AudioFixtures::makeMp3(mp3, AudioFixtures::tone(22050, 1, 0.3, 440.0), {"-b", "64"}, &error),
             qPrintable(error));
    lib.archive("tune", {{"miss20.mis", "SKYOBJVAR"}, {"snd\\music.mp3", TestSupport::readFile(mp3)}});
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    clickRowNamed(*f, "tune");
    QVERIFY(c.installonlybutton->isEnabled());
    QTest::mouseClick(c.installonlybutton, Qt::LeftButton);
    QVERIFY2(lib.messages.shown.isEmpty(), qPrintable(lib.messages.texts().join('|')));
    QVERIFY(lib.launcher.starts.isEmpty());

    // The marker lists the member under its .wav name, and no .mp3 is written to the game folder.
    QVERIFY(markerOf(lib.t2).contains(lib.t2 + "snd\\music.wav"));
    QVERIFY(!QFileInfo::exists(lib.t2 + "snd/music.mp3"));
    AudioFixtures::Pcm pcm;
    QVERIFY(AudioFixtures::readWav(lib.t2 + "snd/music.wav", pcm));
    QVERIFY(pcm.frames() > 0);
    // The game's own wav went into the backup archive before the new one was written.
    ZipComponent backup;
    // The backup archive in the game folder holds the game's files replaced by the installation.
    backup.setZipFileName(lib.t2 + "mossbarrow_backup.zip");
    QStringList held;
    for (const ZipMember &m : backup.members())
        held << m.path.toLower().replace('/', '\\');
    QVERIFY2(held.contains("snd\\music.wav"), qPrintable(held.join(' ')));
    verifyWindowGivenBack(*f);

    clickRowNamed(*f, kOriginal2);
    QTest::mouseClick(c.installonlybutton, Qt::LeftButton);
    QCOMPARE(InstallTest::roundTripDifferences(before, InstallTest::snapshot(lib.t2)), QStringList());
    // Removal puts the game's own wav back from the backup.
    QCOMPARE(TestSupport::readFile(lib.t2 + "snd/music.wav"), QByteArray("the game's own music"));
}

void TestUiIntegration::failedInstallationGivesTheWindowBack_data()
{
    QTest::addColumn<bool>("unsafeMember");
    QTest::addColumn<QString>("failingWrite"); // file name whose writes fail
    QTest::addColumn<bool>("gameChanged");     // the failure came after the first change
    // "..\\outside.txt" would land outside the game folder. The installation refuses the archive
    // before changing anything.
    QTest::newRow("member outside the game folder") << true << QString() << false;
    // The marker write fails before any game file changes, so the folder must match its snapshot.
    QTest::newRow("marker file cannot be written") << false << QStringLiteral("Mossbarrow.Current") << false;
    // Extracting the .mis fails after the installation has begun, so the game has changed and the
    // Original row must be able to undo it.
    QTest::newRow("member cannot be extracted") << false << QStringLiteral("miss20.mis") << true;
}

void TestUiIntegration::failedInstallationGivesTheWindowBack()
{
    QFETCH(bool, unsafeMember);
    QFETCH(QString, failingWrite);
    QFETCH(bool, gameChanged);
    Library lib;
    writeFile(lib.t1 + "strings/goals.str", "the game's own goals");
    const InstallTest::Snapshot before = InstallTest::snapshot(lib.t1);
    QList<FixtureMember> members = {{"miss20.mis", "m"}, {"strings\\goals.str", "new goals"}};
    if (unsafeMember)
        members << FixtureMember{"..\\outside.txt", "x"};
    lib.archive("trouble", members);
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    clickRowNamed(*f, "trouble");
    QCOMPARE(lib.games().SelectedGame, quint8(1));
    // Set on the window before InstallAndLaunch is called directly, so the thrown MbError reaches
    // the test and not a message box.
    f->installonly = true;
    // The injector lambda captures nothing and reads the failing name from this static, which is
    // set again for each data row.
    static QString s_failing;
    s_failing = failingWrite;
    if (!failingWrite.isEmpty())
        FileAccess::setFaultInjector([](const QString &path) { return path.endsWith(s_failing); });
    QVERIFY_THROWS_EXCEPTION(MbError, f->InstallAndLaunch());
    FileAccess::setFaultInjector(nullptr);
    verifyWindowGivenBack(*f);
    // From thief1, "..\\outside.txt" points into the program folder, where it must not have been
    // written.
    QVERIFY(!QFileInfo::exists(lib.program.file("outside.txt")));
    if (!gameChanged) {
        QCOMPARE(InstallTest::allDifferences(before, InstallTest::snapshot(lib.t1)), QStringList());
        return;
    }
    // The bar names what the game folder holds now, and the Original row offers to put
    // the game back.
    QVERIFY(c.CurrentBar->text().contains("Thief 1: trouble.zip"));
    lib.messages.clear();
    clickRowNamed(*f, kOriginal1);
    QVERIFY(c.installonlybutton->isEnabled());
    QTest::mouseClick(c.installonlybutton, Qt::LeftButton);
    QVERIFY2(lib.messages.shown.isEmpty(), qPrintable(lib.messages.texts().join('|')));
    const QStringList differences = InstallTest::roundTripDifferences(before, InstallTest::snapshot(lib.t1));
    // The removal from the Original row restores Thief 1's folder to its snapshot.
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join('|')));
}

void TestUiIntegration::unwritableSettingsAreReportedAndTheWindowGoesOn_data()
{
    // Five places where a settings write can meet the read-only file; each case must report it and
    // go on.
    QTest::addColumn<QString>("where"); // the event whose batch or write ends on the read-only file
    QTest::newRow("analysis of a row") << "analysis";
    QTest::newRow("finished box") << "finished";
    QTest::newRow("play button") << "install";
    QTest::newRow("setup dialog's OK") << "setup";
    QTest::newRow("rebuild after a vanished archive") << "rebuild";
}

void TestUiIntegration::unwritableSettingsAreReportedAndTheWindowGoesOn()
{
    QFETCH(QString, where);
    Library lib;
    const QString keep = lib.keep();
    auto f = startWindow(lib);
    const UiFixture::MainControls c(*f);
    // The analysis of the row a case needs runs while the file can be written.
    if (where == "rebuild")
        clickRowNamed(*f, kOriginal2);
    else if (where != "analysis")
        clickRowNamed(*f, "keep");
    // Absolute, because the expected message names the file by its full path.
    const QString settings = QFileInfo(lib.program.file("MSBSetting.ini")).absoluteFilePath();
    // The file and the game folder are saved before the write fails, so the checks can show
    // neither changed.
    const QByteArray before = TestSupport::readFile(settings);
    const InstallTest::Snapshot game = InstallTest::snapshot(lib.t2);
    // Read-only on disk, not through the injector, so every path that writes the file meets the
    // same failure.
    QVERIFY(FileAccess::setReadOnly(settings, true));
    lib.messages.clear();

    if (where == "analysis") {
        clickRowNamed(*f, "keep");
    } else if (where == "finished") {
        QTest::mouseClick(c.finished, Qt::LeftButton, {}, QPoint(6, c.finished->height() / 2));
    } else if (where == "install") {
        QTest::mouseClick(c.playbutton, Qt::LeftButton);
        // The play must leave the window usable and start nothing.
        verifyWindowGivenBack(*f);
        QVERIFY(lib.launcher.starts.isEmpty());
    } else if (where == "setup") {
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TSetupDlg *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
            // The OK cannot save, so the dialog stays open. The check is read right after the
            // click inside the dialog's own loop.
            stayedOpen = QApplication::activeModalWidget() == dialog;
            // Cancel closes, even though it cannot write the language back either.
            QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
        });
        QTest::mouseClick(c.SetupButton, Qt::LeftButton);
        QVERIFY(stayedOpen);
        QVERIFY(!QApplication::activeModalWidget());
    } else if (where == "rebuild") {
        // The archive is gone and another one came: the rebuild records the new one.
        QVERIFY(QFile::remove(keep));
        // Clicking the vanished keep rebuilds the list, and that rebuild records the new bank
        // while the file is read-only.
        lib.bank();
        clickRowNamed(*f, "keep");
    }

    // The message text is in plain English here, not from the language table.
    QVERIFY2(lib.messages.texts().contains("Unable to write to " + settings),
             qPrintable(lib.messages.texts().join('|')));
    // The file is byte for byte what it was, so no part of a batch was written.
    QCOMPARE(TestSupport::readFile(settings), before);
    QCOMPARE(InstallTest::allDifferences(game, InstallTest::snapshot(lib.t2)), QStringList());
    // The program goes on: with the file writable again, the next click works.
    QVERIFY(f->isVisible() && f->isEnabled());
    QVERIFY(FileAccess::setReadOnly(settings, false));
    lib.messages.clear();
    lib.bank();
    f->RebuildMissionList(false);
    clickRowNamed(*f, "bank");
    QVERIFY2(lib.messages.shown.isEmpty(), qPrintable(lib.messages.texts().join('|')));
    // The analysis of bank stored its game, 1, under the section name the window gives its row.
    QCOMPARE(lib.settings().ReadInteger(f->MissionSectionName(c.QuestGrid->Row()), "type", -1), 1);
}

// The program's own application object, as the window runs under it: errors of the
// handlers reach the player as message boxes, and the program goes on.
int main(int argc, char **argv)
{
    // Set before the application object exists, because the platform plugin is chosen when it is
    // built; the windows then run headless.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own application class, so errors thrown by handlers during event processing
    // reach the recorded message boxes as they would for the player.
    MbApplication app(argc, argv);
    TestUiIntegration t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_ui_integration.moc"
