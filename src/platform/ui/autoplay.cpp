/*
 * Recognises the Windows AutoPlay query among the main window's native events and answers it with
 * 1; on other platforms both functions do nothing.
 */
#include "platform/ui/autoplay.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace AutoPlay {

#ifdef Q_OS_WIN

quint16 RegisterQueryMessage()
{
    return quint16(::RegisterWindowMessageW(L"QueryCancelAutoPlay"));
}

bool RefuseQuery(quint16 messageId, const QByteArray &eventType, void *message, qintptr *result)
{
    if (messageId == 0 || eventType != "windows_generic_MSG" || !message)
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    // The id was kept in 16 bits, so the event's message number is cut to 16 bits before the
    // comparison.
    if (quint16(msg->message) != messageId)
        return false;
    *result = 1;
    return true;
}

#else

quint16 RegisterQueryMessage()
{
    return 0;
}

bool RefuseQuery(quint16, const QByteArray &, void *, qintptr *)
{
    return false;
}

#endif

} // namespace AutoPlay
