/*
 * Builds and runs the program's main window by hand. createControls makes every widget, and
 * FormResize places them from ComputeMainFormLayout on each resize. Window geometry is kept as the
 * outer rectangle in the settings file's "window" section. RestoreWindowGeometry, showEvent,
 * moveEvent and applyFrameMargins share m_pendingOuterSize and m_sizeSetForPending, so the frame
 * is taken off the stored size once it becomes known. Button handlers set editormode and
 * installonly before InstallAndLaunch, and the archive callbacks feed the progress bar through
 * ArchiveProgress.
 */
#include "core/ui/tmainform.h"

#include "core/archiveprogress.h"
#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/gamerecords.h"
#include "core/helpers.h"
#include "core/inifile.h"
#include "core/languagetable.h"
#include "core/mainformlayout.h"
#include "core/programfiles.h"
#include "platform/ui/autoplay.h"
#include "platform/ui/desktopservices.h"
#include "platform/ui/mbapplication.h"
#include "platform/ui/uifont.h"
#include "setup/relocatethief1resources.h"
#include "setup/ui/tselectdirdlg.h"
#include "setup/ui/tsetupdlg.h"
#include "widgets/aboutinfo.h"
#include "widgets/ui/taboutform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>
#include <memory>

namespace {

const QString kOptions = QStringLiteral("options");
const QString kWindow = QStringLiteral("window");
// The default passed to ReadInteger when a key must be told apart from any real value; FormClose
// compares against it to learn whether "window" holds a top.
constexpr int kAbsent = 9999;

// Sets the object name and returns the same pointer, so a widget can be created and named in one
// expression.
template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// A sunken status panel in plain text format, so a status string that looks like markup is shown
// literally.
QLabel *statusLabel(QWidget *parent, const char *name)
{
    auto *l = named(new QLabel(parent), name);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setIndent(2);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A flat button with the icon ":/icons/<icon>.svg", at the given left edge, 3 pixels down and 36
// high. It takes no focus, so the keyboard stays on the list. FormResize later moves it or widens
// it to fit its caption.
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

QCheckBox *contentCheck(QWidget *parent, const char *name)
{
    // "[ ]" is only a caption until LoadLanguageTable gives the real text.
    auto *c = named(new QCheckBox(QStringLiteral("[ ]"), parent), name);
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

} // namespace

Tmainform::Tmainform(QWidget *parent) : QWidget(parent), VersionInfo(this)
{
    setObjectName(QStringLiteral("mainform"));
    setFont(UiFont(12));
    resize(643, 461);
    setMinimumSize(MainFormLayout::MinimumWidth, MainFormLayout::MinimumHeight);
    // The widgets must exist before FormResize places them and before FormCreate sets the title.
    createControls();
    // The archive objects report progress through these lambdas to ZipProgress and Zip2Progress,
    // which hand it on to ArchiveProgress.
    Zip.OnProgress = [this](int kind, qint64 size, const QString &name) { ZipProgress(kind, size, name); };
    Zip2.OnProgress = [this](int kind, qint64 size, const QString &name) { Zip2Progress(kind, size, name); };
    FormCreate();
    FormResize();
}

Tmainform::~Tmainform() = default;

void Tmainform::createControls()
{
    CurrentBar = statusLabel(this, "CurrentBar");

    Panel1 = named(new QFrame(this), "Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);
    auto *panel1Layout = new QHBoxLayout(Panel1);
    panel1Layout->setContentsMargins(2, 2, 2, 2);
    panel1Layout->setSpacing(0);

    // One whole row is selected at a time and nothing can be edited in place; rows are 19 pixels
    // high.
    QuestGrid = named(new QTableView(Panel1), "QuestGrid");
    QuestGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    QuestGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    QuestGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QuestGrid->verticalHeader()->hide();
    QuestGrid->verticalHeader()->setDefaultSectionSize(19);
    connect(QuestGrid, &QTableView::clicked, this, [this] { QuestGridClick(); });
    panel1Layout->addWidget(QuestGrid, 1);

    Panel3 = named(new QFrame(Panel1), "Panel3");
    Panel3->setFixedWidth(MainFormLayout::Panel3Width);
    Panel3->setFrameStyle(QFrame::NoFrame);
    panel1Layout->addWidget(Panel3);
    auto *info = new QVBoxLayout(Panel3);
    info->setContentsMargins(6, 3, 4, 3);
    info->setSpacing(2);
    Questinfo = named(new QLabel(QStringLiteral("構成:"), Panel3), "Questinfo");
    QFont bold = font();
    bold.setBold(true);
    Questinfo->setFont(bold);
    Questinfo->setTextFormat(Qt::PlainText);
    info->addWidget(Questinfo);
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
    // Filled column by column, six to a column: box 7 (i = 7) goes to row 1, column 1, so the
    // eleven boxes make a column of six and a column of five. The event filter keeps their clicks
    // from toggling them.
    for (int i = 0; i < boxes.size(); ++i) {
        checks->addWidget(boxes[i], i % 6, i / 6);
        boxes[i]->installEventFilter(this);
    }
    info->addLayout(checks);
    NotesCaption = named(new QLabel(Panel3), "NotesCaption");
    NotesCaption->setFont(bold);
    NotesCaption->setTextFormat(Qt::PlainText);
    NotesCaption->hide();
    info->addWidget(NotesCaption);
    noteslabel = named(new QLabel(Panel3), "noteslabel");
    noteslabel->setWordWrap(true);
    noteslabel->setTextFormat(Qt::PlainText);
    noteslabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // An ignored vertical size lets the notes shrink below their text height, taking only the room
    // the stretch factor of 1 leaves them.
    noteslabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    info->addWidget(noteslabel, 1);
    LanguageCombo = named(new QComboBox(Panel3), "LanguageCombo");
    LanguageCombo->setEditable(false);
    LanguageCombo->hide();
    info->addWidget(LanguageCombo);
    // Not in any layout: eventFilter keeps it the size of Panel3 whenever Panel3 is resized.
    OrigPanel = named(new QFrame(Panel3), "OrigPanel");
    OrigPanel->setAutoFillBackground(true);
    OrigPanel->hide();
    Panel3->installEventFilter(this);

    questmemo = named(new QTextBrowser(this), "questmemo");
    questmemo->setReadOnly(true);
    questmemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    questmemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    {
        // The read-only memo is painted in the button colour instead of the usual editing
        // background.
        QPalette p = questmemo->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        questmemo->setPalette(p);
    }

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
    connect(playbutton, &QToolButton::clicked, this, &Tmainform::playbuttonClick);
    connect(dromedbutton, &QToolButton::clicked, this, &Tmainform::DromedButtonClick);
    connect(installonlybutton, &QToolButton::clicked, this, &Tmainform::installonlybuttonClick);
    connect(VoteButton, &QToolButton::clicked, this, &Tmainform::VoteButtonClick);
    connect(SetupButton, &QToolButton::clicked, this, &Tmainform::SetupButtonClick);
    connect(AboutButton, &QToolButton::clicked, this, &Tmainform::AboutButtonClick);

    StatusBar = statusLabel(this, "StatusBar");

    // Free on the window, over the lower right corner of the list panel.
    finished = named(new QCheckBox(this), "finished");
    // Not in any layout; raise() keeps it stacked above the list panel, and SetQuestmemo raises it
    // again after adding a new sibling.
    finished->setFocusPolicy(Qt::NoFocus);
    finished->resize(MainFormLayout::FinishedWidth, 17);
    finished->raise();
    connect(finished, &QCheckBox::clicked, this, &Tmainform::finishedClick);

    // Icons are found by their position in ImageList: 0 and 1 the two games, 2 to 4 the ticks.
    for (const char *icon : {"thief1", "thief2", "tick_green", "tick_yellow", "tick_red"})
        ImageList << QIcon(QStringLiteral(":/icons/") + QLatin1String(icon) + QStringLiteral(".svg"));
}

QList<QCheckBox *> Tmainform::contentChecks() const
{
    return {gamesyscheck, goalscheck,     mapcheck,  automapcheck, texturecheck, soundscheck,
            objectscheck, creaturescheck, bookscheck, moviescheck, scriptcheck};
}

// A null grid, or the grid already in place, is ignored. The old grid is deleted, so no pointer to
// it may be kept, and the click signal is connected again to the new one.
void Tmainform::SetQuestGrid(QTableView *grid)
{
    if (!grid || grid == QuestGrid)
        return;
    grid->setObjectName(QStringLiteral("QuestGrid"));
    Panel1->layout()->replaceWidget(QuestGrid, grid);
    delete QuestGrid;
    QuestGrid = grid;
    connect(QuestGrid, &QTableView::clicked, this, [this] { QuestGridClick(); });
}

// The memo is in no layout, so the new one takes the old one's geometry and visibility before the
// old one is deleted; FormResize places it from then on.
void Tmainform::SetQuestmemo(QTextEdit *memo)
{
    if (!memo || memo == questmemo)
        return;
    memo->setParent(this);
    memo->setObjectName(QStringLiteral("questmemo"));
    memo->setGeometry(questmemo->geometry());
    memo->setVisible(questmemo->isVisibleTo(this));
    delete questmemo;
    questmemo = memo;
    finished->raise();
}

void Tmainform::FormCreate()
{
    // The title reads "<product name> v<product version>" from the version resource.
    m_applicationTitle = VersionInfo.GetVerValue(TDZVersionInfo::ProductName) + QStringLiteral(" v") +
                         VersionInfo.GetVerValue(TDZVersionInfo::ProductVersion);
    // The display name is set only when the running application is a GUI one.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setApplicationDisplayName(m_applicationTitle);
    setWindowTitle(m_applicationTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/mossbarrow.svg")));
    // The id is kept for nativeEvent, which refuses this AutoPlay query.
    m_autoPlayMessageId = AutoPlay::RegisterQueryMessage();
}

void Tmainform::FormResize()
{
    const MainFormLayout l = ComputeMainFormLayout(size());
    CurrentBar->setGeometry(l.currentBar);
    Panel1->setGeometry(l.panel1);
    questmemo->setGeometry(l.questmemo);
    Panel2->setGeometry(l.panel2);
    StatusBar->setGeometry(l.statusBar);
    ProgressBar->setGeometry(Panel2->rect());
    AboutButton->move(l.aboutButtonLeft, AboutButton->y());
    SetupButton->move(l.setupButtonLeft, SetupButton->y());
    // Captions wider than the designed buttons (Japanese, say) take the free room to
    // their right instead of being cut short.
    const auto fit = [](QToolButton *b, int designed, int room) {
        // Width is the caption's hint, but never below the designed width and never past the room
        // before the next button. With designed 85, hint 120 and room 93, the button gets 93; with
        // a hint of 70 it keeps 85.
        b->resize(std::max(designed, std::min(b->sizeHint().width(), room)), b->height());
    };
    fit(playbutton, 85, dromedbutton->x() - playbutton->x() - 3);
    fit(dromedbutton, 85, installonlybutton->x() - dromedbutton->x() - 3);
    fit(installonlybutton, 110, l.setupButtonLeft - installonlybutton->x() - 3);
    VoteButton->move(l.voteButtonLeft, VoteButton->y());
    // A caption wider than the designed 65 pixels widens the box to the left, so that it
    // stays whole inside the window.
    const int finishedWidth = std::max(MainFormLayout::FinishedWidth, finished->sizeHint().width());
    // The left edge is moved left when needed so the box ends 3 pixels inside the window: with a
    // width of 643 and a hint of 90, the left edge is at most 550.
    finished->setGeometry(std::min(l.finishedLeft, width() - finishedWidth - 3), l.finishedTop, finishedWidth,
                          finished->height());
}

void Tmainform::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void Tmainform::SaveWindowGeometry()
{
    // frameGeometry is the outer rectangle, frame included, which is what RestoreWindowGeometry
    // expects to read back.
    const QRect r = frameGeometry();
    IniFile &s = settingsFile();
    // The four writes go into one batch, so the file is rewritten once for them.
    IniFile::BatchScope batch(s);
    s.WriteInteger(kWindow, QStringLiteral("top"), r.top());
    s.WriteInteger(kWindow, QStringLiteral("left"), r.left());
    s.WriteInteger(kWindow, QStringLiteral("height"), r.height());
    s.WriteInteger(kWindow, QStringLiteral("width"), r.width());
}

void Tmainform::RestoreWindowGeometry()
{
    IniFile &s = settingsFile();
    const int top = s.ReadInteger(kWindow, QStringLiteral("top"), 0);
    const int left = s.ReadInteger(kWindow, QStringLiteral("left"), 0);
    // Height and width fall back to the layout's minimum size when absent.
    const int height = s.ReadInteger(kWindow, QStringLiteral("height"), MainFormLayout::MinimumHeight);
    const int width = s.ReadInteger(kWindow, QStringLiteral("width"), MainFormLayout::MinimumWidth);
    // Maximized, minimized and full-screen states are cleared first, or the move and resize below
    // would not show.
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    // The stored values are the outer rectangle; the frame is taken off the size as far
    // as it is known now, and once more when it becomes known after showing.
    const QSize frame = frameGeometry().size() - size();
    move(left, top);
    resize(width - frame.width(), height - frame.height());
    // If the frame is still unknown (often before the window is shown), the outer size and the
    // inner size set here are kept. applyFrameMargins can then take the frame off later, but only
    // if nothing has resized the window in between.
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
    // A zero-delay timer repeats the attempt after the pending events, such as the window
    // manager's framing, have been handled.
    QTimer::singleShot(0, this, &Tmainform::applyFrameMargins);
}

void Tmainform::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Only while an outer size waits for its frame; other moves do nothing here.
    if (m_pendingOuterSize)
        applyFrameMargins();
}

void Tmainform::applyFrameMargins()
{
    const QSize frame = frameGeometry().size() - size();
    // A zero frame means it is not known yet; a negative one is not usable. Either way the pending
    // size stays for a later call.
    if (frame.isNull() || frame.width() < 0 || frame.height() < 0)
        return;
    // The size limit holds for the outer window, frame included.
    setMinimumSize(std::max(1, MainFormLayout::MinimumWidth - frame.width()),
                   std::max(1, MainFormLayout::MinimumHeight - frame.height()));
    // The frame comes off only if the size is still the one RestoreWindowGeometry set and the
    // window is in its normal state, so a size the user or the system chose since then is left
    // alone.
    if (m_pendingOuterSize && size() == m_sizeSetForPending && windowState() == Qt::WindowNoState)
        resize(*m_pendingOuterSize - frame);
    // The pending size is dropped after the first usable frame, so the correction happens at most
    // once.
    m_pendingOuterSize.reset();
}

void Tmainform::LoadLanguageTable()
{
    // The table must be loaded before any Lang(n) below is read.
    LoadLanguageSlots();
    AboutButton->setText(Lang(6));
    AboutButton->setToolTip(Lang(7));
    installonlybutton->setText(Lang(8));
    installonlybutton->setToolTip(Lang(9));
    dromedbutton->setToolTip(Lang(10));
    playbutton->setText(Lang(11));
    playbutton->setToolTip(Lang(12));
    finished->setText(Lang(14));
    NotesCaption->setText(Lang(25));
    gamesyscheck->setText(Lang(37));
    goalscheck->setText(Lang(38));
    mapcheck->setText(Lang(39));
    automapcheck->setText(Lang(40));
    texturecheck->setText(Lang(41));
    soundscheck->setText(Lang(42));
    objectscheck->setText(Lang(43));
    creaturescheck->setText(Lang(44));
    bookscheck->setText(Lang(45));
    moviescheck->setText(Lang(46));
    VoteButton->setText(Lang(49));
    VoteButton->setToolTip(Lang(50));
    SetupButton->setText(Lang(72));
    SetupButton->setToolTip(Lang(67));
    scriptcheck->setText(Lang(81));
    FormResize(); // the finished box and the buttons follow their captions' widths
}

void Tmainform::FormClose()
{
    for (int g = 1; g <= 2; ++g) {
        // gameDir ends with a backslash (RebuildMissionList adds it), so appending the file name
        // gives a path inside the game folder.
        const QString dir = GameRecords[g].gameDir;
        if (dir.isEmpty())
            continue;
        const QString script = dir + QStringLiteral("mossbarrow.dromed");
        if (FileAccess::fileExists(script))
            FileAccess::removeFile(script); // a failed deletion is of no consequence
    }
    // The geometry is saved only while "window" holds a top. After forgetWindowGeometry erased the
    // section, the window keeps starting maximized.
    if (settingsFile().ReadInteger(kWindow, QStringLiteral("top"), kAbsent) != kAbsent)
        SaveWindowGeometry();
    // An empty visibility text writes nothing, so the stored columns are kept.
    const QString columns = QuestGridColumnVisibilityText();
    if (!columns.isEmpty())
        settingsFile().WriteString(kOptions, QStringLiteral("columns"), columns);
}

void Tmainform::closeEvent(QCloseEvent *event)
{
    // A settings file that cannot be written is reported, but never keeps the player
    // from closing the program.
    try {
        FormClose();
    } catch (const std::exception &e) {
        // Only std::exception is caught here; the close is accepted either way.
        MbApplication::ReportError(e);
    }
    event->accept();
}

bool Tmainform::eventFilter(QObject *watched, QEvent *event)
{
    // OrigPanel lies outside Panel3's layout, so it follows Panel3's size from here.
    if (watched == Panel3 && event->type() == QEvent::Resize) {
        OrigPanel->setGeometry(Panel3->rect());
    } else if (const auto *box = qobject_cast<QCheckBox *>(watched); box && box != finished) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Presses and double-clicks go to mapcheckMouseDown, and its result decides whether
            // the checkbox sees them.
            return mapcheckMouseDown(const_cast<QCheckBox *>(box), static_cast<QMouseEvent *>(event)->button());
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            // Releases and moves are always swallowed, so a checkbox never receives a whole click
            // and never toggles by mouse.
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool Tmainform::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    // A query that AutoPlay::RefuseQuery answers is consumed here and not passed on to QWidget.
    if (AutoPlay::RefuseQuery(m_autoPlayMessageId, eventType, message, result))
        return true;
    return QWidget::nativeEvent(eventType, message, result);
}

// ---- seams ----

void Tmainform::RebuildMissionList(bool refreshOnly)
{
    // A full rebuild reads both game folders again from "options" and adds a trailing backslash; a
    // refresh keeps the folders already in GameRecords.
    if (!refreshOnly) {
        GameRecords[1].gameDir = WithTrailingBackslash(settingsFile().ReadString(kOptions, QStringLiteral("thief1dir"), QString()));
        GameRecords[2].gameDir = WithTrailingBackslash(settingsFile().ReadString(kOptions, QStringLiteral("thief2dir"), QString()));
    }
    // Only games with a folder are read.
    for (int g = 1; g <= 2; ++g)
        if (!GameRecords[g].gameDir.isEmpty())
            ReadInstalledMission(g);
}

void Tmainform::ShowSetupDialog()
{
    // The dialog works on the main window only through these callbacks.
    SetupCallbacks callbacks;
    callbacks.LoadLanguageTable = [this] { LoadLanguageTable(); };
    callbacks.SaveWindowGeometry = [this] { SaveWindowGeometry(); };
    callbacks.MaximizeMainWindow = [this] { setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized); };
    callbacks.RebuildMissionList = [this](bool refreshOnly) { RebuildMissionList(refreshOnly); };
    callbacks.RelocateThief1Resources = [](const QString &dir) { RelocateThief1Resources(dir); };
    // The picker goes before the dialog, also when an error leaves this function.
    std::unique_ptr<TSetupDlg> dialog;
    auto picker = std::make_unique<TSelectDirDlg>();
    // The dialog gets the main window as its parent only once the window is shown; before that it
    // opens on its own.
    dialog = std::make_unique<TSetupDlg>(picker.get(), callbacks, isVisible() ? this : nullptr);
    dialog->FillFromSettings();
    dialog->exec();
}

QString Tmainform::QuestGridColumnVisibilityText() const { return QString(); }

void Tmainform::QuestGridClick() {}

void Tmainform::InstallAndLaunch() {}

bool Tmainform::mapcheckMouseDown(QCheckBox *sender, Qt::MouseButton button)
{
    // The content boxes only show what the analysis found: a click leaves them as they are.
    Q_UNUSED(sender);
    Q_UNUSED(button);
    return true;
}

void Tmainform::finishedClick() {}

void Tmainform::ZipProgress(int kind, qint64 size, const QString &name)
{
    ArchiveProgress::ZipProgress(*this, kind, size, name);
}

void Tmainform::Zip2Progress(int kind, qint64 size, const QString &name)
{
    ArchiveProgress::Zip2Progress(*this, kind, size, name);
}

// ---- handlers ----

void Tmainform::playbuttonClick()
{
    editormode = false;
    installonly = false;
    // Playing clears both flags before installing and launching.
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
    // Only installonly is set, so editormode keeps whatever the last play or DromEd click left.
    installonly = true;
    InstallAndLaunch();
}

void Tmainform::SetupButtonClick() { ShowSetupDialog(); }

void Tmainform::AboutButtonClick()
{
    TAboutForm box(&VersionInfo, this);
    // The OK caption comes from the language table, like the window's own captions.
    box.OKBtn->setText(Lang(73));
    box.exec();
}

void Tmainform::VoteButtonClick() { DesktopServices::OpenUrl(MissionVotePage); }

void Tmainform::Button1Click() { close(); }

// ---- progress display ----

void Tmainform::setStatusText(const QString &text) { StatusBar->setText(text); }

QString Tmainform::statusText() const { return StatusBar->text(); }

void Tmainform::setProgressVisible(bool visible)
{
    if (visible) {
        // While shown, the bar covers all of Panel2 and is raised above its buttons.
        ProgressBar->setGeometry(Panel2->rect());
        ProgressBar->raise();
    }
    ProgressBar->setVisible(visible);
}

// Visible relative to the main window, so this can be true while the window itself is hidden.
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
    // A negative maximum counts as 0, and the position is held within 0..max.
    qint64 pos = std::clamp<qint64>(m_progressPosition, 0, max);
    // Both values are divided together until max fits in int, so their ratio stays about the same.
    // With a maximum of 5,000,000,000 and a position of 2,500,000,000, one pass gives about
    // 4,882,812 and 2,441,406, still half.
    while (max > std::numeric_limits<int>::max()) {
        max /= 1024;
        pos /= 1024;
    }
    ProgressBar->setRange(0, int(max));
    ProgressBar->setValue(int(pos));
}

// This lets the window repaint and answer input between steps of long work run on this thread.
void Tmainform::processEvents() { QCoreApplication::processEvents(); }
