/*
 * Stores the show-hint entries in a plain list. Put and Delete ignore an index outside the list,
 * and Get returns an empty record, with no Proc and a null control, for one.
 */
#include "widgets/ui/thintproclist.h"

int THintProcList::Add(const THintProcRec &rec)
{
    m_items.append(rec);
    return int(m_items.size()) - 1;
}

void THintProcList::Put(int index, const THintProcRec &rec)
{
    if (index >= 0 && index < m_items.size())
        m_items[index] = rec;
}

THintProcRec THintProcList::Get(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : THintProcRec{};
}

void THintProcList::Delete(int index)
{
    if (index >= 0 && index < m_items.size())
        m_items.removeAt(index);
}
