#include "platform/zipmemberselector.h"

#include "platform/zipmembername.h"

ZipMemberSelector::ZipMemberSelector(const QStringList &specs)
{
    for (const QString &spec : specs) {
        if (spec.isEmpty())
            continue;
        const WildcardPattern pattern(ZipMemberName::key(spec));
        if (pattern.matchesEverything())
            m_all = true;
        else if (WildcardPattern::hasWildcard(spec))
            m_patterns.append(pattern);
        else
            m_exact.insert(ZipMemberName::key(spec));
    }
}

bool ZipMemberSelector::matches(const QString &memberPath) const
{
    if (m_all)
        return true;
    const QString key = ZipMemberName::key(memberPath);
    if (m_exact.contains(key))
        return true;
    for (const WildcardPattern &p : m_patterns)
        if (p.matchesFolded(key))
            return true;
    return false;
}
