#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class ZipComponent;

// What the scan learns from one archive's member list.
struct MemberListVerdict
{
    bool opened = false;           // the member list was asked for
    QString error;                 // why it could not be read (naming the archive); empty: it was read
    bool holdsMissionFile = false; // a member path holds ".mis" in any letter case
};

// Reading the member lists of many archives, where the scan spends its time: each read is
// independent of the others, so they run on worker threads, one archive component per
// thread, and the verdicts come back in the order of the paths. Nothing here touches the
// settings or shows a message: the caller applies the verdicts on its own thread, in order.
//
// The reader is what decides one archive; another archive format plugs in by giving its
// own (it is called on worker threads, with a component of that thread).
class MemberListScan
{
public:
    using Reader = std::function<MemberListVerdict(ZipComponent &zip, const QString &nativePath)>;

    // The verdict of the archive component itself: whatever goes wrong inside one archive
    // (also an exception) becomes its error text.
    static MemberListVerdict readWithComponent(ZipComponent &zip, const QString &nativePath);

    // Worker threads for n archives: the machine's cores, never more than the archives,
    // at least 1. threads > 0 asks for that many.
    static int workerCount(qsizetype archives, int threads = 0);

    // The verdicts of all paths, in their order; with one worker everything runs on the
    // calling thread.
    static QList<MemberListVerdict> readAll(const QStringList &nativePaths, int threads = 0,
                                            const Reader &reader = readWithComponent);
};
