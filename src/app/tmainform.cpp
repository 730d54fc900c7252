#include "app/tmainform.h"

#include "catalogue/missioncolumns.h"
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
#include "platform/ui/uifont.h"
#include "setup/relocatethief1resources.h"
#include "setup/ui/tselectdirdlg.h"
#include "setup/ui/tsetupdlg.h"
#include "widgets/ui/taboutform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>
#include <memory>
#include <tuple>
#include <utility>

namespace {

template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QLabel *statusLabel(QWidget *parent, const char *name)
{
    auto *l = named(new QLabel(parent), name);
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
    b->setGeometry(left, 3, width, 36);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The remarks give up their height first when the info panel is short: a word-wrapped
// label would otherwise claim the height of all its lines from the panel's layout, and
// the content boxes above it would be squeezed below their texts.
class RemarksLabel : public QLabel
{
public:
    using QLabel::QLabel;
    bool hasHeightForWidth() const override { return false; }
};

QCheckBox *contentCheck(QWidget *parent, const char *name)
{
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
    explicit OperationScope(Tmainform &form) : m_form(form) { m_form.setEnabled(false); }
    ~OperationScope()
    {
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

Tmainform::Tmainform(AppContext &context, QWidget *parent)
    : QWidget(parent), VersionInfo(this), m_context(context),
      m_catalogue(context.settings, context.games.GameRecords),
      m_selection(Zip, context.settings, context.games,
                  SelectionController::Hooks{{},
                                             this,
                                             [&context](const QString &prefix) {
                                                 context.archiveProgress.progressprefix = prefix;
                                             }})
{
    createControls();
    connectControls();
    FormCreate();
    FormResize();
}

Tmainform::~Tmainform() = default;

Settings &Tmainform::settings() const { return m_context.settings; }

int Tmainform::compressionLevel() const { return settings().compressionLevel(); }

void Tmainform::createControls()
{
    setObjectName(QStringLiteral("mainform"));
    setFont(UiFont(12));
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
    finished->raise();
    createGameMenu();
    for (const char *icon : {"thief1", "thief2", "tick_green", "tick_yellow", "tick_red"})
        ImageList << QIcon(QStringLiteral(":/icons/") + QLatin1String(icon) + QStringLiteral(".svg"));
}

// The mission list with the info panel to its right.
void Tmainform::createListPanel()
{
    Panel1 = named(new QFrame(this), "Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);
    auto *panel1Layout = new QHBoxLayout(Panel1);
    panel1Layout->setContentsMargins(2, 2, 2, 2);
    panel1Layout->setSpacing(0);
    QuestGrid = named(new TStringGridEx(Panel1), "QuestGrid");
    MissionListPresenter::ConfigureQuestGrid(*QuestGrid);
    panel1Layout->addWidget(QuestGrid, 1);
    Panel3 = named(new QFrame(Panel1), "Panel3");
    Panel3->setFixedWidth(MainFormLayout::Panel3Width);
    Panel3->setFrameStyle(QFrame::NoFrame);
    panel1Layout->addWidget(Panel3);
    createInfoPanel();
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
    OrigPanel = named(new QFrame(Panel3), "OrigPanel");
    OrigPanel->setAutoFillBackground(true);
    OrigPanel->hide();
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
        checks->addWidget(boxes[i], i % 6, i / 6);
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
    NotesCaption->hide();
    info->addWidget(NotesCaption);
    noteslabel = named(new RemarksLabel(Panel3), "noteslabel");
    noteslabel->setWordWrap(true);
    noteslabel->setTextFormat(Qt::PlainText);
    noteslabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    noteslabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    info->addWidget(noteslabel, 1);
    LanguageCombo = named(new QComboBox(Panel3), "LanguageCombo");
    LanguageCombo->setEditable(false);
    LanguageCombo->hide();
    info->addWidget(LanguageCombo);
    m_finishedRoom = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    info->addSpacerItem(m_finishedRoom);
}

// The action buttons, with the progress bar that covers them while an operation runs.
void Tmainform::createActionBar()
{
    Panel2 = named(new QFrame(this), "Panel2");
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    playbutton = actionButton(Panel2, "playbutton", "play", 8, 85);
    dromedbutton = actionButton(Panel2, "dromedbutton", "dromed", 104, 85);
    dromedbutton->setText(QStringLiteral("DromEd"));
    installonlybutton = actionButton(Panel2, "installonlybutton", "installonly", 200, 110);
    VoteButton = actionButton(Panel2, "VoteButton", "vote", 320, MainFormLayout::VoteButtonWidth);
    VoteButton->setToolTip(QStringLiteral("Vote"));
    VoteButton->hide();
    SetupButton = actionButton(Panel2, "SetupButton", "setup", 440, MainFormLayout::SetupButtonWidth);
    AboutButton = actionButton(Panel2, "AboutButton", "about", 536, MainFormLayout::AboutButtonWidth);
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
    GameMenu = named(new QMenu(this), "GameMenu");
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
    QuestGrid->OnClick = [this] { QuestGridClick(); };
    QuestGrid->OnSelectCell = [this](int, int) { return ::QuestGridSelectCell(Zip); };
    QuestGrid->OnRowContextMenu = [this](int row, const QPoint &at) { QuestGridContextMenu(row, at); };
    connectGuarded(LanguageCombo, &QComboBox::currentIndexChanged, this, &Tmainform::LanguageComboChange);
    connectGuarded(playbutton, &QToolButton::clicked, this, &Tmainform::playbuttonClick);
    connectGuarded(dromedbutton, &QToolButton::clicked, this, &Tmainform::DromedButtonClick);
    connectGuarded(installonlybutton, &QToolButton::clicked, this, &Tmainform::installonlybuttonClick);
    connectGuarded(VoteButton, &QToolButton::clicked, this, &Tmainform::VoteButtonClick);
    connectGuarded(SetupButton, &QToolButton::clicked, this, &Tmainform::SetupButtonClick);
    connectGuarded(AboutButton, &QToolButton::clicked, this, &Tmainform::AboutButtonClick);
    connectGuarded(finished, &QCheckBox::clicked, this, &Tmainform::finishedClick);
    connectGuarded(GameMenuThief1, &QAction::triggered, this, [this] { GameMenuClick(1); });
    connectGuarded(GameMenuThief2, &QAction::triggered, this, [this] { GameMenuClick(2); });
    // The setup dialog (and whatever else picks the language) changes the texts here too.
    connectGuarded(&m_context.settings, &Settings::languageChanged, this, &Tmainform::LoadLanguageTable);
    Zip.OnProgress = [this](int kind, qint64 size, const QString &name) { ZipProgress(kind, size, name); };
    Zip2.OnProgress = [this](int kind, qint64 size, const QString &name) { Zip2Progress(kind, size, name); };
}

QList<QCheckBox *> Tmainform::contentChecks() const
{
    return {gamesyscheck, goalscheck,     mapcheck,  automapcheck, texturecheck, soundscheck,
            objectscheck, creaturescheck, bookscheck, moviescheck, scriptcheck};
}

void Tmainform::FormCreate()
{
    m_applicationTitle = VersionInfo.GetVerValue(TDZVersionInfo::ProductName) + QStringLiteral(" v") +
                         VersionInfo.GetVerValue(TDZVersionInfo::ProductVersion);
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setApplicationDisplayName(m_applicationTitle);
    setWindowTitle(m_applicationTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/mossbarrow.svg")));
    m_autoPlayMessageId = AutoPlay::RegisterQueryMessage();
}

void Tmainform::FormResize()
{
    // A button is never narrower than its caption: wider captions (German, Japanese)
    // widen the button, and the buttons to its right move along.
    const auto captionWidth = [](QToolButton *b, int designed) {
        const int caption = b->fontMetrics().horizontalAdvance(b->text()) + b->iconSize().width() + 16;
        return std::max(designed, caption);
    };
    const int aboutWidth = captionWidth(AboutButton, MainFormLayout::AboutButtonWidth);
    const int setupWidth = captionWidth(SetupButton, MainFormLayout::SetupButtonWidth);
    const MainFormLayout l = ComputeMainFormLayout(size(), aboutWidth, setupWidth);
    CurrentBar->setGeometry(l.currentBar);
    Panel1->setGeometry(l.panel1);
    questmemo->setGeometry(l.questmemo);
    Panel2->setGeometry(l.panel2);
    StatusBar->setGeometry(l.statusBar);
    ProgressBar->setGeometry(Panel2->rect());
    AboutButton->setGeometry(l.aboutButtonLeft, AboutButton->y(), aboutWidth, AboutButton->height());
    SetupButton->setGeometry(l.setupButtonLeft, SetupButton->y(), setupWidth, SetupButton->height());
    // Where there is room up to the next button's place, a button also takes what its
    // size hint asks for.
    int left = 8;
    for (const auto &[b, designedLeft, designedWidth, nextLeft] :
         {std::tuple{playbutton, 8, 85, 104}, std::tuple{dromedbutton, 104, 85, MainFormLayout::InstallOnlyButtonLeft},
          std::tuple{installonlybutton, MainFormLayout::InstallOnlyButtonLeft, 110, l.setupButtonLeft}}) {
        left = std::max(left, designedLeft);
        const int room = nextLeft - left - 3;
        const int width = std::max({designedWidth, std::min(b->sizeHint().width(), room), captionWidth(b, designedWidth)});
        b->setGeometry(left, b->y(), width, b->height());
        left = b->geometry().right() + 3;
    }
    VoteButton->setGeometry(std::max(l.voteButtonLeft, left), VoteButton->y(),
                            captionWidth(VoteButton, MainFormLayout::VoteButtonWidth), VoteButton->height());
    // A caption wider than the designed 65 pixels widens the box to the left, so that it
    // stays whole inside the window.
    const int finishedWidth = std::max(MainFormLayout::FinishedWidth, finished->sizeHint().width());
    finished->setGeometry(std::min(l.finishedLeft, width() - finishedWidth - 3), l.finishedTop, finishedWidth,
                          finished->height());
    keepRoomForFinished();
}

// The info panel ends its column (the language box last) above the finished box.
void Tmainform::keepRoomForFinished()
{
    // (A spacer gets no spacing before it.)
    auto *info = static_cast<QVBoxLayout *>(Panel3->layout());
    const int columnBottom = Panel3->mapTo(this, QPoint(0, Panel3->height() - 1)).y() - info->contentsMargins().bottom();
    const int room = std::max(0, columnBottom - finished->y() + 2);
    if (m_finishedRoom->sizeHint().height() != room) {
        m_finishedRoom->changeSize(0, room, QSizePolicy::Minimum, QSizePolicy::Fixed);
        info->invalidate();
    }
}

void Tmainform::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void Tmainform::SaveWindowGeometry()
{
    settings().setWindowGeometry(frameGeometry());
}

void Tmainform::RestoreWindowGeometry()
{
    const auto [top, left, height, width] = settings().windowGeometry();
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    // The stored values are the outer rectangle; the frame is taken off the size as far
    // as it is known now, and once more when it becomes known after showing.
    const QSize frame = frameGeometry().size() - size();
    move(left, top);
    resize(width - frame.width(), height - frame.height());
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
    QTimer::singleShot(0, this, &Tmainform::applyFrameMargins);
}

void Tmainform::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (m_pendingOuterSize)
        applyFrameMargins();
}

void Tmainform::applyFrameMargins()
{
    const QSize frame = frameGeometry().size() - size();
    if (frame.isNull() || frame.width() < 0 || frame.height() < 0)
        return;
    // The size limit holds for the outer window, frame included.
    setMinimumSize(std::max(1, MainFormLayout::MinimumWidth - frame.width()),
                   std::max(1, MainFormLayout::MinimumHeight - frame.height()));
    if (m_pendingOuterSize && size() == m_sizeSetForPending && windowState() == Qt::WindowNoState)
        resize(*m_pendingOuterSize - frame);
    m_pendingOuterSize.reset();
}

void Tmainform::LoadLanguageTable()
{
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
    GameMenuThief1->setText(Lang(Text::ForThief1));
    GameMenuThief2->setText(Lang(Text::ForThief2));
    FormResize(); // the finished box and the buttons follow their captions' widths
}

void Tmainform::FormClose()
{
    for (int g = 1; g <= 2; ++g) {
        const QString dir = m_context.games.GameRecords[size_t(g)].gameDir;
        if (dir.isEmpty())
            continue;
        const QString script = dir + QStringLiteral("mossbarrow.dromed");
        if (FileAccess::fileExists(script))
            FileAccess::removeFile(script); // a failed deletion is of no consequence
    }
    if (settings().windowGeometryKept())
        SaveWindowGeometry();
    const QString columns = QuestGridColumnVisibilityText();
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
    event->accept();
}

bool Tmainform::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel3 && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        OrigPanel->setGeometry(Panel3->rect());
        keepRoomForFinished();
    } else if (const auto *box = qobject_cast<QCheckBox *>(watched); box && box != finished) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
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
    if (AutoPlay::RefuseQuery(m_autoPlayMessageId, eventType, message, result))
        return true;
    return QWidget::nativeEvent(eventType, message, result);
}

// ---- mission list ----

void Tmainform::RebuildMissionList(bool refreshOnly)
{
    MissionCatalogue::Hooks hooks;
    hooks.showSetupDialog = [this] { ShowSetupDialog(); };
    hooks.applicationTitle = ApplicationTitle();
    const MissionListRebuild result =
        MissionListPresenter::RebuildMissionList(*QuestGrid, m_catalogue, refreshOnly, hooks);
    // The setup dialog's own rebuild has shown the list already.
    if (result.superseded)
        return;
    CurrentBar->setText(result.currentBarText);
    if (!refreshOnly)
        setWindowTitle(result.caption);
}

bool Tmainform::IsMissionArchive(const QString &dir, const QString &fileName)
{
    return m_catalogue.IsMissionArchive(dir, fileName);
}

QString Tmainform::QuestGridColumnVisibilityText() const { return QuestGrid->ColumnVisibilityText(); }

QString Tmainform::MissionSectionName(int row) const
{
    return MissionListPresenter::MissionSectionName(*QuestGrid, row);
}

void Tmainform::LoadRowMetadata(int row) { MissionListPresenter::LoadRowMetadata(*QuestGrid, row, settings()); }

// ---- setup ----

void Tmainform::ShowSetupDialog()
{
    SetupCallbacks callbacks;
    callbacks.SaveWindowGeometry = [this] { SaveWindowGeometry(); };
    callbacks.MaximizeMainWindow = [this] { setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized); };
    callbacks.RebuildMissionList = [this](bool refreshOnly) { RebuildMissionList(refreshOnly); };
    callbacks.RelocateThief1Resources = [](const QString &dir) {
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
        if (outcome.analysis)
            showAnalysis(*outcome.analysis);
        if (outcome.refreshRow)
            LoadRowMetadata(row);
        break;
    case Kind::Vanished:
        RebuildMissionList(false);
        break;
    default:
        break;
    }
    dromedbutton->setEnabled(outcome.dromedEnabled);
}

void Tmainform::showOriginal(const SelectionOutcome &outcome)
{
    playbutton->setEnabled(outcome.playEnabled);
    questmemo->clear();
    questmemo->addLine(outcome.originalText);
    OrigPanel->setGeometry(Panel3->rect());
    OrigPanel->setVisible(outcome.origPanelVisible);
    OrigPanel->raise();
    noteslabel->clear();
    installonlybutton->setEnabled(outcome.installOnlyEnabled);
}

void Tmainform::showAnalysis(const AnalysisResult &a)
{
    const QList<QPair<QCheckBox *, bool>> ticks = {
        {goalscheck, a.goals},         {mapcheck, a.map},       {automapcheck, a.automap},
        {texturecheck, a.textures},    {soundscheck, a.sounds}, {objectscheck, a.objects},
        {creaturescheck, a.creatures}, {bookscheck, a.books},   {moviescheck, a.movies},
        {scriptcheck, a.script},       {gamesyscheck, a.gamesys}};
    for (const auto &[box, ticked] : ticks)
        box->setChecked(ticked);
    const QString facts = a.missionFacts();
    Questinfo->setText(facts.isEmpty() ? a.questinfo : a.questinfo + u'\n' + facts);
    questmemo->clear();
    if (!a.notes.isEmpty())
        questmemo->loadFromBytes(a.notes);
    noteslabel->setText(a.remarks);
    NotesCaption->setVisible(a.notesCaptionVisible);
    {
        // The analysis made its language choice already; filling the box is no new one.
        const QSignalBlocker quiet(LanguageCombo);
        LanguageCombo->clear();
        LanguageCombo->addItems(a.languageItems);
        LanguageCombo->setCurrentIndex(a.languageIndex);
    }
    LanguageCombo->setVisible(a.languageComboVisible);
    OrigPanel->setVisible(a.origPanelVisible);
    playbutton->setEnabled(a.playEnabled);
    installonlybutton->setEnabled(a.installOnlyEnabled);
}

void Tmainform::LanguageComboChange(int index) { m_selection.setLanguageIndex(index); }

void Tmainform::QuestGridContextMenu(int row, const QPoint &globalPos)
{
    const QString dir = QuestGrid->Cells(MissionColumn::Directory, row);
    // An Original row stands for the game itself.
    if (dir.isEmpty())
        return;
    m_gameMenuRowKey = dir + QuestGrid->Cells(MissionColumn::Name, row) + QuestGrid->Cells(MissionColumn::Extension, row);
    const QString kind = QuestGrid->Cells(MissionColumn::Kind, row);
    GameMenuThief1->setChecked(kind.startsWith(u'1'));
    GameMenuThief2->setChecked(kind.startsWith(u'2'));
    GameMenu->popup(globalPos);
}

void Tmainform::GameMenuClick(int game)
{
    // The row is found again by its key: the list may have changed while the menu was open.
    int row = 0;
    for (int r = 1; r < QuestGrid->RowCount() && row == 0; ++r)
        if (QuestGrid->Cells(MissionColumn::Directory, r) + QuestGrid->Cells(MissionColumn::Name, r)
                + QuestGrid->Cells(MissionColumn::Extension, r)
            == m_gameMenuRowKey)
            row = r;
    m_gameMenuRowKey.clear();
    if (row == 0 || (game != 1 && game != 2))
        return;
    SetChosenGame(settings(), MissionSectionName(row), game);
    LoadRowMetadata(row);
    if (row == QuestGrid->Row()) {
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
    request.record = games.GameRecords[games.SelectedGame];
    request.archivePath = Zip.zipFileName();
    request.misfile = analysis.misfile;
    request.missnumber = analysis.missnumber;
    request.hasmissflag = analysis.hasmissflag;
    for (int i = 0; i < LanguageCombo->count(); ++i)
        request.languageItems << LanguageCombo->itemText(i);
    request.selectedLanguage = LanguageCombo->currentText();
    request.editormode = editormode;
    request.installonly = installonly;
    request.compressionLevel = compressionLevel();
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
    const OperationScope operation(*this);
    const int row = QuestGrid->Row();
    const bool dataRow = row > 0 && row < QuestGrid->RowCount();
    const InstallRequest request = installRequest();
    MissionInstaller installer(Zip, Zip2, *this, m_context.archiveProgress);
    try {
        installer.InstallAndLaunch(request);
    } catch (...) {
        refreshAfterFailure();
        throw;
    }
    if (dataRow)
        LoadRowMetadata(row);
    RebuildMissionList(true);
}

void Tmainform::refreshAfterFailure()
{
    // A failed operation may have changed the game folder before it stopped: the records
    // and the bar follow its marker file, so the next selection judges what is installed
    // by what is there (the Original row then offers to put the game back). The error
    // that stopped the operation is the one the player hears about.
    try {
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
    installer.RemoveInstalledMission(games.GameRecords[games.SelectedGame], compressionLevel());
}

void Tmainform::clearbuttonClick()
{
    if (!m_context.games.gameSelected())
        return;
    {
        const OperationScope operation(*this);
        try {
            RemoveInstalledMission();
        } catch (...) {
            refreshAfterFailure();
            throw;
        }
    }
    // The bar and the records name what the game holds now.
    RebuildMissionList(true);
}

bool Tmainform::mapcheckMouseDown(QCheckBox *sender, Qt::MouseButton button)
{
    // The content boxes only show what the analysis found: a click leaves them as they are.
    Q_UNUSED(sender);
    Q_UNUSED(button);
    return true;
}

void Tmainform::finishedClick()
{
    const int row = QuestGrid->Row();
    if (row < 1 || row >= QuestGrid->RowCount())
        return;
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

void Tmainform::SetupButtonClick() { ShowSetupDialog(); }

void Tmainform::AboutButtonClick()
{
    TAboutForm box(&VersionInfo, this);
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

void Tmainform::Button1Click() { close(); }

// ---- progress display ----

void Tmainform::setStatusText(const QString &text) { StatusBar->setText(text); }

QString Tmainform::statusText() const { return StatusBar->text(); }

void Tmainform::setProgressVisible(bool visible)
{
    if (visible) {
        ProgressBar->setGeometry(Panel2->rect());
        ProgressBar->raise();
    }
    ProgressBar->setVisible(visible);
}

bool Tmainform::progressVisible() const { return ProgressBar->isVisibleTo(const_cast<Tmainform *>(this)); }

void Tmainform::setProgressPosition(qint64 position)
{
    m_progressPosition = position;
    updateProgressBar();
}

qint64 Tmainform::progressPosition() const { return m_progressPosition; }

void Tmainform::setProgressMaximum(qint64 maximum)
{
    m_progressMaximum = maximum;
    updateProgressBar();
}

qint64 Tmainform::progressMaximum() const { return m_progressMaximum; }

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

void Tmainform::processEvents() { QCoreApplication::processEvents(); }
