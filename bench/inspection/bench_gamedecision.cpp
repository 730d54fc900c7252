// Deciding the game of a new mission by the whole rule (its game system first) against
// the first rule alone (the sky marker searched in the mission file), on a mission the
// size of a real one: a 4 MiB mission file that names its 1.5 MiB game system of 6,000
// archetypes, among 3,000 members. Members come from memory, so the figures are the
// decision's own work; a real selection adds the unpacking of the same two files.

#include "inspection/gamedecision.h"
#include "inspection/streamcontains.h"

#include <QHash>
#include <QtEndian>
#include <benchmark/benchmark.h>

namespace {

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

QByteArray taggedFile(const QList<QPair<QByteArray, QByteArray>> &chunks)
{
    QByteArray body;
    QByteArray table = le32(quint32(chunks.size()));
    for (const auto &[name, data] : chunks) {
        const quint32 offset = quint32(272 + body.size());
        QByteArray n = name.left(12);
        n.append(QByteArray(12 - n.size(), '\0'));
        body += n + le32(0) + le32(1) + le32(0) + data;
        table += n + le32(offset) + le32(quint32(data.size()));
    }
    QByteArray header = le32(quint32(272 + body.size()));
    header.append(QByteArray(268 - header.size(), '\0'));
    header += QByteArray("\xDE\xAD\xBE\xEF", 4);
    return header + body + table;
}

struct Mission
{
    QStringList members;
    QHash<QString, QByteArray> bytes;

    Mission()
    {
        QByteArray names;
        for (int i = 0; i < 6000; ++i) {
            const QByteArray text = "Archetype" + QByteArray::number(i) + '\0';
            names += le32(quint32(-1 - i)) + le32(quint32(text.size() + 4)) + le32(quint32(text.size())) + text;
        }
        QList<QPair<QByteArray, QByteArray>> gam{{"P$SymName", names}};
        for (int i = 0; i < 400; ++i)
            gam.append({"P$Prop" + QByteArray::number(i), QByteArray(3500, char(i))});
        QByteArray gamFile = "fm.gam";
        gamFile.append(QByteArray(256 - gamFile.size(), '\0'));
        QList<QPair<QByteArray, QByteArray>> mis{{"GAM_FILE", gamFile}};
        for (int i = 0; i < 1000; ++i)
            mis.append({"C" + QByteArray::number(i), QByteArray(4096, char(i * 7))});
        mis.append({"SKYOBJVAR", QByteArray(124, '\0')});
        for (int i = 0; i < 3000; ++i)
            members << QStringLiteral("fam\\set%1\\tex%2.pcx").arg(i % 40).arg(i);
        members << "miss20.mis"
                << "fm.gam";
        bytes.insert("miss20.mis", taggedFile(mis));
        bytes.insert("fm.gam", taggedFile(gam));
    }
};

const Mission &mission()
{
    static const Mission m;
    return m;
}

// The first rule: the marker searched in the mission file.
void BM_SkyMarkerOnly(benchmark::State &state)
{
    const Mission &m = mission();
    for (auto _ : state)
        benchmark::DoNotOptimize(StreamContains("SKYOBJVAR", m.bytes.value("miss20.mis")));
}
BENCHMARK(BM_SkyMarkerOnly)->Unit(benchmark::kMillisecond);

// The whole rule: the game system decides (Thief 1), nothing else is read.
void BM_DecideGame(benchmark::State &state)
{
    const Mission &m = mission();
    GameEvidence e{m.members, "miss20.mis", [&m](const QString &member) { return m.bytes.value(member); }, {}};
    for (auto _ : state)
        benchmark::DoNotOptimize(DecideGame(e));
}
BENCHMARK(BM_DecideGame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
