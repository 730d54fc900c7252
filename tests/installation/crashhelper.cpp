// Installs one archive into a game folder and exits: the crash test runs this in a child
// process and kills it at a random moment.
//   install_crash_helper <game folder> <game number> <game language> <archive or " Original">

#include "core/errors.h"
#include "installsupport.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: install_crash_helper <game folder> <game> <language> <archive>\n");
        return 2;
    }
    InstallTest::GameFolder game(args[1], args[2].toInt());
    game.language = quint8(args[3].toInt());
    InstallTest::Installer inst;
    try {
        inst.install(game, args[4]);
    } catch (const MbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stdout, "installed\n");
    return 0;
}
