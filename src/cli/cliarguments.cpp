/*
 * Turns the words of a command line into a CliArguments in two passes over one fixed table of
 * commands and options. readWords walks the words first, because a command's own options are known
 * only once its name has been read; it sorts options from arguments, gives each option its values,
 * and keeps the first mistake. parse then hands the normalised words to a QCommandLineParser built
 * from the same option list, files the values under each option's long name and checks the
 * argument count. The usage texts are printed from the same tables.
 */
#include "cli/cliarguments.h"

#include "core/languagetable.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>

#include <algorithm>
#include <optional>

namespace {

// A parser option together with whether it swallows several following words; in the tables below
// only --missions sets many.
struct OptionSpec
{
    QCommandLineOption option;
    // Takes every following word up to the next option, not just the next one.
    bool many = false;

    // flag() builds options without a value name and every withValue() entry here passes one, so
    // this tells the two kinds apart.
    bool takesValue() const { return !option.valueName().isEmpty(); }
    // The name it is known by in messages, help and CliArguments::has().
    QString longName() const
    {
        // The first name longer than one letter wins, so {"h", "help"} is known as "help"; a spec
        // with one-letter names only falls back to its first name.
        for (const QString &n : option.names())
            if (n.size() > 1)
                return n;
        return option.names().constFirst();
    }
};

// One command's entry: the positional arguments it requires (their count is checked in
// CliArguments::parse), its own options, and the texts usage() prints for it.
struct CommandSpec
{
    QString name;
    QStringList arguments; // its arguments, every one required
    QList<OptionSpec> options;
    QString synopsis;
    QString description;
};

// An option without a value, never taking several words.
OptionSpec flag(const QStringList &names, const QString &description)
{
    return {QCommandLineOption(names, description), false};
}

// One long name only, so options with values have no one-letter form.
OptionSpec withValue(const QString &name, const QString &valueName, const QString &description, bool many = false)
{
    return {QCommandLineOption(name, description, valueName), many};
}

const QList<OptionSpec> &globalOptions()
{
    // Built once on first use; the tables live for the whole program, so pointers into them stay
    // valid.
    static const QList<OptionSpec> options{
        withValue(QStringLiteral("program-dir"), QStringLiteral("DIR"),
                  QStringLiteral("the program folder whose settings and language file to use\n"
                                 "(default: the folder of this program)")),
        flag({QStringLiteral("json")}, QStringLiteral("print the result as one JSON document on standard output")),
        flag({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("this text")),
    };
    return options;
}

const QList<CommandSpec> &commands()
{
    // The order here is the order of the commands in usage(). Continuation lines of a description
    // carry their own four-space indent, because usage() indents only the first line.
    static const QList<CommandSpec> specs{
        {QStringLiteral("setup"),
         {},
         {withValue(QStringLiteral("thief1"), QStringLiteral("DIR"),
                    QStringLiteral("the Thief 1 folder; \"\" clears it")),
          withValue(QStringLiteral("thief2"), QStringLiteral("DIR"),
                    QStringLiteral("the Thief 2 folder; \"\" clears it")),
          withValue(QStringLiteral("missions"), QStringLiteral("DIR..."),
                    QStringLiteral("the mission folders, in place of the present ones: every folder\n"
                                   "up to the next option"),
                    true),
          withValue(QStringLiteral("compression"), QStringLiteral("N"),
                    QStringLiteral("the compression level of the backup archives, 1 to 9")),
          withValue(QStringLiteral("language"), QStringLiteral("N"),
                    QStringLiteral("the language of Mossbarrow's texts: its number or its name in\n"
                                   "the language file")),
          withValue(QStringLiteral("relocate-crfs"), QStringLiteral("yes|no"),
                    QStringLiteral("whether to move Thief 1's *.crf files into a folder crfs")),
          withValue(QStringLiteral("launch-with"), QStringLiteral("COMMAND"),
                    QStringLiteral("the command that starts the games' Windows executables (default wine)")),
          flag({QStringLiteral("find")}, QStringLiteral("only list the game folders found in the usual places"))},
         QStringLiteral("setup [--thief1 DIR] [--thief2 DIR] [--missions DIR...] [--compression N] [--language N]\n"
                        "        [--relocate-crfs yes|no] [--launch-with COMMAND] | setup --find"),
         QStringLiteral("Checks and saves the game folders, the mission folders, the compression level and\n"
                        "    the language, as the setup dialog's OK does, then builds the mission list.\n"
                        "    Settings not named keep their present value; an empty DIR clears a game folder.\n"
                        "    --relocate-crfs answers the question whether to move Thief 1's *.crf files\n"
                        "    into a folder crfs (asked when the Thief 1 folder has none).\n"
                        "    --launch-with sets the command that starts the games' Windows executables\n"
                        "    (default wine), a program and its arguments split as a shell would, for\n"
                        "    example \"flatpak run org.winehq.Wine\"; an empty COMMAND restores wine.\n"
                        "    --find only lists the game folders found in the usual places (Wine prefixes,\n"
                        "    Lutris, Bottles, Heroic, Steam libraries, GOG) and changes nothing.")},
        {QStringLiteral("list"),
         {},
         {flag({QStringLiteral("analyse")},
               QStringLiteral("first learn the game and title of every mission not analysed yet")),
          withValue(QStringLiteral("filter"), QStringLiteral("TEXT"),
                    QStringLiteral("only the rows whose title, name or folder hold every word of TEXT\n"
                                   "(letter case and accents ignored); the Original rows always"))},
         QStringLiteral("list [--analyse] [--filter TEXT]"),
         QStringLiteral("The mission list: every Original row and mission archive, sorted by title.\n"
                        "    --analyse first learns the game and title of every mission that was never\n"
                        "    selected, as the window does in the background, with the progress line.")},
        {QStringLiteral("show"),
         {QStringLiteral("NAME")},
         {},
         QStringLiteral("show NAME"),
         QStringLiteral("What the info panel shows for the row whose name column is NAME (any letter case):\n"
                        "    contents, game, title, mission file, language choice, remarks and notes.")},
        {QStringLiteral("install"),
         {QStringLiteral("NAME")},
         {withValue(QStringLiteral("language"), QStringLiteral("NAME"),
                    QStringLiteral("the language folder to install, when the mission offers a choice")),
          flag({QStringLiteral("play")}, QStringLiteral("then start the game")),
          flag({QStringLiteral("editor")}, QStringLiteral("then start DromEd"))},
         QStringLiteral("install NAME [--language NAME] [--play | --editor]"),
         QStringLiteral("Installs the mission of row NAME into its game (install only, as the install-only\n"
                        "    button), then starts the game (--play) or DromEd (--editor). \"Original (Thief 2)\"\n"
                        "    takes the installed mission out of Thief 2. --language picks the language folder\n"
                        "    when the mission offers a choice.")},
        {QStringLiteral("status"),
         {},
         {},
         QStringLiteral("status"),
         QStringLiteral("The mission installed in each configured game, and where the settings file is.")},
        {QStringLiteral("finished"),
         {QStringLiteral("NAME"), QStringLiteral("yes|no")},
         {},
         QStringLiteral("finished NAME yes|no"),
         QStringLiteral("Sets or clears the finished mark of row NAME.")},
        {QStringLiteral("setgame"),
         {QStringLiteral("NAME"), QStringLiteral("1|2")},
         {},
         QStringLiteral("setgame NAME 1|2"),
         QStringLiteral("Says that the mission of row NAME is for Thief 1 or Thief 2, as the list's right-click\n"
                        "    menu does. The choice wins over what the analysis decides and is kept.")},
    };
    return specs;
}

// Exact, case-sensitive comparison; an unknown or empty name gives nullptr.
const CommandSpec *findCommand(const QString &name)
{
    for (const CommandSpec &c : commands())
        if (name == c.name)
            return &c;
    return nullptr;
}

// What a command's parser knows: the options of every command, then its own.
QList<OptionSpec> optionsOf(const CommandSpec *command)
{
    // Global options come first, so if a command reused a global name, findOption would find the
    // global one.
    QList<OptionSpec> options = globalOptions();
    if (command)
        options += command->options;
    return options;
}

// A long name is written "--name", a one-letter name "-n".
const OptionSpec *findOption(const QList<OptionSpec> &options, const QString &name, bool shortForm)
{
    // The length test keeps forms apart: "-h" finds only the one-letter name and "--help" only the
    // long one, so "--h" and "-help" match nothing.
    for (const OptionSpec &o : options)
        for (const QString &n : o.option.names())
            if (n == name && (n.size() == 1) == shortForm)
                return &o;
    return nullptr;
}

bool looksLikeOption(const QString &word)
{
    // Only words starting with "--" and the exact word "-h" count, so "-5" or "-x" can serve as a
    // value or an argument. "--" on its own also passes here and readWords treats it apart.
    return word.startsWith(QLatin1String("--")) || word == QLatin1String("-h");
}

// The words of a command line sorted for the command's parser. QCommandLineParser takes
// the word after an option as its value even when it is another option, has no option
// that takes several values, and words its errors for itself; so this walk gives
// "--missions" its folders, refuses an option as a value, keeps the first mistake in the
// order of the words, and hands on only known options, each as "--name" or
// "--name=value", with the arguments after a "--" of their own.
struct Words
{
    QString command;
    // Kept apart from command, because the command word may itself be the empty string.
    bool commandGiven = false;
    // Null both when no command has been read yet and when the command is unknown.
    const CommandSpec *spec = nullptr;
    // Before the command only the global options are recognised, so "--thief1 X setup" reports an
    // unknown option; takeCommandOrArgument widens this list once the command is known.
    QList<OptionSpec> known = globalOptions(); // what the command's parser will know
    // Normalised words only, "--name" or "--name=value", in the order they were read.
    QStringList options;
    QStringList arguments;
    QString error;

    // Only the first mistake is kept, so errors follow the order of the words.
    void fail(const QString &text)
    {
        if (error.isEmpty())
            error = text;
    }
    QStringList forParser() const
    {
        // The parser skips the first word as the program name, and the "--" keeps arguments that
        // start with a dash from being read as options: "show NAME --json" becomes "mossbarrow-cli
        // --json -- NAME".
        return QStringList{QStringLiteral("mossbarrow-cli")} + options + QStringList{QStringLiteral("--")} + arguments;
    }
};

// The first word that is no option names the command; the words after it that are no
// options are its arguments.
void takeCommandOrArgument(Words &w, const QString &word)
{
    // After the command, every non-option word is an argument, even when the command was unknown.
    if (w.commandGiven) {
        w.arguments << word;
        return;
    }
    w.commandGiven = true;
    w.command = word;
    w.spec = findCommand(word);
    // An unknown command leaves the list of known options at the global ones; its error comes
    // first, so later unknown-option complaints are dropped.
    if (w.spec)
        w.known = optionsOf(w.spec);
    else
        w.fail(Lang(Text::UsageUnknownCommand).arg(word));
}

// The option at words[i] with its values; i moves past the words it takes.
void takeOption(Words &w, const QStringList &words, qsizetype &i)
{
    const QString &word = words[i];
    // "-h" is the only single-dash word that reaches here, so the short form always means the name
    // "h".
    const bool shortForm = !word.startsWith(QLatin1String("--"));
    QString name = word.mid(shortForm ? 1 : 2);
    std::optional<QString> inlineValue;
    // The split is at the first '=': "--thief1=a=b" gives the value "a=b", and "--thief1=" gives
    // an empty value, which the optional keeps apart from having no value at all.
    if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
        inlineValue = name.mid(eq + 1);
        name = name.left(eq);
    }
    // The lookup goes into w.known, so before the command is read a command option is unknown.
    const OptionSpec *spec = findOption(w.known, name, shortForm);
    if (!spec) {
        w.fail(w.commandGiven ? Lang(Text::UsageUnknownOptionFor).arg(name, w.command)
                              : Lang(Text::UsageUnknownOption).arg(name));
        return;
    }
    // The long name is what the parser hears, so "-h" reaches it as "--help".
    const QString canonical = QStringLiteral("--") + spec->longName();
    if (!spec->takesValue()) {
        // Taken all the same: "--json=1" asks for the complaint as JSON.
        if (inlineValue)
            w.fail(Lang(Text::UsageTakesNoValue).arg(name));
        // The flag is passed on even after a complaint, so has() still answers for it.
        w.options << canonical;
        return;
    }
    // A following word counts as a value unless it looks like an option: "--thief1 --json" has no
    // value, while `--thief1 ""` has an empty one.
    const auto nextIsValue = [&] { return i + 1 < words.size() && !looksLikeOption(words[i + 1]); };
    // Counts what this call appends, to tell whether any value was found.
    const qsizetype before = w.options.size();
    if (inlineValue)
        w.options << canonical + u'=' + *inlineValue;
    else if (nextIsValue())
        w.options << canonical + u'=' + words[++i];
    // For --missions, values go on to the next option or "--": "--missions=a b c" gives three
    // folders. Any later plain word is swallowed too, so arguments must come before it or after
    // "--".
    while (spec->many && nextIsValue())
        w.options << canonical + u'=' + words[++i];
    // "--filter" as the last word, or "--filter --json", appends nothing and ends up here.
    if (w.options.size() == before)
        w.fail(spec->many ? Lang(Text::UsageNeedsValues).arg(name) : Lang(Text::UsageNeedsValue).arg(name));
}

Words readWords(const QStringList &words)
{
    Words w;
    // After "--" every word, even "--json", is a command or an argument; the command itself may
    // follow the "--".
    bool optionsEnded = false;
    // takeOption may move i past the values it takes; the loop's ++i then steps to the first
    // unread word.
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (optionsEnded || !looksLikeOption(words[i]))
            takeCommandOrArgument(w, words[i]);
        else if (words[i] == QLatin1String("--"))
            optionsEnded = true;
        else
            takeOption(w, words, i);
    }
    return w;
}

// Options in two columns, the lines of a description under each other.
QString optionTable(const QList<OptionSpec> &options)
{
    QStringList left;
    // The widest left cell, counted in characters.
    qsizetype width = 0;
    for (const OptionSpec &o : options) {
        QString text = QStringLiteral("--") + o.longName();
        if (o.takesValue())
            text += u' ' + o.option.valueName();
        width = std::max(width, text.size());
        left << text;
    }
    QString table;
    // Two leading spaces plus the column of width + 2, so continuation lines start under the first
    // line of the description: with "--program-dir DIR" (17) the column is 19 and the indent 21.
    const QString indent(width + 4, u' ');
    for (qsizetype i = 0; i < options.size(); ++i)
        table += QStringLiteral("  ") + left[i].leftJustified(width + 2) +
                 QString(options[i].option.description()).replace(u'\n', u'\n' + indent) + u'\n';
    return table;
}

// Used by both forms of usage().
QString globalOptionsText()
{
    return QStringLiteral("Options for every command:\n") + optionTable(globalOptions());
}

} // namespace

// The same first-mistake rule as the walk; parse seeds m_error with the walk's error, so the
// walk's message comes before any from the parser or the argument count.
void CliArguments::fail(const QString &text)
{
    if (m_error.isEmpty())
        m_error = text;
}

// The last occurrence wins. It is empty both when the option is absent and for a flag, which has
// no values; has() tells the two apart.
QString CliArguments::value(const QString &option) const
{
    const QStringList v = m_options.value(option);
    return v.isEmpty() ? QString() : v.last();
}

// Empty when the option was not given.
QStringList CliArguments::values(const QString &option) const
{
    return m_options.value(option);
}

// The same exact, case-sensitive lookup as the parser uses.
bool CliArguments::isCommand(const QString &name)
{
    return findCommand(name) != nullptr;
}

QString CliArguments::usage(const QString &command)
{
    const CommandSpec *c = findCommand(command);
    // Unknown names get the whole usage text.
    if (!c)
        return usage();
    // Only the command's own options are listed under "Options:"; the global ones follow in their
    // own table.
    QString text = QStringLiteral("usage: mossbarrow-cli [--program-dir DIR] [--json] ") + c->synopsis +
                   QStringLiteral("\n    ") + c->description + u'\n';
    if (!c->options.isEmpty())
        text += QStringLiteral("\nOptions:\n") + optionTable(c->options);
    return text + u'\n' + globalOptionsText();
}

QString CliArguments::usage()
{
    // Lists every command in table order, each synopsis with its description indented under it.
    QString text = QStringLiteral("usage: mossbarrow-cli [--program-dir DIR] [--json] COMMAND [ARGUMENTS]\n"
                                  "\n"
                                  "Works on the settings and missions of Mossbarrow without opening a window.\n"
                                  "\n"
                                  "Commands:\n");
    for (const CommandSpec &c : commands())
        text += QStringLiteral("  ") + c.synopsis + QStringLiteral("\n    ") + c.description + u'\n';
    text += u'\n' + globalOptionsText() +
            QStringLiteral("\n"
                           "Exit codes: 0 done, 1 the operation failed (the message is on standard error),\n"
                           "2 wrong usage.\n");
    return text;
}

CliArguments CliArguments::parse(const QStringList &arguments)
{
    CliArguments a;
    // The walk runs first; its command, errors and choice of known options decide how the parser
    // is built.
    const Words words = readWords(arguments);
    a.command = words.command;
    a.m_error = words.error;

    // One parser for the command, with its own options and those of every command.
    const QList<OptionSpec> &options = words.known;
    QCommandLineParser parser;
    for (const OptionSpec &o : options)
        parser.addOption(o.option);
    // A refusal from the parser, such as for "--json=1", comes after the walk's own complaint
    // about the same word, and fail() keeps the walk's wording.
    if (!parser.parse(words.forParser()))
        a.fail(parser.errorText()); // the words hold known options only
    // These are the words after the "--" of forParser(), that is, the walk's arguments without the
    // command.
    a.positional = parser.positionalArguments();
    // Filed under the long name, so has("help") is true for "-h" too; repeated options keep every
    // value in order.
    for (const OptionSpec &o : options)
        if (parser.isSet(o.option))
            a.m_options.insert(o.longName(), parser.values(o.option));

    // Set before any check returns, so these hold even when error() is set.
    a.json = a.has(QStringLiteral("json"));
    a.help = a.has(QStringLiteral("help"));
    a.programDirGiven = a.has(QStringLiteral("program-dir"));
    a.programDir = a.value(QStringLiteral("program-dir"));
    // With help, neither a command nor its argument count is required: "-h" alone and "setup -h"
    // both return here.
    if (a.help)
        return a;
    if (!words.commandGiven) {
        a.fail(Lang(Text::UsageNoCommand));
        return a;
    }
    // With an unknown command, spec is null and only its earlier error stands. "finished NAME" has
    // 1 of 2 arguments and reports "finished NAME yes|no"; "show a b" reports the extra "b".
    if (const CommandSpec *c = words.spec) {
        if (a.positional.size() < c->arguments.size())
            a.fail(Lang(Text::UsageMissingArgument).arg((QStringList{c->name} + c->arguments).join(u' ')));
        else if (a.positional.size() > c->arguments.size())
            a.fail(Lang(Text::UsageTooManyArguments).arg(c->name, a.positional.mid(c->arguments.size()).join(u' ')));
    }
    // `--program-dir ""` or "--program-dir=" is refused, because an empty programDir means the
    // default folder.
    if (a.programDirGiven && a.programDir.isEmpty())
        a.fail(Lang(Text::UsageProgramDirEmpty));
    return a;
}
