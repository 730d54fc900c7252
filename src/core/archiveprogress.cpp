/*
 * Turns the events of the two archive components into changes of one progress view. Both handlers
 * go through apply, which differs only in the verb put into the status line and in whether a
 * preset expected total may replace the reported one.
 */
#include "core/archiveprogress.h"

#include "core/languagetable.h"
#include "core/progressview.h"

void ArchiveProgress::apply(ProgressView &view, int kind, qint64 size, const QString &name, int verbSlot,
                            bool useExpected) const
{
    switch (kind) {
    case 0:
        view.setStatusText(progressprefix + QLatin1Char(' ') + Lang(verbSlot) + QLatin1Char(' ') + name +
                           QLatin1String("..."));
        break;
    case 1:
        // Byte events are added to the position the view already shows, not set.
        view.setProgressPosition(view.progressPosition() + size);
        break;
    case 4:
        // With expectedTotal 500 and a reported size of 800, Zip sets the maximum to 500. Zip2, or
        // Zip with expectedTotal 0, sets 800.
        view.setProgressMaximum(useExpected && expectedTotal > 0 ? expectedTotal : size);
        break;
    default:
        break;
    }
    view.processEvents();
}

void ArchiveProgress::ZipProgress(ProgressView &view, int kind, qint64 size, const QString &name) const
{
    apply(view, kind, size, name, Text::Extracting, true);
}

void ArchiveProgress::Zip2Progress(ProgressView &view, int kind, qint64 size, const QString &name) const
{
    apply(view, kind, size, name, Text::Storing, false);
}
