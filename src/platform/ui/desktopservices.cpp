/*
 * Sends every web or mail request through one function, which calls the test handler when one is
 * set and the desktop otherwise.
 */
#include "platform/ui/desktopservices.h"

#include <QDesktopServices>
#include <QUrl>

namespace DesktopServices {

namespace {
Opener g_opener;

void open(const QString &url)
{
    if (g_opener) {
        g_opener(url);
        return;
    }
    QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
}
} // namespace

void OpenUrl(const QString &url)
{
    open(url);
}

void OpenMail(const QString &address)
{
    open(QStringLiteral("mailto:") + address);
}

void SetOpener(Opener opener)
{
    g_opener = std::move(opener);
}

} // namespace DesktopServices
