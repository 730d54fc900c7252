/*
 * show records each call, then returns the next queued answer, or defaultAnswer once the queue is
 * empty; texts lists the recorded message texts in order.
 */
#include "support/recordingmessageservice.h"

MsgAnswer RecordingMessageService::show(MsgIcon icon, const QString &title, const QString &text, MsgButtons buttons)
{
    shown.append({icon, title, text, buttons});
    if (!answers.isEmpty())
        return answers.takeFirst();
    return defaultAnswer;
}

QStringList RecordingMessageService::texts() const
{
    QStringList out;
    for (const Shown &s : shown)
        out << s.text;
    return out;
}
