#include "cli/cliprogram.h"
#include "platform/localtimezone.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    // As the window does: every member date of a scan is converted with one reading of
    // the time zone file.
    CacheLocalTimeZone();
    // No window system: the command line never opens a window, and runs where there is
    // no display at all.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mossbarrow-cli"));
    return RunCli(QCoreApplication::arguments().mid(1), QCoreApplication::applicationDirPath());
}
