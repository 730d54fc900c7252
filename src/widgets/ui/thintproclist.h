#pragma once

#include <QList>
#include <QPoint>
#include <functional>

class QWidget;

// A hint control's ShowHintAt: given the pointer's screen position, shows the control's
// hint and says whether one is now shown.
using ShowHintProc = std::function<bool(const QPoint &screenPos)>;

struct THintProcRec
{
    ShowHintProc Proc;
    QWidget *Control = nullptr; // the control Proc belongs to
};

// The show-hint entries of the registered hint controls, kept at the same index as the
// controls themselves.
class THintProcList
{
public:
    int Add(const THintProcRec &rec); // returns the new entry's index
    void Put(int index, const THintProcRec &rec);
    THintProcRec Get(int index) const;
    void Delete(int index);
    int Count() const { return int(m_items.size()); }

private:
    QList<THintProcRec> m_items;
};
