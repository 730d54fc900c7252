/*
 * Routes every message through one installable service, falling back to a built-in one that prints
 * to standard error. Messages() picks the installed service if there is one and the fallback
 * otherwise. SetMessageService and ScopedMessageService swap one global pointer, and the guard
 * puts back whatever was there before. ShowMessage and ReportError only call Messages().show.
 */
#include "platform/messageservice.h"

#include "core/errors.h"

#include <cstdio>

namespace {

class StderrMessageService : public MessageService
{
public:
    MsgAnswer show(MsgIcon, const QString &title, const QString &text, MsgButtons buttons) override
    {
        // With an empty title only the text is printed, otherwise it is printed as "title: text".
        const QByteArray t = (title.isEmpty() ? text : title + QLatin1String(": ") + text).toLocal8Bit();
        std::fprintf(stderr, "%s\n", t.constData());
        // Questions get the refusing answer: Cancel for OkCancel, and No for YesNo and
        // YesNoCancel.
        switch (buttons) {
        case MsgButtons::Ok:
            return MsgAnswer::Ok;
        case MsgButtons::OkCancel:
            return MsgAnswer::Cancel;
        case MsgButtons::YesNo:
        case MsgButtons::YesNoCancel:
            return MsgAnswer::No;
        }
        return MsgAnswer::Ok;
    }
};

StderrMessageService g_stderr;
MessageService *g_service = nullptr;

} // namespace

MessageService &Messages()
{
    return g_service ? *g_service : g_stderr;
}

void SetMessageService(MessageService *service)
{
    g_service = service;
}

MessageService *currentMessageServiceRaw()
{
    return g_service;
}

MsgAnswer ShowMessage(const QString &text, MsgIcon icon, MsgButtons buttons, const QString &title)
{
    return Messages().show(icon, title, text, buttons);
}

void ReportError(const std::exception &error)
{
    QString text;
    if (const auto *mb = dynamic_cast<const MbError *>(&error))
        text = mb->text();
    else
        text = QString::fromLocal8Bit(error.what());
    ShowMessage(text, MsgIcon::Error);
}

// Each guard remembers only the pointer it replaced, so nested guards restore correctly when they
// are destroyed in reverse order of construction.
ScopedMessageService::ScopedMessageService(MessageService *service) : m_previous(currentMessageServiceRaw())
{
    SetMessageService(service);
}

ScopedMessageService::~ScopedMessageService()
{
    SetMessageService(m_previous);
}
