// Renders the program's windows to PNG files so that anyone can look at them without a
// desktop: mb_screenshots [output folder]. The texts come from the language file beside
// the program; the settings live in a temporary folder and are thrown away.
//
// mb_screenshots --sandbox <program folder> <output folder> takes the README's pictures
// instead: the main window and the setup dialog of a demo sandbox (tools/demo.sh), with
// its own missions, settings and last selection, in German and in Japanese. It changes
// the sandbox's language setting.
#include "core/appcontext.h"
#include "core/inifile.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "app/tmainform.h"
#include "core/programfiles.h"
#include "catalogue/missionmetadata.h"
#include "inspection/backgroundanalysis.h"
#include "setup/ui/tselectdirdlg.h"
#include "setup/ui/tsetupdlg.h"
#include "widgets/ui/taboutform.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <cstdio>

namespace {

template <typename T>
T *control(QWidget &w, const char *name)
{
    return w.findChild<T *>(QLatin1String(name));
}

bool save(QWidget &w, const QString &dir, const QString &name)
{
    w.show();
    QApplication::processEvents();
    const QString path = dir + u'/' + name + QStringLiteral(".png");
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    w.hide();
    return ok;
}

// The sandbox's windows as a player sees them after the start, once the background
// analysis has learnt every mission.
bool sandboxShots(const QString &programDir, const QString &out)
{
    bool ok = true;
    for (const auto &[index, code] : {std::pair{1, "de"}, std::pair{4, "ja"}}) {
        AppContext context(ProgramFiles(programDir, programDir));
        Settings &settings = context.settings;
        ReadLegacyTitlesAsMissionText(settings);
        settings.setLanguageIndex(index);
        Tmainform mainform(context);
        mainform.RestoreWindowGeometry();
        mainform.LoadLanguageTable();
        mainform.RebuildMissionList(false);
        mainform.show();
        for (QDeadlineTimer deadline(20000); mainform.backgroundAnalysis().isRunning() && !deadline.hasExpired();)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        const QString suffix = QString::fromLatin1(code);
        ok &= save(mainform, out, QStringLiteral("screenshot-main-") + suffix);
        TSelectDirDlg picker;
        TSetupDlg setup(context.files, context.settings, &picker, SetupCallbacks{});
        setup.FillFromSettings();
        ok &= save(setup, out, QStringLiteral("screenshot-setup-") + suffix);
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--sandbox") == 0)
        return sandboxShots(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(MB_SCREENSHOT_DIR);
    QDir().mkpath(out);
    QTemporaryDir settingsDir;
    AppContext context(ProgramFiles(QCoreApplication::applicationDirPath(), settingsDir.path()));
    Settings &settings = context.settings;
    settings.setGameFolder(1, QStringLiteral("/games/thief/"));
    settings.setMissionFolders({QDir::homePath()});

    bool ok = true;
    // Every language of the file: the main window and the setup dialog in each (the
    // Japanese captions show that the font renders them), the other windows in English.
    const int languages = int(context.files.language().ReadSection(QStringLiteral("languages")).size());
    for (int language = 1; language <= std::max(1, languages); ++language) {
        settings.setLanguageIndex(language - 1);
        const QString suffix = language == 1 ? QString() : QStringLiteral("_") + QString::number(language);
        Tmainform mainform(context);
        mainform.LoadLanguageTable();
        mainform.resize(900, 640);
        control<QLabel>(mainform, "CurrentBar")
            ->setText(Lang(Text::InstalledLabel) + QStringLiteral("                          Thief 1:  Original"));
        control<QLabel>(mainform, "StatusBar")->setText(Lang(Text::Done));
        control<QLabel>(mainform, "Questinfo")->setText(QStringLiteral("Thief 1 : \"The Sample Mission\""));
        for (const char *box : {"goalscheck", "mapcheck", "soundscheck"})
            control<QCheckBox>(mainform, box)->setChecked(true);
        control<QLabel>(mainform, "noteslabel")->setText(QStringLiteral("日本語の表示 — Japanese text renders here."));
        control<QLabel>(mainform, "NotesCaption")->show();
        control<QTextEdit>(mainform, "questmemo")
            ->setPlainText(QStringLiteral("Mission notes appear here.\nミッションの説明"));
        ok &= save(mainform, out, QStringLiteral("mainform") + suffix);

        TSelectDirDlg picker;
        TSetupDlg setup(context.files, context.settings, &picker, SetupCallbacks{});
        setup.FillFromSettings();
        ok &= save(setup, out, QStringLiteral("setup") + suffix);
        if (language != 1)
            continue;

        TAboutForm about(&mainform.versionInfo());
        about.showSettingsLocation(settings.path());
        about.OKBtn->setText(QStringLiteral("OK"));
        ok &= save(about, out, QStringLiteral("about"));
        TAboutForm splash(&mainform.versionInfo());
        splash.showSettingsLocation(settings.path());
        splash.setFixedHeight(TAboutForm::SplashHeight);
        ok &= save(splash, out, QStringLiteral("splash"));
        picker.SetDirectory(QDir::homePath());
        ok &= save(picker, out, QStringLiteral("selectdir"));
    }
    {
        // Every picture of the program at its small size and enlarged.
        const QStringList names = QDir(QStringLiteral(":/icons")).entryList();
        QImage sheet(QSize(40 + 110 * int(names.size()), 110), QImage::Format_ARGB32);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        int x = 20;
        for (const QString &name : names) {
            const QIcon icon(QStringLiteral(":/icons/") + name);
            p.drawPixmap(x, 10, icon.pixmap(16, 16));
            p.drawPixmap(x + 24, 10, icon.pixmap(24, 24));
            p.drawPixmap(x, 40, icon.pixmap(48, 48));
            p.setPen(Qt::black);
            p.drawText(QRect(x - 10, 90, 110, 16), Qt::AlignLeft, name);
            x += 110;
        }
        p.end();
        const QString path = out + QStringLiteral("/icons.png");
        const bool saved = sheet.save(path);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
        ok &= saved;
    }
    return ok ? 0 : 1;
}
