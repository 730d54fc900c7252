#pragma once

#include "core/inifile.h"

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class MissionRecord;

// The settings file MSBSetting.ini, one named function per setting. Every section and
// key name of the file, every default and every marker of an absent key is spelled
// here and nowhere else; the file itself (its layout, comments, unknown keys, the
// batch of writes) is the IniFile's.
//
// Reads take the file as it is now: a value edited by hand while the program runs is
// seen at the next read. A value that does not convert reads as its default.
//
// The change signals fire once per real change, right after the write that made it
// (inside a batch, before the batch reaches the file): writing the value that is in
// force already writes the file but signals nothing.
class Settings : public QObject
{
    Q_OBJECT
public:
    explicit Settings(IniFile &file, QObject *parent = nullptr);

    IniFile &file() const { return m_file; }
    const QString &path() const { return m_file.path(); }

    // Many writes in one rewrite of the file, with the commit semantics of
    // IniFile::BatchScope: commit() reports the write's error, the destructor never throws.
    class BatchScope : public IniFile::BatchScope
    {
    public:
        explicit BatchScope(Settings &settings) : IniFile::BatchScope(settings.m_file) {}
    };

    // ---- section "options" ----

    // The installation folder of game 1 or 2 exactly as the player gave it (a trailing
    // separator or not); empty when the game is not configured.
    QString gameFolder(int game);
    void setGameFolder(int game, const QString &folder);

    // Whether the first-run setup is done: the compression level is there (a stored
    // 9999, the marker of its absence, counts as absent).
    bool hasCompressionLevel();
    // The compression level as stored, 5 when absent or no number. (Writers of
    // archives bring it into 1..9 themselves.)
    int compressionLevel();
    // Stored brought into 1..9.
    void setCompressionLevel(int level);

    // The player's language: its index (from 0) in section "languages" of the language
    // file. Stored from 1; absent or no number: the first language (0).
    int languageIndex();
    // Stores the index (from 0; -1, no language, is stored as 0). Always writes; signals
    // languageChanged when the index in force changes.
    void setLanguageIndex(int index);

    // The mission list's column visibility ("0"/"1" per column); empty when absent.
    QString columns();
    void setColumns(const QString &visibility);

    // The name column of the row to select after a full rebuild; nullopt when absent
    // (a stored "@", the marker of its absence, counts as absent).
    std::optional<QString> lastSelection();
    void setLastSelection(const QString &rowName);

    // The command that starts the games' Windows executables, trimmed; empty when
    // absent (the caller knows the default).
    QString launchCommand();
    // Whether the list learns every mission's game and title in the background after a
    // rebuild; on when absent.
    bool backgroundAnalysis();
    void setBackgroundAnalysis(bool on);
    // Whether a damaged archive (by the key of its name, size and date) was reported once.
    bool archiveReported(const QString &key);
    void setArchiveReported(const QString &key);
    // Stores the command, trimmed; an empty one erases the key.
    void setLaunchCommand(const QString &command);

    // The host of the voting page, as stored; empty when absent.
    QString voteHost();

    // ---- section "window": there only while the window keeps its position ----

    // The main window's outer rectangle as stored.
    struct WindowGeometry
    {
        int top = 0;
        int left = 0;
        int height = DefaultWindowHeight;
        int width = DefaultWindowWidth;
    };
    static constexpr int DefaultWindowHeight = 460;
    static constexpr int DefaultWindowWidth = 610;

    // Whether the window starts where it was left (top is there; a stored 9999, the
    // marker of its absence, counts as absent), not maximized.
    bool windowGeometryKept();
    // Each value its default when absent: top and left 0, height 460, width 610.
    WindowGeometry windowGeometry();
    // The four values in one rewrite of the file.
    void setWindowGeometry(const QRect &outer);
    // Erases the section: the window starts maximized.
    void forgetWindowGeometry();

    // ---- section "mission directories" ----

    // The folders scanned for mission archives, in file order.
    QStringList missionFolders();
    // Replaces the list in one rewrite (a folder given twice is stored once). Signals
    // missionFoldersChanged when the list read back differs from the one before.
    void setMissionFolders(const QStringList &folders);

    // ---- one section per mission archive and per Original row ----

    // What the settings keep of one mission, its section named by MissionSectionName.
    MissionRecord mission(const QString &section);

    // A file of the classic program holds titles as the bytes the missions gave: from
    // such a file, every title is read by decode (from its raw bytes, quotes and all).
    // Applies from the next load on.
    void setLegacyTitleDecoder(std::function<QString(const QByteArray &raw)> decode);

signals:
    void missionFoldersChanged();
    void languageChanged();

private:
    friend class MissionRecord;
    IniFile &m_file;
};

// The section of one mission in the settings file. Sections are never deleted.
class MissionRecord
{
public:
    MissionRecord(Settings &settings, QString section);

    const QString &section() const { return m_section; }

    // "type": the game of the mission, 0 while undecided, 1 or 2.
    // Whether the scan has found the archive to be a mission (type is there; a stored
    // -1, the marker of its absence, counts as absent).
    bool isKnownMission();
    // As stored, "0" when absent (the kind column shows it as text).
    QString typeText();
    // 0 when absent or no number.
    int type();
    void setType(int game);

    // "game rule": the version of the rule that decided the type; 1 when absent.
    int gameRule();
    void setGameRule(int version);

    // "chosen game": the game the player said the mission is for; 0 when none, or when
    // the stored value is neither 1 nor 2.
    int chosenGame();
    // Stores the player's choice (1 or 2); "type" follows it at once.
    void setChosenGame(int game);

    // "title": the title found in the mission's titles file; empty when absent.
    QString title();
    // The title for the analysis's cache: NotLookedUp when absent.
    QString cachedTitle();
    static const QString NotLookedUp; // "_"
    // Stored as given; the analysis gives it in double quotes, which reading strips.
    void setTitle(const QString &stored);

    // "finished": the player's mark; false when absent.
    bool finished();
    void setFinished(bool finished);

    // "date": the day number of the last start of the game for this mission, as stored
    // (empty when absent).
    QString dateText();
    void setDate(int dayNumber);

    // The content counters of the analysis: books, textures, meshes, objects, movies,
    // sounds; 0 when absent.
    enum class Content { Books, Textures, Meshes, Objects, Movies, Sounds };
    int count(Content content);
    void setCount(Content content, int count);

private:
    IniFile &m_file;
    QString m_section;
};
