#pragma once

#include "catalogue/missioncatalogue.h"
#include "catalogue/missionfilter.h"
#include "core/appcontext.h"
#include "core/progressview.h"
#include "inspection/backgroundanalysis.h"
#include "inspection/selectioncontroller.h"
#include "installation/missioninstaller.h"
#include "platform/ui/richtextviewer.h"
#include "platform/zipcomponent.h"
#include "widgets/dzversioninfo.h"

#include <QIcon>
#include <QList>
#include <QPair>
#include <QSet>
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>

class Settings;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QProgressBar;
class QScrollArea;
class QToolButton;
class QSpacerItem;
class QVBoxLayout;
class TStringGridEx;

// The main window: the bar naming the installed missions, the mission list with the
// info panel beside it, the mission notes, the action bar and the status bar. Its
// handlers read the controls, call the subsystems and write the controls back. The
// controls are its own; from outside (tests) they are found by their object names.
class Tmainform : public QWidget, public ProgressView
{
    Q_OBJECT
public:
    // The window works on the program's context: its files, the game records and the
    // selected game, the archive progress display's phase. The context outlives it.
    explicit Tmainform(AppContext &context, QWidget *parent = nullptr);
    ~Tmainform() override;

    // --- non-visual parts ---
    const TDZVersionInfo &versionInfo() const { return VersionInfo; }
    // 16 x 16 pictures of the mission list: 0 Thief 1 emblem, 1 Thief 2 emblem,
    // 2 green tick, 3 yellow tick, 4 red tick.
    const QList<QIcon> &imageList() const { return ImageList; }

    // --- operation flags of InstallAndLaunch ---
    bool editormode = false;
    bool installonly = false;

    // --- frame ---
    void FormCreate();
    void FormResize();
    void FormClose();
    void SaveWindowGeometry();
    void RestoreWindowGeometry();
    void LoadLanguageTable();
    // A change of language: LoadLanguageTable, then the texts that came from the table
    // before (the list's headers, the installed missions, the caption, the info panel of
    // the selected row) in the new language at once.
    void ApplyLanguage();
    // Product name + " v" + product version; names the taskbar entry and starts the caption.
    QString ApplicationTitle() const { return m_applicationTitle; }
    quint16 AutoPlayMessageId() const { return m_autoPlayMessageId; }

    // --- mission list ---
    void RebuildMissionList(bool refreshOnly);
    bool IsMissionArchive(const QString &dir, const QString &fileName);
    // After a full rebuild: the game and title of every mission not analysed yet, learnt
    // on worker threads (unless the setup dialog turned it off). Closing the window, a
    // new rebuild, the setup dialog and an installation stop it.
    void StartBackgroundAnalysis();
    void StopBackgroundAnalysis();
    // Rows whose sections the background analysis wrote: shown anew in place, the sort
    // order kept, with the current row, the selection and the scroll position.
    void BackgroundSectionsWritten(const QStringList &archivePaths);
    void BackgroundProgress(int done, int total);
    // The filter row above the list: the rows shown follow the words, the game and the
    // finished choice; the Original rows always stay.
    void FilterChange();
    // A double click, Enter or Return on a row: what Play does.
    void QuestGridActivate(int row);
    // Ctrl+F: the filter box takes the focus; Esc: the box is emptied.
    void FilterShortcut();
    void FilterClear();
    // The caption: the application title and the number of missions (shown of all while
    // a filter is active).
    void UpdateCaption();
    QString QuestGridColumnVisibilityText() const;
    QString MissionSectionName(int row) const;
    void LoadRowMetadata(int row);

    // --- selection, installation, setup ---
    void ShowSetupDialog();
    void QuestGridClick();
    void InstallAndLaunch();
    void RemoveInstalledMission();
    bool mapcheckMouseDown(QCheckBox *sender, Qt::MouseButton button);
    void finishedClick();
    void LanguageComboChange(int index);
    // A right click on a row of the list: the row menu (Play, DromEd, Install only,
    // Finished, the mission's folder, the archive's path, and the game submenu with the
    // mission's game ticked), each enabled as the buttons would be for that row. The
    // current row stays; an action on another row selects it first.
    void QuestGridContextMenu(int row, const QPoint &globalPos);
    // The row menu's actions on the row it was opened for.
    void RowMenuAction(const QString &action);
    // Which rows are the installed missions (drawn in bold), read from the game records.
    void UpdateInstalledMarks();
    // Archive files dropped on the window: copied into the first mission folder (asking
    // before a file of the same name is replaced), the list rebuilt, the new row selected.
    void DropArchives(const QStringList &files);
    // A game chosen in that menu: the player's choice for the row's mission; when the
    // row is the selected one, its analysis runs again so the panel follows.
    void GameMenuClick(int game);
    void ZipProgress(int kind, qint64 size, const QString &name);
    void Zip2Progress(int kind, qint64 size, const QString &name);

    // --- handlers ---
    void playbuttonClick();
    void DromedButtonClick();
    void installonlybuttonClick();
    void SetupButtonClick();
    void AboutButtonClick();
    void VoteButtonClick();
    void Button1Click();
    // Declared for a button the window does not show: removes the installed mission.
    void clearbuttonClick();

    // --- ProgressView on StatusBar and ProgressBar ---
    void setStatusText(const QString &text) override;
    QString statusText() const override;
    void setProgressVisible(bool visible) override;
    bool progressVisible() const override;
    void setProgressPosition(qint64 position) override;
    qint64 progressPosition() const override;
    void setProgressMaximum(qint64 maximum) override;
    qint64 progressMaximum() const override;
    void processEvents() override;

    // The selection's state: the row handled last, the analysis shown and what it left
    // for installation (tests).
    const SelectionController &selection() const { return m_selection; }
    const MissionCatalogue &catalogue() const { return m_catalogue; }
    BackgroundAnalysis &backgroundAnalysis() { return m_background; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    class OperationScope;

    // --- creation, each part of the window in docking order ---
    void createControls();
    void createListPanel();
    void createFilterRow(QVBoxLayout *list, QWidget *parent);
    void createInfoPanel();
    void createContentChecks(QVBoxLayout *info);
    void createNotesParts(QVBoxLayout *info);
    void keepRoomForFinished();
    void createActionBar();
    void createGameMenu();
    void connectControls();

    // The eleven content check boxes, in the order of their captions' slots.
    QList<QCheckBox *> contentChecks() const;
    Settings &settings() const;
    int compressionLevel() const;
    InstallRequest installRequest() const;
    void showSelection(const SelectionOutcome &outcome, int row);
    void showOriginal(const SelectionOutcome &outcome);
    void showAnalysis(const AnalysisResult &analysis);
    void showSelectionTexts();
    void refreshAfterFailure();
    void applyFrameMargins();
    void updateProgressBar();

    // --- controls, in docking order (each also carries its name as objectName) ---
    QLabel *CurrentBar;
    QFrame *Panel1;
    QLineEdit *FilterEdit;     // words to find in title, name or folder
    QComboBox *FilterGame;     // all games, Thief 1, Thief 2
    QComboBox *FilterFinished; // all, finished, not finished
    TStringGridEx *QuestGrid;  // the mission list
    QFrame *Panel3;
    QLabel *Questinfo;
    QCheckBox *gamesyscheck;
    QCheckBox *goalscheck;
    QCheckBox *mapcheck;
    QCheckBox *automapcheck;
    QCheckBox *texturecheck;
    QCheckBox *soundscheck;
    QCheckBox *objectscheck;
    QCheckBox *creaturescheck;
    QCheckBox *bookscheck;
    QCheckBox *moviescheck;
    QCheckBox *scriptcheck;
    QLabel *NotesCaption;
    QScrollArea *NotesScroll; // holds noteslabel, so that long remarks scroll
    QLabel *noteslabel;
    QComboBox *LanguageCombo;
    QFrame *OrigPanel;
    TOLEEdit *questmemo; // the mission notes
    QCheckBox *finished;
    QFrame *Panel2;
    QToolButton *playbutton;
    QToolButton *dromedbutton;
    QToolButton *installonlybutton;
    QToolButton *VoteButton;
    QToolButton *SetupButton;
    QToolButton *AboutButton;
    QProgressBar *ProgressBar;
    QLabel *StatusBar;
    // The list's right-click menu on a row, with its actions.
    QMenu *RowMenu;
    QAction *RowMenuPlay;
    QAction *RowMenuDromed;
    QAction *RowMenuInstallOnly;
    QAction *RowMenuFinished;
    QAction *RowMenuOpenFolder;
    QAction *RowMenuCopyPath;
    // Its submenu on a mission row: which game the mission is for.
    QMenu *GameMenu;
    QAction *GameMenuThief1;
    QAction *GameMenuThief2;

    // --- non-visual parts ---
    ZipComponent Zip;
    ZipComponent Zip2;
    TDZVersionInfo VersionInfo;
    QList<QIcon> ImageList;

    AppContext &m_context;
    QString m_applicationTitle;
    QString m_gameMenuRowKey; // directory + name of the row the game menu is open for
    QString rowKey(int row) const;
    int findRowByKey(const QString &key) const;
    QSet<QString> m_installedKeys; // directory + name of the installed rows (Original rows: their name)
    quint16 m_autoPlayMessageId = 0;
    // Room at the foot of the info panel, under the language box, where the finished box
    // lies: the two are stacked and never cover each other.
    QSpacerItem *m_finishedRoom = nullptr;
    qint64 m_progressPosition = 0;
    qint64 m_progressMaximum = 100;
    // The outer size RestoreWindowGeometry asked for, until the window frame is known.
    std::optional<QSize> m_pendingOuterSize;
    QSize m_sizeSetForPending;

    // Both keep the context's settings file and game records for the window's lifetime.
    MissionCatalogue m_catalogue;
    SelectionController m_selection;
    BackgroundAnalysis m_background;
    MissionFilterMatcher m_filter;
    QString m_backgroundStatus;         // the status text the background analysis shows last
    QPair<int, int> m_backgroundCounts; // its missions done and of all
    // What the last action did, as the status bar says it in the language in force.
    std::function<QString()> m_actionStatus;
    QString m_actionStatusShown;
    void showActionStatus(std::function<QString()> status);
    // What the info panel shows: nothing yet, an Original row, or a mission's analysis.
    enum class Shown { Nothing, Original, Mission };
    Shown m_shown = Shown::Nothing;
};
