#pragma once

#include "widgets/ui/thedit.h"
#include "widgets/ui/thlistbox.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class ProgramFiles;
class Settings;
class TSelectDirDlg;

// What the setup dialog asks of the rest of the program. (A change of the language
// reaches the rest of the program as the settings' languageChanged.)
struct SetupCallbacks
{
    std::function<void()> SaveWindowGeometry;     // the main window's position and size into "window"
    std::function<void()> MaximizeMainWindow;     // start-maximized mode chosen
    std::function<void(bool)> RebuildMissionList; // full mode: false
    std::function<void(const QString &thief1Dir)> RelocateThief1Resources;
};

// The setup dialog: game directories, mission directories, compression level, how the
// main window starts and the program's language, on the program's files. Everything it
// writes, it writes from its handlers; closing it with the title bar's close button
// writes nothing.
class TSetupDlg : public QDialog
{
    Q_OBJECT
public:
    TSetupDlg(const ProgramFiles &files, Settings &settings, TSelectDirDlg *picker, SetupCallbacks callbacks,
              QWidget *parent = nullptr);

    void FillFromSettings();
    void ApplyCaptions();

    void AddBtnClick();
    void RemoveBtnClick();
    void Button3Click();
    void Button4Click();
    // "Find" beside each game folder: searches the usual places and offers what it found.
    void Find1BtnClick();
    void Find2BtnClick();
    void LanguageChange();
    void OKBtnClick();
    void CancelBtnClick();

    // The Window radio group: 0 start maximized, 1 last position and size, -1 none.
    int WindowItemIndex() const;
    void SetWindowItemIndex(int index);
    // The language in force when the dialog was filled (selection index, -1 for none).
    int LanguageTag() const { return m_languageTag; }

    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QGroupBox *MissionBox;
    QGroupBox *OptionBox;
    QSpinBox *compresslevel;
    QLabel *CompressLabel;
    QPushButton *AddBtn;
    QPushButton *RemoveBtn;
    QGroupBox *ThiefBox;
    QLabel *Label2;
    QLabel *Label3;
    QPushButton *Button3;
    QPushButton *Button4;
    QPushButton *Find1Btn;
    QPushButton *Find2Btn;
    QLabel *LaunchLabel; // the launch command of the games' Windows executables; not on Windows
    THEdit *launchwith;
    QLabel *compressrates;
    QGroupBox *Window;
    QRadioButton *WindowItem0;
    QRadioButton *WindowItem1;
    THListBox *missiondirs;
    THEdit *t1dir;
    THEdit *t2dir;
    QGroupBox *LangBox;
    QComboBox *Language;
    QCheckBox *backgroundanalysis; // learn new missions' games and titles in the background

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The width the dialog was designed with; it is never narrower.
    static constexpr int DesignedWidth = 345;

    void createControls();
    void createMissionBox();
    void createThiefBox();
    void createOptionBoxes();
    void arrangeControls();
    // At least as large as its texts need, after a change of captions.
    void fitToTexts();
    void connectControls();
    void browse(QLineEdit *field);
    void findGame(int game, QLineEdit *field);

    const ProgramFiles &m_files;
    Settings &m_settings;
    TSelectDirDlg *m_picker;
    SetupCallbacks m_callbacks;
    QButtonGroup *m_windowGroup;
    int m_languageTag = -1;
};
