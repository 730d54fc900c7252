/*
 * Builds the main window by hand: the mission grid with its filter row and info panel, the action
 * bar, the two status labels and a row context menu, all placed by FormResize from
 * ComputeMainFormLayout. A grid click goes through the selection controller, and its outcome fills
 * the info panel and switches the buttons. Play, DromEd and install-only gather an InstallRequest
 * from the controls and run MissionInstaller inside an OperationScope. A background analysis fills
 * row metadata while the list stands; it is stopped before full rebuilds, setup and installs.
 * Captions come from the language table and are set again, with a new layout, when the language
 * changes.
 */
#include "app/tmainform.h"

#include "catalogue/missioncolumns.h"
#include "catalogue/missiondrop.h"
#include "catalogue/ui/questgriddelegate.h"
#include "inspection/installedmark.h"
#include "installation/actionstatus.h"
#include "catalogue/missionmetadata.h"
#include "catalogue/questgridselectcell.h"
#include "catalogue/ui/missionlistpresenter.h"
#include "catalogue/ui/tstringgridex.h"
#include "core/archiveprogress.h"
#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/gamerecords.h"
#include "core/helpers.h"
#include "core/languagetable.h"
#include "app/mainformlayout.h"
#include "core/programfiles.h"
#include "core/settings.h"
#include "inspection/analysisstate.h"
#include "installation/missioninstaller.h"
#include "platform/guardedconnect.h"
#include "platform/messageservice.h"
#include "platform/qttranslations.h"
#include "platform/ui/autoplay.h"
#include "platform/ui/cursorguard.h"
#include "platform/ui/desktopservices.h"
#include "platform/ui/qtmessageservice.h"
#include "platform/ui/uifont.h"
#include "core/languageslots.h"
#include "setup/relocatethief1resources.h"
#include "setup/setupsettings.h"
#include "setup/ui/tselectdirdlg.h"
#include "setup/ui/tsetupdlg.h"
#include "widgets/ui/taboutform.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <memory>
#include <tuple>
#include <utility>

namespace {

// Gives the widget its object name and returns the same pointer, so creation, naming and
// assignment fit in one expression.
template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QLabel *statusLabel(QWidget *parent, const char *name)
{
    auto *l = named(new QLabel(parent), name);
    // Plain text format, so that a caption or mission title containing markup characters is shown
    // as written.
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setIndent(2);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QToolButton *actionButton(QWidget *parent, const char *name, const char *icon, int left, int width)
{
    auto *b = named(new QToolButton(parent), name);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIcon(QIcon(QStringLiteral(":/icons/") + QLatin1String(icon) + QStringLiteral(".svg")));
    b->setIconSize(QSize(24, 24));
    // Every action button sits at y 3 and is 36 pixels high inside the 41-pixel Panel2. Left and
    // width are the designed values; FormResize moves and widens the buttons later.
    b->setGeometry(left, 3, width, 36);
    // Clicking a button does not take keyboard focus away from the grid or the filter box.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QCheckBox *contentCheck(QWidget *parent, const char *name)
{
    // The caption is a placeholder until LoadLanguageTable sets the translated text.
    auto *c = named(new QCheckBox(QStringLiteral("[ ]"), parent), name);
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

} // namespace

// An installation or removal under way: the hourglass and a disabled window. When it
// ends, also by an error, the window takes input again, the progress bar no longer
// covers the action buttons, and install-only waits for the next selection.
class Tmainform::OperationScope
{
public:
    // The cursor guard member is built before this body runs and destroyed after the destructor's
    // body. The hourglass therefore spans the whole time the window is disabled.
    explicit OperationScope(Tmainform &form) : m_form(form) { m_form.setEnabled(false); }
    ~OperationScope()
    {
        // Install-only is switched off here; only a later selection outcome or analysis turns it
        // on again.
        m_form.installonlybutton->setEnabled(false);
        m_form.setProgressVisible(false);
        m_form.setEnabled(true);
    }
    OperationScope(const OperationScope &) = delete;
    OperationScope &operator=(const OperationScope &) = delete;

private:
    Tmainform &m_form;
    CursorGuard m_cursor;
};

// The members are built in declaration order. The selection controller works on Zip, and its third
// hook stores each prefix it gets in the shared archive progress.
Tmainform::Tmainform(AppContext &context, QWidget *parent)
    : QWidget(parent), VersionInfo(this), m_context(context), m_catalogue(context.settings, context.games.GameRecords),
      m_selection(
          Zip, context.settings, context.games,
          SelectionController::Hooks{
              {}, this, [&context](const QString &prefix) { context.archiveProgress.progressprefix = prefix; }}),
      m_background(context.settings)
{
    // Order matters: connectControls needs every control, FormCreate sets the title and registers
    // the AutoPlay message, and FormResize places everything once for the initial size.
    createControls();
    connectControls();
    FormCreate();
    FormResize();
}

Tmainform::~Tmainform() = default;

Settings &Tmainform::settings() const
{
    return m_context.settings;
}

int Tmainform::compressionLevel() const
{
    // Read from the settings on every call, so a level changed in setup applies to the next
    // operation.
    return settings().compressionLevel();
}

void Tmainform::createControls()
{
    setObjectName(QStringLiteral("mainform"));
    setFont(UiFont(12));
    // A client size used until the saved geometry is restored or the window is maximized. The
    // minimum first counts the client only; applyFrameMargins later takes the frame off it.
    resize(643, 461);
    setMinimumSize(MainFormLayout::MinimumWidth, MainFormLayout::MinimumHeight);
    CurrentBar = statusLabel(this, "CurrentBar");
    createListPanel();
    questmemo = named(new TOLEEdit(this), "questmemo");
    createActionBar();
    StatusBar = statusLabel(this, "StatusBar");
    // Free on the window, over the lower right corner of the list panel.
    finished = named(new QCheckBox(this), "finished");
    finished->setFocusPolicy(Qt::NoFocus);
    finished->resize(MainFormLayout::FinishedWidth, 17);
    // The box overlaps the lower edge of Panel1; raising it keeps it above Panel1's children and
    // questmemo.
    finished->raise();
    createGameMenu();
    // The icons are appended in this order, so their indices are fixed: 0 and 1 are the games, 2
    // to 4 are the green, yellow and red ticks.
    for (const char *icon : {"thief1", "thief2", "tick_green", "tick_yellow", "tick_red"})
        ImageList << QIcon(QStringLiteral(":/icons/") + QLatin1String(icon) + QStringLiteral(".svg"));
}

// The mission list with the info panel to its right.
void Tmainform::createListPanel()
{
    Panel1 = named(new QFrame(this), "Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);
    // The list box takes all the width (stretch 1); Panel3 keeps its fixed 266 pixels on the
    // right.
    auto *panel1Layout = new QHBoxLayout(Panel1);
    panel1Layout->setContentsMargins(2, 2, 2, 2);
    panel1Layout->setSpacing(0);
    auto *listBox = named(new QWidget(Panel1), "ListBox");
    auto *listLayout = new QVBoxLayout(listBox);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(2);
    createFilterRow(listLayout, listBox);
    QuestGrid = named(new TStringGridEx(listBox), "QuestGrid");
    MissionListPresenter::ConfigureQuestGrid(*QuestGrid);
    // The grid takes all the height below the filter row.
    listLayout->addWidget(QuestGrid, 1);
    panel1Layout->addWidget(listBox, 1);
    Panel3 = named(new QFrame(Panel1), "Panel3");
    Panel3->setFixedWidth(MainFormLayout::Panel3Width);
    Panel3->setFrameStyle(QFrame::NoFrame);
    panel1Layout->addWidget(Panel3);
    // Builds inside Panel3, so it must follow Panel3's creation.
    createInfoPanel();
}

// The filter box with the game and finished choices beside it, each as wide as its texts.
void Tmainform::createFilterRow(QVBoxLayout *list, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    FilterEdit = named(new QLineEdit(parent), "FilterEdit");
    FilterEdit->setClearButtonEnabled(true);
    FilterGame = named(new QComboBox(parent), "FilterGame");
    FilterFinished = named(new QComboBox(parent), "FilterFinished");
    for (QComboBox *box : {FilterGame, FilterFinished}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // Three empty items hold the places that LoadLanguageTable fills. FilterChange reads the
        // index directly: game 0 all, 1 Thief 1, 2 Thief 2; finished 0 any, 1 only, 2 not.
        box->addItems({QString(), QString(), QString()});
    }
    row->addWidget(FilterEdit, 1);
    row->addWidget(FilterGame);
    row->addWidget(FilterFinished);
    list->addLayout(row);
}

void Tmainform::createInfoPanel()
{
    auto *info = new QVBoxLayout(Panel3);
    info->setContentsMargins(6, 3, 4, 3);
    info->setSpacing(2);
    Questinfo = named(new QLabel(QStringLiteral("構成:"), Panel3), "Questinfo");
    QFont bold = font();
    bold.setBold(true);
    Questinfo->setFont(bold);
    Questinfo->setTextFormat(Qt::PlainText);
    info->addWidget(Questinfo);
    createContentChecks(info);
    createNotesParts(info);
    // Hidden until an Original row asks for it. It then covers Panel3, and the event filter keeps
    // its geometry equal to Panel3's rect.
    OrigPanel = named(new QFrame(Panel3), "OrigPanel");
    OrigPanel->setAutoFillBackground(true);
    OrigPanel->hide();
    // Resize and move events of Panel3 reach eventFilter, which resizes OrigPanel and recomputes
    // the room for the finished box.
    Panel3->installEventFilter(this);
}

// Two columns of six and five boxes; they only show what the analysis found.
void Tmainform::createContentChecks(QVBoxLayout *info)
{
    auto *checks = new QGridLayout;
    checks->setContentsMargins(0, 0, 0, 0);
    checks->setHorizontalSpacing(4);
    checks->setVerticalSpacing(0);
    gamesyscheck = contentCheck(Panel3, "gamesyscheck");
    goalscheck = contentCheck(Panel3, "goalscheck");
    mapcheck = contentCheck(Panel3, "mapcheck");
    automapcheck = contentCheck(Panel3, "automapcheck");
    texturecheck = contentCheck(Panel3, "texturecheck");
    soundscheck = contentCheck(Panel3, "soundscheck");
    objectscheck = contentCheck(Panel3, "objectscheck");
    creaturescheck = contentCheck(Panel3, "creaturescheck");
    bookscheck = contentCheck(Panel3, "bookscheck");
    moviescheck = contentCheck(Panel3, "moviescheck");
    scriptcheck = contentCheck(Panel3, "scriptcheck");
    const QList<QCheckBox *> boxes = contentChecks();
    for (int i = 0; i < boxes.size(); ++i) {
        // Row i%6, column i/6. The first six boxes fill column 0 (gamesys to sounds) and the other
        // five fill column 1. For example, creaturescheck at i=7 lands in row 1, column 1.
        checks->addWidget(boxes[i], i % 6, i / 6);
        // The filter swallows mouse input on these boxes, so a click never toggles them.
        boxes[i]->installEventFilter(this);
    }
    info->addLayout(checks);
}

// The remarks under their caption and the choice of language folder.
void Tmainform::createNotesParts(QVBoxLayout *info)
{
    QFont bold = font();
    bold.setBold(true);
    NotesCaption = named(new QLabel(Panel3), "NotesCaption");
    NotesCaption->setFont(bold);
    NotesCaption->setTextFormat(Qt::PlainText);
    // Shown only when an analysis result says so.
    NotesCaption->hide();
    info->addWidget(NotesCaption);
    // The remarks give up their height first when the info panel is short, and scroll
    // then: a word-wrapped label would otherwise claim the height of all its lines from
    // the panel's layout and squeeze the content boxes above it below their texts, or be
    // cut off itself.
    NotesScroll = named(new QScrollArea(Panel3), "NotesScroll");
    NotesScroll->setFrameShape(QFrame::NoFrame);
    NotesScroll->setWidgetResizable(true);
    NotesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An Ignored vertical policy makes the layout disregard the area's size hint and give it only
    // what is left, never less than one text line.
    NotesScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    NotesScroll->setMinimumHeight(fontMetrics().lineSpacing());
    // The viewport and the label paint no background, so Panel3's own background shows behind the
    // remarks.
    NotesScroll->viewport()->setAutoFillBackground(false);
    noteslabel = named(new QLabel, "noteslabel");
    noteslabel->setWordWrap(true);
    noteslabel->setTextFormat(Qt::PlainText);
    noteslabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    NotesScroll->setWidget(noteslabel);
    noteslabel->setAutoFillBackground(false);
    info->addWidget(NotesScroll, 1);
    LanguageCombo = named(new QComboBox(Panel3), "LanguageCombo");
    LanguageCombo->setEditable(false);
    LanguageCombo->hide();
    info->addWidget(LanguageCombo);
    // Zero height at first; keepRoomForFinished sets its height so that the column ends above the
    // finished box.
    m_finishedRoom = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    info->addSpacerItem(m_finishedRoom);
}

// The action buttons, with the progress bar that covers them while an operation runs.
void Tmainform::createActionBar()
{
    Panel2 = named(new QFrame(this), "Panel2");
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Designed places in Panel2 are at x 8, 104, 200, 320, 440 and 536. FormResize later moves
    // setup and about to the right edge and may widen or push the others.
    playbutton = actionButton(Panel2, "playbutton", "play", 8, 85);
    dromedbutton = actionButton(Panel2, "dromedbutton", "dromed", 104, 85);
    dromedbutton->setText(QStringLiteral("DromEd"));
    installonlybutton = actionButton(Panel2, "installonlybutton", "installonly", 200, 110);
    VoteButton = actionButton(Panel2, "VoteButton", "vote", 320, MainFormLayout::VoteButtonWidth);
    VoteButton->setToolTip(QStringLiteral("Vote"));
    VoteButton->hide();
    SetupButton = actionButton(Panel2, "SetupButton", "setup", 440, MainFormLayout::SetupButtonWidth);
    AboutButton = actionButton(Panel2, "AboutButton", "about", 536, MainFormLayout::AboutButtonWidth);
    // Covers the whole of Panel2 while shown; setProgressVisible places it and raises it above the
    // buttons.
    ProgressBar = named(new QProgressBar(Panel2), "ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->hide();
    // Nothing to install or start until a selection has named the game.
    for (QToolButton *b : {playbutton, dromedbutton, installonlybutton})
        b->setEnabled(false);
}

void Tmainform::createGameMenu()
{
    RowMenu = named(new QMenu(this), "RowMenu");
    const auto action = [this](const char *name) {
        // Every action starts with an empty text (except DromEd), which LoadLanguageTable fills.
        QAction *a = RowMenu->addAction(QString());
        a->setObjectName(QLatin1String(name));
        return a;
    };
    RowMenuPlay = action("RowMenuPlay");
    RowMenuDromed = action("RowMenuDromed");
    RowMenuDromed->setText(QStringLiteral("DromEd"));
    RowMenuInstallOnly = action("RowMenuInstallOnly");
    RowMenuFinished = action("RowMenuFinished");
    RowMenuFinished->setCheckable(true);
    RowMenu->addSeparator();
    RowMenuOpenFolder = action("RowMenuOpenFolder");
    RowMenuCopyPath = action("RowMenuCopyPath");
    RowMenu->addSeparator();
    GameMenu = named(new QMenu(RowMenu), "GameMenu");
    // The Thief 1 / Thief 2 checks show the row's game taken from its Kind cell. A click on one
    // stores a chosen game for the mission.
    RowMenu->addMenu(GameMenu);
    GameMenuThief1 = GameMenu->addAction(QStringLiteral("Thief 1"));
    GameMenuThief1->setObjectName(QStringLiteral("GameMenuThief1"));
    GameMenuThief2 = GameMenu->addAction(QStringLiteral("Thief 2"));
    GameMenuThief2->setObjectName(QStringLiteral("GameMenuThief2"));
    for (QAction *a : {GameMenuThief1, GameMenuThief2})
        a->setCheckable(true);
}

// The handlers on their controls. An error a handler raises is reported where it is
// raised and never reaches Qt's event delivery.
void Tmainform::connectControls()
{
    // The grid's hooks are plain function members, not signals, so they are assigned directly. The
    // select-cell hook ignores the cell coordinates.
    QuestGrid->OnClick = [this] { QuestGridClick(); };
    QuestGrid->OnSelectCell = [this](int, int) { return ::QuestGridSelectCell(Zip); };
    QuestGrid->OnRowContextMenu = [this](int row, const QPoint &at) { QuestGridContextMenu(row, at); };
    QuestGrid->OnRowActivated = [this](int row) { QuestGridActivate(row); };
    // The grid hands over every row's texts and gets back which of them match the current filter.
    QuestGrid->RowFilter = [this](const QList<QStringList> &rows) { return m_filter.matchAll(rows); };
    connectGuarded(FilterEdit, &QLineEdit::textChanged, this, [this] { FilterChange(); });
    connectGuarded(FilterGame, &QComboBox::currentIndexChanged, this, [this] { FilterChange(); });
    connectGuarded(FilterFinished, &QComboBox::currentIndexChanged, this, [this] { FilterChange(); });
    auto *find = new QShortcut(QKeySequence::Find, this);
    connectGuarded(find, &QShortcut::activated, this, &Tmainform::FilterShortcut);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connectGuarded(escape, &QShortcut::activated, this, &Tmainform::FilterClear);
    connectGuarded(LanguageCombo, &QComboBox::currentIndexChanged, this, &Tmainform::LanguageComboChange);
    connectGuarded(playbutton, &QToolButton::clicked, this, &Tmainform::playbuttonClick);
    connectGuarded(dromedbutton, &QToolButton::clicked, this, &Tmainform::DromedButtonClick);
    connectGuarded(installonlybutton, &QToolButton::clicked, this, &Tmainform::installonlybuttonClick);
    connectGuarded(VoteButton, &QToolButton::clicked, this, &Tmainform::VoteButtonClick);
    connectGuarded(SetupButton, &QToolButton::clicked, this, &Tmainform::SetupButtonClick);
    connectGuarded(AboutButton, &QToolButton::clicked, this, &Tmainform::AboutButtonClick);
    connectGuarded(finished, &QCheckBox::clicked, this, &Tmainform::finishedClick);
    // Each menu action carries a keyword, copied into its own lambda, that RowMenuAction
    // dispatches on.
    for (const auto &[a, name] : {std::pair{RowMenuPlay, "play"}, std::pair{RowMenuDromed, "dromed"},
                                  std::pair{RowMenuInstallOnly, "installonly"}, std::pair{RowMenuFinished, "finished"},
                                  std::pair{RowMenuOpenFolder, "folder"}, std::pair{RowMenuCopyPath, "path"}})
        connectGuarded(a, &QAction::triggered, this, [this, n = QString::fromLatin1(name)] { RowMenuAction(n); });
    setAcceptDrops(true);
    // The delegate counts model rows from 0, while grid row 0 holds the column headings, hence the
    // +1. A row is emphasised when its folder plus name is among the keys UpdateInstalledMarks
    // collected.
    if (auto *delegate = qobject_cast<QuestGridDelegate *>(QuestGrid->itemDelegate()))
        delegate->RowEmphasised = [this](int modelRow) {
            const int row = modelRow + 1;
            const QString dir = QuestGrid->Cells(MissionColumn::Directory, row);
            return m_installedKeys.contains(dir + QuestGrid->Cells(MissionColumn::Name, row));
        };
    connectGuarded(GameMenuThief1, &QAction::triggered, this, [this] { GameMenuClick(1); });
    connectGuarded(GameMenuThief2, &QAction::triggered, this, [this] { GameMenuClick(2); });
    // The setup dialog (and whatever else picks the language) changes the texts here too.
    connectGuarded(&m_context.settings, &Settings::languageChanged, this, &Tmainform::ApplyLanguage);
    connectGuarded(&m_background, &BackgroundAnalysis::progress, this, &Tmainform::BackgroundProgress);
    connectGuarded(&m_background, &BackgroundAnalysis::sectionsWritten, this, &Tmainform::BackgroundSectionsWritten);
    connectGuarded(&m_background, &BackgroundAnalysis::writeFailed, this,
                   [](const QString &text) { ShowMessage(text, MsgIcon::Error); });
    // Progress from both archive objects goes to the shared archive progress, with this window as
    // its display.
    Zip.OnProgress = [this](int kind, qint64 size, const QString &name) { ZipProgress(kind, size, name); };
    Zip2.OnProgress = [this](int kind, qint64 size, const QString &name) { Zip2Progress(kind, size, name); };
}

QList<QCheckBox *> Tmainform::contentChecks() const
{
    // The same order as the grid placement in createContentChecks: column 0 first, then column 1.
    return {gamesyscheck, goalscheck,     mapcheck,   automapcheck, texturecheck, soundscheck,
            objectscheck, creaturescheck, bookscheck, moviescheck,  scriptcheck};
}

void Tmainform::FormCreate()
{
    // The title reads "<product name> v<product version>" from the version info. It also becomes
    // the default title of message boxes.
    m_applicationTitle = VersionInfo.GetVerValue(TDZVersionInfo::ProductName) + QStringLiteral(" v") +
                         VersionInfo.GetVerValue(TDZVersionInfo::ProductVersion);
    SetDefaultMessageTitle(m_applicationTitle);
    setWindowTitle(m_applicationTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/mossbarrow.svg")));
    // nativeEvent passes this message id to AutoPlay so that matching queries are refused.
    m_autoPlayMessageId = AutoPlay::RegisterQueryMessage();
}

void Tmainform::FormResize()
{
    // A button is never narrower than its caption: wider captions (German, Japanese)
    // widen the button, and the buttons to its right move along.
    const auto captionWidth = [](QToolButton *b, int designed) {
        // Text advance plus the 24-pixel icon plus 16 pixels of margin. A 70-pixel caption gives
        // 110, wider than the designed 85, so the button grows to 110.
        const int caption = b->fontMetrics().horizontalAdvance(b->text()) + b->iconSize().width() + 16;
        return std::max(designed, caption);
    };
    const int aboutWidth = captionWidth(AboutButton, MainFormLayout::AboutButtonWidth);
    const int setupWidth = captionWidth(SetupButton, MainFormLayout::SetupButtonWidth);
    // The about and setup widths are passed in so that setup's left edge moves along when about
    // grows.
    const MainFormLayout l = ComputeMainFormLayout(size(), aboutWidth, setupWidth);
    CurrentBar->setGeometry(l.currentBar);
    Panel1->setGeometry(l.panel1);
    questmemo->setGeometry(l.questmemo);
    Panel2->setGeometry(l.panel2);
    StatusBar->setGeometry(l.statusBar);
    // The progress bar always matches Panel2, so it covers the buttons completely when shown.
    ProgressBar->setGeometry(Panel2->rect());
    // Only left and width change; y and height stay as actionButton set them (3 and 36).
    AboutButton->setGeometry(l.aboutButtonLeft, AboutButton->y(), aboutWidth, AboutButton->height());
    SetupButton->setGeometry(l.setupButtonLeft, SetupButton->y(), setupWidth, SetupButton->height());
    // Where there is room up to the next button's place, a button also takes what its
    // size hint asks for.
    int left = 8;
    // Each entry holds the button, its designed left and width, and the left edge of the next
    // button. Example: play starts at 8 with room 104-8-3=93. With a hint of 100 it becomes
    // max(85, 93) = 93 wide, its right edge is 100, and dromed then starts at max(103, 104) = 104.
    for (const auto &[b, designedLeft, designedWidth, nextLeft] :
         {std::tuple{playbutton, 8, 85, 104}, std::tuple{dromedbutton, 104, 85, MainFormLayout::InstallOnlyButtonLeft},
          std::tuple{installonlybutton, MainFormLayout::InstallOnlyButtonLeft, 110, l.setupButtonLeft}}) {
        left = std::max(left, designedLeft);
        const int room = nextLeft - left - 3;
        // The caption width wins even when it exceeds the room; the button then pushes the
        // following ones to the right through left.
        const int width =
            std::max({designedWidth, std::min(b->sizeHint().width(), room), captionWidth(b, designedWidth)});
        b->setGeometry(left, b->y(), width, b->height());
        // geometry().right() is left+width-1, so this leaves a 2-pixel gap before the next button.
        left = b->geometry().right() + 3;
    }
    // The vote button keeps its computed middle place unless install-only already ends to the
    // right of it.
    VoteButton->setGeometry(std::max(l.voteButtonLeft, left), VoteButton->y(),
                            captionWidth(VoteButton, MainFormLayout::VoteButtonWidth), VoteButton->height());
    // A caption wider than the designed 65 pixels widens the box to the left, so that it
    // stays whole inside the window.
    const int finishedWidth = std::max(MainFormLayout::FinishedWidth, finished->sizeHint().width());
    // For the designed 65 pixels, width-68 exceeds width-70, so the box stays at width-70. An
    // 80-pixel caption instead puts it at width-83, three pixels inside the right edge.
    finished->setGeometry(std::min(l.finishedLeft, width() - finishedWidth - 3), l.finishedTop, finishedWidth,
                          finished->height());
    // Must follow the finished box's move, since the spacer height is measured from its new top.
    keepRoomForFinished();
}

// The info panel ends its column (the language box last) above the finished box.
void Tmainform::keepRoomForFinished()
{
    // (A spacer gets no spacing before it.)
    auto *info = static_cast<QVBoxLayout *>(Panel3->layout());
    // The window y of Panel3's last pixel row, less the layout's bottom margin of 3, is where the
    // column's items would end without the spacer.
    const int columnBottom =
        Panel3->mapTo(this, QPoint(0, Panel3->height() - 1)).y() - info->contentsMargins().bottom();
    // Example: column bottom 226 and box top 204 give a 24-pixel spacer, so the items end near y
    // 202, just above the box. When the box lies below the column, the spacer is 0.
    const int room = std::max(0, columnBottom - finished->y() + 2);
    // Only a changed height invalidates the layout, so repeated Panel3 resize events cost no extra
    // relayout.
    if (m_finishedRoom->sizeHint().height() != room) {
        m_finishedRoom->changeSize(0, room, QSizePolicy::Minimum, QSizePolicy::Fixed);
        info->invalidate();
    }
}

void Tmainform::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The base handler runs first; then every part is placed again for the new size.
    FormResize();
}

void Tmainform::SaveWindowGeometry()
{
    // The frame geometry is stored, which is the outer rectangle including the window frame, not
    // the client size.
    settings().setWindowGeometry(frameGeometry());
}

void Tmainform::RestoreWindowGeometry()
{
    // The stored fields come back in the order top, left, height, width.
    const auto [top, left, height, width] = settings().windowGeometry();
    // Move and resize act on the normal window. Without this, a maximized or minimized state would
    // hide the restored geometry.
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    // The stored values are the outer rectangle; the frame is taken off the size as far
    // as it is known now, and once more when it becomes known after showing.
    const QSize frame = frameGeometry().size() - size();
    move(left, top);
    resize(width - frame.width(), height - frame.height());
    // When the frame is still unknown (a null size before showing), the outer size is kept,
    // together with the size set now. applyFrameMargins corrects it later only if nothing has
    // changed the size since. Example: stored 800x600 and a frame that turns out to be 16x39 give
    // 784x561.
    m_pendingOuterSize = QSize(width, height);
    m_sizeSetForPending = size();
    if (!frame.isNull())
        m_pendingOuterSize.reset();
}

void Tmainform::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Some window systems know the frame now, others only after the window manager
    // has framed the window (then a move follows).
    applyFrameMargins();
    // A zero-delay timer tries again after the current events, for window systems that report the
    // frame only after the window manager has framed the window.
    QTimer::singleShot(0, this, &Tmainform::applyFrameMargins);
}

void Tmainform::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Moves matter only while a size correction is still waiting for the frame.
    if (m_pendingOuterSize)
        applyFrameMargins();
}

void Tmainform::applyFrameMargins()
{
    const QSize frame = frameGeometry().size() - size();
    // An unknown or nonsensical frame returns without clearing the pending size, so a later show,
    // timer or move can try again.
    if (frame.isNull() || frame.width() < 0 || frame.height() < 0)
        return;
    // The size limit holds for the outer window, frame included.
    setMinimumSize(std::max(1, MainFormLayout::MinimumWidth - frame.width()),
                   std::max(1, MainFormLayout::MinimumHeight - frame.height()));
    // The correction is skipped once the window has been maximized or resized by something else,
    // so it cannot undo the player's or window system's change.
    if (m_pendingOuterSize && size() == m_sizeSetForPending && windowState() == Qt::WindowNoState)
        resize(*m_pendingOuterSize - frame);
    // Cleared once a frame is known, whether or not the size was corrected, so later moves no
    // longer resize.
    m_pendingOuterSize.reset();
}

void Tmainform::LoadLanguageTable()
{
    // The text slots are loaded from the language file and the settings, and Qt's own translations
    // follow the selected language. After that every caption, hint and menu text is set again.
    LoadLanguageSlots(m_context.files.language(), settings());
    QtTranslations::Apply(SelectedLanguageName(m_context.files.language(), settings()));
    AboutButton->setText(Lang(Text::AboutCaption));
    AboutButton->setToolTip(Lang(Text::AboutHint));
    installonlybutton->setText(Lang(Text::InstallOnlyCaption));
    installonlybutton->setToolTip(Lang(Text::InstallOnlyHint));
    dromedbutton->setToolTip(Lang(Text::DromEdHint));
    playbutton->setText(Lang(Text::PlayCaption));
    playbutton->setToolTip(Lang(Text::PlayHint));
    finished->setText(Lang(Text::Finished));
    NotesCaption->setText(Lang(Text::Remarks));
    gamesyscheck->setText(Lang(Text::GamesysCheck));
    goalscheck->setText(Lang(Text::GoalsCheck));
    mapcheck->setText(Lang(Text::MapCheck));
    automapcheck->setText(Lang(Text::AutomapCheck));
    texturecheck->setText(Lang(Text::TexturesCheck));
    soundscheck->setText(Lang(Text::SoundsCheck));
    objectscheck->setText(Lang(Text::ObjectsCheck));
    creaturescheck->setText(Lang(Text::CreaturesCheck));
    bookscheck->setText(Lang(Text::BooksCheck));
    moviescheck->setText(Lang(Text::MoviesCheck));
    VoteButton->setText(Lang(Text::VoteCaption));
    VoteButton->setToolTip(Lang(Text::VoteHint));
    SetupButton->setText(Lang(Text::SetupCaption));
    SetupButton->setToolTip(Lang(Text::SetupHint));
    scriptcheck->setText(Lang(Text::ScriptsCheck));
    FilterEdit->setPlaceholderText(Lang(Text::FilterPlaceholder));
    FilterEdit->setToolTip(Lang(Text::FilterHint));
    const QStringList games{Lang(Text::AllGames), Lang(Text::GameThief1), Lang(Text::GameThief2)};
    const QStringList marks{Lang(Text::FinishedAny), Lang(Text::FinishedOnly), Lang(Text::NotFinishedOnly)};
    // The items are at indices 0 to 2, as createFilterRow added them. The index keeps its meaning
    // for FilterChange whatever the language.
    for (int i = 0; i < 3; ++i) {
        FilterGame->setItemText(i, games[i]);
        FilterFinished->setItemText(i, marks[i]);
    }
    // The box as wide as its widest text, whichever is chosen.
    for (QComboBox *box : {FilterGame, FilterFinished}) {
        // Switching the policy away and back makes the box measure its new item texts, instead of
        // keeping the width from the old language.
        box->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        box->updateGeometry();
    }
    RowMenuPlay->setText(Lang(Text::PlayCaption));
    RowMenuInstallOnly->setText(Lang(Text::InstallOnlyCaption));
    RowMenuFinished->setText(Lang(Text::Finished));
    RowMenuOpenFolder->setText(Lang(Text::OpenFolderAction));
    RowMenuCopyPath->setText(Lang(Text::CopyPathAction));
    GameMenu->setTitle(Lang(Text::GameSubmenu));
    GameMenuThief1->setText(Lang(Text::ForThief1));
    GameMenuThief2->setText(Lang(Text::ForThief2));
    // Only the shown names are translated again; each item's data keeps the folder that
    // installRequest reads.
    for (int i = 0; i < LanguageCombo->count(); ++i)
        LanguageCombo->setItemText(i, LanguageFolderName(LanguageCombo->itemData(i).toString()));
    FormResize(); // the finished box and the buttons follow their captions' widths
}

void Tmainform::ApplyLanguage()
{
    // Captions and layout come first, so the list and status texts below use the new table.
    LoadLanguageTable();
    // Before the first list there is nothing more in another language.
    if (QuestGrid->RowCount() > 1) {
        MissionListPresenter::ApplyHeaderTexts(*QuestGrid);
        RebuildMissionList(true);
        UpdateCaption();
    }
    showSelectionTexts();
    // The status bar's own texts: the background analysis's progress, what the last
    // action did.
    const QString status = StatusBar->text();
    // The status bar is translated again only while it still shows this window's own text: the
    // background count is rebuilt from the stored numbers, and the last action's text comes from
    // its stored function.
    if (!m_backgroundStatus.isEmpty() && status == m_backgroundStatus) {
        m_backgroundStatus =
            Lang(Text::BackgroundProgress).arg(m_backgroundCounts.first).arg(m_backgroundCounts.second);
        StatusBar->setText(m_backgroundStatus);
    } else if (m_actionStatus && !status.isEmpty() && status == m_actionStatusShown) {
        showActionStatus(m_actionStatus);
    }
}

void Tmainform::showActionStatus(std::function<QString()> status)
{
    // The function is kept so that ApplyLanguage can compose the same status in another language.
    // The shown text is kept so that it can tell when something else has replaced it.
    m_actionStatus = std::move(status);
    m_actionStatusShown = m_actionStatus();
    setStatusText(m_actionStatusShown);
}

// The info panel's texts of the row shown, in the language in force; the analysis is not
// run again (the player's choice of language folder stays).
void Tmainform::showSelectionTexts()
{
    // The Original row's memo is rebuilt from the two language texts. A mission row needs the
    // controller's last analysis, whose heading and remarks are composed again.
    if (m_shown == Shown::Original) {
        questmemo->clear();
        questmemo->addLine(Lang(Text::OriginalGame) + u'\n' + Lang(Text::OriginalGamePlay));
        return;
    }
    const std::optional<AnalysisResult> &a = m_selection.lastAnalysis();
    if (m_shown != Shown::Mission || !a)
        return;
    Questinfo->setText(a->withFacts(a->heading()));
    noteslabel->setText(a->composeRemarks());
}

void Tmainform::FormClose()
{
    // Stopped first, so no worker is still writing while the settings are saved below.
    StopBackgroundAnalysis();
    for (int g = 1; g <= 2; ++g) {
        // Game records are indexed 1 and 2; a game without a folder is skipped.
        const QString dir = m_context.games.GameRecords[size_t(g)].gameDir;
        if (dir.isEmpty())
            continue;
        const QString script = dir + QStringLiteral("mossbarrow.dromed");
        if (FileAccess::fileExists(script))
            FileAccess::removeFile(script); // a failed deletion is of no consequence
    }
    // The geometry is written only when the player keeps it; otherwise the next start maximizes.
    if (settings().windowGeometryKept())
        SaveWindowGeometry();
    const QString columns = QuestGridColumnVisibilityText();
    // An empty visibility text leaves the stored columns unchanged.
    if (!columns.isEmpty())
        settings().setColumns(columns);
}

void Tmainform::closeEvent(QCloseEvent *event)
{
    // A settings file that cannot be written is reported, but never keeps the player
    // from closing the program.
    try {
        FormClose();
    } catch (const std::exception &e) {
        ReportError(e);
    }
    // Accepted in every case, so the window closes even after an error.
    event->accept();
}

bool Tmainform::eventFilter(QObject *watched, QEvent *event)
{
    // OrigPanel follows Panel3's rect on every resize or move, and the room for the finished box
    // is measured again.
    if (watched == Panel3 && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        OrigPanel->setGeometry(Panel3->rect());
        keepRoomForFinished();
    } else if (const auto *box = qobject_cast<QCheckBox *>(watched); box && box != finished) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Press and double-click go to mapcheckMouseDown, which consumes them. Release and
            // move are consumed too, so the box never sees a whole click and never toggles.
            return mapcheckMouseDown(const_cast<QCheckBox *>(box), static_cast<QMouseEvent *>(event)->button());
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool Tmainform::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    // A query matching the registered AutoPlay message is answered here and goes no further.
    if (AutoPlay::RefuseQuery(m_autoPlayMessageId, eventType, message, result))
        return true;
    return QWidget::nativeEvent(eventType, message, result);
}

// ---- mission list ----

void Tmainform::RebuildMissionList(bool refreshOnly)
{
    // A full rebuild changes the rows, so the running analysis is stopped first; a refresh leaves
    // it running.
    if (!refreshOnly)
        StopBackgroundAnalysis();
    MissionCatalogue::Hooks hooks;
    // The catalogue may need the setup dialog during its rebuild, for instance when no game is
    // configured.
    hooks.showSetupDialog = [this] { ShowSetupDialog(); };
    hooks.applicationTitle = ApplicationTitle();
    const MissionListRebuild result =
        MissionListPresenter::RebuildMissionList(*QuestGrid, m_catalogue, refreshOnly, hooks);
    // The setup dialog's own rebuild has shown the list already.
    if (result.superseded)
        return;
    CurrentBar->setText(result.currentBarText);
    // The installed marks are collected from the rows just built, then the grid repaints.
    UpdateInstalledMarks();
    if (!refreshOnly) {
        UpdateCaption();
        // Caption and background analysis follow only a full rebuild; a refresh keeps both.
        StartBackgroundAnalysis();
    }
}

void Tmainform::QuestGridActivate(int row)
{
    // What Play does, when Play may: the row is the handled selection and the button is on.
    if (row != QuestGrid->Row() || !playbutton->isEnabled() || !isEnabled())
        return;
    playbuttonClick();
}

void Tmainform::FilterChange()
{
    MissionFilter filter;
    filter.text = FilterEdit->text();
    // max(0, ...) turns the -1 of a box with no current item into index 0, "all" or "any".
    filter.game = std::max(0, FilterGame->currentIndex());
    const int finishedChoice = std::max(0, FilterFinished->currentIndex());
    filter.finished = finishedChoice == 1   ? MissionFilter::Finished::Only
                      : finishedChoice == 2 ? MissionFilter::Finished::Not
                                            : MissionFilter::Finished::Any;
    m_filter.setFilter(filter);
    QuestGrid->applyRowFilter();
    // The selected row stays in view when it is still shown.
    const int row = QuestGrid->Row();
    // Grid row r is model row r-1 because grid row 0 holds the headings. Row 0 is never scrolled
    // to.
    if (row > 0 && !QuestGrid->isRowHidden(row - 1))
        QuestGrid->scrollTo(QuestGrid->model()->index(row - 1, 0));
    UpdateCaption();
}

void Tmainform::FilterShortcut()
{
    FilterEdit->setFocus(Qt::ShortcutFocusReason);
    FilterEdit->selectAll();
}

void Tmainform::FilterClear()
{
    FilterEdit->clear();
}

void Tmainform::UpdateCaption()
{
    int missions = 0;
    int shown = 0;
    for (int row = 1; row < QuestGrid->RowCount(); ++row) {
        // Original rows have no folder and are not counted. Example: 40 missions with the filter
        // hiding 30 gives 40 and 10, plus the filter's active flag.
        if (QuestGrid->Cells(MissionColumn::Directory, row).isEmpty())
            continue;
        ++missions;
        shown += QuestGrid->isRowHidden(row - 1) ? 0 : 1;
    }
    setWindowTitle(MissionListCaption(ApplicationTitle(), missions, shown, m_filter.filter().active()));
}

void Tmainform::StartBackgroundAnalysis()
{
    // With the analysis switched off in the settings, nothing starts and the status bar stays
    // free.
    if (!settings().backgroundAnalysis())
        return;
    QList<BackgroundJob> jobs;
    for (int row = 1; row < QuestGrid->RowCount(); ++row) {
        const QString dir = QuestGrid->Cells(MissionColumn::Directory, row);
        if (!dir.isEmpty())
            jobs << BackgroundJob{dir + QuestGrid->Cells(MissionColumn::Name, row) + QStringLiteral(".zip"),
                                  MissionSectionName(row)};
    }
    m_background.start(jobs, m_context.games.GameRecords);
}

void Tmainform::StopBackgroundAnalysis()
{
    m_background.cancel();
    // The bar is cleared only while it still shows the analysis's text; another operation's status
    // stays.
    if (!m_backgroundStatus.isEmpty() && StatusBar->text() == m_backgroundStatus)
        StatusBar->clear();
    m_backgroundStatus.clear();
}

void Tmainform::BackgroundProgress(int done, int total)
{
    // Another operation's text is never covered.
    if (!m_backgroundStatus.isEmpty() && StatusBar->text() != m_backgroundStatus)
        return;
    m_backgroundCounts = {done, total};
    // Example: 3 of 10 gives the translated "3 / 10"-style progress text, while 10 of 10 clears
    // the bar and the stored text.
    m_backgroundStatus = done < total ? Lang(Text::BackgroundProgress).arg(done).arg(total) : QString();
    StatusBar->setText(m_backgroundStatus);
}

void Tmainform::BackgroundSectionsWritten(const QStringList &archivePaths)
{
    // Archive paths are matched exactly as StartBackgroundAnalysis built them, folder plus name
    // plus ".zip".
    const QSet<QString> written(archivePaths.cbegin(), archivePaths.cend());
    bool any = false;
    for (int row = 1; row < QuestGrid->RowCount(); ++row) {
        const QString dir = QuestGrid->Cells(MissionColumn::Directory, row);
        if (!dir.isEmpty() &&
            written.contains(dir + QuestGrid->Cells(MissionColumn::Name, row) + QStringLiteral(".zip"))) {
            LoadRowMetadata(row);
            any = true;
        }
    }
    // Nothing is sorted again when no row was reloaded, or when SortIndex is negative.
    if (!any || QuestGrid->SortIndex < 0)
        return;
    // The order follows the new titles and games; the player's place in the list does not move.
    const int scroll = QuestGrid->verticalScrollBar()->value();
    const int hscroll = QuestGrid->horizontalScrollBar()->value();
    QuestGrid->SortByColumnQuietly();
    QuestGrid->verticalScrollBar()->setValue(scroll);
    QuestGrid->horizontalScrollBar()->setValue(hscroll);
}

bool Tmainform::IsMissionArchive(const QString &dir, const QString &fileName)
{
    return m_catalogue.IsMissionArchive(dir, fileName);
}

QString Tmainform::QuestGridColumnVisibilityText() const
{
    return QuestGrid->ColumnVisibilityText();
}

QString Tmainform::MissionSectionName(int row) const
{
    return MissionListPresenter::MissionSectionName(*QuestGrid, row);
}

void Tmainform::LoadRowMetadata(int row)
{
    MissionListPresenter::LoadRowMetadata(*QuestGrid, row, settings());
}

// ---- setup ----

void Tmainform::ShowSetupDialog()
{
    // The dialog may change the language the workers read and the list they work on.
    StopBackgroundAnalysis();
    SetupCallbacks callbacks;
    callbacks.SaveWindowGeometry = [this] { SaveWindowGeometry(); };
    callbacks.MaximizeMainWindow = [this] {
        // Any minimized state is dropped along with maximizing, so the window comes back
        // maximized.
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    };
    callbacks.RebuildMissionList = [this](bool refreshOnly) { RebuildMissionList(refreshOnly); };
    callbacks.RelocateThief1Resources = [](const QString &dir) {
        // Each relocation step can get its own hourglass guard from the factory, held for as long
        // as its shared pointer lives.
        RelocateThief1Resources(dir, [] { return std::make_shared<CursorGuard>(); });
    };
    // The picker goes before the dialog, also when an error leaves this function.
    std::unique_ptr<TSetupDlg> dialog;
    auto picker = std::make_unique<TSelectDirDlg>();
    dialog = std::make_unique<TSetupDlg>(m_context.files, m_context.settings, picker.get(), callbacks,
                                         isVisible() ? this : nullptr);
    dialog->FillFromSettings();
    dialog->exec();
}

// ---- selection ----

void Tmainform::QuestGridClick()
{
    // What the background analysis has finished is in the file before the selection reads it.
    m_background.flush();
    // Row 0 is the heading row, and a row beyond the count has no cells, so only data rows fill
    // the info.
    const int row = QuestGrid->Row();
    GridRowInfo info;
    info.row = row;
    info.rowCount = QuestGrid->RowCount();
    if (row > 0 && row < info.rowCount) {
        info.kind = QuestGrid->Cells(MissionColumn::Kind, row);
        info.title = QuestGrid->Cells(MissionColumn::Title, row);
        info.name = QuestGrid->Cells(MissionColumn::Name, row);
        info.dir = QuestGrid->Cells(MissionColumn::Directory, row);
        info.extension = QuestGrid->Cells(MissionColumn::Extension, row);
        info.finished = QuestGrid->Cells(MissionColumn::Finished, row);
        info.sectionName = MissionSectionName(row);
    }
    // The list rebuild after a vanished archive selects a row again: that must not come
    // back here. Events processed during the analysis cannot either.
    const QScopedValueRollback detached(QuestGrid->OnClick, std::function<void()>());
    const SelectionOutcome outcome = m_selection.select(info);
    showSelection(outcome, row);
}

void Tmainform::showSelection(const SelectionOutcome &outcome, int row)
{
    using Kind = SelectionOutcome::Kind;
    // A skipped selection or a heading row changes nothing, not even the finished box.
    if (outcome.kind == Kind::Skipped || outcome.kind == Kind::NoDataRow)
        return;
    {
        // Showing the mark never writes it.
        const QSignalBlocker quiet(finished);
        finished->setChecked(outcome.finishedChecked);
    }
    switch (outcome.kind) {
    case Kind::Original:
        showOriginal(outcome);
        break;
    case Kind::Mission:
        // Install-only and play are switched by showAnalysis, only when this selection produced an
        // analysis.
        if (outcome.analysis)
            showAnalysis(*outcome.analysis);
        if (outcome.refreshRow)
            LoadRowMetadata(row);
        break;
    case Kind::Vanished:
        // The archive is gone from disk, so the list is built again in full.
        RebuildMissionList(false);
        break;
    default:
        break;
    }
    // Applied after every shown kind, including the Vanished rebuild.
    dromedbutton->setEnabled(outcome.dromedEnabled);
}

void Tmainform::showOriginal(const SelectionOutcome &outcome)
{
    // The Original row shows no content boxes: OrigPanel covers Panel3 when the outcome asks, and
    // the remarks are cleared.
    playbutton->setEnabled(outcome.playEnabled);
    questmemo->clear();
    questmemo->addLine(outcome.originalText);
    m_shown = Shown::Original;
    OrigPanel->setGeometry(Panel3->rect());
    OrigPanel->setVisible(outcome.origPanelVisible);
    OrigPanel->raise();
    noteslabel->clear();
    installonlybutton->setEnabled(outcome.installOnlyEnabled);
}

void Tmainform::showAnalysis(const AnalysisResult &a)
{
    // Each content box is paired with the analysis flag it shows.
    const QList<QPair<QCheckBox *, bool>> ticks = {
        {goalscheck, a.goals},   {mapcheck, a.map},         {automapcheck, a.automap},     {texturecheck, a.textures},
        {soundscheck, a.sounds}, {objectscheck, a.objects}, {creaturescheck, a.creatures}, {bookscheck, a.books},
        {moviescheck, a.movies}, {scriptcheck, a.script},   {gamesyscheck, a.gamesys}};
    for (const auto &[box, ticked] : ticks)
        box->setChecked(ticked);
    Questinfo->setText(a.withFacts(a.questinfo));
    questmemo->clear();
    if (!a.notes.isEmpty())
        questmemo->loadFromBytes(a.notes, a.notesImages);
    noteslabel->setText(a.remarks);
    NotesCaption->setVisible(a.notesCaptionVisible);
    {
        // The analysis made its language choice already; filling the box is no new one.
        const QSignalBlocker quiet(LanguageCombo);
        LanguageCombo->clear();
        // The player reads the language's name; the folder stays the item's data.
        for (const QString &folder : a.languageItems)
            LanguageCombo->addItem(LanguageFolderName(folder), folder);
        // The index is set while signals are blocked, so LanguageComboChange does not report it as
        // the player's choice.
        LanguageCombo->setCurrentIndex(a.languageIndex);
    }
    LanguageCombo->setVisible(a.languageComboVisible);
    OrigPanel->setVisible(a.origPanelVisible);
    playbutton->setEnabled(a.playEnabled);
    installonlybutton->setEnabled(a.installOnlyEnabled);
    m_shown = Shown::Mission;
}

void Tmainform::LanguageComboChange(int index)
{
    // Only the player's picks arrive here, because showAnalysis blocks the box's signals while
    // filling it.
    m_selection.setLanguageIndex(index);
}

void Tmainform::QuestGridContextMenu(int row, const QPoint &globalPos)
{
    const QString dir = QuestGrid->Cells(MissionColumn::Directory, row);
    const QString kind = QuestGrid->Cells(MissionColumn::Kind, row);
    // The row is remembered by key, because row numbers can change before an action is chosen.
    m_gameMenuRowKey = rowKey(row);
    const bool original = dir.isEmpty();
    // The game is the first digit of the Kind cell: "1" gives 1, "2" gives 2, and an empty cell
    // gives 0 (undecided).
    const int game = kind.isEmpty() ? 0 : kind.at(0).digitValue();
    if (row == QuestGrid->Row()) {
        // The selected row: exactly what its buttons offer.
        RowMenuPlay->setEnabled(playbutton->isEnabled());
        RowMenuDromed->setEnabled(dromedbutton->isEnabled());
        RowMenuInstallOnly->setEnabled(installonlybutton->isEnabled());
    } else {
        // Another row: what its buttons will offer once it is selected, as far as the list
        // knows its game (an undecided one is learnt by that selection).
        const GameRecordTable &records = m_context.games.GameRecords;
        // An undecided game counts as configured; otherwise the game's folder must be set.
        const bool configured = game == 0 || !records[size_t(game)].gameDir.isEmpty();
        const int installedIn = InstalledGameOfRow(QuestGrid->RowTexts(row), records);
        RowMenuPlay->setEnabled(configured);
        RowMenuDromed->setEnabled(game != 0 && EditorAvailable(records[size_t(game)].gameDir));
        // An Original row allows install-only when nothing is installed. A mission row allows it
        // when it is not installed in its own game, or when its game is undecided. Example: kind
        // "2" installed in 2 is off, while kind "2" installed in 1 is on.
        RowMenuInstallOnly->setEnabled(configured && (original ? installedIn == 0 : installedIn != game || game == 0));
    }
    // "F" in the Finished cell is the finished mark.
    RowMenuFinished->setChecked(QuestGrid->Cells(MissionColumn::Finished, row) == QLatin1String("F"));
    RowMenuOpenFolder->setEnabled(!original);
    RowMenuCopyPath->setEnabled(!original);
    // The game menu is for missions: an Original row stands for the game itself.
    GameMenu->menuAction()->setVisible(!original);
    GameMenuThief1->setChecked(kind.startsWith(u'1'));
    GameMenuThief2->setChecked(kind.startsWith(u'2'));
    RowMenu->popup(globalPos);
}

// A row's identity across rebuilds and sorting: its folder, name and the extension of a
// 7z or RAR archive.
QString Tmainform::rowKey(int row) const
{
    // The same key feeds findRowByKey; it is not the installed-marks key, which leaves the
    // extension out.
    return QuestGrid->Cells(MissionColumn::Directory, row) + QuestGrid->Cells(MissionColumn::Name, row) +
           QuestGrid->Cells(MissionColumn::Extension, row);
}

int Tmainform::findRowByKey(const QString &key) const
{
    // Linear search from the first data row; 0 means the key matched no row.
    for (int r = 1; r < QuestGrid->RowCount(); ++r)
        if (rowKey(r) == key)
            return r;
    return 0;
}

void Tmainform::RowMenuAction(const QString &action)
{
    // The row is found again by its key: the list may have changed while the menu was open.
    const int row = findRowByKey(m_gameMenuRowKey);
    if (row == 0)
        return;
    const QString dir = QuestGrid->Cells(MissionColumn::Directory, row);
    // The copied path always ends in ".zip", whatever the Extension cell holds.
    const QString archive = dir + QuestGrid->Cells(MissionColumn::Name, row) + QStringLiteral(".zip");
    if (action == QLatin1String("folder")) {
        DesktopServices::OpenUrl(QUrl::fromLocalFile(QDir::toNativeSeparators(dir)).toString());
        return;
    }
    if (action == QLatin1String("path")) {
        QGuiApplication::clipboard()->setText(QDir::toNativeSeparators(archive));
        return;
    }
    if (action == QLatin1String("finished")) {
        // A checkable action has already toggled when triggered fires, so isChecked is the
        // player's new choice.
        const QString mark =
            SelectionController::finishedClick(settings(), MissionSectionName(row), RowMenuFinished->isChecked());
        QuestGrid->setCells(MissionColumn::Finished, row, mark);
        if (row == QuestGrid->Row()) {
            const QSignalBlocker quiet(finished);
            // The finished box follows only when the row is the selected one, with signals blocked
            // so it is not written a second time.
            finished->setChecked(!mark.isEmpty());
        }
        // The filter runs again, since a "finished" or "not finished" filter may now hide the row,
        // and the caption counts follow.
        QuestGrid->applyRowFilter();
        UpdateCaption();
        return;
    }
    // Play, DromEd, install only: on the selected row, as its buttons do.
    if (row != QuestGrid->Row() && !QuestGrid->setRow(row))
        return;
    // Each action runs only if its button is enabled after the selection, exactly as a button
    // press would.
    if (action == QLatin1String("play") && playbutton->isEnabled())
        playbuttonClick();
    else if (action == QLatin1String("dromed") && dromedbutton->isEnabled())
        DromedButtonClick();
    else if (action == QLatin1String("installonly") && installonlybutton->isEnabled())
        installonlybuttonClick();
}

void Tmainform::UpdateInstalledMarks()
{
    m_installedKeys.clear();
    // A row is marked when InstalledGameOfRow finds it installed in either game. The key is folder
    // plus name, as the delegate looks it up.
    for (int row = 1; row < QuestGrid->RowCount(); ++row)
        if (InstalledGameOfRow(QuestGrid->RowTexts(row), m_context.games.GameRecords) != 0)
            m_installedKeys.insert(QuestGrid->Cells(MissionColumn::Directory, row) +
                                   QuestGrid->Cells(MissionColumn::Name, row));
    // The viewport repaints so the emphasis follows the new marks.
    QuestGrid->viewport()->update();
}

void Tmainform::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Every URL must be a local file; an empty list or any remote URL refuses the drop.
    const bool files =
        !urls.isEmpty() && std::all_of(urls.cbegin(), urls.cend(), [](const QUrl &u) { return u.isLocalFile(); });
    // A disabled window, during an operation, refuses drops.
    if (files && isEnabled())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Tmainform::dropEvent(QDropEvent *event)
{
    QStringList files;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    // Copied, never moved: the file manager keeps its file whatever it proposed.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Copying and its message boxes run inside runGuarded once the drop has been accepted.
    runGuarded([&] { DropArchives(files); });
}

void Tmainform::DropArchives(const QStringList &files)
{
    // The plan picks the target folder among the mission folders in the settings. An empty target
    // folder means there is nowhere to copy.
    const MissionDrop drop = PlanMissionDrop(files, settings().missionFolders());
    if (drop.targetDir.isEmpty()) {
        ShowMessage(Lang(Text::NoMissionFolder), MsgIcon::Warning);
        return;
    }
    if (drop.items.isEmpty())
        return;
    const MissionDropResult result = CopyDroppedArchives(drop, [](const QString &name, const QString &dir) {
        // An existing file is replaced only when the player answers yes to its question.
        return ShowMessage(Lang(Text::ReplaceDropped).arg(name, QDir::toNativeSeparators(dir)), MsgIcon::Question,
                           MsgButtons::YesNo) == MsgAnswer::Yes;
    });
    // Every failed file gets its own error message naming both the file and the target folder.
    for (const QString &failed : result.failed)
        ShowMessage(
            Lang(Text::DropFailed).arg(QDir::toNativeSeparators(failed), QDir::toNativeSeparators(drop.targetDir)),
            MsgIcon::Error);
    if (result.copied.isEmpty())
        return;
    // Only a drop that copied something rebuilds the list and restarts the analysis.
    RebuildMissionList(false);
    // The new row is shown and selected (the filter would hide it otherwise).
    const QFileInfo copied(result.copied.last());
    int row = 0;
    // The row is found by its archive name plus ".zip" and by the same folder, compared as file
    // infos rather than as text.
    for (int r = 1; r < QuestGrid->RowCount() && row == 0; ++r)
        if (QuestGrid->Cells(MissionColumn::Name, r) + QStringLiteral(".zip") == copied.fileName() &&
            QFileInfo(QuestGrid->Cells(MissionColumn::Directory, r)) == QFileInfo(copied.path()))
            row = r;
    if (row == 0)
        return;
    // Only the text filter is cleared, which reapplies the filter through textChanged; the game
    // and finished choices stay.
    if (QuestGrid->isRowHidden(row - 1))
        FilterEdit->clear();
    QuestGrid->setRow(row);
    // Grid row r is model row r-1.
    QuestGrid->scrollTo(QuestGrid->model()->index(row - 1, MissionColumn::Title));
}

void Tmainform::GameMenuClick(int game)
{
    // The row is found again by its key: the list may have changed while the menu was open.
    const int row = findRowByKey(m_gameMenuRowKey);
    // Original rows, which have an empty folder, and any game other than 1 or 2 are ignored.
    if (row == 0 || QuestGrid->Cells(MissionColumn::Directory, row).isEmpty() || (game != 1 && game != 2))
        return;
    SetChosenGame(settings(), MissionSectionName(row), game);
    LoadRowMetadata(row);
    if (row == QuestGrid->Row()) {
        // The controller is told to forget its last row, so that selecting the same row again
        // analyses it anew with the chosen game.
        m_selection.forgetLastRow();
        QuestGridClick();
    }
}

// What one press of play, DromEd or install-only asks for, read from the controls.
InstallRequest Tmainform::installRequest() const
{
    const GameState &games = m_context.games;
    const AnalysisState &analysis = m_selection.CurrentAnalysis();
    const int row = QuestGrid->Row();
    InstallRequest request;
    request.game = games.SelectedGame;
    // The record of the selected game is taken from the table, indexed by game number.
    request.record = games.GameRecords[games.SelectedGame];
    request.archivePath = Zip.zipFileName();
    request.misfile = analysis.misfile;
    request.missnumber = analysis.missnumber;
    request.hasmissflag = analysis.hasmissflag;
    // Every language folder is taken from the combo's item data; the shown names are translations.
    for (int i = 0; i < LanguageCombo->count(); ++i)
        request.languageItems << LanguageCombo->itemData(i).toString();
    request.selectedLanguage = LanguageCombo->currentData().toString();
    // The flags come from the handler that started this request.
    request.editormode = editormode;
    request.installonly = installonly;
    request.compressionLevel = compressionLevel();
    // The last selection and section name are filled only for a data row; otherwise they stay
    // empty.
    if (row > 0 && row < QuestGrid->RowCount()) {
        request.lastSelection = QuestGrid->Cells(MissionColumn::Name, row);
        request.missionSection = MissionSectionName(row);
    }
    request.settings = &settings();
    request.programDir = m_context.files.programDir();
    return request;
}

void Tmainform::InstallAndLaunch()
{
    // Until a selection has named the game there is nothing to install into.
    if (!m_context.games.gameSelected())
        return;
    StopBackgroundAnalysis();
    // From here until return or throw the window is disabled with the hourglass; the scope's
    // destructor restores it in both cases.
    const OperationScope operation(*this);
    const int row = QuestGrid->Row();
    const bool dataRow = row > 0 && row < QuestGrid->RowCount();
    const InstallRequest request = installRequest();
    const QString title = dataRow ? QuestGrid->Cells(MissionColumn::Title, row) : QString();
    MissionInstaller installer(Zip, Zip2, *this, m_context.archiveProgress);
    InstallResult result;
    try {
        result = installer.InstallAndLaunch(request);
    } catch (...) {
        refreshAfterFailure();
        throw;
    }
    // The row's metadata and the list are refreshed after a successful run; the status function
    // holds copies of request, result and title.
    if (dataRow)
        LoadRowMetadata(row);
    RebuildMissionList(true);
    // What was done stays in the status bar until the next action.
    showActionStatus([request, result, title] { return ActionStatusText(request, result, title); });
}

void Tmainform::refreshAfterFailure()
{
    // A failed operation may have changed the game folder before it stopped: the records
    // and the bar follow its marker file, so the next selection judges what is installed
    // by what is there (the Original row then offers to put the game back). The error
    // that stopped the operation is the one the player hears about.
    try {
        // Any error from this rebuild is dropped, so it cannot replace the operation's error.
        RebuildMissionList(true);
    } catch (...) {
    }
}

void Tmainform::RemoveInstalledMission()
{
    const GameState &games = m_context.games;
    if (!games.gameSelected())
        return;
    MissionInstaller installer(Zip, Zip2, *this, m_context.archiveProgress);
    // The removal runs without its own scope; clearbuttonClick provides it.
    installer.RemoveInstalledMission(games.GameRecords[games.SelectedGame], compressionLevel());
}

void Tmainform::clearbuttonClick()
{
    if (!m_context.games.gameSelected())
        return;
    {
        const OperationScope operation(*this);
        try {
            // The scope is closed by the inner block before the rebuild, so the window takes input
            // again first.
            RemoveInstalledMission();
        } catch (...) {
            refreshAfterFailure();
            throw;
        }
    }
    // The bar and the records name what the game holds now.
    RebuildMissionList(true);
    InstallRequest removal;
    removal.game = m_context.games.SelectedGame;
    // The status is composed as an install of the original archive into the selected game, with no
    // title.
    removal.archivePath = OriginalArchiveName;
    InstallResult removed;
    removed.installed = true;
    showActionStatus([removal, removed] { return ActionStatusText(removal, removed, QString()); });
}

bool Tmainform::mapcheckMouseDown(QCheckBox *sender, Qt::MouseButton button)
{
    // The content boxes only show what the analysis found: a click leaves them as they are.
    Q_UNUSED(sender);
    Q_UNUSED(button);
    // Returning true consumes the press, so the box keeps its state.
    return true;
}

void Tmainform::finishedClick()
{
    const int row = QuestGrid->Row();
    // Row 0 (headings) and rows past the end carry no mission, so nothing is written.
    if (row < 1 || row >= QuestGrid->RowCount())
        return;
    // The box's new state goes to the settings under the row's section, and the grid's Finished
    // cell shows the returned mark.
    const QString mark = SelectionController::finishedClick(settings(), MissionSectionName(row), finished->isChecked());
    QuestGrid->setCells(MissionColumn::Finished, row, mark);
}

void Tmainform::ZipProgress(int kind, qint64 size, const QString &name)
{
    m_context.archiveProgress.ZipProgress(*this, kind, size, name);
}

void Tmainform::Zip2Progress(int kind, qint64 size, const QString &name)
{
    m_context.archiveProgress.Zip2Progress(*this, kind, size, name);
}

// ---- handlers ----

void Tmainform::playbuttonClick()
{
    // Both flags are set before InstallAndLaunch, because installRequest reads them.
    editormode = false;
    installonly = false;
    InstallAndLaunch();
}

void Tmainform::DromedButtonClick()
{
    editormode = true;
    installonly = false;
    InstallAndLaunch();
}

void Tmainform::installonlybuttonClick()
{
    installonly = true;
    InstallAndLaunch();
}

void Tmainform::SetupButtonClick()
{
    ShowSetupDialog();
}

void Tmainform::AboutButtonClick()
{
    TAboutForm box(&VersionInfo, this);
    // The about box shows where the settings file lies, with its OK caption in the current
    // language.
    box.showSettingsLocation(settings().path());
    box.OKBtn->setText(Lang(Text::OkCaption));
    box.exec();
}

void Tmainform::VoteButtonClick()
{
    // Without a configured voting host there is no page to open.
    const QUrl page = SelectionController::voteUrl(settings());
    if (!page.isEmpty())
        DesktopServices::OpenUrl(page.toString());
}

void Tmainform::Button1Click()
{
    // Closing goes through closeEvent, and with it FormClose.
    close();
}

// ---- progress display ----

void Tmainform::setStatusText(const QString &text)
{
    StatusBar->setText(text);
}

QString Tmainform::statusText() const
{
    return StatusBar->text();
}

void Tmainform::setProgressVisible(bool visible)
{
    if (visible) {
        // The bar is placed over Panel2 and raised above the buttons before it shows, since Panel2
        // may have been resized since.
        ProgressBar->setGeometry(Panel2->rect());
        ProgressBar->raise();
    }
    ProgressBar->setVisible(visible);
}

bool Tmainform::progressVisible() const
{
    // Visible relative to the form, so this is true for a shown bar even while the form itself is
    // hidden.
    return ProgressBar->isVisibleTo(const_cast<Tmainform *>(this));
}

void Tmainform::setProgressPosition(qint64 position)
{
    // The 64-bit value is kept as given; only the bar's copy is clamped and scaled.
    m_progressPosition = position;
    updateProgressBar();
}

qint64 Tmainform::progressPosition() const
{
    return m_progressPosition;
}

void Tmainform::setProgressMaximum(qint64 maximum)
{
    m_progressMaximum = maximum;
    updateProgressBar();
}

qint64 Tmainform::progressMaximum() const
{
    return m_progressMaximum;
}

void Tmainform::updateProgressBar()
{
    // The bar counts in int; totals beyond that are scaled down together.
    qint64 max = std::max<qint64>(0, m_progressMaximum);
    qint64 pos = std::clamp<qint64>(m_progressPosition, 0, max);
    while (max > std::numeric_limits<int>::max()) {
        max /= 1024;
        pos /= 1024;
    }
    ProgressBar->setRange(0, int(max));
    ProgressBar->setValue(int(pos));
}

void Tmainform::processEvents()
{
    // Runs pending events, such as repaints of the progress bar and the status bar, while an
    // operation is under way.
    QCoreApplication::processEvents();
}
