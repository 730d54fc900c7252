#pragma once

#include "platform/messageservice.h"

// Shows each message as a modal message box over the active window.
// The title of a message box that names none: the program's name and version. Kept here
// rather than as the application's display name, which the window system would append to
// every window title ("Mossbarrow v1.1 – 12 missions — Mossbarrow v1.1").
void SetDefaultMessageTitle(const QString &title);
QString DefaultMessageTitle();

class QtMessageService : public MessageService
{
public:
    MsgAnswer show(MsgIcon icon, const QString &title, const QString &text, MsgButtons buttons) override;
};
