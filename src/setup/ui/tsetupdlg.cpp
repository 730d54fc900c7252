/*
 * Builds and runs the setup dialog. The constructor creates the group boxes, lays them out and
 * wires each button to its handler through connectGuarded. FillFromSettings loads the captions and
 * stored values into the controls and remembers which language was in force. LanguageChange writes
 * a newly chosen language to the settings at once and re-captions both this dialog and the folder
 * picker. OK has CheckSetupEntries validate the folders before anything is written, then hands
 * window mode and the mission-list rebuild to the callbacks; Cancel restores the remembered
 * language and closes. The folder picker may be null, and every handler that needs it then returns
 * without doing anything.
 */
#include "setup/ui/tsetupdlg.h"

#include "core/languageslots.h"
#include "core/languagetable.h"
#include "core/programfiles.h"
#include "core/settings.h"
#include "platform/guardedconnect.h"
#include "platform/launchcommand.h"
#include "platform/messageservice.h"
#include "platform/ui/cursorguard.h"
#include "platform/ui/layoutnow.h"
#include "platform/ui/uifont.h"
#include "setup/gamefinder.h"
#include "setup/setupsettings.h"
#include "setup/ui/tselectdirdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Creates a control with its own constructor arguments followed by the parent, so Qt's parent
// ownership deletes it with the dialog, and sets the object name. For example, make<QLabel>(box,
// "Label3", text) calls QLabel(text, box).
template <typename T, typename... Args>
T *make(QWidget *parent, const char *name, Args &&...args)
{
    T *c = new T(std::forward<Args>(args)..., parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

} // namespace

// Only references to the program files and settings are kept, so both must outlive the dialog. The
// controls must exist before connectControls can wire them, which fixes the order of the two
// calls.
TSetupDlg::TSetupDlg(const ProgramFiles &files, Settings &settings, TSelectDirDlg *picker, SetupCallbacks callbacks,
                     QWidget *parent)
    : QDialog(parent), m_files(files), m_settings(settings), m_picker(picker), m_callbacks(std::move(callbacks))
{
    createControls();
    connectControls();
}

void TSetupDlg::createControls()
{
    setObjectName(QStringLiteral("SetupDlg"));
    setWindowTitle(QStringLiteral("Setup"));
    setFont(UiFont(12));
    createMissionBox();
    createThiefBox();
    createOptionBoxes();
    OKBtn = make<QPushButton>(this, "OKBtn");
    // Makes Enter press OK wherever the focused control does not use the key itself.
    OKBtn->setDefault(true);
    CancelBtn = make<QPushButton>(this, "CancelBtn");
    arrangeControls();
}

// The mission folders' list with Add and Remove to its right.
void TSetupDlg::createMissionBox()
{
    MissionBox = make<QGroupBox>(this, "MissionBox");
    missiondirs = make<THListBox>(MissionBox, "missiondirs");
    // Sorted, so an added folder takes its alphabetical place rather than going to the end. Single
    // selection means RemoveBtnClick removes at most one entry.
    missiondirs->setSortingEnabled(true);
    missiondirs->setSelectionMode(QAbstractItemView::SingleSelection);
    missiondirs->setUniformItemSizes(true);
    missiondirs->setMinimumSize(225, 105);
    AddBtn = make<QPushButton>(MissionBox, "AddBtn");
    RemoveBtn = make<QPushButton>(MissionBox, "RemoveBtn");
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(23);
    buttons->addSpacing(12);
    buttons->addWidget(AddBtn);
    buttons->addWidget(RemoveBtn);
    buttons->addStretch(1);
    auto *row = new QHBoxLayout(MissionBox);
    row->setContentsMargins(8, 4, 8, 8);
    row->setSpacing(15);
    row->addWidget(missiondirs, 1);
    row->addLayout(buttons);
}

// The two game folders, each with Find and "..." to its right, and the launch command
// under them.
void TSetupDlg::createThiefBox()
{
    // The launch command's row under the game folders; Windows starts the games itself.
#ifdef Q_OS_WIN
    const bool launchRow = false;
#else
    const bool launchRow = true;
#endif
    ThiefBox = make<QGroupBox>(this, "ThiefBox");
    Label3 = make<QLabel>(ThiefBox, "Label3", QStringLiteral("Thief 1"));
    Label2 = make<QLabel>(ThiefBox, "Label2", QStringLiteral("Thief 2"));
    t1dir = make<THEdit>(ThiefBox, "t1dir");
    t2dir = make<THEdit>(ThiefBox, "t2dir");
    Find1Btn = make<QPushButton>(ThiefBox, "Find1Btn");
    Find2Btn = make<QPushButton>(ThiefBox, "Find2Btn");
    Button3 = make<QPushButton>(ThiefBox, "Button3", QStringLiteral("..."));
    Button4 = make<QPushButton>(ThiefBox, "Button4", QStringLiteral("..."));
    LaunchLabel = make<QLabel>(ThiefBox, "LaunchLabel");
    launchwith = make<THEdit>(ThiefBox, "launchwith");
    // The launch row is hidden rather than left out, so the grid has the same cells on every
    // platform. OKBtnClick checks this visibility before it writes the launch command.
    LaunchLabel->setVisible(launchRow);
    launchwith->setVisible(launchRow);
    for (THEdit *e : {t1dir, t2dir})
        e->setMinimumWidth(181);
    // The buttons with a caption take the size their captions ask for; "..." is small.
    for (QPushButton *b : {Button3, Button4})
        b->setFixedSize(21, 21);
    // Four columns: caption, folder field (the only one that stretches), Find and "...". The
    // launch row in row 2 spans all four.
    auto *grid = new QGridLayout(ThiefBox);
    grid->setContentsMargins(8, 4, 8, 6);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(3);
    grid->addWidget(Label3, 0, 0);
    grid->addWidget(t1dir, 0, 1);
    grid->addWidget(Find1Btn, 0, 2);
    grid->addWidget(Button3, 0, 3);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(t2dir, 1, 1);
    grid->addWidget(Find2Btn, 1, 2);
    grid->addWidget(Button4, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(0, 43);
    auto *launch = new QHBoxLayout;
    launch->setSpacing(6);
    launch->addWidget(LaunchLabel);
    launch->addWidget(launchwith, 1);
    grid->addLayout(launch, 2, 0, 1, 4);
}

// Compression, window mode and language, one box each.
void TSetupDlg::createOptionBoxes()
{
    OptionBox = make<QGroupBox>(this, "OptionBox");
    CompressLabel = make<QLabel>(OptionBox, "CompressLabel");
    compresslevel = make<QSpinBox>(OptionBox, "compresslevel");
    // The level is limited to 1 to 9. The 5 only shows until FillFromSettings sets the stored
    // level.
    compresslevel->setRange(1, 9);
    compresslevel->setValue(5);
    compresslevel->setMinimumWidth(41);
    compressrates = make<QLabel>(OptionBox, "compressrates");
    compressrates->setWordWrap(true);
    compressrates->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    {
        // The hint beside the level is drawn in the palette's disabled text colour, so it reads as
        // secondary while the label itself stays enabled.
        QPalette p = compressrates->palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::Disabled, QPalette::WindowText));
        compressrates->setPalette(p);
    }
    auto *compression = new QHBoxLayout(OptionBox);
    compression->setContentsMargins(8, 2, 8, 4);
    compression->setSpacing(7);
    compression->addWidget(CompressLabel);
    compression->addWidget(compresslevel);
    compression->addWidget(compressrates, 1);

    Window = make<QGroupBox>(this, "Window");
    WindowItem0 = make<QRadioButton>(Window, "WindowItem0");
    WindowItem1 = make<QRadioButton>(Window, "WindowItem1");
    // The group gives the radio buttons the ids 0 and 1, so WindowItemIndex can read the mode as
    // checkedId, which is -1 when neither button is checked.
    m_windowGroup = new QButtonGroup(this);
    m_windowGroup->addButton(WindowItem0, 0);
    m_windowGroup->addButton(WindowItem1, 1);
    auto *modes = new QHBoxLayout(Window);
    modes->setContentsMargins(8, 2, 8, 4);
    modes->setSpacing(6);
    modes->addWidget(WindowItem0, 1);
    modes->addWidget(WindowItem1, 1);

    LangBox = make<QGroupBox>(this, "LangBox");
    Language = make<QComboBox>(LangBox, "Language");
    Language->setEditable(false);
    auto *language = new QHBoxLayout(LangBox);
    language->setContentsMargins(8, 2, 8, 6);
    language->addWidget(Language);
    backgroundanalysis = make<QCheckBox>(this, "backgroundanalysis");
}

// The boxes top to bottom as designed, OK and Cancel centred under them. The dialog
// grows with its texts and the player may make it larger; the mission list takes the
// extra height.
void TSetupDlg::arrangeControls()
{
    auto *buttons = new QHBoxLayout;
    // The stretch factors 71, 45 and 71 share the spare width in that ratio. The pair of buttons
    // stays centred, with the outer gaps wider than the gap between them.
    buttons->addStretch(71);
    buttons->addWidget(OKBtn);
    buttons->addStretch(45);
    buttons->addWidget(CancelBtn);
    buttons->addStretch(71);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 9);
    column->setSpacing(3);
    column->addWidget(MissionBox, 1);
    column->addWidget(ThiefBox);
    column->addWidget(OptionBox);
    column->addWidget(Window);
    column->addWidget(LangBox);
    column->addWidget(backgroundanalysis);
    column->addSpacing(9);
    column->addLayout(buttons);
    // SetMinimumSize keeps the dialog from shrinking below what the layout needs, so longer
    // translated captions widen it instead of being clipped.
    column->setSizeConstraint(QLayout::SetMinimumSize);
#ifdef Q_OS_WIN
    // Starts at the designed size; fitToTexts then only grows it where the texts need more room.
    resize(DesignedWidth, 396);
#else
    resize(DesignedWidth, 444); // one row more for the launch command, one for the background analysis
#endif
    fitToTexts();
}

void TSetupDlg::fitToTexts()
{
    // Placed again at once: a dialog not shown yet gets no resize event to do it.
    layout()->activate();
    // expandedTo grows each dimension separately. A 345x396 dialog whose hint is 380x390 becomes
    // 380x396, so the dialog never gets smaller than it was.
    resize(size().expandedTo(minimumSizeHint()));
    ApplyLayoutsNow(this);
}

// The handlers on their controls, and the tab order as declared on the form. An error a
// handler raises is reported where it is raised.
void TSetupDlg::connectControls()
{
    connectGuarded(OKBtn, &QPushButton::clicked, this, &TSetupDlg::OKBtnClick);
    connectGuarded(CancelBtn, &QPushButton::clicked, this, &TSetupDlg::CancelBtnClick);
    connectGuarded(AddBtn, &QPushButton::clicked, this, &TSetupDlg::AddBtnClick);
    connectGuarded(RemoveBtn, &QPushButton::clicked, this, &TSetupDlg::RemoveBtnClick);
    connectGuarded(Button3, &QPushButton::clicked, this, &TSetupDlg::Button3Click);
    connectGuarded(Button4, &QPushButton::clicked, this, &TSetupDlg::Button4Click);
    connectGuarded(Find1Btn, &QPushButton::clicked, this, &TSetupDlg::Find1BtnClick);
    connectGuarded(Find2Btn, &QPushButton::clicked, this, &TSetupDlg::Find2BtnClick);
    // activated fires only when the user makes a choice, not on setCurrentIndex, so
    // FillFromSettings filling the combo does not write a language.
    connectGuarded(Language, &QComboBox::activated, this, &TSetupDlg::LanguageChange);
    // Each call puts the second widget right after the first, so the chain runs through the form
    // from top to bottom. A new control must be spliced into this chain to get its place in the
    // tab order.
    setTabOrder(missiondirs, AddBtn);
    setTabOrder(AddBtn, RemoveBtn);
    setTabOrder(RemoveBtn, t1dir);
    setTabOrder(t1dir, Find1Btn);
    setTabOrder(Find1Btn, Button3);
    setTabOrder(Button3, t2dir);
    setTabOrder(t2dir, Find2Btn);
    setTabOrder(Find2Btn, Button4);
    setTabOrder(Button4, launchwith);
    setTabOrder(launchwith, compresslevel);
    setTabOrder(compresslevel, WindowItem0);
    setTabOrder(WindowItem0, WindowItem1);
    setTabOrder(WindowItem1, Language);
    setTabOrder(Language, backgroundanalysis);
    setTabOrder(backgroundanalysis, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
}

int TSetupDlg::WindowItemIndex() const
{
    return m_windowGroup->checkedId();
}

void TSetupDlg::SetWindowItemIndex(int index)
{
    // button(index) returns null for any index other than 0 and 1, such as -1, and that leads to
    // unchecking both buttons below.
    if (QAbstractButton *b = m_windowGroup->button(index)) {
        b->setChecked(true);
        return;
    }
    // No item: uncheck both (an exclusive group cannot do that by itself).
    m_windowGroup->setExclusive(false);
    WindowItem0->setChecked(false);
    WindowItem1->setChecked(false);
    // Exclusivity comes back on, so the user's next click checks one button and unchecks the
    // other.
    m_windowGroup->setExclusive(true);
}

void TSetupDlg::FillFromSettings()
{
    // Captions are set first, so the texts are in place before the values; the values below then
    // replace the radio state that ApplyCaptions kept.
    ApplyCaptions();
    // All stored values arrive in one SetupFill, read with the current language and program
    // directory; the lines below only copy them into the controls.
    const SetupFill f = ReadSetupFill(m_settings, m_files.language(), m_files.programDir());
    t1dir->setText(f.t1dir);
    t2dir->setText(f.t2dir);
    launchwith->setText(f.launchCommand);
    Language->clear();
    Language->addItems(f.languages);
    Language->setCurrentIndex(f.languageIndex);
    // Read back from the combo, so this is the index the combo actually shows. CancelBtnClick
    // writes it back to undo any language the user tried in between.
    m_languageTag = Language->currentIndex();
    missiondirs->clear();
    missiondirs->addItems(f.missionDirs);
    compresslevel->setValue(f.compressLevel);
    SetWindowItemIndex(f.windowItem);
    backgroundanalysis->setChecked(f.backgroundAnalysis);
}

void TSetupDlg::ApplyCaptions()
{
    // Every caption is taken from Lang again, so calling this after a language change
    // re-translates the whole dialog.
    setWindowTitle(Lang(Text::SetupCaption));
    MissionBox->setTitle(Lang(Text::MissionFolders));
    ThiefBox->setTitle(Lang(Text::GameFolders));
    OptionBox->setTitle(Lang(Text::Compression));
    LangBox->setTitle(Lang(Text::Language));
    AddBtn->setText(Lang(Text::AddCaption));
    RemoveBtn->setText(Lang(Text::RemoveCaption));
    CompressLabel->setText(Lang(Text::CompressionLevel));
    compressrates->setText(Lang(Text::CompressionHint));
    CancelBtn->setText(Lang(Text::CancelCaption));
    OKBtn->setText(Lang(Text::OkCaption));
    Window->setTitle(Lang(Text::WindowAtStart));
    // The checked mode is saved before the radio texts change and is put back by
    // SetWindowItemIndex afterwards.
    const int item = WindowItemIndex();
    WindowItem0->setText(Lang(Text::WindowMaximized));
    WindowItem1->setText(Lang(Text::WindowLastPosition));
    SetWindowItemIndex(item);
    backgroundanalysis->setText(Lang(Text::BackgroundAnalysisOption));
    for (QPushButton *find : {Find1Btn, Find2Btn}) {
        find->setText(Lang(Text::FindButton));
        find->setToolTip(Lang(Text::FindHint));
    }
    LaunchLabel->setText(Lang(Text::LaunchWithLabel));
    launchwith->setToolTip(Lang(Text::LaunchWithHint));
    // The folder picker, when there is one, gets the same translated texts and is refitted, so it
    // opens in the new language next time.
    if (m_picker) {
        m_picker->setWindowTitle(Lang(Text::SelectFolder));
        m_picker->CancelBtn->setText(Lang(Text::CancelCaption));
        m_picker->OKBtn->setText(Lang(Text::OkCaption));
        m_picker->fitToTexts();
    }
    // The dialog is refitted last, once every text is set, so longer translations enlarge it.
    fitToTexts();
}

void TSetupDlg::LanguageChange()
{
    m_settings.setLanguageIndex(Language->currentIndex()); // the texts follow through languageChanged
    ApplyCaptions();
}

void TSetupDlg::AddBtnClick()
{
    if (!m_picker)
        return;
    // A folder is added only when the picker is accepted; the sorted list puts it in alphabetical
    // order.
    if (m_picker->exec() == QDialog::Accepted)
        missiondirs->addItem(m_picker->ResultDirectory());
}

void TSetupDlg::RemoveBtnClick()
{
    // Taken first: removing an entry moves the selection to its neighbour, which must
    // not be removed as well.
    const QList<QListWidgetItem *> selected = missiondirs->selectedItems();
    // takeItem detaches the item and leaves it to the caller, so delete frees it.
    for (QListWidgetItem *item : selected)
        delete missiondirs->takeItem(missiondirs->row(item));
}

void TSetupDlg::browse(QLineEdit *field)
{
    if (!m_picker)
        return;
    m_picker->SetDirectory(field->text()); // a directory that does not exist raises here
    if (m_picker->exec() == QDialog::Accepted)
        field->setText(m_picker->ResultDirectory());
}

void TSetupDlg::Button3Click()
{
    browse(t1dir);
}

void TSetupDlg::Button4Click()
{
    browse(t2dir);
}

void TSetupDlg::findGame(int game, QLineEdit *field)
{
    QStringList folders;
    {
        // The busy cursor lasts only for the search. The guard's scope ends before any message or
        // choice dialog opens.
        const CursorGuard busy;
        // Searches the usual places under the home folder and drops the results for the other
        // game. The folders are kept with native separators, so they compare equal to what the
        // field shows.
        for (const FoundGame &found : FindGamesInUsualPlaces(QDir::homePath()))
            if (found.game == game)
                folders << QDir::toNativeSeparators(found.folder);
    }
    if (folders.isEmpty()) {
        // %1 becomes the game number, 1 or 2.
        ShowMessage(Lang(Text::NothingFound).arg(game), MsgIcon::Information);
        return;
    }
    bool chosen = false;
    const QString folder =
        QInputDialog::getItem(this, Lang(Text::FindButton), Lang(Text::ChooseFound).arg(game), folders,
                              std::max<qsizetype>(0, folders.indexOf(field->text())), false, &chosen);
    // The list is not editable, so chosen is true only when the user presses OK; on Cancel, or
    // with an empty choice, the field keeps its text.
    if (chosen && !folder.isEmpty())
        field->setText(folder);
}

void TSetupDlg::Find1BtnClick()
{
    findGame(1, t1dir);
}

void TSetupDlg::Find2BtnClick()
{
    findGame(2, t2dir);
}

void TSetupDlg::OKBtnClick()
{
    // Writes the language showing in the combo before anything else, so OK saves it even when no
    // activated signal arrived.
    LanguageChange();
    QStringList dirs;
    // The folders are collected in list order, which the sorted list keeps alphabetical.
    for (int i = 0; i < missiondirs->count(); ++i)
        dirs << missiondirs->item(i)->text();
    const auto relocate = m_callbacks.RelocateThief1Resources;
    // When CheckSetupEntries rejects the entries, nothing is written and the dialog stays open. It
    // is handed the relocation callback, which may be empty.
    if (!CheckSetupEntries(dirs, t1dir->text(), t2dir->text(), relocate))
        return;
    WriteSetupSettings(m_settings, dirs, t1dir->text(), t2dir->text(), compresslevel->value());
    // Written only where the launch row is shown; on Windows the stored command stays as it is.
    // isVisibleTo gives the same answer before the dialog is first shown.
    if (launchwith->isVisibleTo(this))
        WriteLaunchCommandSetting(m_settings, launchwith->text());
    m_settings.setBackgroundAnalysis(backgroundanalysis->isChecked());
    // Mode 0 forgets the saved geometry and maximizes through the callback. Mode 1, and also -1,
    // save the current geometry instead.
    if (WindowItemIndex() == 0) {
        m_settings.forgetWindowGeometry();
        if (m_callbacks.MaximizeMainWindow)
            m_callbacks.MaximizeMainWindow();
    } else if (m_callbacks.SaveWindowGeometry) {
        m_callbacks.SaveWindowGeometry();
    }
    // The rebuild is asked for with false, which the callback's declaration gives as full mode.
    if (m_callbacks.RebuildMissionList)
        m_callbacks.RebuildMissionList(false);
    // The dialog closes only after every write above is done.
    accept();
}

void TSetupDlg::CancelBtnClick()
{
    // Cancel always closes: a settings file that cannot be written is reported, and
    // the dialog goes all the same.
    const auto close = qScopeGuard([this] { reject(); });
    // Restores the language in force when FillFromSettings ran, undoing any language
    // LanguageChange applied. The guard above still rejects if this write fails.
    m_settings.setLanguageIndex(m_languageTag);
}

void TSetupDlg::keyPressEvent(QKeyEvent *event)
{
    // Esc is the cancel button; the title bar's close button (reject) writes nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // click() runs CancelBtnClick, so Esc restores the language, where QDialog's own Esc would
        // only reject.
        CancelBtn->click();
        return;
    }
    // Every other key goes to QDialog, so Enter still presses the default OK button.
    QDialog::keyPressEvent(event);
}
