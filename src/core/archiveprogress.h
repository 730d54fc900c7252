#pragma once

#include <QString>

class ProgressView;

// The progress display of archive operations: the OnProgress handlers of the main
// window's two archive components, without the window. The main window forwards each
// component's events here with its status bar and progress bar as the view. One object
// for a program run; the operation that is about to drive a component sets its phase.
class ArchiveProgress
{
public:
    // The phase text in front of every status line; empty at start, kept until the next
    // phase sets it.
    QString progressprefix;
    // The number of bytes the caller is about to extract (0: none). When above 0, Zip's
    // total event takes it instead of the component's own total, so the bar runs full
    // over exactly the members extracted.
    qint64 expectedTotal = 0;

    // Handler of Zip (extraction): kind 0 a member begins (name), 1 bytes done (size),
    // 4 the operation's total (size); other kinds change nothing. Pending events are
    // processed after every event.
    void ZipProgress(ProgressView &view, int kind, qint64 size, const QString &name) const;
    // Handler of Zip2 (adding): the same, except that the total is always the size.
    void Zip2Progress(ProgressView &view, int kind, qint64 size, const QString &name) const;

private:
    void apply(ProgressView &view, int kind, qint64 size, const QString &name, int verbSlot, bool useExpected) const;
};
