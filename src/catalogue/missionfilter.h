#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// What the player asks the mission list to show: typed words, a game and the finished mark.
struct MissionFilter
{
    enum class Finished { Any, Only, Not };
    QString text; // words, separated by blanks
    int game = 0; // 0: every game, 1: Thief 1, 2: Thief 2
    Finished finished = Finished::Any;

    // Whether the filter can hide a row at all.
    bool active() const;
};

// A text as the filter compares it: letter case and accents dropped ("Schönau" and
// "SCHONAU" both become "schonau"), ligatures and compatibility forms spelt out.
QString FoldForFilter(const QString &text);

// The filter's rule over mission list rows (seven texts, see MissionColumn): an Original
// row always stays; a mission row stays when each typed word occurs in its title, name
// or folder (case and accents ignored), its game is the chosen one (an undecided game is
// none) and its finished mark is as chosen. Keeps the folded texts of every row it has
// seen, so that a keystroke over many thousand rows only compares.
class MissionFilterMatcher
{
public:
    void setFilter(const MissionFilter &filter);
    const MissionFilter &filter() const { return m_filter; }

    bool matches(const QStringList &row) const;
    // Row by row for a whole list; position i keeps row i's folded texts for next time.
    std::vector<bool> matchAll(const QList<QStringList> &rows);

private:
    struct Folded
    {
        QString title, name, dir; // the texts folded (shared with the row's as the key)
        QString text;             // title, name and folder folded, one line each
    };
    bool matchesFolded(const QStringList &row, const QString &folded) const;
    const QString &foldedOf(qsizetype i, const QStringList &row);

    MissionFilter m_filter;
    QStringList m_words; // folded, not empty
    std::vector<Folded> m_cache;
};

// The main window's caption: "<application title> – N missions", N counting the mission
// rows only; while a filter is active "<application title> – S shown of N missions".
QString MissionListCaption(const QString &applicationTitle, int missions, int shown, bool filterActive);
