#pragma once

#include "core/progressview.h"
#include "platform/zipcomponent.h"
#include "widgets/dzversioninfo.h"

#include <QIcon>
#include <QList>
#include <QSize>
#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QTableView;
class QTextEdit;
class QToolButton;

// The main window: the bar naming the installed missions, the mission list with the
// info panel beside it, the mission notes, the action bar and the status bar. Its
// handlers read the controls, call the subsystems and write the controls back.
class Tmainform : public QWidget, public ProgressView
{
    Q_OBJECT
public:
    explicit Tmainform(QWidget *parent = nullptr);
    ~Tmainform() override;

    // --- controls, in docking order (each also carries its name as objectName) ---
    QLabel *CurrentBar;
    QFrame *Panel1;
    QTableView *QuestGrid; // the mission list view; see SetQuestGrid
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
    QTextEdit *questmemo; // the notes viewer; see SetQuestmemo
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

    // --- non-visual parts ---
    ZipComponent Zip;
    ZipComponent Zip2;
    TDZVersionInfo VersionInfo;
    // 16 x 16 pictures of the mission list: 0 Thief 1 emblem, 1 Thief 2 emblem,
    // 2 green tick, 3 yellow tick, 4 red tick.
    QList<QIcon> ImageList;

    // The eleven content check boxes, in the order of their captions' slots.
    QList<QCheckBox *> contentChecks() const;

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

    // Replaces the placeholder list view (and notes viewer) by the real one; the new
    // control takes the old one's place, name and click binding.
    void SetQuestGrid(QTableView *grid);
    void SetQuestmemo(QTextEdit *memo);

    // --- seams the subsystems fill ---
    void RebuildMissionList(bool refreshOnly);
    void ShowSetupDialog();
    QString QuestGridColumnVisibilityText() const;
    void QuestGridClick();
    void InstallAndLaunch();
    bool mapcheckMouseDown(QCheckBox *sender, Qt::MouseButton button);
    void finishedClick();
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

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void createControls();
    void applyFrameMargins();
    void updateProgressBar();

    QString m_applicationTitle;
    quint16 m_autoPlayMessageId = 0;
    qint64 m_progressPosition = 0;
    qint64 m_progressMaximum = 100;
    // The outer size RestoreWindowGeometry asked for, until the window frame is known.
    std::optional<QSize> m_pendingOuterSize;
    QSize m_sizeSetForPending;
};
