#pragma once

#include "core/wildcard.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Which members a list of file specifications selects: member paths ("\" or "/", any
// letter case) and wildcards over the whole path ("*.*" every member, "saves\*.sav", a
// "*" reaching into folders), matched by the program's one wildcard matcher.
class ZipMemberSelector
{
public:
    explicit ZipMemberSelector(const QStringList &specs);
    bool matches(const QString &memberPath) const;

private:
    bool m_all = false;
    QSet<QString> m_exact;             // member keys
    QList<WildcardPattern> m_patterns; // over member keys
};
