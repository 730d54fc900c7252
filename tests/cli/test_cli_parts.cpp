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
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <cstdio>

namespace {

// Everything written to a stream, read back.
class CapturedStream
{
public:
    // Opens an anonymous temporary file with std::tmpfile. The tests hand file() to the components
    // as their output stream, so whatever they write can be read back afterwards.
    CapturedStream() : m_file(std::tmpfile()) {}
    // Closing the stream also removes the temporary file, so each capture lasts only as long as
    // its CapturedStream object.
    ~CapturedStream() { std::fclose(m_file); }
    std::FILE *file() const { return m_file; }
    // Reads back everything written so far. It flushes, takes the current end offset as the size,
    // rereads from the start, then returns to the end, so writing can continue afterwards.
    QByteArray text() const
    {
        // The writer may still hold bytes in the stdio buffer. Without this flush, ftell and fread
        // would miss them.
        std::fflush(m_file);
        // The write position sits at the end of the data, so the offset is the byte count. For
        // example, after "Warning: careful\n" alone it would be 17.
        const long end = std::ftell(m_file);
        QByteArray out(end, '\0');
        std::rewind(m_file);
        const size_t n = std::fread(out.data(), 1, size_t(end), m_file);
        // Shrinks the array to the bytes fread actually delivered, so a short read leaves no
        // trailing zero bytes in the result.
        out.resize(qsizetype(n));
        // Seeking back to the end means later writes append after the existing text instead of
        // overwriting it from the start.
        std::fseek(m_file, 0, SEEK_END);
        return out;
    }

private:
    // Owned handle from std::tmpfile, closed only in the destructor.
    std::FILE *m_file;
};

// Replacement writability check for SetProgramDirWritableCheck. It reports every folder as not
// writable, so the settings land in the user's folder whatever the real permissions are.
bool neverWritable(const QString &)
{
    return false;
}

// The options a command line sets, with their values.
using OptionValues = QMap<QString, QStringList>;

// Every option of every command, and which command has it.
const QMap<QString, QStringList> &optionsByCommand()
{
    // Built once on first call. It holds seven commands, and the global options program-dir, json
    // and help are deliberately absent; the tests add them separately. The mistakes and
    // helpOfOneCommand rows loop over these keys, so a command added here gains rows
    // automatically.
    static const QMap<QString, QStringList> options{
        {"setup", {"thief1", "thief2", "missions", "compression", "language", "relocate-crfs"}},
        {"list", {"analyse", "filter"}},
        {"show", {}},
        {"install", {"language", "play", "editor"}},
        {"status", {}},
        {"finished", {}},
        {"setgame", {}}};
    return options;
}

} // namespace

// Qt Test class. Each private slot is a test function, and a slot with a _data partner runs once
// for every row that partner adds, reading the row's columns with QFETCH.
class TestCliParts : public QObject
{
    Q_OBJECT

private slots:
    // Parsing tests: single options with partial errors, every option of every command, exact
    // complaints, and the usage text of each command.
    void arguments_data();
    void arguments();
    void everyOption_data();
    void everyOption();
    void mistakes_data();
    void mistakes();
    void helpOfOneCommand_data();
    void helpOfOneCommand();

    // Progress line tests: drawing on a terminal, silence on a plain file, and the archive event
    // handlers feeding the view.
    void progressLineOnATerminal();
    void noProgressWithoutATerminal();
    void progressFromArchiveEvents();

    // Message tests: messages printed to the stream, and yes/no questions answered only through a
    // command-line option.
    void messagesGoToTheStream();
    void questionsNeedTheirOption();

    // Settings location tests: the folder choice by writability, and how the About box shows the
    // resulting file.
    void settingsFolderFollowsWritability();
    void aboutBoxNamesTheSettingsFile();
};

// Each row gives a command line with the expected command, positionals and json flag. It can also
// name one option whose values are checked, plus a fragment of the expected complaint; a fragment
// lets the wording grow without breaking the row.
void TestCliParts::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("positional");
    QTest::addColumn<QString>("option");     // an option to look at
    QTest::addColumn<QStringList>("values"); // its values
    QTest::addColumn<bool>("json");
    QTest::addColumn<QString>("error"); // a part of the complaint, empty: none

    // Global options are accepted on either side of the command. This row uses the separate-value
    // form of --program-dir, and the next uses the = form.
    QTest::newRow("global options before the command")
        << QStringList{"--program-dir", "/p", "--json", "list"} << "list" << QStringList{} << "program-dir"
        << QStringList{"/p"} << true << "";
    QTest::newRow("global options after it") << QStringList{"status", "--json", "--program-dir=/q"} << "status"
                                             << QStringList{} << "program-dir" << QStringList{"/q"} << true << "";
    // --missions keeps taking words until the next option, here "/a" and "/b c". The blank inside
    // "/b c" survives because each shell word is one string.
    QTest::newRow("missions take every folder up to the next option")
        << QStringList{"setup", "--missions", "/a", "/b c", "--thief1", "/t"} << "setup" << QStringList{} << "missions"
        << QStringList{"/a", "/b c"} << false << "";
    QTest::newRow("missions given twice add up")
        << QStringList{"setup", "--missions", "/a", "--missions=/b"} << "setup" << QStringList{} << "missions"
        << QStringList{"/a", "/b"} << false << "";
    // An empty separate value is recorded as one empty value and is no error. By contrast, an
    // empty --program-dir= in the last row is rejected.
    QTest::newRow("an empty value clears a folder") << QStringList{"setup", "--thief2", ""} << "setup" << QStringList{}
                                                    << "thief2" << QStringList{""} << false << "";
    // --play is a flag: has() is true while its value list is empty.
    QTest::newRow("a name with blanks") << QStringList{"install", "Original (Thief 2)", "--play"} << "install"
                                        << QStringList{"Original (Thief 2)"} << "play" << QStringList{} << false << "";
    // The option column is empty, so no option is inspected; only the positional "--odd" after --
    // is checked.
    QTest::newRow("a name that looks like an option, after --")
        << QStringList{"show", "--", "--odd"} << "show" << QStringList{"--odd"} << "" << QStringList{} << false << "";
    // --json is not consumed as --thief1's value. The row expects json to be set even though the
    // complaint about the missing value is reported.
    QTest::newRow("a value is no option") << QStringList{"setup", "--thief1", "--json"} << "setup" << QStringList{}
                                          << "" << QStringList{} << true << "--thief1 needs a value";
    // --editor belongs to install, and after show the complaint names both the option and the
    // command.
    QTest::newRow("install options belong to install")
        << QStringList{"show", "x", "--editor"} << "show" << QStringList{"x"} << "" << QStringList{} << false
        << "unknown option --editor for show";
    // The single name is still stored as a positional although the second argument is missing.
    QTest::newRow("finished needs two") << QStringList{"finished", "x"} << "finished" << QStringList{"x"} << ""
                                        << QStringList{} << false << "missing argument: finished NAME yes|no";
    // An empty folder after = gets its own complaint, different from the "needs a value" of a
    // missing word.
    QTest::newRow("an empty program folder") << QStringList{"--program-dir=", "list"} << "list" << QStringList{} << ""
                                             << QStringList{} << false << "--program-dir needs a folder";
}

// Compares command, positionals and json for every row, and the named option's values only when
// the row gives one.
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
    // An empty error column demands no complaint at all; otherwise only a substring match is
    // required. QVERIFY2 prints the actual complaint on failure.
    if (error.isEmpty())
        QVERIFY2(a.error().isEmpty(), qPrintable(a.error()));
    else
        QVERIFY2(a.error().contains(error), qPrintable(a.error()));
}

// The options column is the exact set the parse must yield: options missing from the map must be
// unset. Flags map to an empty value list.
void TestCliParts::everyOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("positional");
    QTest::addColumn<OptionValues>("options"); // every option set, none else

    // Every setup option appears, mixing the separate and = forms. "/t 2" after = keeps its blank,
    // and --missions collects two folders.
    QTest::newRow("setup, every option in both forms")
        << QStringList{"setup", "--thief1",      "/t1", "--thief2=/t 2", "--missions",      "/m1",
                       "/m 2",  "--compression", "7",   "--language=2",  "--relocate-crfs", "yes"}
        << "setup" << QStringList{}
        << OptionValues{{"thief1", {"/t1"}},    {"thief2", {"/t 2"}}, {"missions", {"/m1", "/m 2"}},
                        {"compression", {"7"}}, {"language", {"2"}},  {"relocate-crfs", {"yes"}}};
    QTest::newRow("setup alone") << QStringList{"setup"} << "setup" << QStringList{} << OptionValues{};
    QTest::newRow("list") << QStringList{"list"} << "list" << QStringList{} << OptionValues{};
    // Both global options after the command; --program-dir must also set programDirGiven.
    QTest::newRow("status with every global option")
        << QStringList{"status", "--program-dir", "/p", "--json"} << "status" << QStringList{}
        << OptionValues{{"program-dir", {"/p"}}, {"json", {}}};
    // A single NAME fills show's one positional.
    QTest::newRow("show") << QStringList{"show", "keep"} << "show" << QStringList{"keep"} << OptionValues{};
    QTest::newRow("install with --language and --play")
        << QStringList{"install", "keep", "--language", "french", "--play"} << "install" << QStringList{"keep"}
        << OptionValues{{"language", {"french"}}, {"play", {}}};
    // A flag does not take the following word, so "keep" after --editor still becomes the
    // positional name.
    QTest::newRow("install with --editor before the name") << QStringList{"install", "--editor", "keep"} << "install"
                                                           << QStringList{"keep"} << OptionValues{{"editor", {}}};
    QTest::newRow("finished") << QStringList{"finished", "keep", "no"} << "finished" << QStringList{"keep", "no"}
                              << OptionValues{};
    QTest::newRow("setgame") << QStringList{"setgame", "keep", "1"} << "setgame" << QStringList{"keep", "1"}
                             << OptionValues{};
    // With -h alone there is no command, yet no complaint: help is set and the command stays
    // empty.
    QTest::newRow("-h") << QStringList{"-h"} << "" << QStringList{} << OptionValues{{"help", {}}};
    // --help after a command keeps the command and sets help without complaining about the missing
    // NAME.
    QTest::newRow("--help of one command")
        << QStringList{"install", "--help"} << "install" << QStringList{} << OptionValues{{"help", {}}};

    // Given twice: every value is kept, the last one counts.
    QTest::newRow("a folder given twice") << QStringList{"setup", "--thief1", "/a", "--thief1=/b"} << "setup"
                                          << QStringList{} << OptionValues{{"thief1", {"/a", "/b"}}};
    // A flag given twice is recorded once with no values, and --json counts both before and after
    // the command.
    QTest::newRow("a flag given twice") << QStringList{"--json", "install", "keep", "--play", "--json", "--play"}
                                        << "install" << QStringList{"keep"} << OptionValues{{"json", {}}, {"play", {}}};
    // The second --missions resumes collecting, giving "/a", "/b", "/c", and --json ends the
    // collection.
    QTest::newRow("--missions twice, each up to the next option")
        << QStringList{"setup", "--missions", "/a", "--missions", "/b", "/c", "--json"} << "setup" << QStringList{}
        << OptionValues{{"missions", {"/a", "/b", "/c"}}, {"json", {}}};

    // Values as the shell passes them.
    QTest::newRow("a value with =") << QStringList{"install", "k", "--language=a=b"} << "install" << QStringList{"k"}
                                    << OptionValues{{"language", {"a=b"}}};
    // After = the rest of the word is the value, even if it starts with --. As the row before
    // shows with "a=b", only the first = splits.
    QTest::newRow("a value after = may look like an option")
        << QStringList{"setup", "--thief1=--json"} << "setup" << QStringList{} << OptionValues{{"thief1", {"--json"}}};
    // A separate word with a single dash is accepted as a value. Only words that look like
    // options, -h and -- are refused (see the mistakes rows).
    QTest::newRow("a value with one dash")
        << QStringList{"setup", "--thief2", "-t2"} << "setup" << QStringList{} << OptionValues{{"thief2", {"-t2"}}};
    // An empty separate value and an empty value after = both give a single empty string.
    QTest::newRow("empty values") << QStringList{"setup", "--thief1", "", "--thief2="} << "setup" << QStringList{}
                                  << OptionValues{{"thief1", {""}}, {"thief2", {""}}};

    // Names: after "--" nothing is an option; a single dash is a name already.
    QTest::newRow("-- before a name with two dashes") << QStringList{"install", "--play", "--", "--keep"} << "install"
                                                      << QStringList{"--keep"} << OptionValues{{"play", {}}};
    // After -- even -h and "yes" are positionals, and help stays unset.
    QTest::newRow("-- before -h") << QStringList{"finished", "--", "-h", "yes"} << "finished"
                                  << QStringList{"-h", "yes"} << OptionValues{};
    // The word after -- can still be the command; the later --json is then a name, while the
    // earlier one still sets the flag.
    QTest::newRow("-- before the command") << QStringList{"--json", "--", "show", "--json"} << "show"
                                           << QStringList{"--json"} << OptionValues{{"json", {}}};
    // Single-dash words other than -h are names without needing --.
    QTest::newRow("a name with one dash")
        << QStringList{"show", "-dash"} << "show" << QStringList{"-dash"} << OptionValues{};
    // A lone dash is kept as an ordinary name.
    QTest::newRow("a lone dash") << QStringList{"show", "-"} << "show" << QStringList{"-"} << OptionValues{};
    // Names are kept exactly, with leading, trailing and doubled blanks untouched.
    QTest::newRow("a name with blanks") << QStringList{"setgame", "  The  Keep ", "2"} << "setgame"
                                        << QStringList{"  The  Keep ", "2"} << OptionValues{};
    // Non-ASCII text passes through unchanged, and an option after the positionals is still
    // recognised.
    QTest::newRow("a name beyond ASCII") << QStringList{"finished", QString::fromUtf8("Über die Brücke — 盗賊"), "yes",
                                                        "--json"}
                                         << "finished"
                                         << QStringList{QString::fromUtf8("Über die Brücke — 盗賊"), "yes"}
                                         << OptionValues{{"json", {}}};
    // = splits only option words; in a positional it stays, together with the line break.
    QTest::newRow("a name with = and a line break")
        << QStringList{"show", "a=b\nc"} << "show" << QStringList{"a=b\nc"} << OptionValues{};
    // An empty string still counts as a given NAME, so show does not complain.
    QTest::newRow("an empty name") << QStringList{"show", ""} << "show" << QStringList{""} << OptionValues{};
}

// Checks every known option name, not only the ones set, so a stray option set by the parser fails
// too. has, values and value are compared for each name.
void TestCliParts::everyOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, command);
    QFETCH(QStringList, positional);
    QFETCH(OptionValues, options);
    const CliArguments a = CliArguments::parse(arguments);
    QVERIFY2(a.error().isEmpty(), qPrintable(a.error()));
    QCOMPARE(a.command, command);
    QCOMPARE(a.positional, positional);
    // The global names are added to all per-command lists. Names shared by two commands, such as
    // language, are simply checked twice with the same result.
    QStringList every{"program-dir", "json", "help"};
    for (const QStringList &own : optionsByCommand())
        every += own;
    for (const QString &name : every) {
        QCOMPARE(a.has(name), options.contains(name));
        QCOMPARE(a.values(name), options.value(name));
        // value() must return the last value. For thief1 {"/a","/b"}, size 2 gives index 1, so
        // "/b". For an unset option the list is empty and index -1 makes QList::value return an
        // empty QString.
        QCOMPARE(a.value(name), options.value(name).value(options.value(name).size() - 1));
    }
    // The shortcut fields must agree with the option map.
    QCOMPARE(a.json, options.contains("json"));
    QCOMPARE(a.help, options.contains("help"));
    QCOMPARE(a.programDirGiven, options.contains("program-dir"));
}

// Here the complaint is compared whole. The usage column is the command whose usage should
// accompany it, and help records whether --help was seen anyway.
void TestCliParts::mistakes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // the whole complaint
    QTest::addColumn<QString>("usage"); // the command whose usage goes with it, empty: all
    QTest::addColumn<bool>("help");     // --help was asked for all the same

    // Both an empty command line and one with only options yield "no command given".
    QTest::newRow("nothing") << QStringList{} << "no command given"
                             << "" << false;
    QTest::newRow("only options") << QStringList{"--json", "--program-dir", "/p"} << "no command given"
                                  << "" << false;
    QTest::newRow("unknown command") << QStringList{"frobnicate", "x"} << "unknown command \"frobnicate\""
                                     << "" << false;
    // An empty first word is an unknown command, quoted so it shows as "".
    QTest::newRow("an empty command") << QStringList{"", "list"} << "unknown command \"\""
                                      << "" << false;

    // Unknown options: before the command only the options of every command are known.
    QTest::newRow("unknown option before the command") << QStringList{"--bogus", "list"} << "unknown option --bogus"
                                                       << "list" << false;
    // After the command, the complaint names the command; before it (the previous row) the
    // complaint omits it, though the usage is still list's.
    QTest::newRow("unknown option after it") << QStringList{"list", "--bogus"} << "unknown option --bogus for list"
                                             << "list" << false;
    // --thief1 is setup's option, but before the command only the global options are known. The
    // row expects no command's usage here.
    QTest::newRow("a command's option before the command")
        << QStringList{"--json", "--thief1", "/t", "setup"} << "unknown option --thief1"
        << "" << false;
    // One row per command, each given an option of another command: --play for all commands but
    // install, which owns --play and so gets --thief1. For example, row "setup --play" expects
    // "unknown option --play for setup".
    for (const QString &command : optionsByCommand().keys()) {
        const QString other = command == "install" ? "--thief1" : "--play";
        QTest::addRow("%s %s", qPrintable(command), qPrintable(other))
            << QStringList{command, other} << QString("unknown option %1 for %2").arg(other, command) << command
            << false;
    }
    // --h is not a long spelling of -h.
    QTest::newRow("-h has no long form") << QStringList{"list", "--h"} << "unknown option --h for list"
                                         << "list" << false;
    // A single-dash word is never an option except -h, so -j counts as a surplus positional.
    QTest::newRow("no short forms but -h") << QStringList{"list", "-j"} << "too many arguments for list: -j"
                                           << "list" << false;

    // Arguments.
    QTest::newRow("show without NAME") << QStringList{"show"} << "missing argument: show NAME"
                                       << "show" << false;
    // The flag does not stand in for the missing NAME.
    QTest::newRow("install without NAME") << QStringList{"install", "--play"} << "missing argument: install NAME"
                                          << "install" << false;
    // The complaint spells out the full argument form, naming both NAME and yes|no.
    QTest::newRow("finished without yes|no")
        << QStringList{"finished", "keep"} << "missing argument: finished NAME yes|no"
        << "finished" << false;
    QTest::newRow("setgame without anything") << QStringList{"setgame"} << "missing argument: setgame NAME 1|2"
                                              << "setgame" << false;
    QTest::newRow("list with a name") << QStringList{"list", "keep"} << "too many arguments for list: keep"
                                      << "list" << false;
    // Surplus words are joined with one space, so "a" and "b c" read as "a b c".
    QTest::newRow("status with two") << QStringList{"status", "a", "b c"} << "too many arguments for status: a b c"
                                     << "status" << false;
    // setup takes no positionals; a folder must follow one of its options.
    QTest::newRow("setup with a folder but no option")
        << QStringList{"setup", "/t"} << "too many arguments for setup: /t"
        << "setup" << false;
    // Only the words beyond the expected count are named: "a" is the NAME, "b" is surplus.
    QTest::newRow("install with two names")
        << QStringList{"install", "a", "b", "--play"} << "too many arguments for install: b"
        << "install" << false;
    // After --, "--json" is a positional and therefore surplus for show.
    QTest::newRow("an option after --") << QStringList{"show", "keep", "--", "--json"}
                                        << "too many arguments for show: --json"
                                        << "show" << false;

    // Values.
    QTest::newRow("a value at the end") << QStringList{"setup", "--thief1"} << "--thief1 needs a value"
                                        << "setup" << false;
    // Another option cannot serve as a value.
    QTest::newRow("an option is no value")
        << QStringList{"install", "k", "--language", "--play"} << "--language needs a value"
        << "install" << false;
    // -h is refused as a value, yet still sets help, so the row expects both the complaint and
    // help true.
    QTest::newRow("-h is no value") << QStringList{"setup", "--compression", "-h"} << "--compression needs a value"
                                    << "setup" << true;
    // -- cannot serve as a value either.
    QTest::newRow("-- is no value") << QStringList{"setup", "--thief2", "--", "x"} << "--thief2 needs a value"
                                    << "setup" << false;
    QTest::newRow("the program folder") << QStringList{"list", "--program-dir"} << "--program-dir needs a value"
                                        << "list" << false;
    // A separate empty value for --program-dir gets the same "needs a folder" as the = form.
    QTest::newRow("an empty program folder")
        << QStringList{"--program-dir", "", "list"} << "--program-dir needs a folder"
        << "list" << false;
    // --missions needs at least one folder before the next option.
    QTest::newRow("no mission folder") << QStringList{"setup", "--missions", "--thief1", "/t"}
                                       << "--missions needs at least one value"
                                       << "setup" << false;
    // Flags refuse an attached value.
    QTest::newRow("a flag with a value") << QStringList{"install", "k", "--editor=yes"} << "--editor takes no value"
                                         << "install" << false;

    // The first mistake in the order of the words is the one told.
    QTest::newRow("unknown option, then a missing value")
        << QStringList{"setup", "--bogus", "--thief1"} << "unknown option --bogus for setup"
        << "setup" << false;
    // --bogus is not taken as --thief1's value. The missing value is reported because it comes
    // first.
    QTest::newRow("missing value, then unknown option")
        << QStringList{"setup", "--thief1", "--bogus"} << "--thief1 needs a value"
        << "setup" << false;
    // Once the command is unknown, the options after it are not judged.
    QTest::newRow("unknown command, then unknown option")
        << QStringList{"frobnicate", "--play"} << "unknown command \"frobnicate\""
        << "" << false;
    // --help after a mistake still sets help, and the first mistake stays the reported one.
    QTest::newRow("help asked for all the same")
        << QStringList{"list", "--bogus", "--help"} << "unknown option --bogus for list"
        << "list" << true;
}

// The expected usage is the parsed command only when isCommand accepts it. For example,
// "frobnicate" maps to an empty string, the same as no command.
void TestCliParts::mistakes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QFETCH(QString, usage);
    QFETCH(bool, help);
    const CliArguments a = CliArguments::parse(arguments);
    QCOMPARE(a.error(), error);
    QCOMPARE(a.help, help);
    // An empty usage column therefore covers both no command and an unknown command.
    QCOMPARE(CliArguments::isCommand(a.command) ? a.command : QString(), usage);
}

// One row per command key, seven in all, named after the command.
void TestCliParts::helpOfOneCommand_data()
{
    QTest::addColumn<QString>("command");
    for (const QString &command : optionsByCommand().keys())
        QTest::newRow(qPrintable(command)) << command;
}

void TestCliParts::helpOfOneCommand()
{
    QFETCH(QString, command);
    const QString help = CliArguments::usage(command);
    // The header lists the global options before the command name.
    QVERIFY(help.startsWith("usage: mossbarrow-cli [--program-dir DIR] [--json] " + command));
    // Each option of the command, and of every command, on a line of its own with what it does.
    const QStringList own = optionsByCommand().value(command);
    for (const QString &option : own + QStringList{"program-dir", "json", "help"}) {
        // Matches a line break, two spaces, the option, at most one space and one placeholder
        // word, then two or more spaces and a word character starting the description. For
        // example, "--language" may be followed by one value word before the gap.
        const QRegularExpression line("\\n  --" + QRegularExpression::escape(option) + "( \\S+)?  +\\w");
        QVERIFY2(line.match(help).hasMatch(), qPrintable(option + " in:\n" + help));
    }
    // The Options heading appears only for commands with options of their own; show, status,
    // finished and setgame have none.
    QCOMPARE(help.contains("\nOptions:\n"), !own.isEmpty());
    // No other command's option.
    for (const QStringList &options : optionsByCommand())
        for (const QString &option : options)
            if (!own.contains(option))
                QVERIFY2(!help.contains("--" + option), qPrintable(option));
    // The whole text names every command, but no option of one.
    const QString all = CliArguments::usage();
    // The full text lists each command on a line indented by two spaces.
    QVERIFY(all.contains("\n  " + command));
    // The full text has no Options heading at all.
    QVERIFY(!all.contains("\nOptions:\n"));
}

// Constructed with a second argument of 1, the view reports drawing() as true on a temporary file,
// unlike the one-argument form in the next test.
void TestCliParts::progressLineOnATerminal()
{
    CapturedStream out;
    {
        TerminalProgressView view(out.file(), 1);
        // With 60 columns, a composed line may be at most 59 characters long.
        view.setColumns(60);
        QVERIFY(view.drawing());
        view.setProgressMaximum(200);
        view.setProgressPosition(0);
        view.setProgressVisible(true);
        // A bracket, 24 cells, a bracket, then the percentage right-aligned in three places: 31
        // characters at 0%.
        QCOMPARE(view.line(), QStringLiteral("[........................]   0%"));
        view.setStatusText(QStringLiteral("Installing mission: extracting intrface\\goals.str..."));
        QTest::qWait(100); // past the redraw interval
        view.setProgressPosition(100);
        // 100 of 200 fills half the cells, 24 × 100 / 200 = 12. A space follows the percentage
        // before the status text, making 32 characters.
        QCOMPARE(view.composeLine().left(32), QStringLiteral("[############............]  50% "));
        // Cut to the terminal's width, its last column left free.
        QCOMPARE(view.composeLine().size(), 59);
        QVERIFY(view.composeLine().endsWith(QStringLiteral("...")));
        // A line break in a member name stays on the one line.
        view.setStatusText(QStringLiteral("a\nb"));
        QVERIFY(!view.composeLine().contains(u'\n'));
        view.setProgressVisible(false);
        view.setStatusText(QString());
        // Hidden progress with an empty status leaves no line at all.
        QCOMPARE(view.line(), QString());
    }
    const QByteArray text = out.text();
    // Each draw starts with a carriage return and ends with ESC [K, which erases the rest of the
    // terminal line, so a shorter line leaves no remnants. The first draw is the 0% line.
    QVERIFY(text.startsWith("\r[........................]   0%\x1b[K"));
    QVERIFY(text.contains("\r"));
    // Nothing ever moves to a new line; the line is redrawn in place.
    QVERIFY(!text.contains('\n'));
}

void TestCliParts::noProgressWithoutATerminal()
{
    CapturedStream out;
    {
        // Without the second argument, a file stream gets no drawing.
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
    // Not even the escape sequences reach a stream that is not drawn on.
    QCOMPARE(out.text(), QByteArray());
}

void TestCliParts::progressFromArchiveEvents()
{
    // The archive components' events reach the line through the program's own handlers.
    CapturedStream out;
    // A drawing view, so the handler calls go through the same path as on a terminal.
    TerminalProgressView view(out.file(), 1);
    view.setProgressVisible(true);
    ArchiveProgress progress;
    progress.progressprefix = QStringLiteral("Extracting");
    // Three calls in turn carry 1000, then a file name, then 250. The checks below expect 1000 as
    // maximum, 250 as position, and the name in the status after the prefix and a space.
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
    // The message service writes to the same stream and is given the view, so it can clear the
    // progress line before printing.
    CliMessageService messages(out.file(), &view);
    view.setProgressVisible(true);
    QVERIFY(!view.line().isEmpty());
    // An error box with only Ok answers Ok without waiting for input.
    QCOMPARE(messages.show(MsgIcon::Error, QString(), QStringLiteral("No mission folder"), MsgButtons::Ok),
             MsgAnswer::Ok);
    // The progress line was taken off the screen first.
    QCOMPARE(view.line(), QString());
    // With Ok and Cancel offered, the test expects Cancel.
    QCOMPARE(messages.show(MsgIcon::Warning, QString(), QStringLiteral("careful"), MsgButtons::OkCancel),
             MsgAnswer::Cancel);
    // A non-empty title replaces the word taken from the icon as the message prefix, giving
    // "Title: hello".
    messages.show(MsgIcon::Information, QStringLiteral("Title"), QStringLiteral("hello"), MsgButtons::Ok);
    const QByteArray text = out.text();
    // The carriage return and erase sequence right before the error text show that the progress
    // line was removed on the same stream first.
    QVERIFY(text.contains("\r\x1b[KError: No mission folder\n"));
    QVERIFY(text.contains("Warning: careful\n"));
    QVERIFY(text.contains("Title: hello\n"));
    // errorTexts keeps only messages with the Error icon, while texts keeps all three.
    QCOMPARE(messages.errorTexts(), QStringList{QStringLiteral("No mission folder")});
    QCOMPARE(messages.texts().size(), 3);
}

void TestCliParts::questionsNeedTheirOption()
{
    CapturedStream out;
    CliMessageService messages(out.file());
    // No answer is set, but the option that would give one is named for the complaint.
    messages.setQuestionAnswer(std::nullopt, QStringLiteral("--relocate-crfs"));
    try {
        // A yes/no question with no answer throws UnansweredQuestionError instead of returning.
        // Its text repeats the question and both spellings of the option.
        messages.show(MsgIcon::Warning, QString(), QStringLiteral("Move the files?"), MsgButtons::YesNo);
        QFAIL("an unanswered question must fail");
    } catch (const UnansweredQuestionError &e) {
        QVERIFY(e.text().contains(QStringLiteral("Move the files?")));
        QVERIFY(e.text().contains(QStringLiteral("--relocate-crfs yes or --relocate-crfs no")));
    }
    // The unanswered question is not recorded as shown.
    QVERIFY(messages.shown().isEmpty());
    // true answers Yes and false answers No. The printed output notes which option gave the
    // answer.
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
    // Points the user configuration base at a temporary folder, so UserSettingsDir lies under it
    // in a fixed subfolder and the real configuration is untouched.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // The trailing slash matters, because SettingsDirFor returns the folder in exactly this form.
    const QString program = dir.path() + u'/';
    // A writable program folder keeps the settings.
    QCOMPARE(SettingsDirFor(program), program);
    QCOMPARE(UserSettingsDir(), config.path() + QStringLiteral("/mossbarrow/"));

    // No write permission at all: read-only, for root as well.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                       QFileDevice::ExeOther);
    // Gives the owner write permission back even if a check fails early, so QTemporaryDir can
    // remove the folder.
    auto restore = qScopeGuard([&] {
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    QVERIFY(!ProgramDirWritable(program));
    QCOMPARE(SettingsDirFor(program), UserSettingsDir());
    // A folder that does not exist is no place for the settings either.
    QVERIFY(!ProgramDirWritable(program + QStringLiteral("missing/")));
    // The guard is dismissed and the permission restored by hand, so the later checks run on a
    // writable folder.
    restore.dismiss();
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(ProgramDirWritable(program));

    // The check can be replaced; opening then puts the settings in the user's folder,
    // which is made when missing.
    SetProgramDirWritableCheck(&neverWritable);
    // Resets the check with nullptr at scope end, so later tests see the normal check.
    const auto normalCheck = qScopeGuard([] { SetProgramDirWritableCheck(nullptr); });
    // Opens the program files for the program folder; with the check replaced, the settings must
    // move to the user's folder.
    const ProgramFiles files = ProgramFiles::OpenFor(program);
    QCOMPARE(files.settingsDir(), UserSettingsDir());
    QVERIFY(!files.settingsInProgramDir());
    QCOMPARE(files.programDir(), program);
    // Opening creates the user's settings folder when it does not exist.
    QVERIFY(QFileInfo(UserSettingsDir()).isDir());
    QCOMPARE(files.settings().path(), UserSettingsDir() + QStringLiteral("MSBSetting.ini"));
    // Only the settings file moves; the language file stays in the program folder.
    QCOMPARE(files.language().path(), program + QStringLiteral("Mslanguage.dat"));
    // Writing a value creates the settings file in the user's folder, and nothing appears in the
    // program folder.
    files.settings().WriteInteger(QStringLiteral("options"), QStringLiteral("compression level"), 5);
    QVERIFY(QFile::exists(UserSettingsDir() + QStringLiteral("MSBSetting.ini")));
    QVERIFY(!QFile::exists(program + QStringLiteral("MSBSetting.ini")));
}

void TestCliParts::aboutBoxNamesTheSettingsFile()
{
    TDZVersionInfo info;
    {
        // Before showSettingsLocation is called, the label is empty.
        TAboutForm none(&info);
        QCOMPARE(none.SettingsLocation->text(), QString());
    }
    QTemporaryDir dir;
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // Forces the settings into the user's folder, as in the previous test, with the same resetting
    // guard.
    SetProgramDirWritableCheck(&neverWritable);
    const auto normalCheck = qScopeGuard([] { SetProgramDirWritableCheck(nullptr); });
    const ProgramFiles files = ProgramFiles::OpenFor(dir.path());
    TAboutForm box(&info);
    // The box receives the path chosen by OpenFor.
    box.showSettingsLocation(files.settings().path());
    // The label and tooltip show the path with native separators.
    const QString path = QDir::toNativeSeparators(UserSettingsDir() + QStringLiteral("MSBSetting.ini"));
    QCOMPARE(box.SettingsLocation->toolTip(), path);
    QString shown = box.SettingsLocation->text();
    // The label text may contain U+200B zero-width spaces. They are stripped before comparing,
    // since the tooltip carries the plain path.
    shown.remove(QChar(0x200B));
    QCOMPARE(shown, QStringLiteral("Settings: ") + path);
    // As the splash, the line still shows above the cut.
    box.setFixedHeight(TAboutForm::SplashHeight);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Maps the label's bottom edge into box coordinates; it must not exceed SplashHeight.
    QVERIFY(box.SettingsLocation->mapTo(&box, QPoint(0, box.SettingsLocation->height())).y() <=
            TAboutForm::SplashHeight);
}

// Creates the application object and runs every private slot. The moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCliParts)
#include "test_cli_parts.moc"
