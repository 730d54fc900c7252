#pragma once

#include "platform/messageservice.h"

// Shows each message as a modal message box over the active window.
class QtMessageService : public MessageService
{
public:
    MsgAnswer show(MsgIcon icon, const QString &title, const QString &text, MsgButtons buttons) override;
};
