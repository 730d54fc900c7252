#include "core/programfiles.h"
#include "app/programentry.h"
#include "platform/localtimezone.h"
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
    CacheLocalTimeZone();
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
