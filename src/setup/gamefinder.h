#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A game installation found on disk.
struct FoundGame
{
    int game = 0;   // 1: Thief 1 (thief.exe), 2: Thief 2 (thief2.exe)
    QString folder; // ends in "/"
    bool operator==(const FoundGame &) const = default;
};

// One place to search and how many folder levels below it a game may lie.
struct SearchPlace
{
    QString folder;
    int depth = 0;
    bool operator==(const SearchPlace &) const = default;
};

// The usual places of the games below a home folder: the default Wine prefix, the
// prefixes of Lutris, Bottles and Heroic (also as Flatpaks), the Steam libraries (the
// folders that steamapps/libraryfolders.vdf lists among them) and GOG's own installs.
// Only the places that exist are listed, each once, with every link resolved.
QList<SearchPlace> UsualGamePlaces(const QString &home);

// The library folders a Steam libraryfolders.vdf lists (its "path" values).
QStringList SteamLibraryFolders(const QByteArray &libraryFoldersVdf);

// Looks for folders that hold thief.exe or thief2.exe together with install.cfg (any
// letter case), each place searched to its depth. Folders of Windows itself and of the
// prefixes' drive links are skipped, and a link is followed only where it leads to a
// folder inside the place being searched, so the search never wanders off into the rest
// of the file system. Stops after timeLimitMs with what it found by then. A folder that
// holds both executables is found for both games.
QList<FoundGame> FindGames(const QList<SearchPlace> &places, int timeLimitMs = 2000);

// FindGames on the usual places below the home folder.
QList<FoundGame> FindGamesInUsualPlaces(const QString &home);
