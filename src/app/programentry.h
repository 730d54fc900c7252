#pragma once

#include <QString>

class QApplication;

// The program's run from the opened files to the end of the message loop: main window,
// first-start setup, splash during the first list build, message loop, and the files
// closed again. Returns the process's exit code.
int RunProgram(QApplication &app, const QString &programDir);
