#pragma once

#include "catalogue/missioncatalogue.h"
#include "core/appcontext.h"
#include "core/progressview.h"
#include "inspection/selectioncontroller.h"
#include "installation/missioninstaller.h"
#include "platform/ui/richtextviewer.h"
#include "platform/zipcomponent.h"
#include "widgets/dzversioninfo.h"

#include <QIcon>
#include <QList>
#include <QSize>
#include <QWidget>
#include <optional>

class Settings;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QAction;
class QProgressBar;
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
    // Product name + " v" + product version; names the taskbar entry and starts the caption.
    QString ApplicationTitle() const { return m_applicationTitle; }
    quint16 AutoPlayMessageId() const { return m_autoPlayMessageId; }

    // --- mission list ---
    void RebuildMissionList(bool refreshOnly);
    bool IsMissionArchive(const QString &dir, const QString &fileName);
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
    // A right click on a row of the list: the game menu for a mission row (its game
    // ticked), nothing for an Original row.
    void QuestGridContextMenu(int row, const QPoint &globalPos);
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

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    class OperationScope;

    // --- creation, each part of the window in docking order ---
    void createControls();
    void createListPanel();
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
    void refreshAfterFailure();
    void applyFrameMargins();
    void updateProgressBar();

    // --- controls, in docking order (each also carries its name as objectName) ---
    QLabel *CurrentBar;
    QFrame *Panel1;
    TStringGridEx *QuestGrid; // the mission list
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
    // The list's right-click menu on a mission row: which game the mission is for.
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
};
