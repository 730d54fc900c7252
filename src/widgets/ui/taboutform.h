#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QToolButton;
class TDZVersionInfo;

// The About window: the program's name, version and copyright line, a thank-you line,
// the author's web and mail addresses. Serves as the start-up splash (cut to 260 pixels
// so that the OK button lies outside) and as the modal About box.
class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int DesignedHeight = 326;
    static constexpr int SplashHeight = 260;

    explicit TAboutForm(const TDZVersionInfo *versionInfo, QWidget *parent = nullptr);

    void FormCreate();
    void URLClick();
    void MailClick();
    void OKBtnClick();
    // Fills SettingsLocation with the path of the settings file; empty: none.
    void showSettingsLocation(const QString &settingsPath);

    QFrame *Panel;
    QLabel *Label1;
    QLabel *Version;
    QLabel *Copyright;
    QLabel *Label5;
    QLabel *URL;
    QLabel *Mail;
    // Where the settings file is (beside the program, or in the user's configuration
    // folder when the program's folder is read-only); empty until showSettingsLocation.
    QLabel *SettingsLocation;
    QToolButton *OKBtn;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    const TDZVersionInfo *m_versionInfo;
};
