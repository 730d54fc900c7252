#include "inspection/gamedecision.h"

#include "catalogue/missionmetadata.h"
#include "core/helpers.h"
#include "inspection/darktaggedfile.h"
#include "inspection/notesprobe.h"
#include "inspection/missionfilescan.h"
#include "inspection/streamcontains.h"
#include "inspection/titleslookup.h"
#include "notes/rtfreader.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <string_view>

// The rule, strongest evidence first, and why:
//
//  1. The mission's game system: the .gam the mission file names (chunk GAM_FILE) when
//     the archive ships it, else the .gam the archive ships when the mission file names
//     none. A game system is the game's own list of archetypes, and a mission cannot be
//     played with another game's. Thief 2's (and every one derived from it) defines
//     mechanists, spider bots, cherubs, worker bots and security cameras; Thief 1's
//     defines none of them. Two kinds or more decide Thief 2, none decides Thief 1.
//  2. What the author says: a readme that declares the game on a line of its own
//     ("Game : Thief Gold"; first the readme fm.ini names, then those at the top or in
//     a documents folder), then fm.ini's "Game=", then the one game newgame.str names.
//     Authors know their game, but readmes are free text, so only a declaration counts.
//  3. A game system that defines a single one of Thief 2's kinds: only a hint, as a
//     Thief 1 game system may borrow one creature or call a statue "Cherub".
//  4. Last, the old rule: "SKYOBJVAR" in the mission file means Thief 2. Only Thief 2's
//     original editor wrote sky objects, so the marker is right for every mission made
//     with the original editors; the current editor (NewDark) writes it for Thief 1
//     missions as well, which is why it is the last word and no longer the first.
//
// A mission that none of this decides correctly can be set by the player, whose choice
// wins over the whole rule (analysis, "chosen game").

namespace {

// At most this many readmes and newgame.str files are read for one decision.
constexpr int MaxReadmesRead = 6;
constexpr int MaxNewGameRead = 4;

// Thief 2's own kinds of creature and device, as their archetype names begin once
// letter case and everything but letters and digits are dropped. Thief Gold's game
// system under NewDark has cameras, robots and factory workers of its own under other
// names ("SecCamera2", "Robot", "M-FactoryWorker"), which none of these match.
constexpr std::array<QStringView, 5> Thief2Kinds = {u"mechanist", u"spiderbot", u"cherub", u"workerbot",
                                                    u"securitycamera"};

QString squeezed(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            out += c;
        else if (u >= u'A' && u <= u'Z')
            out += QChar(char16_t(u + 32));
    }
    return out;
}

QStringView fileNameOf(QStringView path)
{
    const qsizetype sep = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.sliced(sep + 1);
}

QString extensionOf(const QString &path)
{
    return ExtractFileExt(fileNameOf(path).toString()).toLower();
}

// The game system of the mission: named by the mission file and shipped, or, when the
// mission file names none, the first one shipped. Empty: none to read.
QString gameSystemMember(const GameEvidence &e, const QString &named)
{
    QString firstShipped;
    for (const QString &m : e.members) {
        if (extensionOf(m) != QLatin1String(".gam"))
            continue;
        if (firstShipped.isEmpty())
            firstShipped = m;
        if (!named.isEmpty() && fileNameOf(m).compare(named, Qt::CaseInsensitive) == 0)
            return m;
    }
    // A mission that names a game system the archive does not ship uses the game's own.
    return named.isEmpty() ? firstShipped : QString();
}

bool isReadme(const QString &member)
{
    const QString ext = extensionOf(member);
    return (ext == QLatin1String(".txt") || ext == QLatin1String(".rtf") || ext == QLatin1String(".wri")) &&
           NotesPlaceOf(member.toLower()) == NotesPlace::Documents;
}

} // namespace

int Thief2KindsInNames(const QStringList &names)
{
    std::array<bool, Thief2Kinds.size()> seen{};
    for (const QString &name : names) {
        const QString s = squeezed(name);
        for (size_t k = 0; k < Thief2Kinds.size(); ++k)
            if (s.startsWith(Thief2Kinds[k]))
                seen[k] = true;
    }
    return int(std::count(seen.begin(), seen.end(), true));
}

std::optional<int> Thief2KindsInGameSystem(QByteArrayView gameSystem)
{
    const std::optional<QStringList> names = DarkSymbolicNames(gameSystem);
    if (!names)
        return std::nullopt;
    return Thief2KindsInNames(*names);
}

std::optional<quint8> GameNamed(const QString &text)
{
    // Words separated by single blanks, with a blank at both ends, so that every name
    // below matches whole words only ("thief i" is not found in "thief ii").
    QString words = u' ' + text.toLower() + u' ';
    for (QChar &c : words)
        if (!c.isLetterOrNumber())
            c = u' ';
    words = u' ' + words.simplified() + u' ';
    static constexpr std::array<QStringView, 8> thief1 = {u" thief gold ",   u" thief 1 ", u" thief1 ", u" thief i ",
                                                          u" dark project ", u" tdp ",     u" tg ",     u" t1 "};
    static constexpr std::array<QStringView, 6> thief2 = {u" thief 2 ",   u" thief2 ", u" thief ii ",
                                                          u" metal age ", u" tma ",    u" t2 "};
    const auto names = [&words](const auto &list) {
        return std::any_of(list.begin(), list.end(), [&words](QStringView n) { return words.contains(n); });
    };
    const bool one = names(thief1);
    const bool two = names(thief2);
    if (one == two)
        return std::nullopt;
    return one ? quint8(1) : quint8(2);
}

std::optional<quint8> GameDeclaredInReadme(const QString &text)
{
    // "Game", "Game required", "Required game", "Game version", "For", "Requires" ...
    thread_local const QRegularExpression label(
        QStringLiteral(
            "^\\s*(?:[a-z ]{0,20}\\bgames?\\b[a-z ]{0,20}|for|platform|requires?|required|requirements?)\\s*[:=]"),
        QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\\r\\n]")), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = label.match(line);
        if (!m.hasMatch())
            continue;
        if (const std::optional<quint8> game = GameNamed(line.mid(m.capturedEnd())))
            return game;
    }
    return std::nullopt;
}

namespace {

// The value of a key of an ini text (letter case of the key ignored); empty when absent.
QString iniValue(const QString &text, QStringView key)
{
    for (const QString &raw : text.split(QRegularExpression(QStringLiteral("[\\r\\n]")), Qt::SkipEmptyParts)) {
        const qsizetype eq = raw.indexOf(u'=');
        if (eq > 0 && QStringView(raw).first(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return raw.mid(eq + 1).trimmed();
    }
    return QString();
}

} // namespace

std::optional<quint8> GameDeclaredInFmIni(const QString &text)
{
    const QString value = iniValue(text, u"game");
    return value.isEmpty() ? std::nullopt : GameNamed(value);
}

QString FmIniInfoFile(const QString &text)
{
    return iniValue(text, u"infofile");
}

std::optional<quint8> GameNamedInNewGameStrings(const QString &text)
{
    return GameNamed(text);
}

QString ReadmeText(const QByteArray &bytes)
{
    return RtfReader::isRtf(bytes) ? rtfToPlainText(bytes) : DecodeMissionText(bytes);
}

namespace {

// What the decision needs of the mission file: the game system it names and whether it
// holds the marker. Read as a stream when the archive can, in one pass; whole otherwise,
// or when the pass could not tell (an odd file).
struct MissionFacts
{
    QString gameSystemName;
    bool skyMarker = false;
};

MissionFacts missionFacts(const GameEvidence &e)
{
    if (e.misfile.isEmpty())
        return {};
    if (e.readInBlocks) {
        MissionFileScan scan;
        const bool whole = e.readInBlocks(e.misfile, [&scan](QByteArrayView block) {
            scan.feed(block);
            return true;
        });
        if (!whole)
            return {};
        if (const std::optional<QString> name = scan.gameSystemName())
            return {*name, scan.markerFound()};
    }
    const QByteArray mission = e.read ? e.read(e.misfile) : QByteArray();
    return {DarkGameSystemName(mission), StreamContains("SKYOBJVAR", mission)};
}

} // namespace

GameDecision DecideGame(const GameEvidence &e)
{
    const auto read = [&e](const QString &member) { return e.read ? e.read(member) : QByteArray(); };
    const MissionFacts mission = missionFacts(e);

    // 1. The game system.
    std::optional<int> kinds;
    const QString gameSystem = gameSystemMember(e, mission.gameSystemName);
    if (!gameSystem.isEmpty())
        kinds = Thief2KindsInGameSystem(read(gameSystem));
    if (kinds && *kinds != 1)
        return {quint8(*kinds == 0 ? 1 : 2), GameWitness::GameSystem, gameSystem};

    // 2. What the author says: the readmes, fm.ini, newgame.str.
    QString fmIni;
    QStringList newGame;
    for (const QString &m : e.members) {
        const QString p = m.toLower();
        if (p == QLatin1String("fm.ini"))
            fmIni = m;
        else if (fileNameOf(p) == u"newgame.str" && p.contains(QLatin1String("intrface\\")))
            newGame << m;
    }
    const QString fmIniText = fmIni.isEmpty() ? QString() : DecodeMissionText(read(fmIni));
    QStringList readmes;
    if (QString info = FmIniInfoFile(fmIniText); !info.isEmpty()) {
        info.replace(u'/', u'\\');
        for (const QString &m : e.members)
            if (m.compare(info, Qt::CaseInsensitive) == 0)
                readmes << m;
    }
    for (const QString &m : e.members)
        if (isReadme(m) && !readmes.contains(m))
            readmes << m;
    for (const QString &m : readmes.mid(0, MaxReadmesRead)) {
        if (const std::optional<quint8> game = GameDeclaredInReadme(ReadmeText(read(m))))
            return {*game, GameWitness::Readme, m};
    }
    if (const std::optional<quint8> game = GameDeclaredInFmIni(fmIniText))
        return {*game, GameWitness::FmIni, fmIni};
    for (const QString &m : OrderByLanguage(newGame, u"intrface", 0).mid(0, MaxNewGameRead)) {
        if (const std::optional<quint8> game = GameNamedInNewGameStrings(DecodeMissionText(read(m))))
            return {*game, GameWitness::NewGameStrings, m};
    }

    // 3. A single Thief 2 kind in the game system.
    if (kinds && *kinds == 1)
        return {2, GameWitness::GameSystemHint, gameSystem};

    // 4. The marker.
    if (mission.skyMarker)
        return {2, GameWitness::SkyMarker, e.misfile};
    return {1, GameWitness::NoMarker, QString()};
}
