#pragma once

#include "inspection/archiveanalysis.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

// Which game (Thief 1 or Thief 2) a mission archive was made for, decided from the
// evidence the archive holds. See DecideGame for the rule and why.

// The version of the rule. The settings keep it beside the game it decided ("game
// rule" in the mission's section); a game cached by an older rule is decided again once.
// 1 was the one-marker rule alone.
inline constexpr int GameRuleVersion = 2;

// What decided the game.
enum class GameWitness {
    GameSystem,     // the mission's game system defines Thief 2's creatures, or none of them
    Readme,         // a readme declares the game ("Game : Thief Gold")
    FmIni,          // fm.ini names the game
    NewGameStrings, // intrface\...\newgame.str names the game
    GameSystemHint, // the game system defines one kind of Thief 2's creatures only
    SkyMarker,      // the mission file holds "SKYOBJVAR": Thief 2
    NoMarker,       // the mission file holds no "SKYOBJVAR" (or cannot be read): Thief 1
};

struct GameDecision
{
    quint8 game = 1;
    GameWitness witness = GameWitness::NoMarker;
    QString member; // the member that spoke; empty when none did
};

// The archive as the decision reads it.
struct GameEvidence
{
    QStringList members;            // member paths as delivered, "\" between folders, list order
    QString misfile;                // the mission file (empty: none)
    MemberReader read;              // one member into memory; empty bytes: nothing came back
    MemberBlockReader readInBlocks; // the mission file as a stream; none: it is read whole
};

// Decides the game from the strongest evidence first. Reads the mission file, the game
// system it names (or the one the archive ships), and only when those leave it open the
// readmes, fm.ini and newgame.str; never more than a bounded number of members.
GameDecision DecideGame(const GameEvidence &evidence);

// --- the single witnesses, each on its own ------------------------------------------

// How many of Thief 2's own kinds of creature and device (mechanists, spider bots,
// cherubs, worker bots, security cameras) the archetype names of a game system define;
// nullopt when its names cannot be read (not a tagged file, no "P$SymName" chunk).
std::optional<int> Thief2KindsInGameSystem(QByteArrayView gameSystem);
// The same over names already read.
int Thief2KindsInNames(const QStringList &names);

// The game a short text names: Thief 1 as "Thief Gold", "Thief 1", "Thief I", "The Dark
// Project", "TDP", "TG", "T1"; Thief 2 as "Thief 2", "Thief II", "The Metal Age",
// "TMA", "T2" (letter case, punctuation and blanks between the words do not matter).
// nullopt when it names neither or both.
std::optional<quint8> GameNamed(const QString &text);

// The game a readme declares on a line of its own: a label such as "Game", "Game
// required", "For" or "Requires", a colon, and a text naming one game
// ("Game : Thief Gold, NewDark 1.26"). The first such line that names one game counts;
// the game named anywhere else ("as in Thief 2") does not.
std::optional<quint8> GameDeclaredInReadme(const QString &text);

// fm.ini: the game of its "Game=" key, and the readme its "InfoFile=" key names.
std::optional<quint8> GameDeclaredInFmIni(const QString &text);
QString FmIniInfoFile(const QString &text);

// newgame.str: the one game its texts or comments name; nullopt when they name none or
// both.
std::optional<quint8> GameNamedInNewGameStrings(const QString &text);

// The text of a readme as lines: rich text as its viewer shows it, anything else decoded
// by the mission-text rule.
QString ReadmeText(const QByteArray &bytes);
