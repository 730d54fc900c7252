// A second process for the folder lock tests: folder_lock_helper <folder> [holdMs]
// Takes the lock on the folder without waiting and prints "held" or "busy". Holding it,
// it waits for standard input to close, or for holdMs when given, then ends.
#include "platform/folderlock.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    FolderLock lock(args[1], 0);
    const bool held = lock.state() == FolderLock::State::Held;
    std::printf("%s\n", held ? "held" : "busy");
    std::fflush(stdout);
    if (!held)
        return 1;
    if (args.size() >= 3) {
        QThread::msleep(args[2].toULong());
        return 0;
    }
    char buffer[64];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
    }
    return 0;
}
