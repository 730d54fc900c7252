#pragma once
// Small Dark engine tagged files built in code: a mission file that names its game
// system, and game systems with the archetype names of one game or the other.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtEndian>

namespace DarkFixtures {

inline QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

inline QByteArray name12(const QByteArray &name)
{
    QByteArray n = name.left(12);
    n.append(QByteArray(12 - n.size(), '\0'));
    return n;
}

// A tagged file: the 272-byte header, the chunks (each with its 24-byte header) and the
// table of contents at the end, as the games write them.
inline QByteArray taggedFile(const QList<QPair<QByteArray, QByteArray>> &chunks)
{
    QByteArray body;
    QByteArray table = le32(quint32(chunks.size()));
    const int headerSize = 272;
    for (const auto &[name, data] : chunks) {
        const quint32 offset = quint32(headerSize + body.size());
        body += name12(name) + le32(0) + le32(1) + le32(0) + data;
        table += name12(name) + le32(offset) + le32(quint32(data.size()));
    }
    QByteArray header = le32(quint32(headerSize + body.size())) + le32(0) + le32(1);
    header.append(QByteArray(268 - header.size(), '\0'));
    header += QByteArray("\xDE\xAD\xBE\xEF", 4);
    return header + body + table;
}

// The data of a "P$SymName" chunk: per name an object id, the value's length and the
// value (the text's length and the text with its NUL).
inline QByteArray symNames(const QStringList &names)
{
    QByteArray data;
    qint32 id = -1;
    for (const QString &n : names) {
        const QByteArray text = n.toLatin1() + '\0';
        data += le32(quint32(id--)) + le32(quint32(text.size() + 4)) + le32(quint32(text.size())) + text;
    }
    return data;
}

// A game system with these archetype names.
inline QByteArray gameSystem(const QStringList &names)
{
    return taggedFile(
        {{"FILE_TYPE", le32(0x40200)}, {"P$SymName", symNames(names)}, {"GameSysEAX", QByteArray(12, '\0')}});
}

// Archetypes both games have, and those of Thief Gold's game system under NewDark that
// look like Thief 2's without being them.
inline QStringList commonNames()
{
    return {"Guard",   "Burrick",    "Zombie",  "Spider", "SpiderBeast",     "Apparition", "Haunt",
            "Crayman", "SecCamera2", "Cameras", "Robot",  "M-FactoryWorker", "ham worker", "t_fam/mech/GEAR2"};
}

inline QByteArray thief1GameSystem()
{
    return gameSystem(commonNames());
}

inline QByteArray thief2GameSystem()
{
    return gameSystem(commonNames() + QStringList{"Mechanist", "MechanistBowman", "SpiderBot", "Cherub", "WorkerBot",
                                                  "SecurityCamera"});
}

// A mission file that names its game system, with the sky marker or without.
inline QByteArray missionFile(const QByteArray &gameSystemName, bool skyMarker)
{
    QList<QPair<QByteArray, QByteArray>> chunks{{"FILE_TYPE", le32(0x31900)}};
    if (!gameSystemName.isNull()) {
        QByteArray gam = gameSystemName;
        gam.append(QByteArray(256 - gam.size(), '\0'));
        chunks.append({"GAM_FILE", gam});
    }
    if (skyMarker)
        chunks.append({"SKYOBJVAR", QByteArray(124, '\0')});
    chunks.append({"BRLIST", QByteArray(40, '\x11')});
    return taggedFile(chunks);
}

} // namespace DarkFixtures
