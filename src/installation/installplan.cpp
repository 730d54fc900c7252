#include "installation/installplan.h"

#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/gamerecords.h"
#include "core/helpers.h"

#include <QSet>

namespace {

QString lowerExt(const QString &path) { return ExtractFileExt(path).toLower(); }

// Collects game-relative paths once each, however they are spelt.
class UniqueList
{
public:
    void add(const QString &path)
    {
        const QString key = path.toLower().replace(u'/', u'\\');
        if (m_seen.contains(key))
            return;
        m_seen.insert(key);
        m_list << path;
    }
    const QStringList &list() const { return m_list; }

private:
    QSet<QString> m_seen;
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
    for (int kind : {int(FileAccess::Files), int(FileAccess::Dirs)}) {
        for (const QString &name : FileAccess::entries(dir, QStringLiteral("*"), kind)) {
            l.exact.insert(name, kind == FileAccess::Dirs);
            const QString key = name.toCaseFolded();
            const auto f = l.folded.constFind(key);
            if (f == l.folded.constEnd() || name < *f)
                l.folded.insert(key, name);
        }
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
        QString name = part;
        auto e = l.exact.constFind(name);
        if (e == l.exact.constEnd()) {
            const auto f = l.folded.constFind(part.toCaseFolded());
            if (f == l.folded.constEnd())
                return QString();
            name = *f;
            e = l.exact.constFind(name);
        }
        isDir = *e;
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

bool GameFolderOnDisk::isFolder(const QString &relPath) const
{
    bool folder = false;
    return !resolve(relPath, &folder).isNull() && folder;
}

bool IsSkippedMember(const QString &memberPath)
{
    const QString ext = lowerExt(memberPath);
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

InstallPlan PlanInstallation(const InstallPlanInput &in, const GameFolderView &folder)
{
    InstallPlan plan;
    UniqueList backup;
    UniqueList installed;
    const QString dir = in.gameDir;
    const QString lang = in.languageName;

    auto backUpIfPresent = [&](const QString &rel) {
        const QString onDisk = folder.existingFile(rel);
        if (!onDisk.isNull())
            backup.add(onDisk);
    };

    for (const ZipMember &m : in.members) {
        const QString &path = m.path;
        if (IsSkippedMember(path))
            continue;
        if (folder.isFolder(path))
            throw MbError(QStringLiteral("The mission cannot be installed: its file \"%1\" would replace the folder "
                                         "of that name in the game folder %2.")
                              .arg(path, dir));
        plan.extractList << path;
        plan.expectedTotal += m.size;
        backUpIfPresent(path);

        QString t = path;
        const QString lower = path.toLower();
        if (!lang.isEmpty() && lower.contains(u'\\' + lang + u'\\')) {
            const QString from = dir + lower;
            t = WithoutLanguageFolder(lower, lang);
            plan.moves.append({from, dir + t});
            plan.fileLines << dir + path;
            if (folder.isFolder(t))
                throw MbError(QStringLiteral("The mission cannot be installed: its file \"%1\" would replace the "
                                             "folder \"%2\" in the game folder %3.")
                                  .arg(path, t, dir));
            backUpIfPresent(t);
        }
        if (lowerExt(t) == QLatin1String(".mp3")) {
            plan.mp3List << dir + t.toLower();
            plan.mp3Total += m.size;
            plan.fileLines << dir + t;
            t = t.left(t.size() - 4) + QStringLiteral(".wav");
            if (folder.isFolder(t))
                throw MbError(QStringLiteral("The mission cannot be installed: its sound \"%1\" would replace the "
                                             "folder \"%2\" in the game folder %3.")
                                  .arg(path, t, dir));
            backUpIfPresent(t);
        }
        plan.fileLines << dir + t;
        installed.add(dir + t);
    }

    if (!in.hasmissflag) {
        const QString flag = QStringLiteral("strings\\missflag.str");
        backUpIfPresent(flag);
        plan.fileLines << dir + flag;
        installed.add(dir + flag);
        plan.writeFlagFile = true;
        if (in.missnumber == 0) {
            const int n = FreeMissionNumber(folder);
            if (n < 0)
                throw MbError(QStringLiteral("The mission cannot be installed: every mission number from 20 to 255 "
                                             "is taken (miss20.mis to miss255.mis exist in %1).")
                                  .arg(dir));
            plan.flagNumber = n;
            plan.numberedCopy = dir + QStringLiteral("miss%1.mis").arg(n);
            plan.fileLines << plan.numberedCopy;
            installed.add(plan.numberedCopy);
        } else {
            plan.flagNumber = in.missnumber;
        }
    }
    plan.backupList = backup.list();
    plan.installedFiles = installed.list();
    return plan;
}
