#pragma once

#include <QString>
#include <functional>

// Hands a web address or a mail address to the desktop (the browser, the mail program).
// The result is not examined: when nothing opens, the program says nothing.
namespace DesktopServices {

// Opens a web page (shown maximized where the desktop lets us ask for it).
void OpenUrl(const QString &url);
// Starts a new mail message to the address (no subject).
void OpenMail(const QString &address);

// Tests: every request goes to the handler instead of the desktop; nullptr restores.
using Opener = std::function<void(const QString &url)>;
void SetOpener(Opener opener);

} // namespace DesktopServices
