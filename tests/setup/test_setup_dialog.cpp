/*
 * Drives the setup dialog through Qt Test and checks what it shows, what it writes to the settings
 * file and which main-window callbacks it calls. Each slot builds a fresh program folder with its
 * own settings and language table, wraps the dialog in a Harness that records callback calls, then
 * acts through public methods, simulated clicks or keys. Modal windows such as the folder picker
 * and the game chooser are answered from zero-delay timers queued before the blocking call that
 * opens them. The timer then fires inside that window's own event loop. Message boxes go to a
 * RecordingMessageService installed for the slot's scope, so tests compare their texts and icons
 * instead of showing them.
 */
#include "core/ui_fixture.h"
#include "platform/ui/layoutnow.h"

#include "core/errors.h"
#include "core/inifile.h"
#include "core/languageslots.h"
#include "core/settings.h"
#include "support/recordingmessageservice.h"
#include "setup/setupsettings.h"
#include "setup/ui/tselectdirdlg.h"
#include "setup/ui/tsetupdlg.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QLayout>
#include <QtTest>

namespace {

// The dialog with recording stand-ins for the main window's part.
struct Harness
{
    // Borrowed, not owned: the fixture is declared before the Harness in every slot, so it
    // outlives both the dialog and the language handler that reloads through it.
    UiFixture::ProgramFolder &folder;
    // Callback names in call order; tests compare whole lists, so both the order and the count of
    // entries matter.
    QStringList calls;
    // Each directory handed to RelocateThief1Resources, in order; an empty list means relocation
    // was never offered.
    QStringList relocated;
    // Declared before dialog so it is constructed first and the dialog's constructor receives a
    // pointer to a live picker; destruction runs in reverse, so the dialog goes first.
    TSelectDirDlg picker;
    TSetupDlg dialog;

    // callbacks() runs inside the member initializer, after calls and relocated are built because
    // they are declared earlier; its lambdas capture this and only run once the dialog is in use.
    explicit Harness(UiFixture::ProgramFolder &program)
        : folder(program), dialog(program.files(), program.typedSettings(), &picker, callbacks())
    {
        // As the main window does: a new language, new texts.
        QObject::connect(&program.typedSettings(), &Settings::languageChanged, &dialog, [this] {
            // Recorded before the reload, so a test can see whether a language switch reloaded the
            // texts and how often; the dialog is the connection's context, so the handler is
            // dropped with it.
            calls << "LoadLanguageTable";
            folder.loadLanguage();
        });
    }

    // Each lambda only records, and none touches the dialog, so the dialog's calls are observed
    // without a main window.
    SetupCallbacks callbacks()
    {
        SetupCallbacks c;
        c.SaveWindowGeometry = [this] { calls << "SaveWindowGeometry"; };
        c.MaximizeMainWindow = [this] { calls << "MaximizeMainWindow"; };
        // QString::arg renders false as 0, which gives the "RebuildMissionList(0)" entry the OK
        // tests look for.
        c.RebuildMissionList = [this](bool refresh) { calls << QStringLiteral("RebuildMissionList(%1)").arg(refresh); };
        c.RelocateThief1Resources = [this](const QString &d) { relocated << d; };
        return c;
    }
};

// Builds the expected missing-file message from texts 62, 63 and 64 around the file and game
// number; for example, M("thief.exe", " 1 ") gives "E62thief.exeE63 1 E64" with the default texts.
QString M(const QString &file, const QString &number)
{
    return QStringLiteral("E62") + file + QStringLiteral("E63") + number + QStringLiteral("E64");
}

} // namespace

// Qt Test runs every private slot as a test case in declaration order, with init before each one;
// slots ending in _data supply rows to the slot of the same name.
class TestSetupDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void controlsAndCaptions();
    void fillProposesProgramDirectory();
    void fillReadsSettings();
    void languageListStopsAtFirstGap();
    void languageBeyondListSelectsNothing();
    void compressLevel_data();
    void compressLevel();
    void okChecks_data();
    void okChecks();
    void okWritesEverything();
    void okWithStartMaximizedErasesWindowSection();
    void okFailureWritesOnlyTheLanguage();
    void languageChangeRecaptionsAtOnce();
    void cancelRestoresTheLanguage();
    void escapeIsCancel();
    void closeButtonWritesNothing();
    void removeButtonRemovesSelected();
    void browseForGameDirectory();
    void browseNonexistentDirectoryRaisesAndShowsNoPicker();
    void launchCommandIsShownAndSaved_data();
    void launchCommandIsShownAndSaved();
    void findOffersTheGamesFound();
    void newCaptionsFitInEveryLanguage();
    void dialogsGrowWithTheirTextsAndResize();
};

// The language table is global, so SetLang overrides and loaded languages from one slot would
// otherwise leak into the next.
void TestSetupDialog::init()
{
    ClearLanguageTable();
}

void TestSetupDialog::controlsAndCaptions()
{
    UiFixture::ProgramFolder folder;
    folder.loadLanguage();
    Harness h(folder);
    TSetupDlg &d = h.dialog;
    // A design size of 345x444 unless the texts need more; for example, a minimum hint of 360x430
    // makes the expected size 360x444.
    QCOMPARE(d.objectName(), QStringLiteral("SetupDlg"));
    // One row more than designed for the launch command of the Windows executables, one
    // for the background analysis box, or what the texts need.
    QCOMPARE(d.size(), QSize(345, 444).expandedTo(d.minimumSizeHint()));
    // QVERIFY2 prints the missing object name, so a renamed widget is reported by name.
    for (const char *name : {"OKBtn",   "CancelBtn",     "MissionBox", "OptionBox",   "compresslevel", "CompressLabel",
                             "AddBtn",  "RemoveBtn",     "ThiefBox",   "Label2",      "Label3",        "Button3",
                             "Button4", "compressrates", "Window",     "missiondirs", "t1dir",         "t2dir",
                             "LangBox", "Language",      "Find1Btn",   "Find2Btn",    "LaunchLabel",   "launchwith"})
        QVERIFY2(d.findChild<QWidget *>(QLatin1String(name)), name);
    QCOMPARE(d.compresslevel->minimum(), 1);
    QCOMPARE(d.compresslevel->maximum(), 9);
    QVERIFY(d.OKBtn->isDefault());
    QVERIFY(d.missiondirs->isSortingEnabled());
    d.SetWindowItemIndex(1);
    d.FillFromSettings();
    QCOMPARE(d.windowTitle(), QStringLiteral("E72"));
    QCOMPARE(d.MissionBox->title(), QStringLiteral("E51"));
    QCOMPARE(d.ThiefBox->title(), QStringLiteral("E52"));
    QCOMPARE(d.OptionBox->title(), QStringLiteral("E53"));
    QCOMPARE(d.LangBox->title(), QStringLiteral("E54"));
    QCOMPARE(d.AddBtn->text(), QStringLiteral("E55"));
    QCOMPARE(d.RemoveBtn->text(), QStringLiteral("E56"));
    QCOMPARE(d.CompressLabel->text(), QStringLiteral("E57"));
    QCOMPARE(d.compressrates->text(), QStringLiteral("E58"));
    QCOMPARE(d.CancelBtn->text(), QStringLiteral("E59"));
    QCOMPARE(d.OKBtn->text(), QStringLiteral("E73"));
    QCOMPARE(d.Window->title(), QStringLiteral("E68"));
    QCOMPARE(d.WindowItem0->text(), QStringLiteral("E69"));
    QCOMPARE(d.WindowItem1->text(), QStringLiteral("E70"));
    // These three captions are fixed texts, not looked up in the language table.
    QCOMPARE(d.Label2->text(), QStringLiteral("Thief 2"));
    QCOMPARE(d.Label3->text(), QStringLiteral("Thief 1"));
    QCOMPARE(d.Button3->text(), QStringLiteral("..."));
    QCOMPARE(d.Find1Btn->text(), QStringLiteral("E300"));
    QCOMPARE(d.Find2Btn->toolTip(), QStringLiteral("E301"));
    QCOMPARE(d.LaunchLabel->text(), QStringLiteral("E302"));
    QCOMPARE(d.launchwith->toolTip(), QStringLiteral("E303"));
    // Nothing overlaps in the game folders' box.
    const QList<QWidget *> row = {d.t1dir,    d.Find1Btn, d.Button3,     d.t2dir,
                                  d.Find2Btn, d.Button4,  d.LaunchLabel, d.launchwith};
    // Every ordered pair is compared, so each pair is checked twice; a widget is never compared
    // with itself.
    for (QWidget *a : row)
        for (QWidget *b : row)
            QVERIFY2(a == b || !a->geometry().intersects(b->geometry()),
                     qPrintable(a->objectName() + " " + b->objectName()));
    // The folder picker is captioned together with the setup dialog.
    QCOMPARE(h.picker.windowTitle(), QStringLiteral("E31"));
    QCOMPARE(h.picker.OKBtn->text(), QStringLiteral("E73"));
    QCOMPARE(h.picker.CancelBtn->text(), QStringLiteral("E59"));
    // Re-captioning keeps the window mode picked.
    d.SetWindowItemIndex(1);
    // Overriding one text and re-captioning must change the radio text without resetting the
    // selected window mode.
    SetLang(69, "new 69");
    d.ApplyCaptions();
    QCOMPARE(d.WindowItem0->text(), QStringLiteral("new 69"));
    QCOMPARE(d.WindowItemIndex(), 1);
}

// Only THIEF.EXE is placed in the program folder, so the program folder is proposed for Thief 1
// while Thief 2 stays empty.
void TestSetupDialog::fillProposesProgramDirectory()
{
    UiFixture::ProgramFolder folder;
    QVERIFY(TestSupport::writeFile(folder.file("THIEF.EXE"), "x"));
    Harness h(folder);
    h.dialog.FillFromSettings();
    QCOMPARE(h.dialog.t1dir->text(), folder.path());
    QVERIFY(folder.path().endsWith('/'));
    QCOMPARE(h.dialog.t2dir->text(), QString());
    // A setting of its own wins over the proposal.
    folder.settings().WriteString("options", "thief1dir", "/games/t1");
    // Filling again after the thief1dir setting is written shows that a stored path wins over the
    // proposal.
    h.dialog.FillFromSettings();
    QCOMPARE(h.dialog.t1dir->text(), QStringLiteral("/games/t1"));
}

// Mission directories are stored as keys of their own section with the value 1; the list sorts
// them, so /m/alpha comes first although it was written second.
void TestSetupDialog::fillReadsSettings()
{
    UiFixture::ProgramFolder folder;
    folder.settings().WriteString("mission directories", "/m/zeta", "1");
    folder.settings().WriteString("mission directories", "/m/alpha", "1");
    folder.settings().WriteString("options", "thief2dir", "/games/t2/");
    folder.settings().WriteInteger("options", "language", 2);
    folder.settings().WriteInteger("options", "compression level", 3);
    folder.settings().WriteInteger("window", "top", 10);
    Harness h(folder);
    h.dialog.FillFromSettings();
    QCOMPARE(h.dialog.t2dir->text(), QStringLiteral("/games/t2/"));
    QCOMPARE(h.dialog.missiondirs->count(), 2);
    QCOMPARE(h.dialog.missiondirs->item(0)->text(), QStringLiteral("/m/alpha"));
    // The stored language 2 becomes combo index 1 and tag 1.
    QCOMPARE(h.dialog.Language->currentIndex(), 1);
    QCOMPARE(h.dialog.LanguageTag(), 1);
    QCOMPARE(h.dialog.compresslevel->value(), 3);
    // Any key in the window section selects mode 1; with the section erased the dialog falls back
    // to mode 0.
    QCOMPARE(h.dialog.WindowItemIndex(), 1);
    folder.settings().EraseSection("window");
    h.dialog.FillFromSettings();
    QCOMPARE(h.dialog.WindowItemIndex(), 0);
}

void TestSetupDialog::languageListStopsAtFirstGap()
{
    // Languages 1 and 2 exist but 3 is missing, so Francais at 4 is never listed and the combo
    // holds two entries.
    UiFixture::ProgramFolder folder("[languages]\n1=English\n2=Deutsch\n4=Francais\n[English]\n1=E1\n");
    Harness h(folder);
    h.dialog.FillFromSettings();
    QCOMPARE(h.dialog.Language->count(), 2);
    QCOMPARE(h.dialog.Language->itemText(1), QStringLiteral("Deutsch"));
    UiFixture::ProgramFolder at("[languages]\n1=English\n2=@\n3=Deutsch\n");
    // An entry of @ ends the list just like a gap, so Deutsch after it is left out.
    QCOMPARE(SetupLanguageList(at.files().language()), QStringList{"English"});
}

void TestSetupDialog::languageBeyondListSelectsNothing()
{
    UiFixture::ProgramFolder folder;
    // Language 9 lies beyond the one-entry default list.
    folder.settings().WriteInteger("options", "language", 9);
    Harness h(folder);
    h.dialog.FillFromSettings();
    QCOMPARE(h.dialog.Language->currentIndex(), -1);
    QCOMPARE(h.dialog.LanguageTag(), -1);
    // After a fill that selected nothing, Cancel stores 0 rather than the 9 that was read.
    h.dialog.CancelBtnClick();
    QCOMPARE(folder.settings().ReadString("options", "language", ""), QStringLiteral("0"));
}

// No stored value shows the default of 5; stored values are clamped into the spin box's range of 1
// to 9.
void TestSetupDialog::compressLevel_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("absent") << QString() << 5;
    QTest::newRow("in range") << "7" << 7;
    QTest::newRow("above") << "12" << 9;
    QTest::newRow("below") << "0" << 1;
    QTest::newRow("negative") << "-4" << 1;
}

void TestSetupDialog::compressLevel()
{
    QFETCH(QString, stored);
    QFETCH(int, shown);
    UiFixture::ProgramFolder folder;
    // A null stored value leaves the key absent; an empty string would be a stored value.
    if (!stored.isNull())
        folder.settings().WriteString("options", "compression level", stored);
    Harness h(folder);
    h.dialog.FillFromSettings();
    QCOMPARE(h.dialog.compresslevel->value(), shown);
    // These parse checks don't depend on the row: text that isn't a number gives 1, surrounding
    // spaces are ignored, and 99 is clamped to 9.
    QCOMPARE(CompressLevelFromText("abc"), 1);
    QCOMPARE(CompressLevelFromText(" 4 "), 4);
    QCOMPARE(CompressLevelFromText("99"), 9);
}

void TestSetupDialog::okChecks_data()
{
    // Game folder kinds: "" none given; "full"; or the one thing left out of it.
    QTest::addColumn<bool>("missionDir");
    // Each game column holds the folder kind for that game, from "" to "full" or the one file left
    // out.
    QTest::addColumn<QString>("thief1");
    QTest::addColumn<QString>("thief2");
    // Expected message texts in the order the boxes appear; an empty list means no box.
    QTest::addColumn<QStringList>("messages");
    // Whether OK wrote the settings and closed the dialog.
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("relocateOffered");

    // The mission-directory check runs before the game checks, so only its message appears
    // although no game folder is given either.
    QTest::newRow("no mission directory comes first") << false << ""
                                                      << "" << QStringList{"E66"} << false << false;
    QTest::newRow("no game directory") << true << ""
                                       << "" << QStringList{"E65"} << false << false;
    QTest::newRow("thief 1 complete") << true << "full"
                                      << "" << QStringList{} << true << false;
    QTest::newRow("thief 2 complete") << true << ""
                                      << "full" << QStringList{} << true << false;
    QTest::newRow("both complete") << true << "full"
                                   << "full" << QStringList{} << true << false;
    QTest::newRow("thief.exe missing") << true << "thief.exe"
                                       << "" << QStringList{M("thief.exe", " 1 ")} << false << false;
    QTest::newRow("thief 1 install.cfg missing") << true << "install.cfg"
                                                 << "" << QStringList{M("install.cfg", " 1 ")} << false << false;
    QTest::newRow("thief2.exe missing") << true << ""
                                        << "thief2.exe" << QStringList{M("thief2.exe", " 2 ")} << false << false;
    QTest::newRow("thief 2 install.cfg missing")
        << true << ""
        << "install.cfg" << QStringList{M("install.cfg", " 2 ")} << false << false;
    // A failure in Thief 1 doesn't stop the Thief 2 check: one error box for each game, in game
    // order.
    QTest::newRow("two error boxes, thief 1 first")
        << true << "thief.exe"
        << "install.cfg" << QStringList{M("thief.exe", " 1 "), M("install.cfg", " 2 ")} << false << false;
    // A missing convict.osm only raises a warning; the settings are still saved.
    QTest::newRow("convict.osm missing only warns") << true << "convict.osm"
                                                    << "" << QStringList{"E17"} << true << false;
    // Without a crfs folder, Thief 1 passes and the relocation callback receives its folder.
    QTest::newRow("no crfs folder offers relocation") << true << "crfs"
                                                      << "" << QStringList{} << true << true;
    // Thief 2 is complete but Thief 1 fails, so nothing is saved and relocation isn't offered.
    QTest::newRow("thief 1 fails, thief 2 still checked, no relocation offered")
        << true << "install.cfg"
        << "full" << QStringList{M("install.cfg", " 1 ")} << false << false;
}

void TestSetupDialog::okChecks()
{
    QFETCH(bool, missionDir);
    QFETCH(QString, thief1);
    QFETCH(QString, thief2);
    QFETCH(QStringList, messages);
    QFETCH(bool, saved);
    QFETCH(bool, relocateOffered);
    UiFixture::ProgramFolder folder;
    folder.loadLanguage();
    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    Harness h(folder);
    h.dialog.FillFromSettings();
    // An empty kind gives an empty path, "full" builds a complete game folder, and any other kind
    // is the single entry makeGameDir leaves out.
    auto gameDir = [&](const QString &kind, const QString &name, const QString &exe) {
        if (kind.isEmpty())
            return QString();
        const QStringList without = kind == QLatin1String("full") ? QStringList{} : QStringList{kind};
        return UiFixture::makeGameDir(folder.file(name), exe, without);
    };
    const QString t1 = gameDir(thief1, "t1", "thief.exe");
    h.dialog.t1dir->setText(t1);
    h.dialog.t2dir->setText(gameDir(thief2, "t2", "thief2.exe"));
    if (missionDir)
        h.dialog.missiondirs->addItem(folder.file("missions"));
    // The dialog is shown so the simulated mouse click reaches a visible OK button.
    h.dialog.show();
    QTest::mouseClick(h.dialog.OKBtn, Qt::LeftButton);

    QCOMPARE(boxes.texts(), messages);
    // Only the convict.osm warning uses the warning icon; every other box must be an error.
    for (const auto &s : boxes.shown)
        QCOMPARE(s.icon, s.text == QLatin1String("E17") ? MsgIcon::Warning : MsgIcon::Error);
    // Whether the compression level key exists shows whether OK wrote the full settings.
    QCOMPARE(folder.settings().ValueExists("options", "compression level"), saved);
    // A failed check keeps the dialog open; a pass closes it.
    QCOMPARE(h.dialog.isVisible(), !saved);
    QCOMPARE(h.calls.contains("RebuildMissionList(0)"), saved);
    // The relocation callback gets the Thief 1 path with a slash appended.
    QCOMPARE(h.relocated, relocateOffered ? QStringList{t1 + '/'} : QStringList{});
    // The language choice is written whatever the checks say; the language in force did
    // not change, so the texts are not loaded again.
    QCOMPARE(folder.settings().ReadInteger("options", "language", 0), 1);
    QVERIFY(!h.calls.contains("LoadLanguageTable"));
}

// Checks that a passing OK rewrites the mission section from the list and saves the options and
// window mode.
void TestSetupDialog::okWritesEverything()
{
    UiFixture::ProgramFolder folder;
    folder.loadLanguage();
    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    folder.settings().WriteString("mission directories", "/old", "1");
    Harness h(folder);
    h.dialog.FillFromSettings();
    const QString t1 = UiFixture::makeGameDir(folder.file("t1"), "thief.exe");
    h.dialog.t1dir->setText(t1);
    h.dialog.t2dir->setText("");
    h.dialog.missiondirs->clear();
    // Duplicates collapse because each directory becomes one key; the old /old entry is gone
    // because the whole section is rewritten from the list.
    h.dialog.missiondirs->addItems({"/m/b", "/m/a", "/m/b"}); // the same directory twice
    h.dialog.compresslevel->setValue(8);
    h.dialog.SetWindowItemIndex(1);
    h.dialog.OKBtnClick();
    QVERIFY(boxes.shown.isEmpty());
    QCOMPARE(h.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(folder.settings().ReadSection("mission directories"), QStringList({"/m/a", "/m/b"}));
    QCOMPARE(folder.settings().ReadString("mission directories", "/m/a", ""), QStringLiteral("1"));
    QCOMPARE(folder.settings().ReadString("options", "thief1dir", "?"), t1); // as typed, no separator added
    QCOMPARE(folder.settings().ReadString("options", "thief2dir", "?"), QString());
    QCOMPARE(folder.settings().ReadInteger("options", "compression level", 0), 8);
    // Window mode 1 saves the main window's geometry before the mission list is rebuilt.
    QCOMPARE(h.calls, QStringList({"SaveWindowGeometry", "RebuildMissionList(0)"}));
}

// Window mode 0 maximizes the main window and erases any stored window position.
void TestSetupDialog::okWithStartMaximizedErasesWindowSection()
{
    UiFixture::ProgramFolder folder;
    folder.settings().WriteInteger("window", "top", 1);
    folder.settings().WriteInteger("window", "width", 800);
    Harness h(folder);
    h.dialog.FillFromSettings();
    h.dialog.t2dir->setText(UiFixture::makeGameDir(folder.file("t2"), "thief2.exe"));
    h.dialog.missiondirs->addItem("/m");
    h.dialog.SetWindowItemIndex(0);
    h.dialog.OKBtnClick();
    QVERIFY(!folder.settings().SectionExists("window"));
    QCOMPARE(h.calls, QStringList({"MaximizeMainWindow", "RebuildMissionList(0)"}));
}

// A language picked in the list is written and loaded even when the game check then fails.
void TestSetupDialog::okFailureWritesOnlyTheLanguage()
{
    UiFixture::ProgramFolder folder;
    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    Harness h(folder);
    h.dialog.FillFromSettings();
    h.dialog.Language->setCurrentIndex(1);
    h.dialog.t1dir->setText(folder.file("nothing-here"));
    h.dialog.missiondirs->addItem("/m");
    h.dialog.OKBtnClick();
    QCOMPARE(boxes.shown.size(), 1);
    // Only the language key reaches the file; the mission directory and the game path are not
    // written.
    QCOMPARE(folder.settings().ReadSections(), QStringList{"options"});
    QCOMPARE(folder.settings().ReadSection("options"), QStringList{"language"});
    QCOMPARE(folder.settings().ReadInteger("options", "language", 0), 2);
    QCOMPARE(Lang(51), QStringLiteral("D51"));
    // The new language is in force before the checks speak.
    QCOMPARE(h.calls, QStringList{"LoadLanguageTable"});
}

// A pick made in the list takes effect at once, before OK or Cancel.
void TestSetupDialog::languageChangeRecaptionsAtOnce()
{
    UiFixture::ProgramFolder folder;
    folder.loadLanguage();
    Harness h(folder);
    h.dialog.FillFromSettings();
    h.dialog.show();
    // A pick in the list, as the user makes it.
    h.dialog.Language->setCurrentIndex(1);
    // setCurrentIndex alone doesn't emit activated, so the user's pick is simulated by emitting
    // it.
    emit h.dialog.Language->activated(1);
    QCOMPARE(folder.settings().ReadInteger("options", "language", 0), 2);
    QCOMPARE(h.dialog.MissionBox->title(), QStringLiteral("D51"));
    // Text 56 has no Deutsch entry, so the English text is shown.
    QCOMPARE(h.dialog.RemoveBtn->text(), QStringLiteral("E56")); // missing in Deutsch: English
    // The open folder picker is re-captioned along with the dialog.
    QCOMPARE(h.picker.windowTitle(), QStringLiteral("D31"));
}

// Cancel undoes a language picked meanwhile, both in the file and in the loaded texts.
void TestSetupDialog::cancelRestoresTheLanguage()
{
    UiFixture::ProgramFolder folder;
    folder.loadLanguage();
    Harness h(folder);
    h.dialog.FillFromSettings();
    h.dialog.show();
    h.dialog.Language->setCurrentIndex(1);
    // LanguageChange writes and loads the pick, which is the first reload recorded.
    h.dialog.LanguageChange();
    QCOMPARE(Lang(51), QStringLiteral("D51"));
    h.dialog.missiondirs->addItem("/not/saved");
    QTest::mouseClick(h.dialog.CancelBtn, Qt::LeftButton);
    QVERIFY(!h.dialog.isVisible());
    QCOMPARE(h.dialog.result(), int(QDialog::Rejected));
    QCOMPARE(folder.settings().ReadInteger("options", "language", 0), 1);
    QCOMPARE(Lang(51), QStringLiteral("E51"));
    QCOMPARE(folder.settings().ReadSections(), QStringList{"options"});
    // One reload for the pick and one for Cancel restoring language 1.
    QCOMPARE(h.calls, QStringList({"LoadLanguageTable", "LoadLanguageTable"}));
}

// Escape takes the Cancel path, so the language read at fill time, 2, is written back.
void TestSetupDialog::escapeIsCancel()
{
    UiFixture::ProgramFolder folder;
    folder.settings().WriteInteger("options", "language", 2);
    Harness h(folder);
    h.dialog.FillFromSettings();
    h.dialog.show();
    h.dialog.Language->setCurrentIndex(0);
    h.dialog.LanguageChange();
    QCOMPARE(folder.settings().ReadInteger("options", "language", 0), 1);
    QTest::keyClick(&h.dialog, Qt::Key_Escape);
    QVERIFY(!h.dialog.isVisible());
    QCOMPARE(folder.settings().ReadInteger("options", "language", 0), 2);
}

// Closing the window differs from Cancel: it calls no callback and restores nothing.
void TestSetupDialog::closeButtonWritesNothing()
{
    UiFixture::ProgramFolder folder;
    Harness h(folder);
    h.dialog.FillFromSettings();
    h.dialog.show();
    h.dialog.Language->setCurrentIndex(1);
    h.dialog.LanguageChange();
    h.dialog.missiondirs->addItem("/m");
    h.dialog.t1dir->setText("/x");
    // Calls are cleared after the language change, so only what close() triggers is checked.
    h.calls.clear();
    QVERIFY(h.dialog.close());
    QVERIFY(h.calls.isEmpty());
    // The language picked meanwhile stays in force; nothing else was written.
    QCOMPARE(folder.settings().ReadInteger("options", "language", 0), 2);
    QCOMPARE(folder.settings().ReadSection("options"), QStringList{"language"});
    QCOMPARE(folder.settings().ReadSections(), QStringList{"options"});
}

// Remove deletes the current row; with no selection it does nothing.
void TestSetupDialog::removeButtonRemovesSelected()
{
    UiFixture::ProgramFolder folder;
    Harness h(folder);
    h.dialog.missiondirs->addItems({"/a", "/b", "/c"});
    h.dialog.show();
    h.dialog.missiondirs->setCurrentRow(1);
    QTest::mouseClick(h.dialog.RemoveBtn, Qt::LeftButton);
    QCOMPARE(h.dialog.missiondirs->count(), 2);
    QCOMPARE(h.dialog.missiondirs->item(0)->text(), QStringLiteral("/a"));
    QCOMPARE(h.dialog.missiondirs->item(1)->text(), QStringLiteral("/c"));
    h.dialog.missiondirs->clearSelection();
    h.dialog.RemoveBtnClick();
    QCOMPARE(h.dialog.missiondirs->count(), 2);
}

// Each timer fires inside the picker's modal loop that the following click starts, then closes the
// picker.
void TestSetupDialog::browseForGameDirectory()
{
    UiFixture::ProgramFolder folder;
    const QString games = folder.file("games");
    QDir().mkpath(games + "/thief");
    Harness h(folder);
    h.dialog.t1dir->setText(games + '/');
    bool pickerShown = false;
    QTimer::singleShot(0, [&] {
        pickerShown = h.picker.isVisible();
        // The picker opens at the field's folder without the trailing slash typed into the field.
        QCOMPARE(h.picker.Directory(), games);
        h.picker.SetDirectory(games + "/thief");
        h.picker.OKBtn->click();
    });
    h.dialog.Button3Click();
    QVERIFY(pickerShown);
    QCOMPARE(h.dialog.t1dir->text(), games + "/thief");
    // Cancel leaves the field as it was.
    QTimer::singleShot(0, [&] { h.picker.CancelBtn->click(); });
    h.dialog.Button3Click();
    QCOMPARE(h.dialog.t1dir->text(), games + "/thief");
    // Add takes the directory the picker shows last.
    QTimer::singleShot(0, [&] { h.picker.OKBtn->click(); });
    h.dialog.AddBtnClick();
    QCOMPARE(h.dialog.missiondirs->count(), 1);
    QCOMPARE(h.dialog.missiondirs->item(0)->text(), games + "/thief");
}

// A Thief 2 folder that doesn't exist throws an IoError before the picker is run.
void TestSetupDialog::browseNonexistentDirectoryRaisesAndShowsNoPicker()
{
    UiFixture::ProgramFolder folder;
    Harness h(folder);
    h.dialog.t2dir->setText(folder.file("gone/away"));
    bool pickerVisible = false;
    bool timerRan = false;
    QTimer::singleShot(0, [&] {
        timerRan = true;
        pickerVisible = h.picker.isVisible();
        h.picker.reject();
    });
    try {
        h.dialog.Button4Click();
        // Reached only if Button4Click returns normally; QFAIL ends the slot.
        QFAIL("no error raised");
    } catch (const IoError &e) {
        QVERIFY(e.text().contains(folder.file("gone/away")));
        // The error text names the path and the system's text for ENOENT.
        QVERIFY(e.text().contains(qt_error_string(ENOENT)));
    }
    // The picker never opened: the timer only runs now, with no picker on screen.
    QVERIFY(!timerRan);
    // Only now does the queued timer run, because the dialog never entered an event loop; it finds
    // no picker on screen.
    QCoreApplication::processEvents();
    QVERIFY(timerRan);
    QVERIFY(!pickerVisible);
    QCOMPARE(h.dialog.t2dir->text(), folder.file("gone/away"));
}

// Empty or whitespace-only text and the default "wine" both remove the key; any other command is
// stored exactly as typed, quotes included.
void TestSetupDialog::launchCommandIsShownAndSaved_data()
{
    QTest::addColumn<QString>("stored"); // null: no key
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved"); // null: no key
    QTest::newRow("default") << QString() << "wine"
                             << "wine" << QString();
    QTest::newRow("another command") << QString() << "wine"
                                     << "flatpak run org.winehq.Wine"
                                     << "flatpak run org.winehq.Wine";
    QTest::newRow("back to the default") << "/opt/wine/bin/wine"
                                         << "/opt/wine/bin/wine"
                                         << "  " << QString();
    QTest::newRow("quoted arguments") << QString() << "wine"
                                      << "\"/opt/my wine/wine\" --x"
                                      << "\"/opt/my wine/wine\" --x";
}

void TestSetupDialog::launchCommandIsShownAndSaved()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    UiFixture::ProgramFolder folder;
    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    if (!stored.isNull())
        folder.settings().WriteString("options", "launch command", stored);
    Harness h(folder);
    h.dialog.FillFromSettings();
    QCOMPARE(h.dialog.launchwith->text(), shown);
    h.dialog.t1dir->setText(UiFixture::makeGameDir(folder.file("t1"), "thief.exe"));
    h.dialog.missiondirs->addItem("/m");
    h.dialog.launchwith->setText(typed);
    h.dialog.OKBtnClick();
    QCOMPARE(h.dialog.result(), int(QDialog::Accepted));
    // The key exists exactly when the row expects a saved value.
    QCOMPARE(folder.settings().ValueExists("options", "launch command"), !saved.isNull());
    if (!saved.isNull())
        QCOMPARE(folder.settings().ReadString("options", "launch command", ""), saved);
}

// Find searches the fake home folder, offers what it finds in a chooser and leaves the field alone
// when nothing is found or the chooser is cancelled.
void TestSetupDialog::findOffersTheGamesFound()
{
    UiFixture::ProgramFolder folder;
    folder.loadLanguage();
    // Both texts are overridden with %1, so the tests can see the game number substituted.
    SetLang(Text::NothingFound, "nothing for %1");
    SetLang(Text::ChooseFound, "choose %1");
    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    const QString home = QFileInfo(folder.file("home")).absoluteFilePath();
    // HOME points into the fixture, so only the game folders built here can be found.
    TestSupport::ScopedEnvironmentVariable homeVariable("HOME", QFile::encodeName(home));
    const QString gog = home + "/.wine/drive_c/GOG Games/Thief Gold/";
    const QString steam = home + "/.local/share/Steam/steamapps/common/Thief 2/";
    UiFixture::makeGameDir(gog, "thief.exe");
    Harness h(folder);
    h.dialog.t1dir->setText("/old");

    // Nothing of Thief 2 there yet: the player is told, the field stays.
    h.dialog.t2dir->setText("/old2");
    h.dialog.Find2BtnClick();
    QCOMPARE(boxes.texts(), QStringList{"nothing for 2"});
    QCOMPARE(h.dialog.t2dir->text(), QStringLiteral("/old2"));

    UiFixture::makeGameDir(steam, "thief2.exe");
    QStringList offered;
    QString label;
    QTimer::singleShot(0, [&] {
        // The chooser is the modal widget that Find1BtnClick is blocked in when the timer fires.
        auto *chooser = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        QVERIFY(chooser);
        offered = chooser->comboBoxItems();
        label = chooser->labelText();
        chooser->accept();
    });
    h.dialog.Find1BtnClick();
    // The found folder is offered in cleaned form with one trailing slash.
    QCOMPARE(offered, QStringList{QDir::cleanPath(gog) + '/'});
    QCOMPARE(label, QStringLiteral("choose 1"));
    QCOMPARE(h.dialog.t1dir->text(), QDir::cleanPath(gog) + '/');

    // Cancelled: the field keeps its text.
    QTimer::singleShot(0, [&] {
        auto *chooser = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        QVERIFY(chooser);
        offered = chooser->comboBoxItems();
        chooser->reject();
    });
    h.dialog.Find2BtnClick();
    QCOMPARE(offered, QStringList{QDir::cleanPath(steam) + '/'});
    QCOMPARE(h.dialog.t2dir->text(), QStringLiteral("/old2"));
}

// Uses the program's real language file and checks every language from 1 to 5.
void TestSetupDialog::newCaptionsFitInEveryLanguage()
{
    // Everything below needs the program folder's language file.
    MB_REQUIRE_PROGRAM_DIR();
    UiFixture::ProgramFolder folder(TestSupport::readFile(TestSupport::programDir() + "/Mslanguage.dat"));
    for (int language = 1; language <= 5; ++language) {
        // The language is written and loaded before the Harness is built, so the dialog starts
        // with that language's texts.
        folder.settings().WriteInteger("options", "language", language);
        folder.loadLanguage();
        Harness h(folder);
        h.dialog.ApplyCaptions();
        // Each Find caption plus 6 pixels must fit the button's width; the failure message gives
        // the text and its measured width.
        for (QPushButton *find : {h.dialog.Find1Btn, h.dialog.Find2Btn})
            QVERIFY2(
                find->fontMetrics().horizontalAdvance(find->text()) + 6 <= find->width(),
                qPrintable(find->text() + " " + QString::number(find->fontMetrics().horizontalAdvance(find->text()))));
        // The launch label must end left of the command field.
        QVERIFY2(h.dialog.LaunchLabel->geometry().right() < h.dialog.launchwith->x(),
                 qPrintable(h.dialog.LaunchLabel->text() + " " + QString::number(h.dialog.LaunchLabel->width())));
    }
}

// Long captions widen the setup dialog and the folder picker instead of being cut; the
// player can make both larger, never smaller than their texts need.
void TestSetupDialog::dialogsGrowWithTheirTextsAndResize()
{
    // Four captions are replaced with long German texts before re-captioning, so the layout must
    // grow the dialog and the buttons.
    UiFixture::ProgramFolder folder;
    folder.loadLanguage();
    Harness h(folder);
    TSetupDlg &d = h.dialog;
    SetLang(Text::WindowLastPosition, QStringLiteral("Letzte Position und Größe des Hauptfensters beim Beenden"));
    SetLang(Text::AddCaption, QStringLiteral("Hinzufügen..."));
    SetLang(Text::CompressionHint,
            QStringLiteral("1 = am schnellsten, 9 = die kleinsten Dateien, mit einer langen Erklärung"));
    SetLang(Text::CancelCaption, QStringLiteral("Abbrechen und alles so lassen, wie es war"));
    d.ApplyCaptions();
    // 345 is the designed width, so wider proves the texts widened the dialog.
    QVERIFY(d.width() > 345);
    for (QAbstractButton *b :
         std::initializer_list<QAbstractButton *>{d.WindowItem0, d.WindowItem1, d.AddBtn, d.RemoveBtn})
        QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->objectName()));
    // The hint label's height must hold its wrapped text at its current width.
    QVERIFY(d.compressrates->height() >= d.compressrates->heightForWidth(d.compressrates->width()));
    QVERIFY(!d.WindowItem0->geometry().intersects(d.WindowItem1->geometry()));
    QVERIFY(h.picker.CancelBtn->width() >= h.picker.CancelBtn->sizeHint().width());
    QVERIFY(!h.picker.OKBtn->geometry().intersects(h.picker.CancelBtn->geometry()));
    // 233 is the picker's designed width; the longer Cancel text must widen it.
    QVERIFY(h.picker.width() > 233);
    // Resizable: larger on request, never below what the texts need.
    for (QDialog *dialog : std::initializer_list<QDialog *>{&d, &h.picker}) {
        // The minimum size hint is the floor: larger sizes are accepted, smaller ones are clamped
        // to it.
        const QSize least = dialog->minimumSizeHint();
        QVERIFY(dialog->maximumWidth() > least.width() && dialog->maximumHeight() > least.height());
        dialog->resize(least + QSize(200, 150));
        QCOMPARE(dialog->size(), least + QSize(200, 150));
        dialog->resize(100, 100);
        // A request of 100x100 is clamped to the texts' minimum, not honored.
        QCOMPARE(dialog->size(), least);
    }
    // The mission list takes (nearly all) the extra height.
    const int listHeight = d.missiondirs->height();
    // 100 extra pixels of height; the list must gain at least 90 of them.
    d.resize(d.width(), d.height() + 100);
    // The layouts are applied before the list height is read again.
    ApplyLayoutsNow(&d);
    QVERIFY2(d.missiondirs->height() >= listHeight + 90, qPrintable(QString::number(d.missiondirs->height())));
}

// QTEST_MAIN supplies main with a QApplication; the moc include is needed because the Q_OBJECT
// class is defined in this file.
QTEST_MAIN(TestSetupDialog)
#include "test_setup_dialog.moc"
