/*
 * Finds installed games by a breadth-first search of folders on disk. UsualGamePlaces builds the
 * places to search below a home folder and adds the library folders read from each
 * libraryfolders.vdf. It resolves every place to its canonical folder, drops the ones that do not
 * exist and keeps each folder once. FindGames then searches each place down to its depth, with one
 * visited set and one clock for all places. It reports each folder that holds install.cfg next to
 * thief.exe or thief2.exe, sorted by game and then by folder.
 */
#include "setup/gamefinder.h"

#include "core/errors.h"
#include "core/fileaccess.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// How deep below each kind of place a game folder lies at most: a prefix's drive_c
// holds "Program Files (x86)/GOG Galaxy/Games/Thief Gold" or a Steam inside the prefix;
// a folder of prefixes holds the prefix's own folder above that.
constexpr int DriveDepth = 5;
// Two levels more than a drive: the prefix's own folder and its drive_c.
constexpr int PrefixesDepth = DriveDepth + 2;
// steamapps/common holds each game folder directly, one level down.
constexpr int SteamCommonDepth = 1;
// A game folder may lie directly in the installs folder or one level below it.
constexpr int InstallsDepth = 2;

// Names on disk may use any letter case, so every name comparison is made on the lower-case form.
QString lowerName(const QString &name)
{
    return name.toLower();
}

// Folders that never hold a game but hold many files: Windows' own and the links of a
// prefix to the drives (z: leads to "/").
bool skippedFolder(const QString &name)
{
    // A name starting with "." is a hidden folder, never searched.
    if (name.startsWith(u'.'))
        return true;
    const QString n = lowerName(name);
    return n == QLatin1String("windows") || n == QLatin1String("dosdevices");
}

QString withSlash(const QString &path)
{
    // Used so that a path given with or without its trailing slash gives the same joined paths.
    return path.endsWith(u'/') ? path : path + u'/';
}

bool inside(const QString &path, const QString &folder)
{
    // The slash keeps "/a/bc" from counting as inside "/a/b".
    return path == folder || path.startsWith(withSlash(folder));
}

} // namespace

QStringList SteamLibraryFolders(const QByteArray &libraryFoldersVdf)
{
    // Captures the quoted value after a "path" key, whose letter case may vary, allowing backslash
    // escapes inside the quotes; e.g. the text "path"  "/mnt/games" yields /mnt/games.
    static const QRegularExpression pathLine(QStringLiteral("\"path\"\\s+\"((?:[^\"\\\\]|\\\\.)*)\""),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    auto it = pathLine.globalMatch(QString::fromUtf8(libraryFoldersVdf));
    while (it.hasNext()) {
        QString path = it.next().captured(1);
        // Undoes the file's escapes: a doubled backslash becomes one, and an escaped quote becomes
        // a plain quote.
        path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        path.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        // Empty values and repeats are dropped; the first-seen order is kept.
        if (!path.isEmpty() && !out.contains(path))
            out << path;
    }
    return out;
}

QList<SearchPlace> UsualGamePlaces(const QString &home)
{
    const QString h = withSlash(home);
    QList<SearchPlace> candidates = {
        {h + QStringLiteral(".wine/drive_c"), DriveDepth},
        // Lutris installs into ~/Games (one prefix per game); Heroic into ~/Games/Heroic,
        // its prefixes in ~/Games/Heroic/Prefixes.
        {h + QStringLiteral("Games"), PrefixesDepth},
        {h + QStringLiteral(".local/share/lutris/prefixes"), PrefixesDepth},
        {h + QStringLiteral(".var/app/net.lutris.Lutris/data/lutris/prefixes"), PrefixesDepth},
        {h + QStringLiteral(".local/share/bottles/bottles"), PrefixesDepth},
        {h + QStringLiteral(".var/app/com.usebottles.bottles/data/bottles/bottles"), PrefixesDepth},
        {h + QStringLiteral(".var/app/com.heroicgameslauncher.hgl/config/heroic/Prefixes"), PrefixesDepth},
        {h + QStringLiteral("GOG Games"), InstallsDepth},
    };
    const QStringList steamRoots = {h + QStringLiteral(".steam/steam"), h + QStringLiteral(".local/share/Steam"),
                                    h + QStringLiteral(".steam/root"),
                                    h + QStringLiteral(".var/app/com.valvesoftware.Steam/.local/share/Steam"),
                                    h + QStringLiteral(".var/app/com.valvesoftware.Steam/data/Steam")};
    // Each root counts as a library even when it has no list, or the list cannot be read; repeats
    // are removed below once paths are canonical.
    QStringList libraries = steamRoots;
    for (const QString &root : steamRoots) {
        const QString vdf = root + QStringLiteral("/steamapps/libraryfolders.vdf");
        if (!FileAccess::fileExists(vdf))
            continue;
        try {
            libraries += SteamLibraryFolders(FileAccess::readFile(vdf));
        } catch (const IoError &) {
            // An unreadable list leaves the default library.
        }
    }
    for (const QString &library : libraries)
        candidates.append({withSlash(library) + QStringLiteral("steamapps/common"), SteamCommonDepth});

    QList<SearchPlace> out;
    QSet<QString> seen;
    for (const SearchPlace &p : candidates) {
        // Two spellings that lead to the same folder through links collapse into one place. The
        // first candidate with that folder keeps its depth, so the order of candidates decides
        // which depth wins.
        const QString canonical = FileAccess::canonicalPath(p.folder);
        if (canonical.isEmpty() || !FileAccess::dirExists(canonical) || seen.contains(canonical))
            continue;
        seen.insert(canonical);
        out.append({canonical, p.depth});
    }
    return out;
}

QList<FoundGame> FindGames(const QList<SearchPlace> &places, int timeLimitMs)
{
    QElapsedTimer clock;
    clock.start();
    QList<FoundGame> found;
    // One set for all places, so a folder reached from two places is searched only once, at the
    // depth of the place that reached it first.
    QSet<QString> visited; // canonical folders, so that no folder is searched twice

    for (const SearchPlace &place : places) {
        // Canonical again because callers may pass any path; root is also the limit for the links
        // followed below.
        const QString root = FileAccess::canonicalPath(place.folder);
        if (root.isEmpty() || !FileAccess::dirExists(root))
            continue;
        QList<QPair<QString, int>> queue = {{root, 0}};
        // The queue is read by index and only grows, which gives breadth-first order without
        // removing items.
        for (qsizetype next = 0; next < queue.size(); ++next) {
            // The clock is checked once per folder, so one listing is never cut short. The break
            // ends only this place. Each later place still gets its root resolved, then breaks at
            // its first folder.
            if (clock.elapsed() > timeLimitMs)
                break;
            const auto [folder, level] = queue[next];
            // A folder can be queued twice before it is listed, so the check is made when it is
            // taken from the queue.
            if (visited.contains(folder))
                continue;
            visited.insert(folder);

            bool thief1 = false, thief2 = false, config = false;
            QStringList subfolders;
            for (const FileAccess::DirEntry &e : FileAccess::listEntries(folder)) {
                const QString name = lowerName(e.name);
                if (!e.isDir) {
                    thief1 |= name == QLatin1String("thief.exe");
                    thief2 |= name == QLatin1String("thief2.exe");
                    config |= name == QLatin1String("install.cfg");
                } else if (!skippedFolder(e.name)) {
                    subfolders << e.name;
                }
            }
            // Both executables in one folder give two entries; an executable without install.cfg
            // is not a game folder.
            if (config && (thief1 || thief2)) {
                if (thief1)
                    found.append({1, withSlash(folder)});
                if (thief2)
                    found.append({2, withSlash(folder)});
                continue; // a game folder holds no other game
            }
            // The root is level 0. A folder at level depth is still examined, but its subfolders
            // are not queued; so depth 1 examines the root and its direct subfolders.
            if (level >= place.depth)
                continue;
            for (const QString &name : subfolders) {
                // root is canonical and only names that are not links are appended, so every
                // queued path stays canonical, which the visited set relies on.
                QString path = withSlash(folder) + name;
                if (FileAccess::isSymLink(path)) {
                    // Only links that stay inside the place: anything else may lead
                    // anywhere, the whole file system included.
                    path = FileAccess::canonicalPath(path);
                    // Checked against this place's root, not the folder that holds the link.
                    if (path.isEmpty() || !inside(path, root))
                        continue;
                }
                queue.append({path, level + 1});
            }
        }
    }
    // Sorting by game and then by folder puts equal entries next to each other, which std::unique
    // needs.
    std::sort(found.begin(), found.end(), [](const FoundGame &a, const FoundGame &b) {
        return a.game != b.game ? a.game < b.game : a.folder < b.folder;
    });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

QList<FoundGame> FindGamesInUsualPlaces(const QString &home)
{
    // Uses FindGames' default limit of 2000 ms.
    return FindGames(UsualGamePlaces(home));
}
