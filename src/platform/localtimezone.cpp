/*
 * On Linux, points TZ at /etc/localtime unless TZ is already set.
 */
#include "platform/localtimezone.h"

#include <QByteArray>
#include <QtGlobal>

void CacheLocalTimeZone()
{
#ifdef Q_OS_LINUX
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
#endif
}
