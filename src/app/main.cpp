#include "core/programfiles.h"
#include "app/programentry.h"
#include "platform/singleinstance.h"
#include "platform/ui/mbapplication.h"
#include "platform/ui/qtmessageservice.h"
#ifdef MB_TEST_DRIVER
#include "support/testdriver.h"
#endif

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
    MbApplication app(argc, argv);
    // The program directory is the executable's; the command line is not read.
    const QString programDir = QCoreApplication::applicationDirPath();
    // Before anything else is read or shown: a second copy on the same settings file
    // ends here, silently and successfully.
    SingleInstance instance(SettingsDirFor(programDir) + QLatin1String(SettingsFileName));
    if (instance.anotherInstanceRunning())
        return 0;

    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/mossbarrow.svg")));
    QtMessageService messageBoxes;
    SetMessageService(&messageBoxes);
#ifdef MB_TEST_DRIVER
    // Builds with tests only, and only the process tests switch it on (see TestDriver);
    // it then answers the message boxes itself.
    TestDriver::installFromEnvironment();
#endif

    const int code = RunProgram(app, programDir);
    SetMessageService(nullptr);
    return code;
}
