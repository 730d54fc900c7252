#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>

// Every message box of the program goes through one service, so tests can script the
// answers (tests/support/recordingmessageservice.h) and the command line can print the
// texts instead.
enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No };

class MessageService
{
public:
    virtual ~MessageService() = default;
    virtual MsgAnswer show(MsgIcon icon, const QString &title, const QString &text, MsgButtons buttons) = 0;
};

// The service in use. Without one installed, texts go to standard error and questions
// get the safe answer ("No" or "Cancel").
MessageService &Messages();
// Installs a service (not owned); nullptr restores the standard-error service.
void SetMessageService(MessageService *service);
MessageService *currentMessageServiceRaw();

// Shorthand for the common case.
MsgAnswer ShowMessage(const QString &text, MsgIcon icon = MsgIcon::Information, MsgButtons buttons = MsgButtons::Ok,
                      const QString &title = QString());

// Shows the text of an error that reached a catch point (the program's own text for its
// errors, what() for any other) as an error message.
void ReportError(const std::exception &error);

// Installs a service for the lifetime of the guard and restores the previous one.
class ScopedMessageService
{
public:
    explicit ScopedMessageService(MessageService *service);
    ~ScopedMessageService();
    ScopedMessageService(const ScopedMessageService &) = delete;
    ScopedMessageService &operator=(const ScopedMessageService &) = delete;

private:
    MessageService *m_previous;
};
