#include "platform/zipmembername.h"

#include "core/fileaccess.h"
#include "core/languagetable.h"

#include <QStringView>

namespace ZipMemberName {

QString normalForm(const QString &memberPath)
{
    return FileAccess::normalRelativePath(memberPath);
}

namespace {

// Windows ignores an extension and trailing blanks after a device name.
bool isDeviceName(QStringView part)
{
    static const char *const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    QStringView base = part;
    const qsizetype dot = base.indexOf(u'.');
    if (dot >= 0)
        base = base.left(dot);
    while (base.endsWith(u' '))
        base.chop(1);
    bool device = false;
    for (const char *dev : devices)
        device = device || base.compare(QLatin1String(dev), Qt::CaseInsensitive) == 0;
    if (base.size() == 4 && (base.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) ||
                             base.startsWith(QLatin1String("LPT"), Qt::CaseInsensitive))) {
        const QChar digit = base[3];
        device = (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
    }
    return device;
}

} // namespace

QString unsafeReason(const QString &memberPath)
{
    if (memberPath.isEmpty())
        return Lang(Text::NameEmpty);
    // C0 controls, DEL and C1 controls alike: none of them belongs in a file name.
    for (const QChar c : memberPath) {
        if (c.category() == QChar::Other_Control)
            return Lang(Text::NameControlCharacter);
    }
    // Where the path starts decides whether it stays below the base folder; everything
    // else is judged on the normal form, the place the extractor writes to.
    if (memberPath.startsWith(u'/') || memberPath.startsWith(u'\\'))
        return Lang(Text::PathAbsolute);
    if (memberPath.size() >= 2 && memberPath[1] == u':' && memberPath[0].unicode() < 0x80 && memberPath[0].isLetter())
        return Lang(Text::PathDriveLetter);
    if (memberPath.contains(u':'))
        return Lang(Text::NameColon);
    const QString normal = normalForm(memberPath);
    if (normal.isEmpty())
        return Lang(Text::NameEmpty);
    qsizetype start = 0;
    while (start <= normal.size()) {
        qsizetype end = start;
        while (end < normal.size() && normal[end] != u'\\')
            ++end;
        const QStringView part = QStringView(normal).mid(start, end - start);
        start = end + 1;
        if (part.size() >= 2 && part.count(u'.') == part.size())
            return Lang(Text::PathLeavesFolder).arg(part);
        if (isDeviceName(part))
            return QStringLiteral("\"%1\" is the name of a device").arg(part);
    }
    return QString();
}

QString key(const QString &memberPath)
{
    QString f = memberPath.toCaseFolded();
    f.replace(u'/', u'\\');
    return f;
}

QString printable(const QString &memberPath)
{
    QString out;
    out.reserve(memberPath.size());
    for (const QChar c : memberPath) {
        if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace ZipMemberName
