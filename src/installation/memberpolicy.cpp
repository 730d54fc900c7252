#include "installation/memberpolicy.h"

#include "core/fileaccess.h"
#include "core/gamerecords.h"
#include "core/languagetable.h"
#include "installation/missioninstaller.h"
#include "platform/zipcomponent.h"

#include <QStringList>

namespace {

// A name as Windows compares it: without regard to case, and without the dots and
// blanks at its end, which Windows drops ("Mossbarrow.Current." is the marker file).
bool sameWindowsName(QString name, const QString &reserved)
{
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    return FileAccess::nameKey(name) == FileAccess::nameKey(reserved);
}

} // namespace

QString InstallMemberProblem(const QString &memberPath)
{
    const QString general = ZipComponent::unsafeMemberReason(memberPath);
    if (!general.isEmpty())
        return general;
    for (const QChar c : memberPath)
        if (QStringLiteral("*?\"<>|").contains(c))
            return Lang(Text::NameWindowsCharacter).arg(c);
    // Every rule below is about the place the extractor writes to: the normal form, so
    // that "./Mossbarrow.Current", "a/../x" or "ALLSAVES\\x" meet the same rule as the
    // plain name.
    const QStringList parts = FileAccess::normalRelativePath(memberPath).split(u'\\');
    const QString first = parts.first();
    if (parts.size() == 1 && (sameWindowsName(first, QLatin1String(MarkerFileName)) ||
                              sameWindowsName(first, QLatin1String(BackupArchiveName))))
        return Lang(Text::OverwritesMarker);
    if (sameWindowsName(first, QStringLiteral("allsaves")))
        return Lang(Text::OverwritesSavesArchive);
    return QString();
}
