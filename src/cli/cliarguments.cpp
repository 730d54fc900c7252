#include "cli/cliarguments.h"

#include <array>
#include <optional>

namespace {

enum class Arity { Flag, One, Many };

struct OptionSpec
{
    const char *name;
    Arity arity;
};

struct CommandSpec
{
    const char *name;
    int minPositional;
    int maxPositional;
    std::initializer_list<OptionSpec> options;
    const char *synopsis;
    const char *description;
};

const std::array<CommandSpec, 7> &commands()
{
    static const std::array<CommandSpec, 7> specs{{
        {"setup", 0, 0,
         {{"thief1", Arity::One},
          {"thief2", Arity::One},
          {"missions", Arity::Many},
          {"compression", Arity::One},
          {"language", Arity::One},
          {"relocate-crfs", Arity::One},
          {"launch-with", Arity::One},
          {"find", Arity::Flag}},
         "setup [--thief1 DIR] [--thief2 DIR] [--missions DIR...] [--compression N] [--language N]\n"
         "        [--relocate-crfs yes|no] [--launch-with COMMAND] | setup --find",
         "Checks and saves the game folders, the mission folders, the compression level and\n"
         "    the language, as the setup dialog's OK does, then builds the mission list.\n"
         "    Settings not named keep their present value; an empty DIR clears a game folder.\n"
         "    --relocate-crfs answers the question whether to move Thief 1's *.crf files\n"
         "    into a folder crfs (asked when the Thief 1 folder has none).\n"
         "    --launch-with sets the command that starts the games' Windows executables\n"
         "    (default wine), a program and its arguments split as a shell would, for\n"
         "    example \"flatpak run org.winehq.Wine\"; an empty COMMAND restores wine.\n"
         "    --find only lists the game folders found in the usual places (Wine prefixes,\n"
         "    Lutris, Bottles, Heroic, Steam libraries, GOG) and changes nothing."},
        {"list", 0, 0, {}, "list", "The mission list: every Original row and mission archive, sorted by title."},
        {"show", 1, 1, {}, "show NAME",
         "What the info panel shows for the row whose name column is NAME (any letter case):\n"
         "    contents, game, title, mission file, language choice, remarks and notes."},
        {"install", 1, 1,
         {{"language", Arity::One}, {"play", Arity::Flag}, {"editor", Arity::Flag}},
         "install NAME [--language NAME] [--play | --editor]",
         "Installs the mission of row NAME into its game (install only, as the install-only\n"
         "    button), then starts the game (--play) or DromEd (--editor). \"Original (Thief 2)\"\n"
         "    takes the installed mission out of Thief 2. --language picks the language folder\n"
         "    when the mission offers a choice."},
        {"status", 0, 0, {}, "status", "The mission installed in each configured game, and where the settings file is."},
        {"finished", 2, 2, {}, "finished NAME yes|no", "Sets or clears the finished mark of row NAME."},
        {"setgame", 2, 2, {}, "setgame NAME 1|2",
         "Says that the mission of row NAME is for Thief 1 or Thief 2, as the list's right-click\n"
         "    menu does. The choice wins over what the analysis decides and is kept."},
    }};
    return specs;
}

const CommandSpec *findCommand(const QString &name)
{
    for (const CommandSpec &c : commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

const OptionSpec *findOption(const CommandSpec *command, const QString &name)
{
    static const std::initializer_list<OptionSpec> global{
        {"program-dir", Arity::One}, {"json", Arity::Flag}, {"help", Arity::Flag}};
    for (const OptionSpec &o : global)
        if (name == QLatin1String(o.name))
            return &o;
    if (command)
        for (const OptionSpec &o : command->options)
            if (name == QLatin1String(o.name))
                return &o;
    return nullptr;
}

bool looksLikeOption(const QString &a) { return a.startsWith(QLatin1String("--")) || a == QLatin1String("-h"); }

} // namespace

QString CliArguments::value(const QString &option) const
{
    const QStringList v = m_options.value(option);
    return v.isEmpty() ? QString() : v.last();
}

QStringList CliArguments::values(const QString &option) const { return m_options.value(option); }

bool CliArguments::isCommand(const QString &name) { return findCommand(name) != nullptr; }

QString CliArguments::usage(const QString &command)
{
    const CommandSpec *c = findCommand(command);
    if (!c)
        return usage();
    return QStringLiteral("usage: mossbarrow-cli [--program-dir DIR] [--json] ") + QLatin1String(c->synopsis) +
           QStringLiteral("\n    ") + QLatin1String(c->description) + u'\n';
}

QString CliArguments::usage()
{
    QString text = QStringLiteral(
        "usage: mossbarrow-cli [--program-dir DIR] [--json] COMMAND [ARGUMENTS]\n"
        "\n"
        "Works on the settings and missions of Mossbarrow without opening a window.\n"
        "\n"
        "Commands:\n");
    for (const CommandSpec &c : commands())
        text += QStringLiteral("  ") + QLatin1String(c.synopsis) + QStringLiteral("\n    ") +
                QLatin1String(c.description) + u'\n';
    text += QStringLiteral(
        "\n"
        "Options for every command:\n"
        "  --program-dir DIR  the program folder whose settings and language file to use\n"
        "                     (default: the folder of this program)\n"
        "  --json             print the result as one JSON document on standard output\n"
        "  --help             this text\n"
        "\n"
        "Exit codes: 0 done, 1 the operation failed (the message is on standard error),\n"
        "2 wrong usage.\n");
    return text;
}

CliArguments CliArguments::parse(const QStringList &arguments)
{
    CliArguments a;
    const CommandSpec *command = nullptr;
    bool optionsEnded = false;
    const auto fail = [&a](const QString &text) {
        if (a.m_error.isEmpty())
            a.m_error = text;
    };

    for (int i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments[i];
        if (optionsEnded || !looksLikeOption(arg)) {
            if (a.command.isEmpty()) {
                command = findCommand(arg);
                if (!command) {
                    fail(QStringLiteral("unknown command \"%1\"").arg(arg));
                    a.command = arg;
                    continue;
                }
                a.command = arg;
            } else {
                a.positional << arg;
            }
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (arg == QLatin1String("-h")) {
            a.help = true;
            continue;
        }
        QString name = arg.mid(2);
        std::optional<QString> inlineValue;
        if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
            inlineValue = name.mid(eq + 1);
            name = name.left(eq);
        }
        const OptionSpec *spec = findOption(command, name);
        if (!spec) {
            fail(command ? QStringLiteral("unknown option --%1 for %2").arg(name, a.command)
                         : QStringLiteral("unknown option --%1").arg(name));
            continue;
        }
        QStringList &values = a.m_options[name];
        switch (spec->arity) {
        case Arity::Flag:
            if (inlineValue)
                fail(QStringLiteral("--%1 takes no value").arg(name));
            break;
        case Arity::One:
            if (inlineValue)
                values << *inlineValue;
            else if (i + 1 < arguments.size() && !looksLikeOption(arguments[i + 1]))
                values << arguments[++i];
            else
                fail(QStringLiteral("--%1 needs a value").arg(name));
            break;
        case Arity::Many: {
            const qsizetype before = values.size();
            if (inlineValue)
                values << *inlineValue;
            while (i + 1 < arguments.size() && !looksLikeOption(arguments[i + 1]))
                values << arguments[++i];
            if (values.size() == before)
                fail(QStringLiteral("--%1 needs at least one value").arg(name));
            break;
        }
        }
    }

    a.json = a.m_options.contains(QStringLiteral("json"));
    a.help = a.help || a.m_options.contains(QStringLiteral("help"));
    a.programDirGiven = a.m_options.contains(QStringLiteral("program-dir"));
    a.programDir = a.value(QStringLiteral("program-dir"));
    if (a.help)
        return a;
    if (a.command.isEmpty()) {
        fail(QStringLiteral("no command given"));
        return a;
    }
    if (command) {
        if (a.positional.size() < command->minPositional)
            fail(QStringLiteral("missing argument: %1").arg(QString::fromLatin1(command->synopsis).section(u'[', 0, 0).trimmed()));
        else if (a.positional.size() > command->maxPositional)
            fail(QStringLiteral("too many arguments for %1: %2")
                     .arg(a.command, a.positional.mid(command->maxPositional).join(u' ')));
    }
    if (a.programDirGiven && a.programDir.isEmpty())
        fail(QStringLiteral("--program-dir needs a folder"));
    return a;
}
