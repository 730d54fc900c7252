#include "setup/relocatethief1resources.h"

#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/helpers.h"
#include "core/languagetable.h"
#include "platform/folderlock.h"
#include "platform/gamefilepath.h"
#include "platform/messageservice.h"

#include <QList>

QByteArray RelocatedInstallCfg(const QByteArray &installCfg, const QByteArray &firstPlace)
{
    static const QByteArray key("resname_base");

    QList<QByteArray> lines = installCfg.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast(); // the last line's own line end, not an empty line after it

    QByteArray out;
    out.reserve(installCfg.size() + lines.size() + firstPlace.size() + 16);
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.contains(key)) {
            // A line without "+" names no further places: the new folder stands alone.
            const qsizetype plus = line.indexOf('+');
            out += key + ' ' + firstPlace;
            if (plus >= 0)
                out += line.mid(plus);
        } else {
            out += line;
        }
        out += "\r\n";
    }
    return out;
}

void RelocateThief1Resources(const QString &thief1Dir, const BusyCursorFactory &busyCursor)
{
    // Without a directory every name below would point into the process's current one.
    if (thief1Dir.isEmpty())
        return;
    const QString question = Lang(Text::CrfsFolderMissing) + QLatin1Char('\n') + Lang(Text::CrfsMoveQuestion);
    if (ShowMessage(question, MsgIcon::Warning, MsgButtons::YesNo) != MsgAnswer::Yes)
        return;

    const std::shared_ptr<void> busy = busyCursor ? busyCursor() : nullptr;

    const QString d = WithTrailingBackslash(thief1Dir);
    // No installation may change the game folder while its resources move.
    const FolderLock lock(FileAccess::nativePath(d));
    if (lock.state() == FolderLock::State::Busy)
        throw GameFolderBusyError(Lang(Text::GameFolderBusy).arg(FileAccess::nativePath(d)));
    const QString installCfg = d + QStringLiteral("install.cfg");
    const QString oldInstallCfg = d + QStringLiteral("OLDinstall.cfg");
    const QString crfs = d + QStringLiteral("crfs");
    // The folder as the game finds it, in the code page it reads install.cfg in; a path
    // that code page cannot hold is refused here, before anything changes.
    const GameFilePath firstPlace = PathForGameFile(d, crfs, QStringLiteral("install.cfg"));

    // The copy is the player's way back and the source of the rewrite: without it,
    // nothing is touched.
    if (!FileAccess::copyFile(installCfg, oldInstallCfg, true))
        throw IoError(Lang(Text::InstallCfgNotCopied)
                          .arg(FileAccess::nativePath(installCfg), FileAccess::nativePath(oldInstallCfg)));
    const QByteArray rewritten = RelocatedInstallCfg(FileAccess::readFile(oldInstallCfg), firstPlace.bytes);

    const bool crfsWasThere = FileAccess::dirExists(crfs);
    FileAccess::makeDir(crfs); // a failure shows itself in the moves below, which are skipped
    try {
        FileAccess::writeFileAtomic(installCfg, rewritten);
    } catch (const IoError &) {
        // Leave no empty "crfs" behind, so the move is offered again next time.
        if (!crfsWasThere)
            FileAccess::removeEmptyDir(crfs);
        throw;
    }

    const QString target = WithTrailingBackslash(crfs);
    for (const QString &name : FileAccess::entries(d, QStringLiteral("*.crf"))) {
        // moveEntry never replaces an existing entry, so a file already in "crfs" stays.
        FileAccess::moveEntry(d + name, target + name);
    }
    if (!firstPlace.warning.isEmpty())
        ShowMessage(firstPlace.warning, MsgIcon::Warning);
}
