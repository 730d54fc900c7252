// Saves the whole X screen as a PNG: mb_grabscreen OUT.png. Used by tools/demo-screenshot.sh
// under Xvfb, so taking a screenshot needs no tool beyond the build's own Qt.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "mb_grabscreen: no screen\n");
        return 1;
    }
    const QPixmap shot = screen->grabWindow(0);
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "mb_grabscreen: could not grab or save the screen\n");
        return 1;
    }
    return 0;
}
