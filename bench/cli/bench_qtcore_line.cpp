// A Qt Core program that prints one line: what any Qt command line costs to start.
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::fputs("Usage: bench_qtcore_line\n", stdout);
    return 0;
}
