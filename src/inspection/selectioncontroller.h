#pragma once

#include "core/gamerecords.h"
#include "inspection/analysisresult.h"
#include "inspection/analysisstate.h"
#include "inspection/archiveanalysis.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class Settings;
class ProgressView;
class ZipComponent;

// The cells of the grid's current row that a selection needs, read by the window.
struct GridRowInfo
{
    int row = 0;         // QuestGrid's current row (0 is the fixed title row)
    int rowCount = 0;    // QuestGrid's row count
    QString kind;        // column 0: game digit + "1" (mission) or "0" (Original)
    QString title;       // column 1
    QString name;        // column 2: archive name without ".zip"
    QString dir;         // column 3: mission directory; empty for an Original row
    QString extension;   // MissionColumn::Extension: ".7z" or ".rar" as spelt; empty for a zip
    QString finished;    // column 5: "F" when marked finished
    QString sectionName; // MissionSectionName of the row
};

// What the window must show after a selection. Fields that do not apply to the kind
// of selection leave the corresponding controls as they are.
struct SelectionOutcome
{
    enum class Kind {
        Skipped,   // the row handled last (or a selection while one runs): nothing changes
        NoDataRow, // the title row or a row beyond the end: nothing but the key changed
        Original,  // an Original row
        Mission,   // a mission row whose archive was analysed
        Vanished,  // a mission row whose archive is gone: message shown, rebuild the list
    };
    Kind kind = Kind::Skipped;

    // The finished check box, set with its click handler detached.
    bool finishedChecked = false;

    // Original row: questmemo's plain text, OrigPanel shown, noteslabel emptied, and
    // the two buttons.
    QString originalText;
    bool origPanelVisible = false;
    bool playEnabled = false;
    bool installOnlyEnabled = false;

    // Mission row: the analysis to display, and whether the row must be refreshed from
    // the settings (LoadRowMetadata) because its game was not known before or the
    // analysis wrote a new game or title.
    std::optional<AnalysisResult> analysis;
    bool refreshRow = false;

    // Vanished archive: the list must be rebuilt in full while the grid's click handler
    // is still detached.
    bool rebuildList = false;

    // Every data row (Original, Mission, Vanished): the DromEd button.
    bool dromedEnabled = false;
};

// The widget-free part of the mission selection (QuestGridClick), the finished mark
// and the voting button. The window reads the row, calls select(), and shows the
// outcome; it detaches QuestGridClick from the grid for the duration, so the list
// rebuild after a vanished archive does not select again. Showing the outcome:
//   Skipped, NoDataRow: nothing.
//   every other kind:   finished ticked = finishedChecked (its click handler detached),
//                       dromedbutton enabled = dromedEnabled.
//   Original:           playbutton, installonlybutton; questmemo cleared and given
//                       originalText; OrigPanel shown; noteslabel emptied.
//   Mission:            the AnalysisResult in analysis (every check box, Questinfo,
//                       questmemo, noteslabel, NotesCaption, LanguageCombo, OrigPanel
//                       hidden, the three buttons); then LoadRowMetadata(row) when refreshRow
//                       (a new mission, or a game or title the analysis wrote anew).
//   Vanished:           the message was shown; rebuild the list in full (rebuildList).
class SelectionController
{
public:
    // What the selection reaches outside the archive. Left empty, the installed-archive
    // test asks the game records; without setProgressPrefix the phase text goes nowhere.
    struct Hooks
    {
        InstalledArchiveTest isInstalledArchive;
        ProgressView *progress = nullptr; // StatusBar and pending events; none: no events run
        std::function<void(const QString &)> setProgressPrefix;
    };

    // games: the records the selection reads and the selected game it sets.
    SelectionController(ZipComponent &zip, Settings &settings, GameState &games, Hooks hooks);

    // QuestGridClick. Runs the analysis at most once per distinct row key (column 3 +
    // column 2, and the extension a 7z or RAR row keeps): selecting the row handled last returns Kind::Skipped at no
    // cost. Sets SelectedGame, the Zip's archive name and ExtrBaseDir, and CurrentAnalysis.
    SelectionOutcome select(const GridRowInfo &row);

    // What the analysis of the archive analysed last leaves for installation; kept when
    // an Original row is selected.
    const AnalysisState &CurrentAnalysis() const { return m_current; }

    // lastrowkey: column 3 + column 2 of the row handled last; empty at start.
    const QString &lastRowKey() const { return m_lastRowKey; }
    // The next select() handles its row even when it is the row handled last (the row's
    // game was changed by the player, so its analysis must run again).
    void forgetLastRow();
    // How many archive analyses ran (tests and benchmarks).
    int analysisCount() const { return m_analyses; }
    // The analysis shown last, if any.
    const std::optional<AnalysisResult> &lastAnalysis() const { return m_last; }

    // LanguageCombo's selection changed by the user (an index outside the offered
    // folders changes nothing).
    void setLanguageIndex(int index);

    // finishedClick: stores the mark in the row's section and returns column 5's new text.
    static QString finishedClick(Settings &settings, const QString &sectionName, bool ticked);

    // VoteButtonClick: the voting page, https://<host>/thief/vote, where the host comes from
    // options/"vote host". Empty (no page) when the setting is absent or is not a plain host
    // name, optionally with a port.
    static QUrl voteUrl(Settings &settings);

private:
    SelectionOutcome selectOriginal(const GridRowInfo &row);
    SelectionOutcome selectMission(const GridRowInfo &row);
    NotesImages readNotesImages(const AnalysisResult &result);

    ZipComponent &m_zip;
    Settings &m_settings;
    GameState &m_games;
    Hooks m_hooks;
    AnalysisState m_current;
    QString m_lastRowKey;
    bool m_running = false;
    int m_analyses = 0;
    std::optional<AnalysisResult> m_last;
};
