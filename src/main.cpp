#include "core/ui/programentry.h"
#include "platform/singleinstance.h"
#include "platform/ui/mbapplication.h"
#include "platform/ui/qtmessageservice.h"
#include "platform/ui/testdriver.h"

#include <QIcon>
#include <QtGlobal>

int main(int argc, char **argv)
{
#ifdef Q_OS_LINUX
    // Without TZ the C library reads /etc/localtime again for every local-time
    // conversion, and the list scan converts the date of every archive member. Set
    // before anything converts a time; a TZ of the user's own stays.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
#endif
    // Before anything else: a second copy ends here, silently and successfully.
    SingleInstance instance(QStringLiteral("Mossbarrow"));
    if (instance.anotherInstanceRunning())
        return 0;

    MbApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/mossbarrow.svg")));
    QtMessageService messageBoxes;
    SetMessageService(&messageBoxes);
    // Only the process tests switch this on (see TestDriver); it then answers the
    // message boxes itself.
    TestDriver::installFromEnvironment();

    // The program directory is the executable's; the command line is not read.
    const int code = RunProgram(app, QCoreApplication::applicationDirPath());
    SetMessageService(nullptr);
    return code;
}
