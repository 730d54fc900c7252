#include "app/programentry.h"

#include "catalogue/missionmetadata.h"
#include "core/inifile.h"
#include "core/programfiles.h"
#include "app/tmainform.h"
#include "platform/ui/mbapplication.h"
#include "widgets/ui/taboutform.h"

#include <QApplication>
#include <QScopeGuard>
#include <memory>

namespace {
constexpr int kAbsent = 9999;

int compressionLevelSetting()
{
    return settingsFile().ReadInteger(QStringLiteral("options"), QStringLiteral("compression level"), kAbsent);
}
} // namespace

int RunProgram(QApplication &app, const QString &programDir)
{
    // Beside the program, or in the user's folder when the program's folder is read-only.
    OpenProgramFilesFor(programDir);
    // The file accessors go last, also when an error leaves the start early.
    const auto closeFiles = qScopeGuard([] { CloseProgramFiles(); });
    ReadLegacyTitlesAsMissionText(settingsFile());
    try {
        auto mainform = std::make_unique<Tmainform>();
        if (settingsFile().ReadInteger(QStringLiteral("window"), QStringLiteral("top"), kAbsent) == kAbsent)
            mainform->setWindowState(Qt::WindowMaximized);
        else
            mainform->RestoreWindowGeometry();
        mainform->LoadLanguageTable();

        if (compressionLevelSetting() == kAbsent)
            mainform->ShowSetupDialog(); // first start: the setup dialog alone
        if (compressionLevelSetting() == kAbsent)
            return 0; // cancelled or closed: no main window at all

        {
            auto splash = std::make_unique<TAboutForm>(&mainform->VersionInfo);
            splash->setFixedHeight(TAboutForm::SplashHeight);
            splash->show();
            app.processEvents();
            mainform->RebuildMissionList(false);
        }
        mainform->show();
        return app.exec();
    } catch (const std::exception &e) {
        // Nothing handled it before the message loop: report it and end.
        MbApplication::ReportError(e);
        return 1;
    }
}
