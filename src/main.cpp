#include "core/ui/programentry.h"
#include "platform/singleinstance.h"
#include "platform/ui/mbapplication.h"
#include "platform/ui/qtmessageservice.h"
#include "platform/ui/testdriver.h"

#include <QIcon>

int main(int argc, char **argv)
{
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
