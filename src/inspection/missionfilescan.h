#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

// What the game decision needs of a mission file, taken in one pass over the file read
// as a stream: whether it holds the Thief 2 marker (a plain substring search, as
// StreamContains), and which game system it names (as DarkGameSystemName). A mission
// file can be tens of megabytes; the scan keeps only the table of contents and the few
// bytes after each "GAM_FILE" it meets (a chunk header repeats its chunk's name), never
// the file.
class MissionFileScan
{
public:
    explicit MissionFileScan(QByteArrayView marker = "SKYOBJVAR");

    // The next bytes of the file, in order.
    void feed(QByteArrayView block);

    bool markerFound() const { return m_markerFound; }
    qint64 bytesSeen() const { return m_pos; }
    // The game system the file names (empty: none), once every byte was fed; nullopt
    // when the pass did not keep the bytes needed to tell (an odd or hostile file: a
    // table of contents before its own offset or larger than is plausible, a game-system
    // chunk whose header does not name it): then only the whole file can tell.
    std::optional<QString> gameSystemName() const;

private:
    struct Capture
    {
        qint64 start = 0;
        qint64 wanted = 0;
        QByteArray bytes;
    };
    void takeHeader(QByteArrayView block);
    void search(QByteArrayView block);
    void searchIn(QByteArrayView bytes, qint64 start);
    void fill(Capture &c, QByteArrayView block) const;

    QByteArray m_marker;
    qint64 m_pos = 0; // bytes fed so far
    bool m_markerFound = false;
    QByteArray m_head; // the first four bytes: the table's offset
    qint64 m_tableOffset = -1;
    bool m_tableLost = false;
    Capture m_table;
    std::vector<Capture> m_named; // from each "GAM_FILE" met
    QByteArray m_tail;            // the last bytes of the block before, for matches across blocks
    qint64 m_lastNamedAt = -1;
};
