#include "widgets/ui/taboutform.h"

#include "core/languagetable.h"
#include "platform/guardedconnect.h"
#include "platform/ui/desktopservices.h"
#include "platform/ui/uifont.h"
#include "widgets/aboutinfo.h"
#include "widgets/dzversioninfo.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Creates a label centred at the top of its area, with its own font size, text colour and fixed
// height, parented to the panel.
QLabel *label(QWidget *parent, const char *name, int height, int fontHeight, const QColor &colour)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setFont(UiFont(fontHeight));
    // The designed heights, or one line of the font in use where that is taller (with
    // room for the taller fallback font that draws the Japanese characters).
    l->setFixedHeight(std::max(height, (l->fontMetrics().height() * 13 + 9) / 10));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

} // namespace

// Frameless, so the raised panel drawn inside serves as the border. The form starts at its
// designed 326 by 326 pixels.
TAboutForm::TAboutForm(const TDZVersionInfo *versionInfo, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_versionInfo(versionInfo)
{
    setObjectName(QStringLiteral("AboutForm"));
    setFont(UiFont(12));
    setFixedSize(326, DesignedHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setGeometry(0, 0, 326, DesignedHeight);
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel->setLineWidth(2);
    Panel->setAutoFillBackground(true);
    Panel->setPalette(pal);

    // Margins of 2 keep the labels inside the panel's 2-pixel raised frame.
    auto *column = new QVBoxLayout(Panel);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);
    Label1 = label(Panel, "Label1", 31, 27, Qt::red);
    Label1->setText(QStringLiteral("Mossbarrow"));
    Version = label(Panel, "Version", 33, 16, QColor(0xC0, 0xC0, 0xC0));
    Copyright = label(Panel, "Copyright", 48, 16, QColor(0xC0, 0xC0, 0xC0));
    Copyright->setWordWrap(true);
    Label5 = label(Panel, "Label5", 53, 14, Qt::white);
    Label5->setWordWrap(true);
    Label5->setText(QStringLiteral("ご利用頂き誠に有難う御座います"));
    URL = label(Panel, "URL", 20, 14, QColor(0x40, 0x80, 0xFF));
    URL->setText(AuthorWebAddress);
    URL->setToolTip(AuthorWebAddress);
    URL->setCursor(Qt::PointingHandCursor);
    Mail = label(Panel, "Mail", 14, 14, QColor(0x40, 0x80, 0xFF));
    Mail->setText(QStringLiteral("メール: ") + AuthorMailAddress);
    // The tooltip shows the mailto form, while the click itself goes through MailClick.
    Mail->setToolTip(QStringLiteral("mailto:") + AuthorMailAddress);
    Mail->setCursor(Qt::PointingHandCursor);
    SettingsLocation = label(Panel, "SettingsLocation", 30, 11, QColor(0xC0, 0xC0, 0xC0));
    SettingsLocation->setWordWrap(true);
    // Plain text, so characters in a path are never read as markup.
    SettingsLocation->setTextFormat(Qt::PlainText);
    for (QLabel *l : {Label1, Version, Copyright, Label5, URL, Mail, SettingsLocation})
        column->addWidget(l);
    // The stretch takes the rest of the height, so the labels stay at the top with their fixed
    // heights stacked from there.
    column->addStretch(1);
    // Labels have no clicked signal; the filter on these two acts as one.
    URL->installEventFilter(this);
    Mail->installEventFilter(this);

    OKBtn = new QToolButton(Panel);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    // Placed by hand outside the column layout, at y 270, which is below the 260-pixel splash
    // height, so cutting the form to that height hides the button.
    OKBtn->setGeometry(120, 270, 86, 47);
    OKBtn->setAutoRaise(true);
    OKBtn->setFont(UiFont(16));
    QPalette bp = OKBtn->palette();
    bp.setColor(QPalette::ButtonText, Qt::white);
    bp.setColor(QPalette::WindowText, Qt::white);
    OKBtn->setPalette(bp);
    connectGuarded(OKBtn, &QToolButton::clicked, this, &TAboutForm::OKBtnClick);

    FormCreate();
}

void TAboutForm::FormCreate()
{
    // Without a version info both values are empty, and the version line shows its caption with an
    // empty number.
    const QString copyright = m_versionInfo ? m_versionInfo->GetVerValue(TDZVersionInfo::LegalCopyright) : QString();
    const QString version = m_versionInfo ? m_versionInfo->GetVerValue(TDZVersionInfo::ProductVersion) : QString();
    Copyright->setText(copyright);
    Version->setText(Lang(Text::VersionLabel).arg(version));
    // The settings line starts empty and is filled later by showSettingsLocation.
    showSettingsLocation(QString());
}

void TAboutForm::showSettingsLocation(const QString &settingsPath)
{
    if (settingsPath.isEmpty()) {
        SettingsLocation->clear();
        SettingsLocation->setToolTip(QString());
        return;
    }
    const QString path = QDir::toNativeSeparators(settingsPath);
    // A path has no blanks to wrap at: a zero-width space after each separator lets a
    // long one break into lines instead of being cut off.
    QString wrappable = path;
    // For example, with / as the separator, home/user/app.ini becomes home/ U+200B user/ U+200B
    // app.ini. The tooltip below keeps the path without the inserted characters.
    wrappable.replace(QDir::separator(), QString(QDir::separator()) + QChar(0x200B));
    SettingsLocation->setText(Lang(Text::SettingsLocation).arg(wrappable));
    SettingsLocation->setToolTip(path);
}

void TAboutForm::URLClick()
{
    DesktopServices::OpenUrl(AuthorWebAddress);
}

void TAboutForm::MailClick()
{
    DesktopServices::OpenMail(AuthorMailAddress);
}

void TAboutForm::OKBtnClick()
{
    close();
}

bool TAboutForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only a release, and only inside the label's rectangle, counts as a click, so pressing on a
    // link and dragging off it opens nothing, as with a button.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        auto *w = static_cast<QWidget *>(watched);
        if (w->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            if (watched == URL)
                URLClick();
            else if (watched == Mail)
                MailClick();
        }
    }
    // The event is passed on in every case, so the labels still receive their mouse events.
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::resizeEvent(QResizeEvent *event)
{
    // The panel fills the form; cut to the splash height it leaves the OK button outside.
    Panel->setGeometry(rect());
    QDialog::resizeEvent(event);
}
