/*
 * Settings reads and writes the program's options through one IniFile it holds by reference: each
 * getter reads the file anew and each setter writes at once, so no value is held in memory.
 * Section and key names are spelled once in the anonymous namespace below. MissionRecord, made by
 * Settings::mission, uses the same file but addresses one mission's section, so a record and the
 * Settings object see each other's writes. Several getters pass a sentinel default so that an
 * absent key can be told apart from a stored one. Writes of several keys are grouped in a
 * BatchScope and committed after the last one.
 */
#include "core/settings.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The file's names, each spelled once.
namespace Section {
const QString Options = QStringLiteral("options");
const QString Window = QStringLiteral("window");
const QString MissionDirectories = QStringLiteral("mission directories");
const QString ReportedArchives = QStringLiteral("reported archives");
} // namespace Section

namespace Key {
const QString Thief1Dir = QStringLiteral("thief1dir");
const QString Thief2Dir = QStringLiteral("thief2dir");
const QString CompressionLevel = QStringLiteral("compression level");
const QString Language = QStringLiteral("language");
const QString Columns = QStringLiteral("columns");
const QString LastSelection = QStringLiteral("last selection");
const QString LaunchCommand = QStringLiteral("launch command");
const QString VoteHost = QStringLiteral("vote host");
const QString BackgroundAnalysis = QStringLiteral("background analysis");

const QString Top = QStringLiteral("top");
const QString Left = QStringLiteral("left");
const QString Height = QStringLiteral("height");
const QString Width = QStringLiteral("width");

const QString Type = QStringLiteral("type");
const QString GameRule = QStringLiteral("game rule");
const QString ChosenGame = QStringLiteral("chosen game");
const QString Title = QStringLiteral("title");
const QString Finished = QStringLiteral("finished");
const QString Date = QStringLiteral("date");
const std::array<QString, 6> Counters = {QStringLiteral("books"),  QStringLiteral("textures"),
                                         QStringLiteral("meshes"), QStringLiteral("objects"),
                                         QStringLiteral("movies"), QStringLiteral("sounds")};
} // namespace Key

// Defaults that mark a key as absent: a stored value equal to one counts as absent.
constexpr int AbsentLevel = 9999;
constexpr int AbsentTop = 9999;
constexpr int AbsentType = -1;
const QString AbsentSelection = QStringLiteral("@");

constexpr int DefaultCompressionLevel = 5;
// languageIndex subtracts 1, so an absent key gives index 0 and a stored 3 gives index 2.
constexpr int DefaultLanguage = 1; // stored from 1
constexpr int FirstGameRule = 1;

const QString &gameFolderKey(int game)
{
    // Any game other than 2 maps to thief1dir, so where Q_ASSERT is compiled out a game 3 reads
    // and writes Thief 1's folder.
    return game == 2 ? Key::Thief2Dir : Key::Thief1Dir;
}

} // namespace

Settings::Settings(IniFile &file, QObject *parent) : QObject(parent), m_file(file) {}

QString Settings::gameFolder(int game)
{
    Q_ASSERT(game == 1 || game == 2);
    return m_file.ReadString(Section::Options, gameFolderKey(game), QString());
}

void Settings::setGameFolder(int game, const QString &folder)
{
    Q_ASSERT(game == 1 || game == 2);
    m_file.WriteString(Section::Options, gameFolderKey(game), folder);
}

bool Settings::hasCompressionLevel()
{
    // compressionLevel falls back to 5, so only this sentinel shows whether a level is stored; a
    // stored 9999 also counts as absent.
    return m_file.ReadInteger(Section::Options, Key::CompressionLevel, AbsentLevel) != AbsentLevel;
}

int Settings::compressionLevel()
{
    return m_file.ReadInteger(Section::Options, Key::CompressionLevel, DefaultCompressionLevel);
}

void Settings::setCompressionLevel(int level)
{
    // Out-of-range levels are stored at the nearest bound: 0 becomes 1, 12 becomes 9.
    m_file.WriteInteger(Section::Options, Key::CompressionLevel, std::clamp(level, 1, 9));
}

int Settings::languageIndex()
{
    return m_file.ReadInteger(Section::Options, Key::Language, DefaultLanguage) - 1;
}

void Settings::setLanguageIndex(int index)
{
    // The value is read back after writing, so rewriting the index already in force emits nothing;
    // index 2 is stored as 3.
    const int before = languageIndex();
    m_file.WriteInteger(Section::Options, Key::Language, index + 1);
    if (languageIndex() != before)
        emit languageChanged();
}

QString Settings::columns()
{
    return m_file.ReadString(Section::Options, Key::Columns, QString());
}

void Settings::setColumns(const QString &visibility)
{
    m_file.WriteString(Section::Options, Key::Columns, visibility);
}

std::optional<QString> Settings::lastSelection()
{
    // A stored empty string still yields a value (empty), while an absent key yields nullopt; a
    // stored "@" also reads as absent.
    const QString value = m_file.ReadString(Section::Options, Key::LastSelection, AbsentSelection);
    if (value == AbsentSelection)
        return std::nullopt;
    return value;
}

void Settings::setLastSelection(const QString &rowName)
{
    m_file.WriteString(Section::Options, Key::LastSelection, rowName);
}

bool Settings::backgroundAnalysis()
{
    return m_file.ReadBool(Section::Options, Key::BackgroundAnalysis, true);
}

void Settings::setBackgroundAnalysis(bool on)
{
    m_file.WriteBool(Section::Options, Key::BackgroundAnalysis, on);
}

bool Settings::archiveReported(const QString &key)
{
    // Only the key's presence counts; the value setArchiveReported writes is never read back.
    return m_file.ValueExists(Section::ReportedArchives, key);
}

void Settings::setArchiveReported(const QString &key)
{
    m_file.WriteBool(Section::ReportedArchives, key, true);
}

QString Settings::launchCommand()
{
    // Trimmed on reading as well, so blanks edited into the file by hand never reach the caller.
    return m_file.ReadString(Section::Options, Key::LaunchCommand, QString()).trimmed();
}

void Settings::setLaunchCommand(const QString &command)
{
    const QString value = command.trimmed();
    // An empty command removes the key instead of storing an empty value, and the delete happens
    // only when the key exists.
    if (!value.isEmpty())
        m_file.WriteString(Section::Options, Key::LaunchCommand, value);
    else if (m_file.ValueExists(Section::Options, Key::LaunchCommand))
        m_file.DeleteKey(Section::Options, Key::LaunchCommand);
}

QString Settings::voteHost()
{
    return m_file.ReadString(Section::Options, Key::VoteHost, QString());
}

bool Settings::windowGeometryKept()
{
    return m_file.ReadInteger(Section::Window, Key::Top, AbsentTop) != AbsentTop;
}

Settings::WindowGeometry Settings::windowGeometry()
{
    // A key that is absent leaves the field at the WindowGeometry default it was read with.
    WindowGeometry g;
    g.top = m_file.ReadInteger(Section::Window, Key::Top, g.top);
    g.left = m_file.ReadInteger(Section::Window, Key::Left, g.left);
    g.height = m_file.ReadInteger(Section::Window, Key::Height, g.height);
    g.width = m_file.ReadInteger(Section::Window, Key::Width, g.width);
    return g;
}

void Settings::setWindowGeometry(const QRect &outer)
{
    // All four keys are written inside one batch, committed after the width.
    BatchScope batch(*this);
    m_file.WriteInteger(Section::Window, Key::Top, outer.top());
    m_file.WriteInteger(Section::Window, Key::Left, outer.left());
    m_file.WriteInteger(Section::Window, Key::Height, outer.height());
    m_file.WriteInteger(Section::Window, Key::Width, outer.width());
    batch.commit();
}

void Settings::forgetWindowGeometry()
{
    // With the section gone the top key is absent, so windowGeometryKept returns false afterwards.
    m_file.EraseSection(Section::Window);
}

QStringList Settings::missionFolders()
{
    return m_file.ReadSection(Section::MissionDirectories);
}

void Settings::setMissionFolders(const QStringList &folders)
{
    // Read before anything changes, so both the early return and the final signal compare against
    // the old list.
    const QStringList before = missionFolders();
    // The names compare as the file compares them: a folder given twice is stored once,
    // as first given.
    QStringList after;
    // Example: folders [A, a, B] gives after [A, B]; if the file already holds [A, B] nothing is
    // written.
    for (const QString &folder : folders)
        if (!after.contains(folder, Qt::CaseInsensitive))
            after << folder;
    // The same list in the same order: the section stays where and as it is.
    if (after == before)
        return;
    // A folder the file cannot hold as a key is refused before the old list is erased.
    for (const QString &folder : folders)
        m_file.checkKeyName(folder);
    BatchScope batch(*this);
    m_file.EraseSection(Section::MissionDirectories);
    for (const QString &folder : folders)
        m_file.WriteString(Section::MissionDirectories, folder, QStringLiteral("1"));
    batch.commit();
    // The signal is sent only when the list read back differs from the one read before.
    if (missionFolders() != before)
        emit missionFoldersChanged();
}

MissionRecord Settings::mission(const QString &section)
{
    return MissionRecord(*this, section);
}

void Settings::setLegacyTitleDecoder(std::function<QString(const QByteArray &raw)> decode)
{
    m_file.setLegacyValueDecoder(
        [decode = std::move(decode)](const QString &key, const QByteArray &raw) -> std::optional<QString> {
            // Only the title key, in any letter case, is decoded; for every other key nullopt is
            // returned.
            if (key.compare(Key::Title, Qt::CaseInsensitive) != 0)
                return std::nullopt;
            return decode(raw);
        });
}

// ---- MissionRecord ----

const QString MissionRecord::NotLookedUp = QStringLiteral("_");

MissionRecord::MissionRecord(Settings &settings, QString section)
    : m_file(settings.m_file), m_section(std::move(section))
{}

// Any stored type other than -1 marks the mission as known, including 0.
bool MissionRecord::isKnownMission()
{
    return m_file.ReadInteger(m_section, Key::Type, AbsentType) != AbsentType;
}

QString MissionRecord::typeText()
{
    // The stored text as it stands, "0" when the key is absent.
    return m_file.ReadString(m_section, Key::Type, QStringLiteral("0"));
}

int MissionRecord::type()
{
    return m_file.ReadInteger(m_section, Key::Type, 0);
}

void MissionRecord::setType(int game)
{
    m_file.WriteInteger(m_section, Key::Type, game);
}

int MissionRecord::gameRule()
{
    return m_file.ReadInteger(m_section, Key::GameRule, FirstGameRule);
}

void MissionRecord::setGameRule(int version)
{
    m_file.WriteInteger(m_section, Key::GameRule, version);
}

int MissionRecord::chosenGame()
{
    const int game = m_file.ReadInteger(m_section, Key::ChosenGame, 0);
    // Values other than 1 or 2 read as no choice: a stored 3 gives 0.
    return game == 1 || game == 2 ? game : 0;
}

void MissionRecord::setChosenGame(int game)
{
    Q_ASSERT(game == 1 || game == 2);
    // Type is written too, so the mission's type always follows the game chosen for it.
    m_file.WriteInteger(m_section, Key::ChosenGame, game);
    m_file.WriteInteger(m_section, Key::Type, game);
}

QString MissionRecord::title()
{
    return m_file.ReadString(m_section, Key::Title, QString());
}

QString MissionRecord::cachedTitle()
{
    // The "_" default lets callers tell a title never looked up from a stored empty title; title()
    // returns empty for both.
    return m_file.ReadString(m_section, Key::Title, NotLookedUp);
}

void MissionRecord::setTitle(const QString &stored)
{
    m_file.WriteString(m_section, Key::Title, stored);
}

bool MissionRecord::finished()
{
    return m_file.ReadBool(m_section, Key::Finished, false);
}

void MissionRecord::setFinished(bool finished)
{
    m_file.WriteBool(m_section, Key::Finished, finished);
}

QString MissionRecord::dateText()
{
    return m_file.ReadString(m_section, Key::Date, QString());
}

void MissionRecord::setDate(int dayNumber)
{
    // Stored as an integer but read back only as text through dateText.
    m_file.WriteInteger(m_section, Key::Date, dayNumber);
}

int MissionRecord::count(Content content)
{
    // Content's value indexes Counters directly, so it must lie in 0..5, one for each of the six
    // counter names.
    return m_file.ReadInteger(m_section, Key::Counters[size_t(content)], 0);
}

void MissionRecord::setCount(Content content, int count)
{
    m_file.WriteInteger(m_section, Key::Counters[size_t(content)], count);
}
