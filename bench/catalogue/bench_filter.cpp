// Filtering 20,000 mission rows per keystroke (the word typed letter by letter): the
// matcher that keeps the folded texts against folding every row at every keystroke.
// Target: under 30 ms per keystroke.

#include "catalogue/missionfilter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The first argument sets the number of rows, default 20,000, and a non-numeric argument gives
    // 0.
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    QList<QStringList> rows;
    // One fixed row comes before the generated ones, so there are count + 1 rows in all.
    rows << QStringList{"10", " Original (Thief 1)", " Original (Thief 1)", "", "", "", ""};
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        // Every third row has kind "11" and the others "21". The titles contain "Schönau" while
        // the typed text has "schonau", so matches depend on how the matcher folds text.
        rows << QStringList{i % 3 ? "21" : "11",
                            QString::fromUtf8("Die Bürg %1 Schönau of the Ancients").arg(i),
                            "mission_" + n,
                            "/home/player/Games/Thief/fms/collection" + QString::number(i % 7) + "/",
                            QString::number(1000000 + i),
                            i % 5 ? "" : "F",
                            ""};
    }
    const QString typed = QStringLiteral("schonau 19");
    MissionFilterMatcher cached;
    MissionFilterMatcher fresh;
    qint64 cachedNs = 0, freshNs = 0, keys = 0;
    std::size_t shown = 0;
    QElapsedTimer t;
    // Each prefix of the typed text, from 1 to 10 letters, counts as one keystroke. Both matchers
    // get the same filter, and only the matching itself is timed.
    for (int k = 1; k <= typed.size(); ++k) {
        MissionFilter f;
        f.text = typed.left(k);
        cached.setFilter(f);
        fresh.setFilter(f);
        t.start();
        const std::vector<bool> a = cached.matchAll(rows);
        cachedNs += t.nsecsElapsed();
        t.start();
        std::size_t b = 0;
        for (const QStringList &r : rows)
            b += fresh.matches(r) ? 1 : 0;
        freshNs += t.nsecsElapsed();
        shown = std::size_t(std::count(a.begin(), a.end(), true));
        // Both matchers must show the same number of rows; otherwise the program aborts.
        if (shown != b)
            qFatal("the cached and the fresh rule disagree");
        ++keys;
    }
    std::printf("rows %d, keystrokes %lld, shown at the end %zu\n", count, keys, shown);
    std::printf("kept folded texts: %.2f ms per keystroke (target < 30 ms)\n", double(cachedNs) / keys / 1e6);
    std::printf("folding every row each time: %.2f ms per keystroke\n", double(freshNs) / keys / 1e6);
    std::printf("ratio kept/folding each time: %.2f\n", double(cachedNs) / double(freshNs));
    return 0;
}
