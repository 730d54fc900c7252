#pragma once

#include "catalogue/memberlistscan.h"
#include "core/gamerecords.h"

#include <QHash>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Settings;
class ZipComponent;

// What one rebuild of the mission list found, for the main window to show.
struct MissionListRebuild
{
    bool refreshOnly = false;
    // The setup dialog opened in the middle of this rebuild was confirmed, and the full
    // rebuild it ran has already shown its own list: show nothing of this one.
    bool superseded = false;

    // Text::InstalledLabel, then for each configured game "Thief g: " and the file name of
    // its installed archive. Both modes.
    QString currentBarText;

    // Full mode only.
    QList<QStringList> rows;  // data rows, seven texts each, in scan order
    QStringList headers;      // the header row, seven captions
    QString columnsText;      // the column visibility text to apply
    QString lastSelection;    // the name column of the row to select
    QString lastOriginalName; // name of the last Original row added; empty: none
    QString caption;          // the main window's caption
    QStringList
        unreadableArchives; // for each archive whose member list could not be read: the reason, naming its path once
};

// Builds the mission list: one Original row per configured game and one row per mission
// archive of the mission directories (full mode), or only re-reads which mission each
// game has installed (refresh mode). Free of widgets: it reads and writes the settings
// file, the game records it is given and the file system, and hands back the rows.
//
// The archive test caches every positive answer in the settings (key "type" of the
// archive's section), so a known mission archive is never opened again by the scan.
// An archive whose member list cannot be read (damaged, truncated, empty, unreadable,
// not a zip) is left out and never stops the scan; the player is told once per program
// run in one message that names every such archive, and each rebuild lists them in its
// result.
class MissionCatalogue
{
public:
    struct Hooks
    {
        // The grid's current column visibility text, saved before a full rebuild.
        std::function<QString()> columnVisibilityText;
        // Opens the setup dialog (a configured game without install.cfg).
        std::function<void()> showSetupDialog;
        // The application title at the start of the caption.
        QString applicationTitle;
    };

    MissionCatalogue(Settings &settings, GameRecordTable &records);
    ~MissionCatalogue();
    MissionCatalogue(const MissionCatalogue &) = delete;
    MissionCatalogue &operator=(const MissionCatalogue &) = delete;

    // A full rebuild or a refresh. All settings writes of a full rebuild reach the file
    // together, once (except around the setup dialog, which writes on its own).
    // When the setup dialog opened by a full rebuild is confirmed, its own full rebuild
    // is the one that counts: this one stops and returns superseded.
    // Errors of install.cfg, the marker files and the settings file propagate.
    MissionListRebuild RebuildMissionList(bool refreshOnly, const Hooks &hooks);

    // Whether directory + file name (directory ending in a separator, name with its
    // ".zip", ".7z" or ".rar") is a mission archive: a member path holding ".mis" in any
    // letter case.
    // A positive answer is cached in the settings; a negative one is not.
    bool IsMissionArchive(const QString &dir, const QString &fileName);

    // The game language of an install.cfg: every line holding "language" sets it, from
    // its 10th character on (blanks and control characters around removed); a value
    // that is none of the game language names calls unknownLanguage and gives 1.
    static quint8 GameLanguageFromInstallCfg(const QStringList &lines, quint8 current,
                                             const std::function<void(const QString &value)> &unknownLanguage);
    static QString UnknownLanguageMessage(const QString &value);
    // The list's header row in the language in force, seven captions.
    static QStringList HeaderTexts();
    // The settings section remembering the damaged archives the player was told about,
    // one key per archive: a digest of its file name, size and modification time.
    static QString ReportedArchiveKey(const QString &fileName, qint64 size, qint64 modifiedNs);
    static const QString ContactAddress;

    // How many threads read the member lists of archives the settings do not know yet
    // (0: one per core; 1: each is read in turn on the calling thread). Whatever the
    // number, the rows, the settings written and the messages are the same, in the same
    // order: the lists are read ahead, and the verdicts applied in scan order.
    void setScanThreads(int threads) { m_scanThreads = threads; }

    // Archives whose member list was read since construction (benchmarks and tests).
    int archivesOpened() const { return m_opened; }
    // The component that reads member lists (the program's Zip2 for the scan).
    ZipComponent &zip() { return *m_zip; }

private:
    class FullRebuild;
    // A directory entry with the ".zip" extension, met by the scan.
    struct ScanCandidate
    {
        QString dir;       // as the settings name it, ending in a separator
        QString nativeDir; // resolved on the disk
        QString fileName;
        qint64 size = 0;
        QString section;
        bool known = false; // the settings knew it as a mission when the scan began
    };
    static QString sectionOf(const QString &fileName, qint64 size);
    // Reads the member lists the scan of these candidates will ask for on worker threads.
    void readAhead(QList<ScanCandidate> &candidates);
    // ReadInstalledMission for game g, and its part of the bar naming the installed missions.
    void addInstalledMission(int g, MissionListRebuild &result);
    bool isMissionArchive(const QString &dir, const QString &nativeDir, const QString &fileName, qint64 size);
    static qint64 entrySize(const QString &path);
    void reportUnreadable(const QStringList &found);

    Settings &m_settings;
    GameRecordTable &m_records;
    std::unique_ptr<ZipComponent> m_zip;
    int m_opened = 0;
    int m_scanThreads = 0;
    // Verdicts read ahead for the rebuild running now, by native path.
    QHash<QString, MemberListVerdict> m_readAhead;
    // The full rebuilds begun so far. A rebuild that opened the setup dialog sees from it
    // whether the dialog ran a full rebuild of its own meanwhile.
    int m_fullRebuilds = 0;
    QStringList m_unreadable;     // of the rebuild running now
    QStringList m_unreadableKeys; // ReportedArchiveKey of each, in the same order
    QSet<QString> m_reported;     // archives the player was told about in this run
};
