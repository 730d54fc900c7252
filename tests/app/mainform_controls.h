/*
 * Opens the main window's controls for the window tests. Each control is found once by its object
 * name when MainControls is built. A name that is missing or has the wrong type stops the whole
 * test run at once with a message, so no test goes on with a null pointer. The struct keeps the
 * found controls as plain pointers that it does not own. They are valid only while the window they
 * came from lives.
 */
#pragma once
// The main window's controls as the window tests reach them: found by their object
// names, as anything outside the window must find them.

#include "catalogue/ui/tstringgridex.h"
#include "app/tmainform.h"
#include "platform/ui/richtextviewer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>
#include <QtTest>

namespace UiFixture {

template <typename T>
T *child(const QObject &parent, const char *name)
{
    // findChild searches all descendants, not only direct children. It returns null for a name
    // that exists but belongs to an object of another type.
    T *found = parent.findChild<T *>(QLatin1String(name));
    // qFatal ends the process, so no caller ever receives null.
    if (!found)
        qFatal("the window has no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

// Holds one pointer per control, with each field named as the object it was looked up by.
struct MainControls
{
    // The members are set in the order they are declared in, which this list follows. The first
    // control that is not found is the one the fatal message names.
    explicit MainControls(const Tmainform &f)
        : CurrentBar(child<QLabel>(f, "CurrentBar")), Panel1(child<QFrame>(f, "Panel1")),
          QuestGrid(child<TStringGridEx>(f, "QuestGrid")), Panel3(child<QFrame>(f, "Panel3")),
          Questinfo(child<QLabel>(f, "Questinfo")), gamesyscheck(child<QCheckBox>(f, "gamesyscheck")),
          goalscheck(child<QCheckBox>(f, "goalscheck")), mapcheck(child<QCheckBox>(f, "mapcheck")),
          automapcheck(child<QCheckBox>(f, "automapcheck")), texturecheck(child<QCheckBox>(f, "texturecheck")),
          soundscheck(child<QCheckBox>(f, "soundscheck")), objectscheck(child<QCheckBox>(f, "objectscheck")),
          creaturescheck(child<QCheckBox>(f, "creaturescheck")), bookscheck(child<QCheckBox>(f, "bookscheck")),
          moviescheck(child<QCheckBox>(f, "moviescheck")), scriptcheck(child<QCheckBox>(f, "scriptcheck")),
          NotesCaption(child<QLabel>(f, "NotesCaption")), noteslabel(child<QLabel>(f, "noteslabel")),
          LanguageCombo(child<QComboBox>(f, "LanguageCombo")), OrigPanel(child<QFrame>(f, "OrigPanel")),
          questmemo(child<TOLEEdit>(f, "questmemo")), finished(child<QCheckBox>(f, "finished")),
          Panel2(child<QFrame>(f, "Panel2")), playbutton(child<QToolButton>(f, "playbutton")),
          dromedbutton(child<QToolButton>(f, "dromedbutton")),
          installonlybutton(child<QToolButton>(f, "installonlybutton")),
          VoteButton(child<QToolButton>(f, "VoteButton")), SetupButton(child<QToolButton>(f, "SetupButton")),
          AboutButton(child<QToolButton>(f, "AboutButton")), ProgressBar(child<QProgressBar>(f, "ProgressBar")),
          StatusBar(child<QLabel>(f, "StatusBar")), GameMenu(child<QMenu>(f, "GameMenu")),
          RowMenu(child<QMenu>(f, "RowMenu")), GameMenuThief1(child<QAction>(f, "GameMenuThief1")),
          GameMenuThief2(child<QAction>(f, "GameMenuThief2"))
    {}

    // The eleven content check boxes, in the order of their captions' slots.
    QList<QCheckBox *> contentChecks() const
    {
        // The order is fixed, so a test can pair each box with its caption by index, from
        // gamesyscheck at 0 to scriptcheck at 10.
        return {gamesyscheck, goalscheck,     mapcheck,   automapcheck, texturecheck, soundscheck,
                objectscheck, creaturescheck, bookscheck, moviescheck,  scriptcheck};
    }

    QLabel *CurrentBar;
    QFrame *Panel1;
    // The mission grid, read in the tests through its Cells, Row and RowCount.
    TStringGridEx *QuestGrid;
    QFrame *Panel3;
    QLabel *Questinfo;
    QCheckBox *gamesyscheck;
    QCheckBox *goalscheck;
    QCheckBox *mapcheck;
    QCheckBox *automapcheck;
    QCheckBox *texturecheck;
    QCheckBox *soundscheck;
    QCheckBox *objectscheck;
    QCheckBox *creaturescheck;
    QCheckBox *bookscheck;
    QCheckBox *moviescheck;
    QCheckBox *scriptcheck;
    QLabel *NotesCaption;
    QLabel *noteslabel;
    // Found as a plain combo box; only the QComboBox part of it is used here.
    QComboBox *LanguageCombo;
    QFrame *OrigPanel;
    // Found by its own type; a control of another type under this name is a fatal failure.
    TOLEEdit *questmemo;
    QCheckBox *finished;
    QFrame *Panel2;
    QToolButton *playbutton;
    QToolButton *dromedbutton;
    QToolButton *installonlybutton;
    QToolButton *VoteButton;
    QToolButton *SetupButton;
    QToolButton *AboutButton;
    QProgressBar *ProgressBar;
    QLabel *StatusBar;
    QMenu *GameMenu;
    QMenu *RowMenu; // the row's right-click menu; GameMenu is its submenu
    // These two are actions, not widgets, and are found by name among the window's descendants
    // like the rest. A test can read their text and checked state without opening a menu.
    QAction *GameMenuThief1;
    // Both checks are needed: the row menu can be open while its game entry is hidden.
    QAction *GameMenuThief2;
    // The game submenu is offered in the open row menu.
    bool gameMenuOffered() const { return RowMenu->isVisible() && GameMenu->menuAction()->isVisible(); }
};

} // namespace UiFixture
