#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The command line of mossbarrow-cli: global options, one command, its arguments and
// its options, read by a QCommandLineParser made for that command. Options are
// "--name value" or "--name=value" (a value is never an option: "--thief1 --json" lacks
// its value); "--missions" takes every following argument up to the next option; "--"
// ends the options. Given twice, an option keeps both values.
class CliArguments
{
public:
    // Parses the arguments after the program name. A mistake (an unknown command or
    // option, a missing value, a wrong number of arguments) leaves error() set.
    static CliArguments parse(const QStringList &arguments);

    QString command;        // empty when none was given
    QStringList positional; // the command's arguments, in order
    bool json = false;
    bool help = false;
    QString programDir; // --program-dir; empty: the executable's folder
    bool programDirGiven = false;

    const QString &error() const { return m_error; }
    bool has(const QString &option) const { return m_options.contains(option); }
    // The value of a single-value option (the last one when given twice).
    QString value(const QString &option) const;
    // Every value of an option, in order, over all its occurrences.
    QStringList values(const QString &option) const;

    // The whole usage text, or that of one command with its options.
    static QString usage();
    static QString usage(const QString &command);
    static bool isCommand(const QString &name);

private:
    void fail(const QString &text); // keeps the first mistake

    QHash<QString, QStringList> m_options;
    QString m_error;
};
