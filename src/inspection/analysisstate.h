#pragma once

#include <QString>
#include <QStringList>

// What the analysis of the selected archive leaves behind for installation, the mission
// flag file and the editor launch. The selection keeps one (CurrentAnalysis): it
// describes the archive analysed last and survives the selection of an Original row.
struct AnalysisState
{
    // Path of the last member whose extension is ".mis", as stored; empty: none.
    QString misfile;
    // The number N of a top-level "missN.mis" (1..255); 0 makes installation pick a
    // free number and copy misfile under it.
    quint8 missnumber = 0;
    // The archive brings its own strings\missflag.str.
    bool hasmissflag = false;
    // The titles file read first for the title: of the members holding both "strings\"
    // and "titles.str", the one of the game's language, else English, else the one at
    // the top of strings\, else the first.
    QString titlesfile;
    // The language folders offered (LanguageCombo's items, table order) and the chosen
    // one (-1: none). No items: install the game's own language.
    QStringList languageItems;
    int languageIndex = -1;

    // The language folder installation should use, or empty for the game's own.
    QString selectedLanguage() const
    {
        return languageIndex >= 0 && languageIndex < languageItems.size() ? languageItems.at(languageIndex) : QString();
    }
};
