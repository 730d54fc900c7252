#include "installation/missioninstaller.h"

#include "core/archiveprogress.h"
#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/helpers.h"
#include "core/inifile.h"
#include "core/languagetable.h"
#include "core/programfiles.h"
#include "core/progressview.h"
#include "inspection/crc32.h"
#include "installation/gamedirguard.h"
#include "installation/installplan.h"
#include "installation/memberpolicy.h"
#include "installation/missionflags.h"
#include "installation/mp3convert.h"
#include "platform/folderlock.h"
#include "platform/gamefilepath.h"
#include "platform/messageservice.h"
#include "platform/zipcomponent.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

const QString SavesFolder = QStringLiteral("SAVES");

// The component reports its own errors in message boxes; here every failure becomes one
// error of ours that names what failed, so the component stays quiet meanwhile.
class QuietComponent
{
public:
    explicit QuietComponent(ZipComponent &z) : m_zip(z), m_was(z.reportErrors) { z.reportErrors = false; }
    ~QuietComponent() { m_zip.reportErrors = m_was; }
    QuietComponent(const QuietComponent &) = delete;
    QuietComponent &operator=(const QuietComponent &) = delete;

private:
    ZipComponent &m_zip;
    bool m_was;
};

// Restores the current directory however the backup ends.
class CurrentDirScope
{
public:
    explicit CurrentDirScope(const QString &dir) : m_previous(FileAccess::currentDir())
    {
        if (!FileAccess::setCurrentDir(dir))
            throw IoError(QStringLiteral("Cannot open the game folder %1.").arg(FileAccess::nativePath(dir)));
    }
    ~CurrentDirScope() { FileAccess::setCurrentDir(m_previous); }
    CurrentDirScope(const CurrentDirScope &) = delete;
    CurrentDirScope &operator=(const CurrentDirScope &) = delete;

private:
    QString m_previous;
};

// The expected extraction total is only ever set for one extraction.
class ExpectedTotalScope
{
public:
    explicit ExpectedTotalScope(qint64 total) { ArchiveProgress::expectedTotal = total; }
    ~ExpectedTotalScope() { ArchiveProgress::expectedTotal = 0; }
    ExpectedTotalScope(const ExpectedTotalScope &) = delete;
    ExpectedTotalScope &operator=(const ExpectedTotalScope &) = delete;
};

// While a mission is extracted, the extractor applies the installation's own rules to
// every member it writes, on the same normal form as the checks before.
class MemberPolicyScope
{
public:
    explicit MemberPolicyScope(ZipComponent &z) : m_zip(z) { z.MemberPolicy = InstallMemberProblem; }
    ~MemberPolicyScope() { m_zip.MemberPolicy = nullptr; }
    MemberPolicyScope(const MemberPolicyScope &) = delete;
    MemberPolicyScope &operator=(const MemberPolicyScope &) = delete;

private:
    ZipComponent &m_zip;
};

QString native(const QString &path) { return FileAccess::nativePath(path); }

// Whole megabytes, rounded up, for messages about space.
qint64 megabytes(qint64 bytes) { return (std::max<qint64>(bytes, 0) + 1024 * 1024 - 1) / (1024 * 1024); }

// An mp3 becomes a wav about eleven times its size (128 kbit/s against CD quality).
constexpr qint64 WavPerMp3 = 11;

void setPrefix(const QString &text) { ArchiveProgress::progressprefix = text; }

// A name as it can be shown: control characters become "?".
QString printable(QString s)
{
    for (QChar &c : s)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return s;
}

// Line 2 of the marker file while an installation is under way: it matches no archive,
// so an installation cut short is never taken for a finished one.
const QString IncompleteIdentity = QStringLiteral("incomplete");

// Written and deleted again to learn whether the game folder can be written.
const QString ProbeName = QStringLiteral("mossbarrow.probe");

// Held for a whole installation or removal: no other run changes the folder meanwhile.
// A folder that cannot be opened is not locked; checkGameFolder says what is wrong.
std::unique_ptr<FolderLock> lockGameFolder(const QString &gameDir)
{
    auto lock = std::make_unique<FolderLock>(FileAccess::nativePath(gameDir));
    if (lock->state() == FolderLock::State::Busy)
        throw GameFolderBusyError(QStringLiteral("Another Mossbarrow (the window or a mossbarrow-cli command) is "
                                                 "changing the game folder %1. Try again when it has finished; "
                                                 "nothing was changed.")
                                      .arg(FileAccess::nativePath(gameDir)));
    return lock;
}

QString componentError(const ZipComponent &z)
{
    return z.lastError().isEmpty() ? QStringLiteral("the archive could not be processed") : z.lastError();
}

// A file that must go: read-only files too. False when it is still there afterwards. A
// folder of that name is left alone (folders are only ever removed when empty).
bool deleteFile(const QString &path)
{
    if (FileAccess::removeFile(path) || !FileAccess::exists(path) || FileAccess::dirExists(path))
        return true;
    FileAccess::clearAttributes(path);
    FileAccess::removeFile(path);
    return !FileAccess::exists(path);
}

// Does the folder (or file) that path names have another spelling beside it?
bool hasOtherSpelling(QString path)
{
    while (path.endsWith(u'\\') || path.endsWith(u'/'))
        path.chop(1);
    const QString native = FileAccess::nativePath(path);
    const qsizetype cut = native.lastIndexOf(u'/');
    if (cut < 0)
        return false;
    FileAccess::FolderNames names;
    for (const QString &n : FileAccess::entries(native.left(cut + 1)))
        names.add(n);
    return names.spellings(native.mid(cut + 1)) > 1;
}

QString markerPath(const QString &gameDir) { return gameDir + QLatin1String(MarkerFileName); }

// The installed files a marker file lists, as paths on this system: the program running
// as a Windows program under Wine writes them in their drive form (C:\Games\...).
QStringList markedFiles(const QString &gameDir, const QStringList &markerLines)
{
    QStringList files;
    for (const QString &line : markerLines.mid(2))
        files << PathFromGameFile(gameDir, line);
    return files;
}

QStringList originalMarker() { return {OriginalArchiveName, QStringLiteral("-1")}; }

// Folders that hold listed files, deepest first, each once; the game folder itself and
// anything above it never.
QStringList foldersToPrune(const QStringList &files, const GameDirGuard &guard)
{
    QSet<QString> seen;
    QStringList folders;
    for (const QString &f : files) {
        QString s = f;
        for (;;) {
            const qsizetype cut = std::max(s.lastIndexOf(u'\\'), s.lastIndexOf(u'/'));
            if (cut <= 0)
                break;
            s = s.left(cut);
            // Two spellings are two folders here, each pruned when empty.
            const QString key = QString(s).replace(u'/', u'\\');
            if (seen.contains(key))
                break; // its parents are in the set already
            seen.insert(key);
            if (!guard.contains(s))
                break;
            folders << s;
        }
    }
    std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) {
        const auto depth = [](const QString &s) { return s.count(u'\\') + s.count(u'/'); };
        return depth(a) > depth(b);
    });
    return folders;
}

// What an operation cut short leaves behind: the archive component writes every file
// under a temporary name beside it ("<name>.~mb" and six hexadecimal digits) and every
// archive as "<archive>.<six characters>" before renaming it into place. Only such names
// of files this program writes are removed.
bool isTempOf(const QString &entry, const QString &suffixStart, int suffixLength, QString *base)
{
    const qsizetype at = entry.size() - suffixLength - suffixStart.size();
    if (at <= 0 || entry.mid(at, suffixStart.size()) != suffixStart)
        return false;
    *base = entry.left(at);
    return true;
}

void removeLitter(const QString &gameDir, const QStringList &files, const GameDirGuard &guard)
{
    // By folder, as written (the files themselves are gone: only folders are resolved).
    QHash<QString, QSet<QString>> namesByFolder;
    for (const QString &f : files) {
        if (!guard.contains(f))
            continue;
        const qsizetype cut = std::max(f.lastIndexOf(u'\\'), f.lastIndexOf(u'/'));
        namesByFolder[f.left(cut + 1)].insert(f.mid(cut + 1).toLower());
    }
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{6}$"));
    for (auto it = namesByFolder.constBegin(); it != namesByFolder.constEnd(); ++it) {
        for (const QString &entry : FileAccess::entries(it.key(), QStringLiteral("*.~mb*"), FileAccess::Files)) {
            QString base;
            if (isTempOf(entry, QStringLiteral(".~mb"), 6, &base) && hex.match(entry.right(6)).hasMatch()
                && it->contains(base.toLower()))
                FileAccess::removeFile(it.key() + entry);
        }
    }
    const struct
    {
        QString folder;
        QString pattern;
    } archives[] = {{gameDir, QLatin1String(BackupArchiveName) + QStringLiteral(".*")},
                    {gameDir + QStringLiteral("allsaves\\"), QStringLiteral("*_saves.zip.*")},
                    {gameDir, QLatin1String(MarkerFileName) + QStringLiteral(".*")},
                    {gameDir, ProbeName + QStringLiteral(".*")}};
    for (const auto &a : archives) {
        for (const QString &entry : FileAccess::entries(a.folder, a.pattern, FileAccess::Files)) {
            const qsizetype dot = entry.lastIndexOf(u'.');
            if (entry.size() - dot - 1 == 6)
                FileAccess::removeFile(a.folder + entry);
        }
    }
}

} // namespace

bool IsInstallationComplete(const thiefdata &record)
{
    if (record.installedIdentity == IncompleteIdentity)
        return false;
    // Without a mission no backup archive (or half of one) is left in the game folder.
    return record.installedArchive != OriginalArchiveName || record.gameDir.isEmpty()
           || FileAccess::entries(record.gameDir, QLatin1String(BackupArchiveName) + u'*').isEmpty();
}

QString SavesName(const QString &archivePath)
{
    QString name = TrimBlanks(ExtractFileName(archivePath));
    if (ExtractFileExt(archivePath).toUpper() == QLatin1String(".ZIP"))
        name.chop(4);
    return name;
}

QString SavesArchivePath(const QString &gameDir, const QString &archivePath)
{
    return gameDir + QStringLiteral("allsaves\\") + SavesName(archivePath) + QStringLiteral("_saves.zip");
}

MissionInstaller::MissionInstaller(ZipComponent &zip, ZipComponent &zip2, ProgressView &progress)
    : m_zip(zip), m_zip2(zip2), m_progress(progress)
{
}

void MissionInstaller::finishProgress()
{
    m_progress.setProgressVisible(false);
    m_progress.setStatusText(QString());
    m_progress.processEvents();
}

void MissionInstaller::checkGameFolder(const QString &gameDir)
{
    if (gameDir.isEmpty())
        throw MbError(QStringLiteral("No game folder is set for this game."));
    if (!FileAccess::dirExists(gameDir))
        throw IoError(QStringLiteral("The game folder %1 does not exist.").arg(native(gameDir)));
    // Everything that follows writes into the game folder: find out now, before anything
    // is changed, whether it can be written at all.
    const QString probe = gameDir + ProbeName;
    try {
        FileAccess::writeFileAtomic(probe, QByteArray("probe"));
    } catch (const MbError &e) {
        throw IoError(QStringLiteral("The game folder %1 cannot be written; nothing was changed.\n%2")
                          .arg(native(gameDir), e.text()));
    }
    FileAccess::removeFile(probe);
}

void MissionInstaller::checkArchiveReadable(ZipComponent &component, const QString &path, const QString &what,
                                            bool membersInside)
{
    if (!FileAccess::fileExists(path))
        return;
    QuietComponent quiet(component);
    component.setZipFileName(path);
    if (!component.lastError().isEmpty())
        throw IoError(QStringLiteral("The %1 %2 cannot be read; nothing was changed.\n%3")
                          .arg(what, native(path), component.lastError()));
    if (!membersInside)
        return;
    for (const ZipMember &m : component.members()) {
        const QString why = ZipComponent::unsafeMemberReason(m.path);
        if (!why.isEmpty())
            throw UnsafePathError(QStringLiteral("The %1 %2 holds the entry \"%3\", which cannot be restored safely: %4. "
                                                 "Nothing was changed.")
                                      .arg(what, native(path), m.path, why));
    }
}

InstallPlanInput MissionInstaller::planInput(const InstallRequest &r) const
{
    const int l = ChooseLanguage(r.record.gameLanguage, r.languageItems, r.selectedLanguage);
    InstallPlanInput in;
    in.gameDir = r.record.gameDir;
    in.members = m_zip.members();
    in.languageName = (!r.languageItems.isEmpty() && l >= 1 && l <= 4) ? GameLanguageNames[size_t(l)] : QString();
    in.misfile = r.misfile;
    in.missnumber = r.missnumber;
    in.hasmissflag = r.hasmissflag;
    return in;
}

void MissionInstaller::checkInsideGameFolder(const InstallPlan &plan, const QString &gameDir, bool beforeAnything)
{
    const GameDirGuard guard(gameDir);
    for (const QString &f : plan.fileLines) {
        if (guard.contains(f))
            continue;
        if (beforeAnything)
            throw UnsafePathError(QStringLiteral("The mission would write %1, outside the game folder %2; nothing "
                                                 "was changed.")
                                      .arg(native(f), native(gameDir)));
        throw UnsafePathError(QStringLiteral("The mission would write %1, outside the game folder %2; nothing more "
                                             "was changed.")
                                  .arg(native(f), native(gameDir)));
    }
}

void MissionInstaller::checkBeforeRemoval(const InstallRequest &r)
{
    const QString dir = r.record.gameDir;
    const GameDirGuard guard(dir);

    // What the removal of the mission installed now takes away and brings back.
    QStringList removed;
    qint64 freed = 0;
    const QString marker = markerPath(dir);
    if (FileAccess::fileExists(marker)) {
        for (const QString &f : markedFiles(dir, FileAccess::readTextLines(marker))) {
            if (!f.startsWith(dir) || !guard.contains(f))
                continue;
            removed << f.mid(dir.size());
            freed += std::max<qint64>(0, FileAccess::fileSize(f));
        }
    }
    for (const QString &name : FileAccess::entries(dir + SavesFolder, QStringLiteral("*.sav"), FileAccess::Files))
        removed << SavesFolder + u'\\' + name;
    QStringList restored;
    qint64 restoredBytes = 0;
    qint64 savesBytes = 0;
    {
        QuietComponent quiet(m_zip2);
        const QString savesArchive = SavesArchivePath(dir, r.archivePath);
        if (FileAccess::fileExists(savesArchive)) {
            m_zip2.setZipFileName(savesArchive);
            for (const ZipMember &m : m_zip2.members())
                savesBytes += m.size;
        }
        const QString backup = dir + QLatin1String(BackupArchiveName);
        if (FileAccess::fileExists(backup)) {
            m_zip2.setZipFileName(backup);
            for (const ZipMember &m : m_zip2.members()) {
                restored << m.path;
                restoredBytes += m.size;
            }
            freed += std::max<qint64>(0, FileAccess::fileSize(backup));
        }
    }

    // The installation planned on the game folder as the removal will leave it: whatever
    // refuses it refuses it now, while nothing has changed.
    const GameFolderOnDisk now(dir);
    const GameFolderAfterRemoval after(dir, now, removed, restored);
    InstallPlan plan;
    try {
        plan = PlanInstallation(planInput(r), after);
    } catch (const MbError &e) {
        throw MbError(e.text() + QStringLiteral(" Nothing was changed."));
    }
    checkInsideGameFolder(plan, dir, true);
    {
        QuietComponent quiet(m_zip);
        MemberPolicyScope policy(m_zip);
        m_zip.FSpecArgs = plan.extractList;
        m_zip.ExtrBaseDir = dir;
        const QString why = m_zip.CheckExtraction();
        if (!why.isEmpty())
            throw IoError(QStringLiteral("The mission archive %1 cannot be installed; nothing was changed.\n%2")
                              .arg(native(r.archivePath), why));
    }

    // Room for the mission and for the backup of the game files it replaces (a fair
    // estimate: the backup is compressed, and removal frees and restores files first).
    qint64 need = plan.expectedTotal + plan.mp3Total * (WavPerMp3 - 1) + savesBytes;
    for (const QString &rel : plan.backupList)
        need += std::max<qint64>(0, FileAccess::fileSize(dir + rel));
    const qint64 free = FileAccess::freeSpace(dir);
    if (free < 0)
        return; // the system cannot tell: the writes themselves will find out
    const qint64 available = std::max<qint64>(0, free + freed - restoredBytes);
    if (need > available)
        throw IoError(QStringLiteral("The game folder %1 has not enough free space for the mission %2: it needs about "
                                     "%3 MB and about %4 MB are free. Nothing was changed.")
                          .arg(native(dir), native(r.archivePath))
                          .arg(megabytes(need))
                          .arg(megabytes(available)));
}

bool MissionInstaller::isInstalled(const InstallRequest &r) const
{
    // The Original row names no file: it is installed when no mission is, and no backup
    // archive (or half of one) is left from an installation or removal cut short.
    if (r.archivePath == OriginalArchiveName)
        return r.record.installedArchive == OriginalArchiveName && IsInstallationComplete(r.record)
               && FileAccess::entries(r.record.gameDir, QLatin1String(MarkerFileName) + QStringLiteral(".*")).isEmpty()
               && FileAccess::entries(r.record.gameDir, ProbeName + u'*').isEmpty();
    return IsInstalledArchive(r.archivePath, r.record);
}

void MissionInstaller::RemoveInstalledMission(const thiefdata &record, int compressionLevel)
{
    const QString dir = WithTrailingBackslash(record.gameDir);
    const auto lock = lockGameFolder(dir);
    checkGameFolder(dir);
    const GameDirGuard guard(dir);

    m_progress.setStatusText(Lang(26));
    m_progress.processEvents();
    const QString remembered = m_zip.zipFileName();

    // Everything that removal reads is checked before anything is changed.
    const QString marker = markerPath(dir);
    const bool hasMarker = FileAccess::fileExists(marker);
    const QStringList markerLines = hasMarker ? FileAccess::readTextLines(marker) : QStringList();
    // The marker file on disk is the truth about what is installed; the record follows
    // it and may be stale.
    const QString installed = hasMarker ? markerLines.value(0) : OriginalArchiveName;
    const QString savesArchive = SavesArchivePath(dir, installed.isEmpty() ? OriginalArchiveName : installed);
    const QString backup = dir + QLatin1String(BackupArchiveName);
    checkArchiveReadable(m_zip2, savesArchive, QStringLiteral("saves archive"), false);
    checkArchiveReadable(m_zip, backup, QStringLiteral("backup archive"), true);
    const QList<ZipMember> backupMembers = FileAccess::fileExists(backup) ? m_zip.members() : QList<ZipMember>();
    QList<ZipMember> savedMembers;

    // While the mission is half removed the marker must not pass for a finished
    // installation: selecting the mission (or the Original row) again then does the
    // whole work anew. Without a mission the game's own saves are about to leave SAVES,
    // so the Original row is no longer complete either.
    QStringList underWay = markerLines;
    if (underWay.isEmpty() || underWay.value(0) == OriginalArchiveName)
        underWay = QStringList{OriginalArchiveName, IncompleteIdentity};
    while (underWay.size() < 2)
        underWay << QString();
    underWay[1] = IncompleteIdentity;
    if (underWay != markerLines)
        FileAccess::writeTextLinesAtomic(marker, underWay);

    // Saves of the mission into its saves archive, before anything in SAVES is deleted:
    // a mission that ships a save file lists it among its files, and the player may have
    // saved over it since.
    setPrefix(Lang(24));
    m_progress.setProgressPosition(0);
    m_progress.setProgressVisible(true);
    FileAccess::makeDir(dir + QStringLiteral("allsaves"));
    {
        QuietComponent quiet(m_zip2);
        m_zip2.setZipFileName(savesArchive);
        const QString saves = dir + SavesFolder + u'\\';
        if (FileAccess::fileExists(savesArchive)) {
            // A save restored from the archive and not played since is there already.
            for (const ZipMember &m : m_zip2.members()) {
                if (m.path.contains(u'\\') || m.path.contains(u'/') || m.path == QLatin1String(".."))
                    continue;
                const QString f = saves + m.path;
                if (FileAccess::dosDateTime(f) == qint64(m.dosDateTime) && FileAccess::fileSize(f) == m.size)
                    FileAccess::removeFile(f);
            }
        }
        QStringList toStore;
        for (const QString &name : FileAccess::entries(saves, QStringLiteral("*.sav"), FileAccess::Files))
            toStore << native(saves + name);
        if (!toStore.isEmpty()) {
            m_zip2.FSpecArgs = toStore;
            m_zip2.AddOptions = ZipComponent::AddMove;
            m_zip2.AddCompLevel = compressionLevel;
            const int stored = m_zip2.Add();
            if (stored < toStore.size() || !m_zip2.lastError().isEmpty())
                throw IoError(QStringLiteral("Cannot store the saved games in %1; they stay in %2.\n%3")
                                  .arg(native(savesArchive), native(saves), componentError(m_zip2)));
        }
    }
    savedMembers = m_zip2.members();
    finishProgress();

    // Files of the mission. Lines that do not name a file inside this game folder are
    // never acted upon, whatever the marker file says.
    const QStringList files = markedFiles(dir, markerLines);
    QStringList inside;
    for (const QString &f : files)
        if (guard.contains(f))
            inside << f;
    for (const QString &f : inside)
        if (!deleteFile(f))
            throw IoError(QStringLiteral("Cannot delete %1, a file of the installed mission %2. Close any program "
                                         "that uses it and try again.")
                              .arg(native(f), installed));

    // Game files the mission had replaced.
    const bool hasBackup = FileAccess::fileExists(backup);
    if (hasBackup) {
        QuietComponent quiet(m_zip);
        m_zip.setZipFileName(backup);
        m_progress.setProgressPosition(0);
        m_progress.setProgressVisible(true);
        setPrefix(Lang(27));
        m_progress.processEvents();
        m_zip.FSpecArgs = QStringList{QStringLiteral("*.*")};
        m_zip.ExtrBaseDir = dir;
        // The archive holds each game file under its spelling on disk: it goes back to
        // exactly that name, also where another spelling of it stands beside it.
        const int options = m_zip.ExtrOptions;
        m_zip.ExtrOptions = ZipComponent::ExtrDirNames | ZipComponent::ExtrOverWrite | ZipComponent::ExtrExactNames;
        const int restored = m_zip.Extract();
        m_zip.ExtrOptions = options;
        finishProgress();
        if (restored < m_zip.count() || !m_zip.lastError().isEmpty())
            throw IoError(QStringLiteral("Cannot restore the game files from the backup archive %1; it is kept.\n%2")
                              .arg(native(backup), componentError(m_zip)));
    }
    // Leftovers of an installation or a restore that was cut short.
    QStringList written = inside;
    for (const ZipMember &m : backupMembers)
        written << dir + m.path;
    for (const ZipMember &m : savedMembers)
        written << dir + SavesFolder + u'\\' + m.path;
    removeLitter(dir, written, guard);
    // Folders are pruned only once the game's own files are back: a folder emptied by the
    // deletions may be the one they return to, and removing it first would send them to
    // another spelling of it.
    for (const QString &folder : foldersToPrune(inside, guard))
        if (guard.containsFolder(folder))
            FileAccess::removeEmptyDir(folder);

    // From here on the game files are in their original state; the marker says so
    // before the backup goes, so that removing again never deletes a restored game file.
    // The Original row is complete only once its saves are back in SAVES.
    FileAccess::writeTextLinesAtomic(marker, QStringList{OriginalArchiveName, IncompleteIdentity});
    if (hasBackup && !deleteFile(backup))
        throw IoError(QStringLiteral("Cannot delete the backup archive %1 after restoring it.").arg(native(backup)));

    {
        QuietComponent quiet(m_zip);
        m_zip.setZipFileName(remembered);
    }
}

void MissionInstaller::restoreSaves(const QString &gameDir, const QString &archivePath)
{
    const QString savesArchive = SavesArchivePath(gameDir, archivePath);
    QuietComponent quiet(m_zip);
    m_zip.setZipFileName(savesArchive);
    if (!FileAccess::fileExists(savesArchive))
        return;
    m_progress.setProgressPosition(0);
    m_progress.setProgressVisible(true);
    setPrefix(Lang(23) + u':');
    m_progress.processEvents();
    m_zip.FSpecArgs = QStringList{QStringLiteral("*.*")};
    m_zip.ExtrBaseDir = gameDir + SavesFolder;
    const int restored = m_zip.Extract();
    m_zip.ExtrBaseDir = gameDir;
    finishProgress();
    if (restored < m_zip.count() || !m_zip.lastError().isEmpty())
        throw IoError(QStringLiteral("Cannot restore the saved games from %1.\n%2")
                          .arg(native(savesArchive), componentError(m_zip)));
}

void MissionInstaller::moveLegacySaves(const QString &gameDir, const QString &archivePath, InstallResult &result)
{
    const QString legacy = archivePath + SavesFolder;
    if (!FileAccess::dirExists(legacy))
        return;
    m_progress.setStatusText(Lang(23) + QStringLiteral("..."));
    m_progress.processEvents();
    const QString saves = gameDir + SavesFolder + u'\\';
    FileAccess::makeDir(gameDir + SavesFolder);
    QStringList kept;
    for (const QString &name : FileAccess::entries(legacy, QStringLiteral("*"), FileAccess::AllEntries))
        if (!FileAccess::moveEntry(legacy + u'/' + name, saves + name))
            kept << name;
    // An entry whose name SAVES holds already stays where it is: a save is never
    // overwritten, and the folder is kept for the player to sort out.
    if (!FileAccess::removeEmptyDir(legacy) || !kept.isEmpty()) {
        const QString text = QStringLiteral("The old saves folder %1 was kept: %2 could not be moved into %3 (an entry "
                                            "of the same name is there already, or it is in use).")
                                 .arg(native(legacy), kept.isEmpty() ? QStringLiteral("an entry") : kept.join(QStringLiteral(", ")),
                                      native(saves));
        result.warnings << text;
    }
    m_progress.setStatusText(QString());
}

InstallResult MissionInstaller::InstallAndLaunch(const InstallRequest &request)
{
    InstallResult result;
    if (request.game != 1 && request.game != 2)
        throw MbError(QStringLiteral("Select a mission or an Original row first."));
    InstallRequest r = request;
    r.record.gameDir = WithTrailingBackslash(r.record.gameDir);
    const QString dir = r.record.gameDir;
    IniFile *settings = r.settings;
    if (!settings && ProgramFilesOpen())
        settings = &settingsFile();
    if (settings && !r.lastSelection.isNull())
        settings->WriteString(QStringLiteral("options"), QStringLiteral("last selection"), r.lastSelection);

    const bool original = r.archivePath == OriginalArchiveName;
    auto launch = [&]() {
        if (r.installonly)
            return;
        result.launchAttempted = true;
        result.launch = LaunchGameOrEditor(
            {dir, r.misfile, r.editormode, original, r.missionSection, settings});
    };

    if (dir.isEmpty())
        throw MbError(QStringLiteral("No game folder is set for Thief %1.").arg(r.game));
    // From the first look at what is installed to the game's start (the editor's files).
    const auto lock = lockGameFolder(dir);
    if (isInstalled(r)) {
        result.alreadyInstalled = true;
        result.installed = true;
        launch();
        return result;
    }

    // Nothing is removed or written before the whole archive has been checked.
    checkGameFolder(dir);
    if (!original) {
        if (!FileAccess::fileExists(r.archivePath))
            throw IoError(QStringLiteral("The mission archive %1 does not exist any more; nothing was changed.")
                              .arg(native(r.archivePath)));
        QuietComponent quiet(m_zip);
        m_zip.setZipFileName(r.archivePath);
        if (!m_zip.lastError().isEmpty())
            throw IoError(QStringLiteral("The mission archive %1 cannot be read; nothing was changed.\n%2")
                              .arg(native(r.archivePath), m_zip.lastError()));
        for (const ZipMember &m : m_zip.members()) {
            const QString why = InstallMemberProblem(m.path);
            if (!why.isEmpty())
                throw UnsafePathError(QStringLiteral("The mission archive %1 holds the file \"%2\", which cannot be "
                                                     "installed: %3. Nothing was changed.")
                                          .arg(native(r.archivePath), printable(m.path), why));
        }
    }
    checkArchiveReadable(m_zip2, SavesArchivePath(dir, r.archivePath), QStringLiteral("saves archive"), true);
    if (!original)
        checkBeforeRemoval(r);
    // The editor script must be writable in the editor's code page before the game
    // folder changes.
    if (r.editormode && !r.installonly && !original)
        EditorScriptBytes(dir, r.misfile);

    RemoveInstalledMission(r.record, r.compressionLevel);

    const QString marker = markerPath(dir);
    if (original) {
        FileAccess::makeDir(dir + SavesFolder);
        restoreSaves(dir, r.archivePath);
        result.markerLines = originalMarker();
        FileAccess::writeTextLinesAtomic(marker, result.markerLines);
        {
            QuietComponent quiet(m_zip);
            m_zip.setZipFileName(r.archivePath);
        }
        result.installed = true;
        launch();
        return result;
    }

    {
        QuietComponent quiet(m_zip);
        m_zip.setZipFileName(r.archivePath);
        if (!m_zip.lastError().isEmpty())
            throw IoError(QStringLiteral("The mission archive %1 cannot be read.\n%2")
                              .arg(native(r.archivePath), m_zip.lastError()));
    }

    // The lists of this installation, on the game folder as the removal left it.
    const GameFolderOnDisk folder(dir);
    const InstallPlan plan = PlanInstallation(planInput(r), folder);
    checkInsideGameFolder(plan, dir, false);

    m_progress.setProgressPosition(0);
    m_progress.setProgressVisible(true);

    // Game files the mission replaces go into the backup archive; each is deleted only
    // once the archive holding it is closed.
    if (!plan.backupList.isEmpty()) {
        QuietComponent quiet(m_zip2);
        const QString backup = dir + QLatin1String(BackupArchiveName);
        m_zip2.setZipFileName(backup);
        m_zip2.AddOptions = ZipComponent::AddDirNames | ZipComponent::AddMove;
        m_zip2.AddCompLevel = r.compressionLevel;
        setPrefix(Lang(28));
        m_zip2.FSpecArgs = plan.backupList;
        int stored = 0;
        {
            CurrentDirScope cd(dir);
            stored = m_zip2.Add();
        }
        if (stored < plan.backupList.size() || !m_zip2.lastError().isEmpty())
            throw IoError(QStringLiteral("Cannot back up the game files into %1; the mission was not installed and "
                                         "the game files are untouched.\n%2")
                              .arg(native(backup), componentError(m_zip2)));
        // The archive must really hold every file before the mission may overwrite it,
        // each under its own spelling.
        m_zip2.setZipFileName(backup);
        QSet<QString> held;
        for (const ZipMember &m : m_zip2.members())
            held.insert(QString(m.path).replace(u'/', u'\\'));
        for (const QString &rel : plan.backupList) {
            if (!held.contains(QString(rel).replace(u'/', u'\\')))
                throw IoError(QStringLiteral("The backup archive %1 does not hold %2; the mission was not installed.")
                                  .arg(native(backup), rel));
            if (FileAccess::exists(dir + rel) && !deleteFile(dir + rel))
                throw IoError(QStringLiteral("Cannot replace the game file %1 (it is kept, and saved in %2); the "
                                             "mission was not installed.")
                                  .arg(native(dir + rel), native(backup)));
        }
        result.backedUp = plan.backupList;
    }

    // Every file the mission can leave behind is recorded, whole, before the first one
    // is written.
    result.markerLines = QStringList{r.archivePath, IncompleteIdentity} + plan.fileLines;
    FileAccess::writeTextLinesAtomic(marker, result.markerLines);

    {
        QuietComponent quiet(m_zip);
        MemberPolicyScope policy(m_zip);
        m_zip.setZipFileName(r.archivePath);
        m_progress.setProgressPosition(0);
        m_progress.setProgressVisible(true);
        setPrefix(Lang(1));
        m_zip.FSpecArgs = plan.extractList;
        m_zip.ExtrBaseDir = dir;
        int written = 0;
        {
            ExpectedTotalScope total(plan.expectedTotal);
            written = m_zip.Extract();
        }
        if (written < plan.extractList.size() || !m_zip.lastError().isEmpty())
            throw IoError(QStringLiteral("Cannot extract the mission %1 into %2. Choose the Original row to put the "
                                         "game back as it was.\n%3")
                              .arg(native(r.archivePath), native(dir), componentError(m_zip)));
    }

    // The player's saves of this mission come back after its files: a save file the
    // mission ships never overwrites the player's own save in that slot.
    FileAccess::makeDir(dir + SavesFolder);
    restoreSaves(dir, r.archivePath);
    moveLegacySaves(dir, r.archivePath, result);
    {
        // Zip names the selected archive again, as the window expects of it.
        QuietComponent quiet(m_zip);
        m_zip.setZipFileName(r.archivePath);
    }

    for (const LanguageMove &mv : plan.moves) {
        if (!FileAccess::fileExists(mv.from))
            continue;
        if (FileAccess::exists(mv.to) && !deleteFile(mv.to))
            throw IoError(QStringLiteral("Cannot replace %1 with the mission's %2.").arg(native(mv.to), native(mv.from)));
        // The language folder may hold folders of its own that the game does not have yet.
        FileAccess::makePath(ExtractFilePath(mv.to));
        if (!FileAccess::moveEntry(mv.from, mv.to))
            throw IoError(QStringLiteral("Cannot move %1 to %2.").arg(native(mv.from), native(mv.to)));
        // A folder with another spelling beside it stays: without it the marker's and the
        // backup's names for it would mean that other folder.
        const QString emptied = ExtractFilePath(mv.from);
        if (!hasOtherSpelling(emptied))
            FileAccess::removeEmptyDir(emptied);
    }

    if (!plan.mp3List.isEmpty()) {
        m_progress.setProgressPosition(0);
        m_progress.setProgressMaximum(plan.mp3Total);
        ConvertMp3ToWav(plan.mp3List, m_progress, r.programDir.isEmpty() ? ProgramDir() : r.programDir);
    }

    if (plan.writeFlagFile) {
        // A game without a strings folder of its own gets one: the folder holds nothing
        // but the flag file and goes again with it.
        FileAccess::makeDir(dir + QStringLiteral("strings"));
        WriteMissionFlags(dir + QStringLiteral("strings\\missflag.str"), quint8(plan.flagNumber), r.game);
        if (!plan.numberedCopy.isEmpty() && !r.misfile.isEmpty() && FileAccess::fileExists(dir + r.misfile)
            && !FileAccess::copyFile(dir + r.misfile, plan.numberedCopy, true))
            throw IoError(QStringLiteral("Cannot copy the mission file %1 to %2.")
                              .arg(native(dir + r.misfile), native(plan.numberedCopy)));
    }
    finishProgress();
    result.markerLines[1] = QString::number(FileSizeOf(r.archivePath));
    FileAccess::writeTextLinesAtomic(marker, result.markerLines);
    result.installed = true;
    result.installedFiles = plan.installedFiles;

    for (const QString &w : result.warnings)
        ShowMessage(w, MsgIcon::Warning);
    launch();
    return result;
}
