#include "setup/ui/tsetupdlg.h"

#include "core/inifile.h"
#include "core/languageslots.h"
#include "core/languagetable.h"
#include "core/programfiles.h"
#include "platform/guardedconnect.h"
#include "platform/launchcommand.h"
#include "platform/messageservice.h"
#include "platform/ui/cursorguard.h"
#include "platform/ui/uifont.h"
#include "setup/gamefinder.h"
#include "setup/setupsettings.h"
#include "setup/ui/tselectdirdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>

namespace {

template <typename T, typename... Args>
T *make(QWidget *parent, const char *name, int x, int y, int w, int h, Args &&...args)
{
    T *c = new T(std::forward<Args>(args)..., parent);
    c->setObjectName(QLatin1String(name));
    if (w > 0)
        c->setGeometry(x, y, w, h);
    else
        c->move(x, y);
    return c;
}

} // namespace

TSetupDlg::TSetupDlg(const ProgramFiles &files, TSelectDirDlg *picker, SetupCallbacks callbacks, QWidget *parent)
    : QDialog(parent), m_files(files), m_picker(picker), m_callbacks(std::move(callbacks))
{
    createControls();
    connectControls();
}

void TSetupDlg::createControls()
{
    setObjectName(QStringLiteral("SetupDlg"));
    setWindowTitle(QStringLiteral("Setup"));
    setFont(UiFont(12));
    // The launch command's row under the game folders; Windows starts the games itself.
#ifdef Q_OS_WIN
    const int launchRow = 0;
#else
    const int launchRow = 24;
#endif
    setFixedSize(345, 420 + launchRow);

    OKBtn = make<QPushButton>(this, "OKBtn", 79, 386 + launchRow, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = make<QPushButton>(this, "CancelBtn", 199, 386 + launchRow, 75, 25);
    MissionBox = make<QGroupBox>(this, "MissionBox", 8, 8, 329, 129);
    OptionBox = make<QGroupBox>(this, "OptionBox", 8, 210 + launchRow, 329, 50);
    compresslevel = make<QSpinBox>(OptionBox, "compresslevel", 160, 17, 41, 22);
    compresslevel->setRange(1, 9);
    compresslevel->setValue(5);
    CompressLabel = make<QLabel>(OptionBox, "CompressLabel", 8, 21, 0, 0);
    AddBtn = make<QPushButton>(MissionBox, "AddBtn", 248, 32, 64, 25);
    RemoveBtn = make<QPushButton>(MissionBox, "RemoveBtn", 248, 80, 64, 25);
    ThiefBox = make<QGroupBox>(this, "ThiefBox", 8, 140, 329, 67 + launchRow);
    Label2 = make<QLabel>(ThiefBox, "Label2", 8, 44, 0, 0, QStringLiteral("Thief 2"));
    Label3 = make<QLabel>(ThiefBox, "Label3", 8, 20, 0, 0, QStringLiteral("Thief 1"));
    Button3 = make<QPushButton>(ThiefBox, "Button3", 300, 16, 21, 21, QStringLiteral("..."));
    Button4 = make<QPushButton>(ThiefBox, "Button4", 300, 40, 21, 21, QStringLiteral("..."));
    Find1Btn = make<QPushButton>(ThiefBox, "Find1Btn", 236, 16, 62, 21);
    Find2Btn = make<QPushButton>(ThiefBox, "Find2Btn", 236, 40, 62, 21);
    LaunchLabel = make<QLabel>(ThiefBox, "LaunchLabel", 8, 68, 0, 0);
    launchwith = make<THEdit>(ThiefBox, "launchwith", 100, 64, 221, 21);
    LaunchLabel->setVisible(launchRow > 0);
    launchwith->setVisible(launchRow > 0);
    // 4 pixels more than designed: two lines of the Linux UI font need them.
    compressrates = make<QLabel>(OptionBox, "compressrates", 208, 14, 113, 32);
    compressrates->setWordWrap(true);
    compressrates->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    {
        QPalette p = compressrates->palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::Disabled, QPalette::WindowText));
        compressrates->setPalette(p);
    }
    Window = make<QGroupBox>(this, "Window", 8, 263 + launchRow, 329, 38);
    WindowItem0 = make<QRadioButton>(Window, "WindowItem0", 8, 16, 154, 17);
    WindowItem1 = make<QRadioButton>(Window, "WindowItem1", 168, 16, 154, 17);
    m_windowGroup = new QButtonGroup(this);
    m_windowGroup->addButton(WindowItem0, 0);
    m_windowGroup->addButton(WindowItem1, 1);
    missiondirs = make<THListBox>(MissionBox, "missiondirs", 8, 14, 225, 105);
    missiondirs->setSortingEnabled(true);
    missiondirs->setSelectionMode(QAbstractItemView::SingleSelection);
    missiondirs->setUniformItemSizes(true);
    // A few pixels right of the designed 48, so that "Thief 1" fits beside them in the
    // wider fonts of Linux desktops.
    t1dir = make<THEdit>(ThiefBox, "t1dir", 53, 16, 181, 21);
    t2dir = make<THEdit>(ThiefBox, "t2dir", 53, 40, 181, 21);
    LangBox = make<QGroupBox>(this, "LangBox", 8, 304 + launchRow, 329, 46);
    Language = make<QComboBox>(LangBox, "Language", 8, 16, 313, 21);
    Language->setEditable(false);
    backgroundanalysis = make<QCheckBox>(this, "backgroundanalysis", 16, 356 + launchRow, 321, 20);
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
    connectGuarded(Language, &QComboBox::activated, this, &TSetupDlg::LanguageChange);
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

int TSetupDlg::WindowItemIndex() const { return m_windowGroup->checkedId(); }

void TSetupDlg::SetWindowItemIndex(int index)
{
    if (QAbstractButton *b = m_windowGroup->button(index)) {
        b->setChecked(true);
        return;
    }
    // No item: uncheck both (an exclusive group cannot do that by itself).
    m_windowGroup->setExclusive(false);
    WindowItem0->setChecked(false);
    WindowItem1->setChecked(false);
    m_windowGroup->setExclusive(true);
}

void TSetupDlg::FillFromSettings()
{
    ApplyCaptions();
    const SetupFill f = ReadSetupFill(m_files.settings(), m_files.language(), m_files.programDir());
    t1dir->setText(f.t1dir);
    t2dir->setText(f.t2dir);
    launchwith->setText(f.launchCommand);
    Language->clear();
    Language->addItems(f.languages);
    Language->setCurrentIndex(f.languageIndex);
    m_languageTag = Language->currentIndex();
    missiondirs->clear();
    missiondirs->addItems(f.missionDirs);
    compresslevel->setValue(f.compressLevel);
    SetWindowItemIndex(f.windowItem);
    backgroundanalysis->setChecked(f.backgroundAnalysis);
}

void TSetupDlg::ApplyCaptions()
{
    setWindowTitle(Lang(72));
    MissionBox->setTitle(Lang(51));
    ThiefBox->setTitle(Lang(52));
    OptionBox->setTitle(Lang(53));
    LangBox->setTitle(Lang(54));
    AddBtn->setText(Lang(55));
    RemoveBtn->setText(Lang(56));
    CompressLabel->setText(Lang(57));
    CompressLabel->adjustSize();
    compressrates->setText(Lang(58));
    CancelBtn->setText(Lang(59));
    OKBtn->setText(Lang(73));
    Window->setTitle(Lang(68));
    const int item = WindowItemIndex();
    WindowItem0->setText(Lang(69));
    WindowItem1->setText(Lang(70));
    SetWindowItemIndex(item);
    backgroundanalysis->setText(Lang(LanguageSlot::BackgroundAnalysisOption));
    for (QPushButton *find : {Find1Btn, Find2Btn}) {
        find->setText(Lang(LanguageSlot::FindButton));
        find->setToolTip(Lang(LanguageSlot::FindHint));
    }
    LaunchLabel->setText(Lang(LanguageSlot::LaunchWithLabel));
    LaunchLabel->adjustSize();
    launchwith->setToolTip(Lang(LanguageSlot::LaunchWithHint));
    if (m_picker) {
        m_picker->setWindowTitle(Lang(31));
        m_picker->CancelBtn->setText(Lang(59));
        m_picker->OKBtn->setText(Lang(73));
    }
}

void TSetupDlg::LanguageChange()
{
    m_files.settings().WriteInteger(QStringLiteral("options"), QStringLiteral("language"), Language->currentIndex() + 1);
    if (m_callbacks.LoadLanguageTable)
        m_callbacks.LoadLanguageTable();
    ApplyCaptions();
}

void TSetupDlg::AddBtnClick()
{
    if (!m_picker)
        return;
    if (m_picker->exec() == QDialog::Accepted)
        missiondirs->addItem(m_picker->ResultDirectory());
}

void TSetupDlg::RemoveBtnClick()
{
    // Taken first: removing an entry moves the selection to its neighbour, which must
    // not be removed as well.
    const QList<QListWidgetItem *> selected = missiondirs->selectedItems();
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

void TSetupDlg::Button3Click() { browse(t1dir); }

void TSetupDlg::Button4Click() { browse(t2dir); }

void TSetupDlg::findGame(int game, QLineEdit *field)
{
    QStringList folders;
    {
        const CursorGuard busy;
        for (const FoundGame &found : FindGamesInUsualPlaces(QDir::homePath()))
            if (found.game == game)
                folders << QDir::toNativeSeparators(found.folder);
    }
    if (folders.isEmpty()) {
        ShowMessage(Lang(LanguageSlot::NothingFound).arg(game), MsgIcon::Information);
        return;
    }
    bool chosen = false;
    const QString folder = QInputDialog::getItem(this, Lang(LanguageSlot::FindButton),
                                                 Lang(LanguageSlot::ChooseFound).arg(game), folders,
                                                 std::max<qsizetype>(0, folders.indexOf(field->text())), false, &chosen);
    if (chosen && !folder.isEmpty())
        field->setText(folder);
}

void TSetupDlg::Find1BtnClick() { findGame(1, t1dir); }

void TSetupDlg::Find2BtnClick() { findGame(2, t2dir); }

void TSetupDlg::OKBtnClick()
{
    LanguageChange();
    QStringList dirs;
    for (int i = 0; i < missiondirs->count(); ++i)
        dirs << missiondirs->item(i)->text();
    const auto relocate = m_callbacks.RelocateThief1Resources;
    if (!CheckSetupEntries(dirs, t1dir->text(), t2dir->text(), relocate))
        return;
    WriteSetupSettings(m_files.settings(), dirs, t1dir->text(), t2dir->text(), compresslevel->value());
    if (launchwith->isVisibleTo(this))
        WriteLaunchCommandSetting(m_files.settings(), launchwith->text());
    WriteBackgroundAnalysisSetting(m_files.settings(), backgroundanalysis->isChecked());
    if (WindowItemIndex() == 0) {
        m_files.settings().EraseSection(QStringLiteral("window"));
        if (m_callbacks.MaximizeMainWindow)
            m_callbacks.MaximizeMainWindow();
    } else if (m_callbacks.SaveWindowGeometry) {
        m_callbacks.SaveWindowGeometry();
    }
    if (m_callbacks.RebuildMissionList)
        m_callbacks.RebuildMissionList(false);
    accept();
}

void TSetupDlg::CancelBtnClick()
{
    // Cancel always closes: a settings file that cannot be written is reported, and
    // the dialog goes all the same.
    const auto close = qScopeGuard([this] { reject(); });
    m_files.settings().WriteInteger(QStringLiteral("options"), QStringLiteral("language"), m_languageTag + 1);
    if (m_callbacks.LoadLanguageTable)
        m_callbacks.LoadLanguageTable();
}

void TSetupDlg::keyPressEvent(QKeyEvent *event)
{
    // Esc is the cancel button; the title bar's close button (reject) writes nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CancelBtn->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
