#pragma once

#include "core/errors.h"
#include "inspection/selectioncontroller.h"
#include "installation/missioninstaller.h"
#include "platform/zipcomponent.h"

#include <QJsonObject>
#include <QString>
#include <memory>

struct AppContext;
class CliArguments;
class CliMessageService;
class CliMissionList;
class Settings;
struct SetupFill;
class TerminalProgressView;

// What one command produced: the JSON document and the text for a person.
struct CliOutcome
{
    QJsonObject json;
    QString text;
};

// The command failed (exit code 1). shown: its text reached standard error already,
// through the message boxes (the setup checks, a vanished archive).
class CliFailure : public MbError
{
public:
    explicit CliFailure(QString text, bool shown = false, QJsonObject details = {})
        : MbError(std::move(text)), m_shown(shown), m_details(std::move(details))
    {}
    bool shown() const { return m_shown; }
    // What was done before the failure (the JSON document gets these fields as well).
    const QJsonObject &details() const { return m_details; }

private:
    bool m_shown;
    QJsonObject m_details;
};

// The command line was wrong in a way only the command can tell (exit code 2).
class CliUsageError : public MbError
{
public:
    using MbError::MbError;
};

// The commands of mossbarrow-cli on the program's context. Each runs the code behind
// the window's controls: the setup dialog's OK, the list rebuild, the row selection,
// the install, play and DromEd buttons, the finished check box. Errors are raised as
// CliFailure, CliUsageError or the program's own errors (MbError).
class CliCommands
{
public:
    CliCommands(const CliArguments &args, CliMessageService &messages, TerminalProgressView &progress,
                AppContext &context);
    ~CliCommands();
    CliCommands(const CliCommands &) = delete;
    CliCommands &operator=(const CliCommands &) = delete;

    CliOutcome run();

    // Whether a command writes the settings file, and so must not run beside the window
    // or another such command on the same settings file.
    static bool needsSoleAccess(const QString &command);

    CliOutcome setup();
    // What setup saves: the dialog's fields as the options change them.
    struct SetupChoice
    {
        QString t1, t2;
        QStringList dirs;
        int level = 5;
        int languageIndex = -1;
    };
    QStringList setupMissionFolders(const SetupFill &fill);
    int setupCompressionLevel(const SetupFill &fill);
    int setupLanguageIndex(const SetupFill &fill);
    void answerRelocationQuestion();
    CliOutcome setupReport(const SetupChoice &c, const SetupFill &fill);
    // A selected row, as show reports it.
    struct ShownMission
    {
        QStringList row;
        SelectionOutcome outcome;
        bool original = false;
        int game = 0;
        AnalysisResult analysis;
        QString archive;
        bool installed = false;
        QString title, notes;
        QStringList remarks;
    };
    static QJsonObject showJson(const ShownMission &m);
    static QString showText(const ShownMission &m);
    void chooseInstallLanguage(const QStringList &row, bool original, const thiefdata &record);
    InstallRequest installRequest(const QStringList &row, int game, const thiefdata &record, bool play, bool editor);
    CliOutcome installReport(const QStringList &row, const InstallRequest &request, const InstallResult &result,
                             bool original);
    CliOutcome list();
    void analyseList();
    CliOutcome show();
    CliOutcome install();
    CliOutcome status();
    CliOutcome finished();
    CliOutcome setgame();

private:
    void requireSetUp() const;
    // The full list, and the row of the command's NAME argument (failing when none).
    int rowOfName(const QString &name);
    // QuestGridClick on a row of the list: the selection and, for a mission, the analysis.
    SelectionOutcome selectRow(int row);
    QJsonObject settingsLocation() const;
    Settings &settings() const;
    std::unique_ptr<CliMissionList> newMissionList() const;

    const CliArguments &m_args;
    CliMessageService &m_messages;
    TerminalProgressView &m_progress;
    AppContext &m_context;
    ZipComponent m_zip;
    ZipComponent m_zip2;
    std::unique_ptr<CliMissionList> m_list;
    SelectionController m_selection;
};
