#pragma once

#include <QString>
#include <QStringList>

// The run of mossbarrow-cli from its arguments (without the program name) to its exit
// code: 0 done, 1 the operation failed, 2 wrong usage. Results go to standard output
// (text, or one JSON document with --json), messages and the progress line to standard
// error. defaultProgramDir: the folder of the executable.
int RunCli(const QStringList &arguments, const QString &defaultProgramDir);
