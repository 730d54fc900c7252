/*
 * Turns paths and other texts into the bytes a game file holds. Every writer first calls
 * refuseUnencodable, which throws before any encoding when the current code page cannot hold a
 * character. Outside Windows, paths are first translated to their drive form through the Wine
 * prefix of gameDir. PathFromGameFile reverses that translation when reading.
 */
#include "platform/gamefilepath.h"

#include "core/errors.h"
#include "core/languageslots.h"
#include "core/languagetable.h"
#include "platform/gamecodepage.h"
#include "platform/wineprefix.h"

#include <QDir>

namespace {

void refuseUnencodable(const QString &text, const QString &fileName, const QString &shownPath)
{
    const GameCodePage codePage = GameCodePage::current();
    const QString missing = codePage.unencodable(text);
    if (missing.isEmpty())
        return;
    // Lists each character on its own, so the message names them as "é", "ß".
    QStringList each;
    for (const char32_t c : missing.toUcs4())
        each << QString::fromUcs4(&c, 1);
    throw UnencodableTextError(Lang(Text::UnencodablePath)
                                   .arg(fileName, QString::fromLatin1(codePage.name()),
                                        QStringLiteral("\"") + each.join(QStringLiteral("\", \"")) + u'"', shownPath));
}

} // namespace

GameFilePath PathForGameFile(const QString &gameDir, const QString &path, const QString &fileName)
{
    GameFilePath out;
#ifdef Q_OS_WIN
    Q_UNUSED(gameDir);
    out.text = QDir::toNativeSeparators(path);
#else
    const WinePrefix prefix = WinePrefix::forFolder(gameDir);
    const WindowsPath windows = prefix.toWindows(path);
    out.text = windows.text;
    // An unreachable path keeps the text toWindows produced, and only the warning is added.
    if (!windows.reachable)
        out.warning = Lang(Text::UnreachablePath).arg(QDir::toNativeSeparators(path), prefix.root());
#endif
    // The check runs on the translated text, but the message shows the original native path.
    refuseUnencodable(out.text, fileName, QDir::toNativeSeparators(path));
    out.bytes = GameCodePage::current().encode(out.text);
    return out;
}

QByteArray TextForGameFile(const QString &text, const QString &fileName, const QString &shownPath)
{
    refuseUnencodable(text, fileName, shownPath);
    return GameCodePage::current().encode(text);
}

QString PathFromGameFile(const QString &gameDir, const QString &written)
{
#ifdef Q_OS_WIN
    Q_UNUSED(gameDir);
    return written;
#else
    // A leading '/' means the path was already written in Unix form.
    if (written.startsWith(u'/'))
        return written;
    return WinePrefix::forFolder(gameDir).toUnix(written);
#endif
}
