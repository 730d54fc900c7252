#include "installation/memberpolicy.h"

#include "core/gamerecords.h"
#include "platform/zipcomponent.h"

#include <QStringList>

QString InstallMemberProblem(const QString &memberPath)
{
    const QString general = ZipComponent::unsafeMemberReason(memberPath);
    if (!general.isEmpty())
        return general;
    for (const QChar c : memberPath)
        if (QStringLiteral("*?\"<>|").contains(c))
            return QStringLiteral("the name holds the character %1, which no Windows file name can hold").arg(c);
    QString p = memberPath;
    p.replace(u'/', u'\\');
    const QStringList parts = p.split(u'\\', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("the name is empty");
    const QString first = parts.first();
    if (parts.size() == 1
        && (first.compare(QLatin1String(MarkerFileName), Qt::CaseInsensitive) == 0
            || first.compare(QLatin1String("mossbarrow_backup.zip"), Qt::CaseInsensitive) == 0))
        return QStringLiteral("it would overwrite the program's own record of the game folder");
    if (first.compare(QLatin1String("allsaves"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("it would overwrite the program's archive of saved games");
    return QString();
}
