// The pieces of mossbarrow-cli without a process: the command line, the progress line
// on a terminal, the message boxes on standard error, and where the settings file lives
// (also as the About box shows it).
#include "cli/cliarguments.h"
#include "cli/climessageservice.h"
#include "cli/terminalprogressview.h"
#include "core/archiveprogress.h"
#include "core/inifile.h"
#include "core/programfiles.h"
#include "support/testsupport.h"
#include "widgets/dzversioninfo.h"
#include "widgets/ui/taboutform.h"

#include <QLabel>
#include <QScopeGuard>
#include <QtTest>

#include <cstdio>

namespace {

// Everything written to a stream, read back.
class CapturedStream
{
public:
    CapturedStream() : m_file(std::tmpfile()) {}
    ~CapturedStream() { std::fclose(m_file); }
    std::FILE *file() const { return m_file; }
    QByteArray text() const
    {
        std::fflush(m_file);
        const long end = std::ftell(m_file);
        QByteArray out(end, '\0');
        std::rewind(m_file);
        const size_t n = std::fread(out.data(), 1, size_t(end), m_file);
        out.resize(qsizetype(n));
        std::fseek(m_file, 0, SEEK_END);
        return out;
    }

private:
    std::FILE *m_file;
};

bool neverWritable(const QString &) { return false; }

} // namespace

class TestCliParts : public QObject
{
    Q_OBJECT

private slots:
    void arguments_data();
    void arguments();

    void progressLineOnATerminal();
    void noProgressWithoutATerminal();
    void progressFromArchiveEvents();

    void messagesGoToTheStream();
    void questionsNeedTheirOption();

    void settingsFolderFollowsWritability();
    void aboutBoxNamesTheSettingsFile();
};

void TestCliParts::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("positional");
    QTest::addColumn<QString>("option");      // an option to look at
    QTest::addColumn<QStringList>("values");  // its values
    QTest::addColumn<bool>("json");
    QTest::addColumn<QString>("error");       // a part of the complaint, empty: none

    QTest::newRow("global options before the command")
        << QStringList{"--program-dir", "/p", "--json", "list"} << "list" << QStringList{} << "program-dir"
        << QStringList{"/p"} << true << "";
    QTest::newRow("global options after it") << QStringList{"status", "--json", "--program-dir=/q"} << "status"
                                             << QStringList{} << "program-dir" << QStringList{"/q"} << true << "";
    QTest::newRow("missions take every folder up to the next option")
        << QStringList{"setup", "--missions", "/a", "/b c", "--thief1", "/t"} << "setup" << QStringList{}
        << "missions" << QStringList{"/a", "/b c"} << false << "";
    QTest::newRow("missions given twice add up")
        << QStringList{"setup", "--missions", "/a", "--missions=/b"} << "setup" << QStringList{} << "missions"
        << QStringList{"/a", "/b"} << false << "";
    QTest::newRow("an empty value clears a folder") << QStringList{"setup", "--thief2", ""} << "setup"
                                                    << QStringList{} << "thief2" << QStringList{""} << false << "";
    QTest::newRow("a name with blanks") << QStringList{"install", "Original (Thief 2)", "--play"} << "install"
                                        << QStringList{"Original (Thief 2)"} << "play" << QStringList{} << false
                                        << "";
    QTest::newRow("a name that looks like an option, after --")
        << QStringList{"show", "--", "--odd"} << "show" << QStringList{"--odd"} << "" << QStringList{} << false << "";
    QTest::newRow("a value is no option") << QStringList{"setup", "--thief1", "--json"} << "setup" << QStringList{}
                                          << "" << QStringList{} << true << "--thief1 needs a value";
    QTest::newRow("install options belong to install")
        << QStringList{"show", "x", "--editor"} << "show" << QStringList{"x"} << "" << QStringList{} << false
        << "unknown option --editor for show";
    QTest::newRow("finished needs two") << QStringList{"finished", "x"} << "finished" << QStringList{"x"} << ""
                                        << QStringList{} << false << "missing argument: finished NAME yes|no";
    QTest::newRow("an empty program folder") << QStringList{"--program-dir=", "list"} << "list" << QStringList{}
                                             << "" << QStringList{} << false << "--program-dir needs a folder";
}

void TestCliParts::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, command);
    QFETCH(QStringList, positional);
    QFETCH(QString, option);
    QFETCH(QStringList, values);
    QFETCH(bool, json);
    QFETCH(QString, error);
    const CliArguments a = CliArguments::parse(arguments);
    QCOMPARE(a.command, command);
    QCOMPARE(a.positional, positional);
    QCOMPARE(a.json, json);
    if (!option.isEmpty()) {
        QVERIFY(a.has(option));
        QCOMPARE(a.values(option), values);
    }
    if (error.isEmpty())
        QVERIFY2(a.error().isEmpty(), qPrintable(a.error()));
    else
        QVERIFY2(a.error().contains(error), qPrintable(a.error()));
}

void TestCliParts::progressLineOnATerminal()
{
    CapturedStream out;
    {
        TerminalProgressView view(out.file(), 1);
        view.setColumns(60);
        QVERIFY(view.drawing());
        view.setProgressMaximum(200);
        view.setProgressPosition(0);
        view.setProgressVisible(true);
        QCOMPARE(view.line(), QStringLiteral("[........................]   0%"));
        view.setStatusText(QStringLiteral("Installing mission: extracting intrface\\goals.str..."));
        QTest::qWait(100); // past the redraw interval
        view.setProgressPosition(100);
        QCOMPARE(view.composeLine().left(32), QStringLiteral("[############............]  50% "));
        // Cut to the terminal's width, its last column left free.
        QCOMPARE(view.composeLine().size(), 59);
        QVERIFY(view.composeLine().endsWith(QStringLiteral("...")));
        // A line break in a member name stays on the one line.
        view.setStatusText(QStringLiteral("a\nb"));
        QVERIFY(!view.composeLine().contains(u'\n'));
        view.setProgressVisible(false);
        view.setStatusText(QString());
        QCOMPARE(view.line(), QString());
    }
    const QByteArray text = out.text();
    QVERIFY(text.startsWith("\r[........................]   0%\x1b[K"));
    QVERIFY(text.contains("\r"));
    QVERIFY(!text.contains('\n'));
}

void TestCliParts::noProgressWithoutATerminal()
{
    CapturedStream out;
    {
        TerminalProgressView view(out.file()); // a file is no terminal
        QVERIFY(!view.drawing());
        view.setProgressVisible(true);
        view.setProgressMaximum(10);
        view.setProgressPosition(5);
        view.setStatusText(QStringLiteral("working"));
        // The values are kept all the same.
        QCOMPARE(view.progressPosition(), 5);
        QCOMPARE(view.statusText(), QStringLiteral("working"));
        QVERIFY(view.progressVisible());
    }
    QCOMPARE(out.text(), QByteArray());
}

void TestCliParts::progressFromArchiveEvents()
{
    // The archive components' events reach the line through the program's own handlers.
    CapturedStream out;
    TerminalProgressView view(out.file(), 1);
    view.setProgressVisible(true);
    ArchiveProgress progress;
    progress.progressprefix = QStringLiteral("Extracting");
    progress.ZipProgress(view, 4, 1000, QString());
    progress.ZipProgress(view, 0, 0, QStringLiteral("miss20.mis"));
    progress.ZipProgress(view, 1, 250, QString());
    QCOMPARE(view.progressMaximum(), 1000);
    QCOMPARE(view.progressPosition(), 250);
    QVERIFY(view.statusText().startsWith(QStringLiteral("Extracting ")));
    QVERIFY(view.statusText().contains(QStringLiteral("miss20.mis")));
}

void TestCliParts::messagesGoToTheStream()
{
    CapturedStream out;
    TerminalProgressView view(out.file(), 1);
    CliMessageService messages(out.file(), &view);
    view.setProgressVisible(true);
    QVERIFY(!view.line().isEmpty());
    QCOMPARE(messages.show(MsgIcon::Error, QString(), QStringLiteral("No mission folder"), MsgButtons::Ok), MsgAnswer::Ok);
    // The progress line was taken off the screen first.
    QCOMPARE(view.line(), QString());
    QCOMPARE(messages.show(MsgIcon::Warning, QString(), QStringLiteral("careful"), MsgButtons::OkCancel),
             MsgAnswer::Cancel);
    messages.show(MsgIcon::Information, QStringLiteral("Title"), QStringLiteral("hello"), MsgButtons::Ok);
    const QByteArray text = out.text();
    QVERIFY(text.contains("\r\x1b[KError: No mission folder\n"));
    QVERIFY(text.contains("Warning: careful\n"));
    QVERIFY(text.contains("Title: hello\n"));
    QCOMPARE(messages.errorTexts(), QStringList{QStringLiteral("No mission folder")});
    QCOMPARE(messages.texts().size(), 3);
}

void TestCliParts::questionsNeedTheirOption()
{
    CapturedStream out;
    CliMessageService messages(out.file());
    messages.setQuestionAnswer(std::nullopt, QStringLiteral("--relocate-crfs"));
    try {
        messages.show(MsgIcon::Warning, QString(), QStringLiteral("Move the files?"), MsgButtons::YesNo);
        QFAIL("an unanswered question must fail");
    } catch (const UnansweredQuestionError &e) {
        QVERIFY(e.text().contains(QStringLiteral("Move the files?")));
        QVERIFY(e.text().contains(QStringLiteral("--relocate-crfs yes or --relocate-crfs no")));
    }
    QVERIFY(messages.shown().isEmpty());
    messages.setQuestionAnswer(true, QStringLiteral("--relocate-crfs"));
    QCOMPARE(messages.show(MsgIcon::Warning, QString(), QStringLiteral("Move the files?"), MsgButtons::YesNo),
             MsgAnswer::Yes);
    messages.setQuestionAnswer(false, QStringLiteral("--relocate-crfs"));
    QCOMPARE(messages.show(MsgIcon::Warning, QString(), QStringLiteral("Move the files?"), MsgButtons::YesNo),
             MsgAnswer::No);
    QVERIFY(out.text().contains("(answered no by --relocate-crfs)"));
}

void TestCliParts::settingsFolderFollowsWritability()
{
    QTemporaryDir dir;
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString program = dir.path() + u'/';
    QCOMPARE(SettingsDirFor(program), program);
    QCOMPARE(UserSettingsDir(), config.path() + QStringLiteral("/mossbarrow/"));

    // No write permission at all: read-only, for root as well.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                       QFileDevice::ExeOther);
    auto restore = qScopeGuard([&] {
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    QVERIFY(!ProgramDirWritable(program));
    QCOMPARE(SettingsDirFor(program), UserSettingsDir());
    // A folder that does not exist is no place for the settings either.
    QVERIFY(!ProgramDirWritable(program + QStringLiteral("missing/")));
    restore.dismiss();
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(ProgramDirWritable(program));

    // The check can be replaced; opening then puts the settings in the user's folder,
    // which is made when missing.
    SetProgramDirWritableCheck(&neverWritable);
    const auto normalCheck = qScopeGuard([] { SetProgramDirWritableCheck(nullptr); });
    const ProgramFiles files = ProgramFiles::OpenFor(program);
    QCOMPARE(files.settingsDir(), UserSettingsDir());
    QVERIFY(!files.settingsInProgramDir());
    QCOMPARE(files.programDir(), program);
    QVERIFY(QFileInfo(UserSettingsDir()).isDir());
    QCOMPARE(files.settings().path(), UserSettingsDir() + QStringLiteral("MSBSetting.ini"));
    QCOMPARE(files.language().path(), program + QStringLiteral("Mslanguage.dat"));
    files.settings().WriteInteger(QStringLiteral("options"), QStringLiteral("compression level"), 5);
    QVERIFY(QFile::exists(UserSettingsDir() + QStringLiteral("MSBSetting.ini")));
    QVERIFY(!QFile::exists(program + QStringLiteral("MSBSetting.ini")));
}

void TestCliParts::aboutBoxNamesTheSettingsFile()
{
    TDZVersionInfo info;
    {
        TAboutForm none(&info);
        QCOMPARE(none.SettingsLocation->text(), QString());
    }
    QTemporaryDir dir;
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    SetProgramDirWritableCheck(&neverWritable);
    const auto normalCheck = qScopeGuard([] { SetProgramDirWritableCheck(nullptr); });
    const ProgramFiles files = ProgramFiles::OpenFor(dir.path());
    TAboutForm box(&info);
    box.showSettingsLocation(files.settings().path());
    const QString path = QDir::toNativeSeparators(UserSettingsDir() + QStringLiteral("MSBSetting.ini"));
    QCOMPARE(box.SettingsLocation->toolTip(), path);
    QString shown = box.SettingsLocation->text();
    shown.remove(QChar(0x200B));
    QCOMPARE(shown, QStringLiteral("Settings: ") + path);
    // As the splash, the line still shows above the cut.
    box.setFixedHeight(TAboutForm::SplashHeight);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(box.SettingsLocation->mapTo(&box, QPoint(0, box.SettingsLocation->height())).y() <= TAboutForm::SplashHeight);
}

QTEST_MAIN(TestCliParts)
#include "test_cli_parts.moc"
