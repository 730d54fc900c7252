#include <QApplication>
#include <QLabel>

// Placeholder entry until the main window lands.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Mossbarrow"));
    label.resize(640, 460);
    label.show();
    return app.exec();
}
