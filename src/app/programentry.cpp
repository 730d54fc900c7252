#include "app/programentry.h"

#include "catalogue/missionmetadata.h"
#include "core/appcontext.h"
#include "app/tmainform.h"
#include "core/programfiles.h"
#include "core/settings.h"
#include "platform/messageservice.h"
#include "platform/ui/mbapplication.h"
#include "widgets/ui/taboutform.h"

#include <QApplication>
#include <memory>

namespace {
bool setUp(Settings &settings)
{
    return settings.hasCompressionLevel();
}

// The window as the player left it: maximized unless a position and size were kept,
// its captions in the player's language.
void restoreWindow(Tmainform &mainform, Settings &settings)
{
    if (!settings.windowGeometryKept())
        mainform.setWindowState(Qt::WindowMaximized);
    else
        mainform.RestoreWindowGeometry();
    mainform.LoadLanguageTable();
}

// The first list build behind the splash, then the window and the message loop.
int showAndRun(QApplication &app, Tmainform &mainform, const QString &settingsPath)
{
    {
        auto splash = std::make_unique<TAboutForm>(&mainform.versionInfo());
        splash->showSettingsLocation(settingsPath);
        splash->setFixedHeight(TAboutForm::SplashHeight);
        splash->show();
        app.processEvents();
        mainform.RebuildMissionList(false);
    }
    mainform.show();
    return app.exec();
}

} // namespace

int RunProgram(QApplication &app, const QString &programDir)
{
    // Beside the program, or in the user's folder when the program's folder is read-only.
    // The context (and with it the file accessors) goes last, also when an error leaves
    // the start early.
    AppContext context(ProgramFiles::OpenFor(programDir));
    Settings &settings = context.settings;
    ReadLegacyTitlesAsMissionText(settings);
    try {
        auto mainform = std::make_unique<Tmainform>(context);
        restoreWindow(*mainform, settings);
        if (!setUp(settings))
            mainform->ShowSetupDialog(); // first start: the setup dialog alone
        if (!setUp(settings))
            return 0; // cancelled or closed: no main window at all
        return showAndRun(app, *mainform, settings.path());
    } catch (const std::exception &e) {
        // Nothing handled it before the message loop: report it and end.
        ReportError(e);
        return 1;
    }
}
