#include "installation/installplan.h"

#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/gamerecords.h"
#include "core/helpers.h"
#include "core/languagetable.h"

#include <QSet>

namespace {

QString lowerExt(const QString &path)
{
    return ExtractFileExt(path).toLower();
}

// Collects game-relative paths (as spelt on disk) once each. Returns the path already
// listed under another spelling of the same name, or a null text.
class UniqueList
{
public:
    QString add(const QString &path)
    {
        const QString spelt = QString(path).replace(u'/', u'\\');
        const QString key = FileAccess::nameKey(spelt);
        const auto hit = m_seen.constFind(key);
        if (hit != m_seen.constEnd())
            return *hit == spelt ? QString() : *hit;
        m_seen.insert(key, spelt);
        m_list << path;
        return QString();
    }
    const QStringList &list() const { return m_list; }

private:
    QHash<QString, QString> m_seen; // name key -> the spelling listed
    QStringList m_list;
};

} // namespace

const GameFolderOnDisk::Listing &GameFolderOnDisk::listing(const QString &relFolder) const
{
    const auto hit = m_listings.constFind(relFolder);
    if (hit != m_listings.constEnd())
        return *hit;
    Listing l;
    const QString dir = m_gameDir + relFolder;
    for (const FileAccess::DirEntry &e : FileAccess::listEntries(dir)) {
        l.isDir.insert(e.name, e.isDir);
        l.names.add(e.name);
    }
    return *m_listings.insert(relFolder, l);
}

QString GameFolderOnDisk::resolve(const QString &relPath, bool *folder) const
{
    QString p = relPath;
    p.replace(u'/', u'\\');
    const QStringList parts = p.split(u'\\', Qt::SkipEmptyParts);
    QString spelt;
    bool isDir = true;
    for (const QString &part : parts) {
        if (!isDir || part == QLatin1String(".") || part == QLatin1String(".."))
            return QString();
        const Listing &l = listing(spelt);
        const QString name = l.names.find(part);
        if (name.isNull())
            return QString();
        isDir = l.isDir.value(name);
        spelt = spelt.isEmpty() ? name : spelt + u'\\' + name;
    }
    if (parts.isEmpty())
        return QString();
    *folder = isDir;
    return spelt;
}

QString GameFolderOnDisk::existingFile(const QString &relPath) const
{
    bool folder = false;
    const QString spelt = resolve(relPath, &folder);
    return folder ? QString() : spelt;
}

bool GameFolderOnDisk::hasOtherSpelling(const QString &relPath) const
{
    bool folder = false;
    const QString spelt = resolve(relPath, &folder);
    if (spelt.isNull())
        return false;
    const qsizetype cut = spelt.lastIndexOf(u'\\');
    return listing(cut < 0 ? QString() : spelt.left(cut)).names.spellings(spelt.mid(cut + 1)) > 1;
}

bool GameFolderOnDisk::isFolder(const QString &relPath) const
{
    bool folder = false;
    return !resolve(relPath, &folder).isNull() && folder;
}

namespace {

// Name keys of the folders above a game-relative path, the deepest last.
QStringList folderKeysAbove(const QString &key)
{
    QStringList out;
    for (qsizetype cut = key.indexOf(u'\\'); cut > 0; cut = key.indexOf(u'\\', cut + 1))
        out << key.left(cut);
    return out;
}

QString relativeKey(const QString &relPath)
{
    return FileAccess::nameKey(FileAccess::normalRelativePath(relPath));
}

} // namespace

GameFolderAfterRemoval::GameFolderAfterRemoval(QString gameDir, const GameFolderView &now, const QStringList &removed,
                                               const QStringList &restored)
    : m_gameDir(std::move(gameDir)), m_now(now)
{
    for (const QString &rel : removed) {
        const QString onDisk = now.existingFile(rel);
        if (onDisk.isNull())
            continue;
        const QString key = relativeKey(onDisk);
        m_removed.insert(FileAccess::normalRelativePath(onDisk));
        m_removedKeys.insert(key);
        for (const QString &f : folderKeysAbove(key))
            m_prunable.insert(f);
    }
    for (const QString &rel : restored) {
        const QString normal = FileAccess::normalRelativePath(rel);
        const QString key = FileAccess::nameKey(normal);
        m_restored.insert(key, normal);
        for (const QString &f : folderKeysAbove(key))
            m_restoredFolders.insert(f);
    }
}

QString GameFolderAfterRemoval::existingFile(const QString &relPath) const
{
    const QString onDisk = m_now.existingFile(relPath);
    const auto restored = m_restored.constFind(relativeKey(onDisk.isNull() ? relPath : onDisk));
    if (restored != m_restored.constEnd())
        return onDisk.isNull() ? *restored : onDisk;
    // Spelt exactly as on disk: of two files differing only in case, only the listed one goes.
    if (!onDisk.isNull() && m_removed.contains(FileAccess::normalRelativePath(onDisk)))
        return QString();
    return onDisk;
}

bool GameFolderAfterRemoval::isFolder(const QString &relPath) const
{
    const QString key = relativeKey(relPath);
    if (m_restoredFolders.contains(key))
        return true;
    if (!m_now.isFolder(relPath))
        return false;
    // Only the folders above a removed file are pruned, and only when nothing is left.
    return !m_prunable.contains(key) || survives(FileAccess::normalRelativePath(relPath));
}

bool GameFolderAfterRemoval::survives(const QString &relFolder) const
{
    for (const FileAccess::DirEntry &e : FileAccess::listEntries(m_gameDir + relFolder)) {
        const QString rel = relFolder + u'\\' + e.name;
        const QString key = FileAccess::nameKey(rel);
        if (!e.isDir && !m_removedKeys.contains(key))
            return true;
        if (e.isDir && (!m_prunable.contains(key) || m_restoredFolders.contains(key) || survives(rel)))
            return true;
    }
    return false;
}

bool IsSkippedMember(const QString &memberPath)
{
    // Judged where the member lands ("tool.exe\." is tool.exe), and as Windows reads the
    // name, which drops dots and blanks at its end.
    QString name = ExtractFileName(FileAccess::normalRelativePath(memberPath));
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    const QString ext = lowerExt(name);
    return ext == QLatin1String(".exe") || ext == QLatin1String(".dll");
}

int ChooseLanguage(int gameLanguage, const QStringList &items, const QString &selected)
{
    int l = gameLanguage;
    if (!items.isEmpty())
        for (int i = 1; i <= 4; ++i)
            if (GameLanguageNames[size_t(i)] == selected)
                l = i;
    return l;
}

QString WithoutLanguageFolder(const QString &lowerPath, const QString &name)
{
    if (name.isEmpty())
        return lowerPath;
    const QString folder = u'\\' + name + u'\\';
    const qsizetype at = lowerPath.indexOf(folder);
    if (at < 0)
        return lowerPath;
    QString out = lowerPath;
    out.remove(at, folder.size() - 1); // keeps the backslash after the folder
    return out;
}

int FreeMissionNumber(const GameFolderView &folder)
{
    // Numbers below 20 belong to the game's own campaign; past 255 the game has no
    // mission number to give, so the search stops there instead of wrapping round.
    for (int n = 20; n <= 255; ++n)
        if (folder.existingFile(QStringLiteral("miss%1.mis").arg(n)).isNull())
            return n;
    return -1;
}

namespace {

// One plan, member by member, in the archive's order.
class Planner
{
public:
    Planner(const InstallPlanInput &in, const GameFolderView &folder)
        : m_in(in), m_folder(folder), m_dir(in.gameDir), m_lang(in.languageName)
    {}

    InstallPlan run()
    {
        for (const ZipMember &m : m_in.members)
            if (!IsSkippedMember(m.path))
                planMember(m);
        if (!m_in.hasmissflag)
            planFlagFile();
        m_plan.backupList = m_backup.list();
        m_plan.installedFiles = m_installed.list();
        return m_plan;
    }

private:
    void backUpIfPresent(const QString &rel)
    {
        const QString onDisk = m_folder.existingFile(rel);
        if (onDisk.isNull())
            return;
        // Which of two files differing only in case a name means changes once one of them
        // is moved into the backup: the mission could then write over the other.
        if (m_folder.hasOtherSpelling(onDisk))
            throw MbError(Lang(Text::CaseTwinOnDisk).arg(onDisk, m_dir));
        // Linux lets "SND\door.wav" and "snd\door.wav" stand side by side; the backup
        // archive, like Windows, takes them for one file and could give back only one.
        const QString other = m_backup.add(onDisk);
        if (!other.isNull())
            throw MbError(Lang(Text::CaseTwinsBoth).arg(other, onDisk, m_dir));
    }

    // path: the member's normal form, where the extractor writes it.
    void checkPlace(const QString &path)
    {
        if (m_folder.isFolder(path))
            throw MbError(Lang(Text::FileOverFolder).arg(path, m_dir));
        for (qsizetype cut = path.indexOf(u'\\'); cut > 0; cut = path.indexOf(u'\\', cut + 1))
            if (!m_folder.existingFile(path.left(cut)).isNull())
                throw MbError(Lang(Text::FolderOverFile).arg(path, path.left(cut), m_dir));
    }

    void planMember(const ZipMember &m)
    {
        const QString path = FileAccess::normalRelativePath(m.path);
        checkPlace(path);
        m_plan.extractList << m.path;
        m_plan.expectedTotal += m.size;
        backUpIfPresent(path);
        QString t = movedOutOfLanguageFolder(path);
        if (lowerExt(t) == QLatin1String(".mp3"))
            t = convertedToWav(path, t, m.size);
        m_plan.fileLines << m_dir + t;
        m_installed.add(m_dir + t);
    }

    // Where a file of the chosen language folder ends up: moved from where the extractor
    // wrote it, in the member's own spelling (in a folder with two spellings that may be
    // another entry than the lower-case one).
    QString movedOutOfLanguageFolder(const QString &path)
    {
        const QString lower = path.toLower();
        if (m_lang.isEmpty() || !lower.contains(u'\\' + m_lang + u'\\'))
            return path;
        const QString from = m_dir + path;
        const QString t = WithoutLanguageFolder(lower, m_lang);
        m_plan.moves.append({from, m_dir + t});
        m_plan.fileLines << m_dir + path;
        if (m_folder.isFolder(t))
            throw MbError(Lang(Text::FileOverNamedFolder).arg(path, t, m_dir));
        backUpIfPresent(t);
        return t;
    }

    // An mp3 at t after extraction and move; the wav it becomes is what stays.
    QString convertedToWav(const QString &path, const QString &t, qint64 size)
    {
        m_plan.mp3List << m_dir + t;
        m_plan.mp3Total += size;
        m_plan.fileLines << m_dir + t;
        const QString wav = t.left(t.size() - 4) + QStringLiteral(".wav");
        if (m_folder.isFolder(wav))
            throw MbError(Lang(Text::SoundOverFolder).arg(path, wav, m_dir));
        backUpIfPresent(wav);
        return wav;
    }

    void planFlagFile()
    {
        const QString flag = QStringLiteral("strings\\missflag.str");
        backUpIfPresent(flag);
        m_plan.fileLines << m_dir + flag;
        m_installed.add(m_dir + flag);
        m_plan.writeFlagFile = true;
        if (m_in.missnumber != 0) {
            m_plan.flagNumber = m_in.missnumber;
            return;
        }
        const int n = FreeMissionNumber(m_folder);
        if (n < 0)
            throw MbError(Lang(Text::NoMissionNumber).arg(m_dir));
        m_plan.flagNumber = n;
        m_plan.numberedCopy = m_dir + QStringLiteral("miss%1.mis").arg(n);
        m_plan.fileLines << m_plan.numberedCopy;
        m_installed.add(m_plan.numberedCopy);
    }

    const InstallPlanInput &m_in;
    const GameFolderView &m_folder;
    const QString m_dir;
    const QString m_lang;
    InstallPlan m_plan;
    UniqueList m_backup;
    UniqueList m_installed;
};

} // namespace

InstallPlan PlanInstallation(const InstallPlanInput &in, const GameFolderView &folder)
{
    return Planner(in, folder).run();
}
