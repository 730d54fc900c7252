#pragma once

#include <QByteArray>

// Windows asks the foreground window whether to start AutoPlay for an inserted disc
// with the registered message "QueryCancelAutoPlay"; answering 1 refuses. Other
// platforms have no such query: the id is 0 and nothing is ever refused.
namespace AutoPlay {

// Registers the message name and returns its number (16 bits); 0 where there is none.
quint16 RegisterQueryMessage();
// For a native event given to the main window: true when it is that query, with the
// answer 1 put into result.
bool RefuseQuery(quint16 messageId, const QByteArray &eventType, void *message, qintptr *result);

} // namespace AutoPlay
