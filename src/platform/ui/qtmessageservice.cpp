/*
 * Shows messages as modal Qt message boxes and keeps the title used when a message names none.
 * show() maps the icon and the button set onto QMessageBox's own, runs the box, and turns its
 * result back into a MsgAnswer.
 */
#include "platform/ui/qtmessageservice.h"

#include <QApplication>
#include <QMessageBox>

namespace {
QString &defaultTitle()
{
    static QString title;
    return title;
}
} // namespace

void SetDefaultMessageTitle(const QString &title)
{
    defaultTitle() = title;
}

QString DefaultMessageTitle()
{
    // While no title has been set, the application name stands in.
    return defaultTitle().isEmpty() ? QCoreApplication::applicationName() : defaultTitle();
}

MsgAnswer QtMessageService::show(MsgIcon icon, const QString &title, const QString &text, MsgButtons buttons)
{
    // The box is parented to the active window; with no active window it has no parent.
    QMessageBox box(QApplication::activeWindow());
    switch (icon) {
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    box.setWindowTitle(title.isEmpty() ? DefaultMessageTitle() : title);
    box.setText(text);
    switch (buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // The hourglass of a long operation must not hide the mouse pointer over the box.
    const bool overridden = QApplication::overrideCursor() != nullptr;
    if (overridden)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int r = box.exec();
    if (overridden)
        QApplication::restoreOverrideCursor();
    switch (r) {
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    default:
        break;
    }
    // Closed with Esc or the title bar: the safe answer.
    switch (buttons) {
    case MsgButtons::Ok:
        return MsgAnswer::Ok;
    case MsgButtons::YesNo:
        return MsgAnswer::No;
    default:
        return MsgAnswer::Cancel;
    }
}
