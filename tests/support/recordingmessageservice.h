#pragma once

#include "platform/messageservice.h"

#include <QList>
#include <QString>
#include <QStringList>

// Records every message and answers from a queue of preset answers (then the default).
class RecordingMessageService : public MessageService
{
public:
    struct Shown
    {
        MsgIcon icon;
        QString title;
        QString text;
        MsgButtons buttons;
    };
    MsgAnswer show(MsgIcon icon, const QString &title, const QString &text, MsgButtons buttons) override;

    QList<Shown> shown;
    QList<MsgAnswer> answers;                // consumed front first
    MsgAnswer defaultAnswer = MsgAnswer::Ok; // when the queue is empty
    QStringList texts() const;
    void clear() { shown.clear(); }
};
