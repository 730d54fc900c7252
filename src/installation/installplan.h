#pragma once

#include "core/fileaccess.h"
#include "platform/zipcomponent.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// What the game folder looks like to the planner, so that a plan can be computed
// without touching the disk (tests) or on the real folder (GameFolderOnDisk).
class GameFolderView
{
public:
    virtual ~GameFolderView() = default;
    // The game-relative path ("\" separators) of the existing file that relPath names,
    // spelt as it is on disk; a null text when there is no such file.
    virtual QString existingFile(const QString &relPath) const = 0;
    // Is there a folder at relPath?
    virtual bool isFolder(const QString &relPath) const = 0;
    // Does the existing entry relPath names stand beside another whose name differs only
    // in letter case (which Linux allows and Windows does not)?
    virtual bool hasOtherSpelling(const QString &relPath) const
    {
        Q_UNUSED(relPath);
        return false;
    }
};

// The view of a real game folder through the file access layer. Names are found by its
// one spelling rule (FileAccess::FolderNames: the exact spelling first, else the lowest
// in code-point order); each folder is listed once, however many members go in.
class GameFolderOnDisk : public GameFolderView
{
public:
    explicit GameFolderOnDisk(QString gameDir) : m_gameDir(std::move(gameDir)) {}
    QString existingFile(const QString &relPath) const override;
    bool isFolder(const QString &relPath) const override;
    bool hasOtherSpelling(const QString &relPath) const override;

private:
    struct Listing
    {
        QHash<QString, bool> isDir; // name -> is a folder
        FileAccess::FolderNames names;
    };
    // The spelling on disk of relPath ("" separators) and whether it is a folder; a
    // null text when it does not exist.
    QString resolve(const QString &relPath, bool *folder) const;
    const Listing &listing(const QString &relFolder) const;

    QString m_gameDir;
    mutable QHash<QString, Listing> m_listings; // by the folder's spelling on disk
};

// The game folder as it will be once the mission installed now is removed, so that the
// next installation can be planned, and refused, before anything is changed: the files
// the marker file lists are gone and so are the folders they leave empty, the saves have
// left SAVES for their archive, and the game files of the backup archive are back.
// Names are compared without regard to case.
class GameFolderAfterRemoval : public GameFolderView
{
public:
    // removed: game-relative paths of the files the removal deletes or moves away;
    // restored: the member paths of the backup archive.
    GameFolderAfterRemoval(QString gameDir, const GameFolderView &now, const QStringList &removed,
                           const QStringList &restored);
    QString existingFile(const QString &relPath) const override;
    bool isFolder(const QString &relPath) const override;
    bool hasOtherSpelling(const QString &relPath) const override { return m_now.hasOtherSpelling(relPath); }

private:
    bool survives(const QString &relFolder) const;
    QString m_gameDir;
    const GameFolderView &m_now;
    QSet<QString> m_removed;            // the files that go, spelt as on disk
    QSet<QString> m_removedKeys;        // ... and their name keys
    QSet<QString> m_prunable;           // name keys of the folders that hold them
    QHash<QString, QString> m_restored; // name key -> the path restored
    QSet<QString> m_restoredFolders;    // name keys of the folders restored files need
};

// A file that moves out of its language folder after extraction.
struct LanguageMove
{
    QString from; // full path where the member was extracted (the member's normal form)
    QString to;   // full path of its final place
};

struct InstallPlanInput
{
    QString gameDir;          // ends in the directory separator
    QList<ZipMember> members; // the archive's member list, in archive order
    QString languageName;     // language folder whose files move up; empty: nothing moves
    QString misfile;          // member path of the mission file; may be empty
    quint8 missnumber = 0;    // 0: the mission file gets a free number from 20 on
    bool hasmissflag = false; // the archive brings its own strings\missflag.str
};

struct InstallPlan
{
    QStringList extractList;  // member paths to extract, as stored, in archive order
    qint64 expectedTotal = 0; // sum of their uncompressed sizes
    QStringList backupList;   // game-relative paths (as on disk) of game files the mission replaces
    QList<LanguageMove> moves;
    QStringList mp3List; // full paths of the mp3 files to convert, where they are once extracted
    qint64 mp3Total = 0;
    // Marker file lines from line 3 on: every file the installation can leave in the game
    // folder, in installation order. Besides each file's final place this names the
    // intermediate places (a language-folder file before its move, an mp3 before its
    // conversion), so that an installation cut short can still be removed in full.
    QStringList fileLines;
    // The files the installation leaves in the game folder: each final place once.
    QStringList installedFiles;
    bool writeFlagFile = false;
    int flagNumber = 0;   // mission number n of the flag file
    QString numberedCopy; // full path of the numbered copy of the mission file; empty: none
};

// The language to install from: l starts as the game's language; when the archive
// offers language folders (items), the selected item's index in GameLanguageNames.
int ChooseLanguage(int gameLanguage, const QStringList &items, const QString &selected);

// The language folder taken out of a member path: the first "\<name>\" becomes "\".
// The path unchanged when it holds no such folder.
QString WithoutLanguageFolder(const QString &lowerPath, const QString &name);

// Lowest free mission number from 20 up to 255 for the numbered copy of the mission
// file; -1 when every one of them is taken.
int FreeMissionNumber(const GameFolderView &folder);

// Computes the lists of one installation. Raises MbError when the mission cannot be
// installed as it is (a member would replace a folder; no free mission number).
InstallPlan PlanInstallation(const InstallPlanInput &input, const GameFolderView &folder);

// Is the member skipped by installation (.exe and .dll files)?
bool IsSkippedMember(const QString &memberPath);
