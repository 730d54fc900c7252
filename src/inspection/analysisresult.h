#pragma once

#include "inspection/analysisstate.h"
#include "notes/readmeimages.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

// Everything the main window shows after one archive analysis, plus the state that
// installation uses. The window copies it into its controls and does nothing else.
struct AnalysisResult
{
    // The eleven content check boxes (objectName of each in the comment).
    bool goals = false;     // goalscheck
    bool map = false;       // mapcheck
    bool automap = false;   // automapcheck
    bool textures = false;  // texturecheck
    bool sounds = false;    // soundscheck
    bool objects = false;   // objectscheck
    bool creatures = false; // creaturescheck
    bool books = false;     // bookscheck
    bool movies = false;    // moviescheck
    bool script = false;    // scriptcheck
    bool gamesys = false;   // gamesyscheck

    // Member counts per content class; those above 0 are stored in the mission's
    // section under "books", "textures", "meshes", "objects", "movies", "sounds".
    int booksCount = 0;
    int texturesCount = 0;
    int creaturesCount = 0;
    int objectsCount = 0;
    int moviesCount = 0;
    int soundsCount = 0;

    // Language folders found below another folder ("\english\" ...), indices 1..4 as
    // in GameLanguageNames (0 unused).
    std::array<bool, 5> languageflags{};

    // The game the mission is for (1 or 2) and the extraction base (its directory).
    // gameChosen: the player said so, no rule decided it.
    quint8 game = 1;
    bool gameChosen = false;
    QString extrBaseDir;

    // The title as quoted text ("\"The Keep\"", or "\"\"" when none) and the heading.
    QString title;
    QString questinfo; // Questinfo caption

    // Notes for questmemo: the member they came from (empty: none), its bytes and
    // whether they are rich text. notesShown tells whether the viewer has text.
    QString notesMember;
    QByteArray notes;
    bool notesRtf = false;
    bool notesShown = false;
    // The pictures HTML notes show, read from the archive by the selection
    // (ReadNotesImages); the analysis itself reads none.
    NotesImages notesImages;

    // What fm.ini says of the mission, for the info panel: its release date as an ISO
    // date ("2020-09-13"; empty when it gives none) and its tags.
    QString releaseDate;
    QStringList tags;
    // Both as the info panel shows them, in one line ("Released: 2020-09-13   Tags:
    // heist, city"); empty when fm.ini gives neither.
    QString missionFacts() const;

    // noteslabel caption (lines separated by LF) and whether NotesCaption shows.
    QString remarks;
    bool notesCaptionVisible = false;
    // What the remarks say besides the content: the mission has language folders but
    // none for the game's language; the mission's game has no game folder.
    bool ownLanguageMissing = false;
    bool noGameFolder = false;
    // The heading and the remarks in the language in force, from the facts above; the
    // analysis sets questinfo and remarks so, and a change of language does it again.
    QString heading() const;
    QString composeRemarks() const;
    // The info panel's caption: a heading and, on a line of its own, missionFacts().
    QString withFacts(const QString &heading) const;

    // LanguageCombo: items, selected index (-1: none) and visibility.
    QStringList languageItems;
    int languageIndex = -1;
    bool languageComboVisible = false;

    // The action buttons and the cover panel.
    bool playEnabled = true;
    bool dromedEnabled = false;
    bool installOnlyEnabled = true;
    bool origPanelVisible = false;

    // The analysis wrote a new game or title into the mission's section: the list row
    // shows them only after it is loaded again.
    bool metadataChanged = false;

    // The analysis state handed to installation.
    QString misfile;
    quint8 missnumber = 0;
    bool hasmissflag = false;
    QString titlesfile;

    // The remarks as separate lines, without the empty ones.
    QStringList remarkLines() const { return remarks.split(u'\n', Qt::SkipEmptyParts); }

    AnalysisState state() const
    {
        AnalysisState s;
        s.misfile = misfile;
        s.missnumber = missnumber;
        s.hasmissflag = hasmissflag;
        s.titlesfile = titlesfile;
        s.languageItems = languageItems;
        s.languageIndex = languageIndex;
        return s;
    }
};
