/*
 * Runs one invocation: parse the arguments, install the command line's message service and
 * launcher, take the settings lock when the command writes settings, open the program folder and
 * run the command, then turn the result or a caught exception into output and an exit code.
 * Standard output gets only the result, or with --json one JSON document on each path handled
 * here; readable text goes to standard error.
 */
#include "cli/cliprogram.h"

#include "cli/cliarguments.h"
#include "cli/clicommands.h"
#include "cli/clilauncher.h"
#include "cli/climessageservice.h"
#include "cli/terminalprogressview.h"
#include "catalogue/missionmetadata.h"
#include "core/appcontext.h"
#include "core/languagetable.h"
#include "core/programfiles.h"
#include "core/settings.h"
#include "platform/messageservice.h"
#include "platform/singleinstance.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>
#include <memory>

namespace {

void write(std::FILE *stream, const QString &text)
{
    // Each write is flushed at once, so text on standard output and standard error keeps its order
    // on a shared terminal.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void writeJson(const QJsonObject &object)
{
    write(stdout, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
}

QJsonArray messagesOf(const CliMessageService &messages)
{
    QJsonArray a;
    for (const QString &t : messages.texts())
        a.append(t);
    return a;
}

int usageError(const CliArguments &args, const QString &what)
{
    // A known command gets its own usage text, anything else the general one.
    write(stderr,
          QStringLiteral("mossbarrow-cli: %1\n\n").arg(what) +
              (CliArguments::isCommand(args.command) ? CliArguments::usage(args.command) : CliArguments::usage()));
    // The usage flag lets a JSON reader tell wrong usage from a failed operation.
    if (args.json)
        writeJson(QJsonObject{{QStringLiteral("error"), what}, {QStringLiteral("usage"), true}});
    return 2;
}

int failure(const CliArguments &args, const CliMessageService &messages, const QString &text, bool shown,
            QJsonObject details = {})
{
    // shown means the message service already wrote the text, which would otherwise appear twice.
    if (!shown)
        write(stderr, CliMessageService::format(MsgIcon::Error, QString(), text) + u'\n');
    if (args.json) {
        // These keys replace any of the same name in details.
        details[QStringLiteral("error")] = text;
        details[QStringLiteral("messages")] = messagesOf(messages);
        writeJson(details);
    }
    return 1;
}

// The language the settings of a program folder choose, for the complaints about the
// command line that come before a command runs. Nothing is written; a folder that is not
// there, or files that cannot be read, leave the program's English.
void loadLanguageOf(const QString &programDir)
{
    if (!QFileInfo(programDir).isDir())
        return;
    try {
        const ProgramFiles files(programDir, SettingsDirFor(programDir));
        Settings settings(files.settings());
        LoadLanguageSlots(files.language(), settings);
    } catch (const MbError &) {
        ClearLanguageTable();
    }
}

} // namespace

int RunCli(const QStringList &arguments, const QString &defaultProgramDir)
{
    // The first parse finds the error; the program folder's language is then loaded and the
    // arguments parsed again, so the error text comes in that language. Help and error-free
    // arguments skip this.
    CliArguments args = CliArguments::parse(arguments);
    if (!args.help && !args.error().isEmpty()) {
        loadLanguageOf(args.programDirGiven && !args.programDir.isEmpty() ? args.programDir : defaultProgramDir);
        args = CliArguments::parse(arguments);
    }
    if (args.help) {
        write(stdout,
              CliArguments::isCommand(args.command) ? CliArguments::usage(args.command) : CliArguments::usage());
        return 0;
    }
    if (!args.error().isEmpty())
        return usageError(args, args.error());

    // Destroyed in reverse order: the scoped installers go before the objects they point to, and
    // the progress view last, whose destructor clears its line.
    TerminalProgressView progress(stderr);
    CliMessageService messages(stderr, &progress);
    ScopedMessageService useMessages(&messages);
    // With --json the launcher keeps started programs' output off standard output.
    CliLauncher launcher(args.json);
    ScopedLauncher useLauncher(&launcher);

    QString programDir = defaultProgramDir;
    if (args.programDirGiven) {
        const QFileInfo fi(args.programDir);
        // A missing folder is a failure, exit code 1, not wrong usage.
        if (!fi.isDir())
            return failure(args, messages, Lang(Text::CliProgramFolderMissing).arg(args.programDir), false);
        programDir = fi.absoluteFilePath();
    }

    // Commands that write the settings file take the lock the window holds on it, so
    // that two runs never rewrite one settings file over each other. (Game folders have
    // locks of their own, taken by the installation.) Another command is waited for a
    // moment; the window holds the file until it closes.
    std::unique_ptr<SingleInstance> sole;
    // sole holds the lock until RunCli returns, after the command and its output.
    if (CliCommands::needsSoleAccess(args.command)) {
        const QString settings = SettingsDirFor(programDir) + QLatin1String(SettingsFileName);
        sole = std::make_unique<SingleInstance>(settings, 2000);
        if (sole->anotherInstanceRunning())
            return failure(args, messages, Lang(Text::CliSettingsBusy).arg(QDir::toNativeSeparators(settings)), false);
    }

    try {
        // Opening the folder happens inside the try, so its errors also end with exit code 1.
        AppContext context(ProgramFiles::OpenFor(programDir));
        ReadLegacyTitlesAsMissionText(context.settings);
        LoadLanguageSlots(context.files.language(), context.settings);
        CliCommands commands(args, messages, progress, context);
        CliOutcome outcome = commands.run();
        // The bar is cleared first so the result does not follow a half-drawn line.
        progress.clearLine();
        if (args.json) {
            // Messages are added last and replace any messages key the command set.
            outcome.json[QStringLiteral("messages")] = messagesOf(messages);
            writeJson(outcome.json);
        } else {
            write(stdout, outcome.text);
        }
        return 0;
    } catch (const CliUsageError &e) {
        progress.clearLine();
        return usageError(args, e.text());
    } catch (const CliFailure &e) {
        progress.clearLine();
        return failure(args, messages, e.text(), e.shown(), e.details());
    } catch (const MbError &e) {
        progress.clearLine();
        return failure(args, messages, e.text(), false);
    } catch (const std::exception &e) {
        progress.clearLine();
        // Anything not derived from std::exception is not caught here and leaves RunCli.
        return failure(args, messages, QString::fromLocal8Bit(e.what()), false);
    }
}
