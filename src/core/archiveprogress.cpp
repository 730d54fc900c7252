#include "core/archiveprogress.h"

#include "core/languagetable.h"
#include "core/progressview.h"

QString ArchiveProgress::progressprefix;
qint64 ArchiveProgress::expectedTotal = 0;

namespace {

void apply(ProgressView &view, int kind, qint64 size, const QString &name, int verbSlot, bool useExpected)
{
    switch (kind) {
    case 0:
        view.setStatusText(ArchiveProgress::progressprefix + QLatin1Char(' ') + Lang(verbSlot) + QLatin1Char(' ') + name
                           + QLatin1String("..."));
        break;
    case 1:
        view.setProgressPosition(view.progressPosition() + size);
        break;
    case 4:
        view.setProgressMaximum(useExpected && ArchiveProgress::expectedTotal > 0 ? ArchiveProgress::expectedTotal
                                                                                   : size);
        break;
    default:
        break;
    }
    view.processEvents();
}

} // namespace

void ArchiveProgress::ZipProgress(ProgressView &view, int kind, qint64 size, const QString &name)
{
    apply(view, kind, size, name, 18, true);
}

void ArchiveProgress::Zip2Progress(ProgressView &view, int kind, qint64 size, const QString &name)
{
    apply(view, kind, size, name, 19, false);
}
