#include "installation/missioninstaller.h"

#include "core/archiveprogress.h"
#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/languagetable.h"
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
#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

const QString SavesFolder = QStringLiteral("SAVES");

// Restores the current directory however the backup ends.
class CurrentDirScope
{
public:
    explicit CurrentDirScope(const QString &dir) : m_previous(FileAccess::currentDir())
    {
        if (!FileAccess::setCurrentDir(dir))
            throw IoError(Lang(Text::GameFolderUnopenable).arg(FileAccess::nativePath(dir)));
    }
    ~CurrentDirScope() { FileAccess::setCurrentDir(m_previous); }
    CurrentDirScope(const CurrentDirScope &) = delete;
    CurrentDirScope &operator=(const CurrentDirScope &) = delete;

private:
    QString m_previous;
};

// The installation's own rules for every member the extractor writes, on the same normal
// form as the checks before.
using MemberRules = std::function<QString(const QString &)>;

QString native(const QString &path)
{
    return FileAccess::nativePath(path);
}

// Whole megabytes, rounded up, for messages about space.
qint64 megabytes(qint64 bytes)
{
    return (std::max<qint64>(bytes, 0) + 1024 * 1024 - 1) / (1024 * 1024);
}

// An mp3 becomes a wav about eleven times its size (128 kbit/s against CD quality).
constexpr qint64 WavPerMp3 = 11;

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
        throw GameFolderBusyError(Lang(Text::GameFolderBusy).arg(FileAccess::nativePath(gameDir)));
    return lock;
}

QString componentError(const ZipComponent &z)
{
    return z.lastError().isEmpty() ? Lang(Text::ReasonNotProcessed) : z.lastError();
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

QString markerPath(const QString &gameDir)
{
    return gameDir + QLatin1String(MarkerFileName);
}

// The installed files a marker file lists, as paths on this system: the program running
// as a Windows program under Wine writes them in their drive form (C:\Games\...).
QStringList markedFiles(const QString &gameDir, const QStringList &markerLines)
{
    QStringList files;
    for (const QString &line : markerLines.mid(2))
        files << PathFromGameFile(gameDir, line);
    return files;
}

QStringList originalMarker()
{
    return {OriginalArchiveName, QStringLiteral("-1")};
}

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
            if (isTempOf(entry, QStringLiteral(".~mb"), 6, &base) && hex.match(entry.right(6)).hasMatch() &&
                it->contains(base.toLower()))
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
    return record.installedArchive != OriginalArchiveName || record.gameDir.isEmpty() ||
           FileAccess::entries(record.gameDir, QLatin1String(BackupArchiveName) + u'*').isEmpty();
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

MissionInstaller::MissionInstaller(ZipComponent &zip, ZipComponent &zip2, ProgressView &progress,
                                   ArchiveProgress &archiveProgress)
    : m_zip(zip), m_zip2(zip2), m_progress(progress), m_archiveProgress(archiveProgress)
{}

void MissionInstaller::finishProgress()
{
    m_progress.setProgressVisible(false);
    m_progress.setStatusText(QString());
    m_progress.processEvents();
}

void MissionInstaller::checkGameFolder(const QString &gameDir)
{
    if (gameDir.isEmpty())
        throw MbError(Lang(Text::NoGameFolderForGame));
    if (!FileAccess::dirExists(gameDir))
        throw IoError(Lang(Text::GameFolderMissing).arg(native(gameDir)));
    // Everything that follows writes into the game folder: find out now, before anything
    // is changed, whether it can be written at all.
    const QString probe = gameDir + ProbeName;
    try {
        FileAccess::writeFileAtomic(probe, QByteArray("probe"));
    } catch (const MbError &e) {
        throw IoError(Lang(Text::GameFolderReadOnly).arg(native(gameDir)) + u'\n' + e.text());
    }
    FileAccess::removeFile(probe);
}

void MissionInstaller::checkArchiveReadable(ZipComponent &component, const QString &path, bool backup,
                                            bool membersInside)
{
    if (!FileAccess::fileExists(path))
        return;
    const QScopedValueRollback quiet(component.reportErrors, false);
    component.setZipFileName(path);
    if (!component.lastError().isEmpty())
        throw IoError(Lang(backup ? Text::BackupArchiveUnreadable : Text::SavesArchiveUnreadable).arg(native(path)) +
                      u'\n' + component.lastError());
    if (!membersInside)
        return;
    for (const ZipMember &m : component.members()) {
        const QString why = ZipComponent::unsafeMemberReason(m.path);
        if (!why.isEmpty())
            throw UnsafePathError(Lang(backup ? Text::BackupArchiveUnsafeEntry : Text::SavesArchiveUnsafeEntry)
                                      .arg(native(path), m.path, why));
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
            throw UnsafePathError(Lang(Text::WriteOutsideGameFolder).arg(native(f), native(gameDir)));
        throw UnsafePathError(Lang(Text::WriteOutsideGameFolderLate).arg(native(f), native(gameDir)));
    }
}

namespace {

// What removing the mission installed now takes away from the game folder and brings
// back into it.
struct RemovalEffect
{
    QStringList removed;  // game-relative paths of the files that go
    QStringList restored; // game-relative paths the backup archive brings back
    qint64 freed = 0;
    qint64 restoredBytes = 0;
    qint64 savesBytes = 0; // the saves of the mission to be installed, restored after it
};

RemovalEffect removalEffect(ZipComponent &zip2, const QString &dir, const QString &archivePath)
{
    const GameDirGuard guard(dir);
    RemovalEffect e;
    const QString marker = markerPath(dir);
    if (FileAccess::fileExists(marker)) {
        for (const QString &f : markedFiles(dir, FileAccess::readTextLines(marker))) {
            if (!f.startsWith(dir) || !guard.contains(f))
                continue;
            e.removed << f.mid(dir.size());
            e.freed += std::max<qint64>(0, FileAccess::fileSize(f));
        }
    }
    for (const QString &name : FileAccess::entries(dir + SavesFolder, QStringLiteral("*.sav"), FileAccess::Files))
        e.removed << SavesFolder + u'\\' + name;
    const QScopedValueRollback quiet(zip2.reportErrors, false);
    const QString savesArchive = SavesArchivePath(dir, archivePath);
    if (FileAccess::fileExists(savesArchive)) {
        zip2.setZipFileName(savesArchive);
        for (const ZipMember &m : zip2.members())
            e.savesBytes += m.size;
    }
    const QString backup = dir + QLatin1String(BackupArchiveName);
    if (FileAccess::fileExists(backup)) {
        zip2.setZipFileName(backup);
        for (const ZipMember &m : zip2.members()) {
            e.restored << m.path;
            e.restoredBytes += m.size;
        }
        e.freed += std::max<qint64>(0, FileAccess::fileSize(backup));
    }
    return e;
}

// Room for the mission and for the backup of the game files it replaces (a fair
// estimate: the backup is compressed, and removal frees and restores files first).
void checkFreeSpace(const InstallPlan &plan, const RemovalEffect &effect, const QString &dir,
                    const QString &archivePath)
{
    qint64 need = plan.expectedTotal + plan.mp3Total * (WavPerMp3 - 1) + effect.savesBytes;
    for (const QString &rel : plan.backupList)
        need += std::max<qint64>(0, FileAccess::fileSize(dir + rel));
    const qint64 free = FileAccess::freeSpace(dir);
    if (free < 0)
        return; // the system cannot tell: the writes themselves will find out
    const qint64 available = std::max<qint64>(0, free + effect.freed - effect.restoredBytes);
    if (need > available)
        throw IoError(Lang(Text::NotEnoughSpace)
                          .arg(native(dir), native(archivePath))
                          .arg(megabytes(need))
                          .arg(megabytes(available)));
}

} // namespace

void MissionInstaller::checkBeforeRemoval(const InstallRequest &r)
{
    const QString dir = r.record.gameDir;
    const RemovalEffect effect = removalEffect(m_zip2, dir, r.archivePath);

    // The installation planned on the game folder as the removal will leave it: whatever
    // refuses it refuses it now, while nothing has changed.
    const GameFolderOnDisk now(dir);
    const GameFolderAfterRemoval after(dir, now, effect.removed, effect.restored);
    InstallPlan plan;
    try {
        plan = PlanInstallation(planInput(r), after);
    } catch (const MbError &e) {
        throw MbError(Lang(Text::NothingChanged).arg(e.text()));
    }
    checkInsideGameFolder(plan, dir, true);
    {
        const QScopedValueRollback quiet(m_zip.reportErrors, false);
        const QScopedValueRollback<MemberRules> policy(m_zip.MemberPolicy, InstallMemberProblem);
        m_zip.FSpecArgs = plan.extractList;
        m_zip.ExtrBaseDir = dir;
        const QString why = m_zip.CheckExtraction();
        if (!why.isEmpty())
            throw IoError(Lang(Text::ArchiveNotInstallable).arg(native(r.archivePath)) + u'\n' + why);
    }
    checkFreeSpace(plan, effect, dir, r.archivePath);
}

bool MissionInstaller::isInstalled(const InstallRequest &r) const
{
    // The Original row names no file: it is installed when no mission is, and no backup
    // archive (or half of one) is left from an installation or removal cut short.
    if (r.archivePath == OriginalArchiveName)
        return r.record.installedArchive == OriginalArchiveName && IsInstallationComplete(r.record) &&
               FileAccess::entries(r.record.gameDir, QLatin1String(MarkerFileName) + QStringLiteral(".*")).isEmpty() &&
               FileAccess::entries(r.record.gameDir, ProbeName + u'*').isEmpty();
    return IsInstalledArchive(r.archivePath, r.record);
}

// One removal of the installed mission, step by step. Everything it reads is checked
// before anything changes; the marker file says "incomplete" until the game's own files
// are back; the saves are stored before anything in SAVES is deleted.
class MissionInstaller::Removal
{
public:
    Removal(MissionInstaller &installer, const QString &gameDir, int compressionLevel)
        : m_installer(installer), m_zip(installer.m_zip), m_zip2(installer.m_zip2), m_progress(installer.m_progress),
          m_dir(gameDir), m_guard(gameDir), m_marker(markerPath(gameDir)),
          m_backup(gameDir + QLatin1String(BackupArchiveName)), m_compressionLevel(compressionLevel)
    {}

    void run()
    {
        m_progress.setStatusText(Lang(Text::RemovingMission));
        m_progress.processEvents();
        const QString remembered = m_zip.zipFileName();
        readWhatIsInstalled();
        markUnderWay();
        storeSaves();
        deleteMissionFiles();
        restoreGameFiles();
        removeLeftovers();
        markOriginal();
        const QScopedValueRollback quiet(m_zip.reportErrors, false);
        m_zip.setZipFileName(remembered);
    }

private:
    // Everything that removal reads is checked before anything is changed.
    void readWhatIsInstalled()
    {
        const bool hasMarker = FileAccess::fileExists(m_marker);
        m_markerLines = hasMarker ? FileAccess::readTextLines(m_marker) : QStringList();
        // The marker file on disk is the truth about what is installed; the record follows
        // it and may be stale.
        m_installed = hasMarker ? m_markerLines.value(0) : OriginalArchiveName;
        m_savesArchive = SavesArchivePath(m_dir, m_installed.isEmpty() ? OriginalArchiveName : m_installed);
        m_installer.checkArchiveReadable(m_zip2, m_savesArchive, /*backup=*/false, false);
        m_installer.checkArchiveReadable(m_zip, m_backup, /*backup=*/true, true);
        m_backupMembers = FileAccess::fileExists(m_backup) ? m_zip.members() : QList<ZipMember>();
    }

    // While the mission is half removed the marker must not pass for a finished
    // installation: selecting the mission (or the Original row) again then does the
    // whole work anew. Without a mission the game's own saves are about to leave SAVES,
    // so the Original row is no longer complete either.
    void markUnderWay()
    {
        QStringList underWay = m_markerLines;
        if (underWay.isEmpty() || underWay.value(0) == OriginalArchiveName)
            underWay = QStringList{OriginalArchiveName, IncompleteIdentity};
        while (underWay.size() < 2)
            underWay << QString();
        underWay[1] = IncompleteIdentity;
        if (underWay != m_markerLines)
            FileAccess::writeTextLinesAtomic(m_marker, underWay);
    }

    // Saves of the mission into its saves archive, before anything in SAVES is deleted:
    // a mission that ships a save file lists it among its files, and the player may have
    // saved over it since.
    void storeSaves()
    {
        m_installer.m_archiveProgress.progressprefix = Lang(Text::ArchivingSaves);
        m_progress.setProgressPosition(0);
        m_progress.setProgressVisible(true);
        FileAccess::makeDir(m_dir + QStringLiteral("allsaves"));
        {
            const QScopedValueRollback quiet(m_zip2.reportErrors, false);
            m_zip2.setZipFileName(m_savesArchive);
            const QString saves = m_dir + SavesFolder + u'\\';
            dropUnchangedSaves(saves);
            QStringList toStore;
            for (const QString &name : FileAccess::entries(saves, QStringLiteral("*.sav"), FileAccess::Files))
                toStore << native(saves + name);
            if (!toStore.isEmpty()) {
                m_zip2.FSpecArgs = toStore;
                m_zip2.AddOptions = ZipComponent::AddMove;
                m_zip2.AddCompLevel = m_compressionLevel;
                const int stored = m_zip2.Add();
                if (stored < toStore.size() || !m_zip2.lastError().isEmpty())
                    throw IoError(Lang(Text::SavesNotStored).arg(native(m_savesArchive), native(saves)) + u'\n' +
                                  componentError(m_zip2));
            }
        }
        m_savedMembers = m_zip2.members();
        m_installer.finishProgress();
    }

    // A save restored from the saves archive and not played since is there already.
    void dropUnchangedSaves(const QString &saves)
    {
        if (!FileAccess::fileExists(m_savesArchive))
            return;
        for (const ZipMember &m : m_zip2.members()) {
            if (m.path.contains(u'\\') || m.path.contains(u'/') || m.path == QLatin1String(".."))
                continue;
            const QString f = saves + m.path;
            if (FileAccess::dosDateTime(f) == qint64(m.dosDateTime) && FileAccess::fileSize(f) == m.size)
                FileAccess::removeFile(f);
        }
    }

    // Files of the mission. Lines that do not name a file inside this game folder are
    // never acted upon, whatever the marker file says.
    void deleteMissionFiles()
    {
        for (const QString &f : markedFiles(m_dir, m_markerLines))
            if (m_guard.contains(f))
                m_inside << f;
        for (const QString &f : m_inside)
            if (!deleteFile(f))
                throw IoError(Lang(Text::MissionFileNotDeleted).arg(native(f), m_installed));
    }

    // Game files the mission had replaced.
    void restoreGameFiles()
    {
        m_hasBackup = FileAccess::fileExists(m_backup);
        if (!m_hasBackup)
            return;
        const QScopedValueRollback quiet(m_zip.reportErrors, false);
        m_zip.setZipFileName(m_backup);
        m_progress.setProgressPosition(0);
        m_progress.setProgressVisible(true);
        m_installer.m_archiveProgress.progressprefix = Lang(Text::RestoringGameFiles);
        m_progress.processEvents();
        m_zip.FSpecArgs = QStringList{QStringLiteral("*.*")};
        m_zip.ExtrBaseDir = m_dir;
        int restored = 0;
        {
            // The archive holds each game file under its spelling on disk: it goes back to
            // exactly that name, also where another spelling of it stands beside it.
            const QScopedValueRollback options(m_zip.ExtrOptions, ZipComponent::ExtrDirNames |
                                                                      ZipComponent::ExtrOverWrite |
                                                                      ZipComponent::ExtrExactNames);
            restored = m_zip.Extract();
        }
        m_installer.finishProgress();
        if (restored < m_zip.count() || !m_zip.lastError().isEmpty())
            throw IoError(Lang(Text::BackupNotRestored).arg(native(m_backup)) + u'\n' + componentError(m_zip));
    }

    // Leftovers of an installation or a restore that was cut short.
    void removeLeftovers()
    {
        QStringList written = m_inside;
        for (const ZipMember &m : m_backupMembers)
            written << m_dir + m.path;
        for (const ZipMember &m : m_savedMembers)
            written << m_dir + SavesFolder + u'\\' + m.path;
        removeLitter(m_dir, written, m_guard);
        // Folders are pruned only once the game's own files are back: a folder emptied by
        // the deletions may be the one they return to, and removing it first would send
        // them to another spelling of it.
        for (const QString &folder : foldersToPrune(m_inside, m_guard))
            if (m_guard.containsFolder(folder))
                FileAccess::removeEmptyDir(folder);
    }

    // From here on the game files are in their original state; the marker says so
    // before the backup goes, so that removing again never deletes a restored game file.
    // The Original row is complete only once its saves are back in SAVES.
    void markOriginal()
    {
        FileAccess::writeTextLinesAtomic(m_marker, QStringList{OriginalArchiveName, IncompleteIdentity});
        if (m_hasBackup && !deleteFile(m_backup))
            throw IoError(Lang(Text::BackupNotDeleted).arg(native(m_backup)));
    }

    MissionInstaller &m_installer;
    ZipComponent &m_zip;
    ZipComponent &m_zip2;
    ProgressView &m_progress;
    const QString m_dir;
    const GameDirGuard m_guard;
    const QString m_marker;
    const QString m_backup;
    const int m_compressionLevel;
    QStringList m_markerLines;
    QString m_installed;
    QString m_savesArchive;
    QList<ZipMember> m_backupMembers;
    QList<ZipMember> m_savedMembers;
    QStringList m_inside; // the marker's files inside the game folder
    bool m_hasBackup = false;
};

void MissionInstaller::RemoveInstalledMission(const thiefdata &record, int compressionLevel)
{
    const QString dir = WithTrailingBackslash(record.gameDir);
    const auto lock = lockGameFolder(dir);
    checkGameFolder(dir);
    Removal(*this, dir, compressionLevel).run();
}

void MissionInstaller::restoreSaves(const QString &gameDir, const QString &archivePath)
{
    const QString savesArchive = SavesArchivePath(gameDir, archivePath);
    const QScopedValueRollback quiet(m_zip.reportErrors, false);
    m_zip.setZipFileName(savesArchive);
    if (!FileAccess::fileExists(savesArchive))
        return;
    m_progress.setProgressPosition(0);
    m_progress.setProgressVisible(true);
    m_archiveProgress.progressprefix = Lang(Text::RestoringSaves) + u':';
    m_progress.processEvents();
    m_zip.FSpecArgs = QStringList{QStringLiteral("*.*")};
    m_zip.ExtrBaseDir = gameDir + SavesFolder;
    const int restored = m_zip.Extract();
    m_zip.ExtrBaseDir = gameDir;
    finishProgress();
    if (restored < m_zip.count() || !m_zip.lastError().isEmpty())
        throw IoError(Lang(Text::SavesNotRestored).arg(native(savesArchive)) + u'\n' + componentError(m_zip));
}

void MissionInstaller::moveLegacySaves(const QString &gameDir, const QString &archivePath, InstallResult &result)
{
    const QString legacy = archivePath + SavesFolder;
    if (!FileAccess::dirExists(legacy))
        return;
    m_progress.setStatusText(Lang(Text::RestoringSaves) + QStringLiteral("..."));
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
        const QString text =
            Lang(Text::OldSavesKept)
                .arg(native(legacy), kept.isEmpty() ? Lang(Text::AnEntry) : kept.join(QStringLiteral(", ")),
                     native(saves));
        result.warnings << text;
    }
    m_progress.setStatusText(QString());
}

// One press of play, DromEd or install-only, step by step. The order is the safe one:
// everything is checked before anything changes; the old mission goes before the new
// one comes; game files are in the closed backup archive before they are overwritten;
// the marker file lists every file before the first is written; the player's saves come
// back after the mission's own files.
class MissionInstaller::Installation
{
public:
    Installation(MissionInstaller &installer, const InstallRequest &request)
        : m_installer(installer), m_zip(installer.m_zip), m_zip2(installer.m_zip2), m_progress(installer.m_progress),
          m_r(request), m_original(request.archivePath == OriginalArchiveName)
    {
        m_r.record.gameDir = WithTrailingBackslash(m_r.record.gameDir);
        m_dir = m_r.record.gameDir;
        m_marker = markerPath(m_dir);
    }

    InstallResult run()
    {
        rememberSelection();
        if (m_dir.isEmpty())
            throw MbError(Lang(Text::NoGameFolderForThief).arg(m_r.game));
        // From the first look at what is installed to the game's start (the editor's files).
        const auto lock = lockGameFolder(m_dir);
        if (m_installer.isInstalled(m_r)) {
            m_result.alreadyInstalled = true;
            m_result.installed = true;
            launch();
            return m_result;
        }
        checkRequest();
        m_installer.RemoveInstalledMission(m_r.record, m_r.compressionLevel);
        if (m_original) {
            restoreOriginal();
        } else {
            planInstallation();
            backUp();
            writeMarker();
            extract();
            bringBackSaves();
            moveLanguageFiles();
            convertMp3();
            writeFlagFile();
            finish();
        }
        launch();
        return m_result;
    }

private:
    void rememberSelection()
    {
        if (m_r.settings && !m_r.lastSelection.isNull())
            m_r.settings->setLastSelection(m_r.lastSelection);
    }

    // Nothing is removed or written before the whole archive has been checked.
    void checkRequest()
    {
        m_installer.checkGameFolder(m_dir);
        if (!m_original)
            checkMissionArchive();
        m_installer.checkArchiveReadable(m_zip2, SavesArchivePath(m_dir, m_r.archivePath),
                                         /*backup=*/false, true);
        if (!m_original)
            m_installer.checkBeforeRemoval(m_r);
    }

    void checkMissionArchive()
    {
        if (!FileAccess::fileExists(m_r.archivePath))
            throw IoError(Lang(Text::MissionArchiveGone).arg(native(m_r.archivePath)));
        const QScopedValueRollback quiet(m_zip.reportErrors, false);
        m_zip.setZipFileName(m_r.archivePath);
        if (!m_zip.lastError().isEmpty())
            throw IoError(Lang(Text::MissionArchiveUnreadableUnchanged).arg(native(m_r.archivePath)) + u'\n' +
                          m_zip.lastError());
        for (const ZipMember &m : m_zip.members()) {
            const QString why = InstallMemberProblem(m.path);
            if (!why.isEmpty())
                throw UnsafePathError(
                    Lang(Text::MissionArchiveUnsafeFile).arg(native(m_r.archivePath), printable(m.path), why));
        }
    }

    // Zip names the selected archive again, as the window expects of it.
    void selectArchiveAgain()
    {
        const QScopedValueRollback quiet(m_zip.reportErrors, false);
        m_zip.setZipFileName(m_r.archivePath);
    }

    // The Original row: the game's own saves back in SAVES, and the marker says so.
    void restoreOriginal()
    {
        FileAccess::makeDir(m_dir + SavesFolder);
        m_installer.restoreSaves(m_dir, m_r.archivePath);
        m_result.markerLines = originalMarker();
        FileAccess::writeTextLinesAtomic(m_marker, m_result.markerLines);
        selectArchiveAgain();
        m_result.installed = true;
    }

    // The lists of this installation, on the game folder as the removal left it.
    void planInstallation()
    {
        {
            const QScopedValueRollback quiet(m_zip.reportErrors, false);
            m_zip.setZipFileName(m_r.archivePath);
            if (!m_zip.lastError().isEmpty())
                throw IoError(Lang(Text::MissionArchiveUnreadable).arg(native(m_r.archivePath)) + u'\n' +
                              m_zip.lastError());
        }
        const GameFolderOnDisk folder(m_dir);
        m_plan = PlanInstallation(m_installer.planInput(m_r), folder);
        checkInsideGameFolder(m_plan, m_dir, false);
    }

    // Game files the mission replaces go into the backup archive; each is deleted only
    // once the archive holding it is closed.
    void backUp()
    {
        m_progress.setProgressPosition(0);
        m_progress.setProgressVisible(true);
        if (m_plan.backupList.isEmpty())
            return;
        const QScopedValueRollback quiet(m_zip2.reportErrors, false);
        const QString backup = m_dir + QLatin1String(BackupArchiveName);
        m_zip2.setZipFileName(backup);
        m_zip2.AddOptions = ZipComponent::AddDirNames | ZipComponent::AddMove;
        m_zip2.AddCompLevel = m_r.compressionLevel;
        m_installer.m_archiveProgress.progressprefix = Lang(Text::BackingUpGameFiles);
        m_zip2.FSpecArgs = m_plan.backupList;
        int stored = 0;
        {
            CurrentDirScope cd(m_dir);
            stored = m_zip2.Add();
        }
        if (stored < m_plan.backupList.size() || !m_zip2.lastError().isEmpty())
            throw IoError(Lang(Text::BackupFailed).arg(native(backup)) + u'\n' + componentError(m_zip2));
        removeBackedUpFiles(backup);
        m_result.backedUp = m_plan.backupList;
    }

    // The archive must really hold every file before the mission may overwrite it, each
    // under its own spelling.
    void removeBackedUpFiles(const QString &backup)
    {
        m_zip2.setZipFileName(backup);
        QSet<QString> held;
        for (const ZipMember &m : m_zip2.members())
            held.insert(QString(m.path).replace(u'/', u'\\'));
        for (const QString &rel : m_plan.backupList) {
            if (!held.contains(QString(rel).replace(u'/', u'\\')))
                throw IoError(Lang(Text::BackupLacksFile).arg(native(backup), rel));
            if (FileAccess::exists(m_dir + rel) && !deleteFile(m_dir + rel))
                throw IoError(Lang(Text::GameFileNotReplaced).arg(native(m_dir + rel), native(backup)));
        }
    }

    // Every file the mission can leave behind is recorded, whole, before the first one
    // is written.
    void writeMarker()
    {
        m_result.markerLines = QStringList{m_r.archivePath, IncompleteIdentity} + m_plan.fileLines;
        FileAccess::writeTextLinesAtomic(m_marker, m_result.markerLines);
    }

    void extract()
    {
        const QScopedValueRollback quiet(m_zip.reportErrors, false);
        const QScopedValueRollback<MemberRules> policy(m_zip.MemberPolicy, InstallMemberProblem);
        m_zip.setZipFileName(m_r.archivePath);
        m_progress.setProgressPosition(0);
        m_progress.setProgressVisible(true);
        m_installer.m_archiveProgress.progressprefix = Lang(Text::InstallingMission);
        m_zip.FSpecArgs = m_plan.extractList;
        m_zip.ExtrBaseDir = m_dir;
        int written = 0;
        {
            // The expected total holds for this one extraction only.
            const QScopedValueRollback total(m_installer.m_archiveProgress.expectedTotal, m_plan.expectedTotal);
            written = m_zip.Extract();
        }
        if (written < m_plan.extractList.size() || !m_zip.lastError().isEmpty())
            throw IoError(Lang(Text::ExtractionFailed).arg(native(m_r.archivePath), native(m_dir)) + u'\n' +
                          componentError(m_zip));
    }

    // The player's saves of this mission come back after its files: a save file the
    // mission ships never overwrites the player's own save in that slot.
    void bringBackSaves()
    {
        FileAccess::makeDir(m_dir + SavesFolder);
        m_installer.restoreSaves(m_dir, m_r.archivePath);
        m_installer.moveLegacySaves(m_dir, m_r.archivePath, m_result);
        selectArchiveAgain();
    }

    void moveLanguageFiles()
    {
        for (const LanguageMove &mv : m_plan.moves) {
            if (!FileAccess::fileExists(mv.from))
                continue;
            if (FileAccess::exists(mv.to) && !deleteFile(mv.to))
                throw IoError(Lang(Text::NotReplacedWithMissions).arg(native(mv.to), native(mv.from)));
            // The language folder may hold folders of its own that the game does not have yet.
            FileAccess::makePath(ExtractFilePath(mv.to));
            if (!FileAccess::moveEntry(mv.from, mv.to))
                throw IoError(Lang(Text::NotMoved).arg(native(mv.from), native(mv.to)));
            // A folder with another spelling beside it stays: without it the marker's and the
            // backup's names for it would mean that other folder.
            const QString emptied = ExtractFilePath(mv.from);
            if (!hasOtherSpelling(emptied))
                FileAccess::removeEmptyDir(emptied);
        }
    }

    void convertMp3()
    {
        if (m_plan.mp3List.isEmpty())
            return;
        m_progress.setProgressPosition(0);
        m_progress.setProgressMaximum(m_plan.mp3Total);
        ConvertMp3ToWav(m_plan.mp3List, m_progress, m_r.programDir);
    }

    void writeFlagFile()
    {
        if (!m_plan.writeFlagFile)
            return;
        // A game without a strings folder of its own gets one: the folder holds nothing
        // but the flag file and goes again with it.
        FileAccess::makeDir(m_dir + QStringLiteral("strings"));
        WriteMissionFlags(m_dir + QStringLiteral("strings\\missflag.str"), quint8(m_plan.flagNumber), m_r.game);
        if (!m_plan.numberedCopy.isEmpty() && !m_r.misfile.isEmpty() && FileAccess::fileExists(m_dir + m_r.misfile) &&
            !FileAccess::copyFile(m_dir + m_r.misfile, m_plan.numberedCopy, true))
            throw IoError(
                Lang(Text::MissionFileNotCopied).arg(native(m_dir + m_r.misfile), native(m_plan.numberedCopy)));
    }

    // The marker names the archive's identity only now that the mission is whole.
    void finish()
    {
        m_installer.finishProgress();
        m_result.markerLines[1] = QString::number(FileSizeOf(m_r.archivePath));
        FileAccess::writeTextLinesAtomic(m_marker, m_result.markerLines);
        m_result.installed = true;
        m_result.installedFiles = m_plan.installedFiles;
        for (const QString &w : m_result.warnings)
            ShowMessage(w, MsgIcon::Warning);
    }

    void launch()
    {
        if (m_r.installonly)
            return;
        m_result.launchAttempted = true;
        m_result.launch =
            LaunchGameOrEditor({m_dir, m_r.misfile, m_r.editormode, m_original, m_r.missionSection, m_r.settings});
    }

    MissionInstaller &m_installer;
    ZipComponent &m_zip;
    ZipComponent &m_zip2;
    ProgressView &m_progress;
    InstallRequest m_r;
    const bool m_original;
    QString m_dir;
    QString m_marker;
    InstallPlan m_plan;
    InstallResult m_result;
};

InstallResult MissionInstaller::InstallAndLaunch(const InstallRequest &request)
{
    if (request.game != 1 && request.game != 2)
        throw MbError(Lang(Text::NothingSelected));
    return Installation(*this, request).run();
}
