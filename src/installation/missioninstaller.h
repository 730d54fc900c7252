#pragma once

#include "core/gamerecords.h"
#include "installation/gamelaunch.h"

#include <QString>
#include <QStringList>

class ArchiveProgress;
class Settings;
struct InstallPlan;
struct InstallPlanInput;
class ProgressView;
class ZipComponent;

inline constexpr const char *BackupArchiveName = "mossbarrow_backup.zip";

// Everything one press of play, DromEd or install-only needs, read from the window.
struct InstallRequest
{
    int game = 0;        // the selected game, 1 or 2
    thiefdata record;    // its installation record
    QString archivePath; // the selected archive (Zip's file name), or " Original"
    // The analysis state of the selected archive.
    QString misfile;
    quint8 missnumber = 0;
    bool hasmissflag = false;
    QStringList languageItems; // the items of LanguageCombo
    QString selectedLanguage;  // the text of its selected item
    // The operation flags.
    bool editormode = false;
    bool installonly = false;
    int compressionLevel = 5;     // options/compression level
    QString lastSelection;        // written to options/last selection unless null
    QString missionSection;       // settings section of the row, stamped with "date" after a game start
    Settings *settings = nullptr; // where the last selection and the date go; nullptr: nowhere
    QString programDir;           // the program directory, where the decoder module lies
};

struct InstallResult
{
    bool alreadyInstalled = false; // the archive was installed already: nothing removed or extracted
    bool installed = false;        // the game folder now holds the selected archive (or the Original state)
    QStringList markerLines;       // the marker file as written
    QStringList installedFiles;    // the files the mission left in the game folder (full paths, each once)
    QStringList backedUp;          // game-relative paths of the game files moved into the backup archive
    bool launchAttempted = false;
    LaunchResult launch;
    QStringList warnings; // shown through the message service as well
};

// Is the state the game folder's marker file records complete? False after an
// installation or a removal that was cut short; choosing the Original row repairs it.
bool IsInstallationComplete(const thiefdata &record);

// The saves archive name of a mission: the archive's file name, trimmed, without ".zip".
QString SavesName(const QString &archivePath);
// gameDir + "allsaves\" + SavesName + "_saves.zip".
QString SavesArchivePath(const QString &gameDir, const QString &archivePath);

// Installs missions into a game folder and removes them again, with the program's two
// archive components (Zip, Zip2), a progress display and the phase of the archive
// progress display that the components report to. Errors are raised as MbError
// (IoError, UnsafePathError) carrying the text for the player; whatever happened before
// an error leaves the game folder in a state from which choosing the Original row brings
// every game file back.
class MissionInstaller
{
public:
    MissionInstaller(ZipComponent &zip, ZipComponent &zip2, ProgressView &progress, ArchiveProgress &archiveProgress);

    // The whole operation behind the play, DromEd and install-only buttons.
    InstallResult InstallAndLaunch(const InstallRequest &request);

    // Removes the mission installed in the game folder of record: deletes the files its
    // marker file lists, stores the saves in the mission's saves archive and restores the
    // game files from the backup archive. Zip ends on the archive it named on entry.
    void RemoveInstalledMission(const thiefdata &record, int compressionLevel);

private:
    class Installation;
    class Removal;

    void checkGameFolder(const QString &gameDir);
    InstallPlanInput planInput(const InstallRequest &r) const;
    void checkBeforeRemoval(const InstallRequest &r);
    static void checkInsideGameFolder(const InstallPlan &plan, const QString &gameDir, bool beforeAnything);
    void checkArchiveReadable(ZipComponent &component, const QString &path, bool backup, bool membersInside);
    bool isInstalled(const InstallRequest &r) const;
    void restoreSaves(const QString &gameDir, const QString &archivePath);
    void moveLegacySaves(const QString &gameDir, const QString &archivePath, InstallResult &result);
    void finishProgress();

    ZipComponent &m_zip;
    ZipComponent &m_zip2;
    ProgressView &m_progress;
    ArchiveProgress &m_archiveProgress;
};
