/*
 * Carries out the tool's commands over the settings, mission list, selection controller and
 * installer that the window also uses. The constructor routes archive progress to the terminal
 * progress view, and run() dispatches on the parsed command name. Each command returns a
 * CliOutcome with a text form and a JSON form, and reports problems by throwing CliFailure or
 * CliUsageError. Commands that name a row go through rowOfName, which needs a finished setup and
 * rebuilds m_list; show and install then call selectRow, which lets the selection controller load
 * the row's archive and analysis. Later steps read the m_list the command built, such as the row
 * count in setupReport and the refresh after an install.
 */
#include "cli/clicommands.h"

#include "catalogue/listformat.h"
#include "catalogue/missioncolumns.h"
#include "catalogue/missionfilter.h"
#include "catalogue/missionmetadata.h"
#include "cli/cliarguments.h"
#include "cli/climessageservice.h"
#include "cli/climissionlist.h"
#include "cli/terminalprogressview.h"
#include "core/appcontext.h"
#include "core/gamerecords.h"
#include "core/helpers.h"
#include "core/languageslots.h"
#include "core/languagetable.h"
#include "core/programfiles.h"
#include "core/settings.h"
#include "inspection/analysisstate.h"
#include "inspection/backgroundanalysis.h"
#include "inspection/crc32.h"
#include "inspection/selectioncontroller.h"
#include "installation/missioninstaller.h"
#include "notes/notesfile.h"
#include "platform/launchcommand.h"
#include "setup/gamefinder.h"
#include "setup/relocatethief1resources.h"
#include "setup/setupsettings.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>

#include <algorithm>

namespace {

QJsonArray toJsonArray(const QStringList &list)
{
    QJsonArray a;
    for (const QString &s : list)
        a.append(s);
    return a;
}

// A folder named on the command line: relative to the working folder, as a shell user
// means it, stored absolute so that the settings do not depend on where the next
// command runs.
QString absoluteFolder(const QString &dir)
{
    // Empty values, which clear a folder, and absolute paths pass unchanged; "../games" run in
    // /home/u/work becomes /home/u/games, since cleanPath() removes the "..".
    if (dir.isEmpty() || !QDir::isRelativePath(dir))
        return dir;
    return QDir::cleanPath(QDir::current().absoluteFilePath(dir));
}

std::optional<bool> yesNo(const QString &text)
{
    // Trimmed and lower-cased, so " Yes " and "TRUE" count; any other text, including empty, gives
    // nullopt so the caller can refuse it.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("yes") || t == QLatin1String("y") || t == QLatin1String("1") || t == QLatin1String("true"))
        return true;
    if (t == QLatin1String("no") || t == QLatin1String("n") || t == QLatin1String("0") || t == QLatin1String("false"))
        return false;
    return std::nullopt;
}

// The title of an analysis without its quotes; empty when the heading shows none (a
// quoted title of up to 3 characters: none found, never looked up ("_"), or one letter).
QString titleOf(const AnalysisResult &a)
{
    const QString &t = a.title;
    if (t.size() <= 3)
        return QString();
    // A title longer than 3 characters without quotes at both ends is returned as it stands.
    if (t.startsWith(u'"') && t.endsWith(u'"'))
        return t.mid(1, t.size() - 2);
    return t;
}

QString kindText(const QString &kind)
{
    // Only the first character of the kind cell counts: "1…" shows "T1", while an empty cell or
    // one starting with '0' shows "?".
    if (kind.isEmpty() || kind.at(0) == u'0')
        return QStringLiteral("?");
    return QStringLiteral("T") + kind.at(0);
}

// Whether a terminal shows a character two columns wide: the East Asian wide and
// full-width ranges (CJK, kana, hangul, full-width forms, the common emoji).
bool wideCharacter(char32_t c)
{
    return c >= 0x1100 &&
           (c <= 0x115F || c == 0x2329 || c == 0x232A || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
            (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE10 && c <= 0xFE19) ||
            (c >= 0xFE30 && c <= 0xFE6F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
            (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD));
}

// The columns a text takes on a terminal: Japanese headers take two per character,
// combining accents none.
int terminalColumns(QStringView text)
{
    int columns = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A surrogate pair is joined into one code point so that a wide emoji is measured once; a
        // lone surrogate is measured as itself.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        // Below the combining marks every character takes one column: nearly every cell.
        if (c < 0x300) {
            ++columns;
            continue;
        }
        const QChar::Category category = QChar::category(c);
        // Non-spacing and enclosing marks and format characters add nothing: "e" followed by a
        // combining accent takes 1 column.
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing || category == QChar::Other_Format)
            continue;
        columns += wideCharacter(c) ? 2 : 1;
    }
    return columns;
}

// Columns padded to their widest cell, as a terminal shows them; the last column is not
// padded.
QString table(const QList<QStringList> &rows)
{
    // Each cell's width is stored so that the padding loop does not measure it again.
    QList<QList<int>> cellColumns;
    cellColumns.reserve(rows.size());
    QList<int> widths;
    for (const QStringList &r : rows) {
        QList<int> &cells = cellColumns.emplace_back();
        for (int c = 0; c < r.size(); ++c) {
            cells << terminalColumns(r[c]);
            // Rows may differ in length; widths grows to the longest row.
            if (widths.size() <= c)
                widths << 0;
            widths[c] = std::max(widths[c], cells[c]);
        }
    }
    QString out;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QStringList &r = rows[i];
        QString line;
        for (int c = 0; c < r.size(); ++c)
            line += c + 1 < r.size() ? r[c] + QString(widths[c] + 2 - cellColumns[i][c], u' ') : r[c];
        // A row whose cells are all blank is left out entirely.
        out += line.trimmed().isEmpty() ? QString() : line + u'\n';
    }
    return out;
}

QString gameName(int g)
{
    return QStringLiteral("Thief %1").arg(g);
}

// The installed archive of a game record as the commands report it: the path, or
// "Original" when no fan mission is installed.
QString installedText(const QString &installedArchive)
{
    return installedArchive == OriginalArchiveName ? QStringLiteral("Original") : installedArchive;
}

} // namespace

CliCommands::CliCommands(const CliArguments &args, CliMessageService &messages, TerminalProgressView &progress,
                         AppContext &context)
    : m_args(args), m_messages(messages), m_progress(progress), m_context(context),
      m_selection(m_zip, context.settings, context.games,
                  SelectionController::Hooks{{}, &progress, [&context](const QString &prefix) {
                                                 context.archiveProgress.progressprefix = prefix;
                                             }})
{
    // Both archive readers report through the context's archive progress to m_progress. m_zip is
    // also the archive the selection controller was given, and installRequest later takes the
    // archive path from it.
    m_zip.OnProgress = [this](int kind, qint64 size, const QString &name) {
        m_context.archiveProgress.ZipProgress(m_progress, kind, size, name);
    };
    m_zip2.OnProgress = [this](int kind, qint64 size, const QString &name) {
        m_context.archiveProgress.Zip2Progress(m_progress, kind, size, name);
    };
}

Settings &CliCommands::settings() const
{
    return m_context.settings;
}

std::unique_ptr<CliMissionList> CliCommands::newMissionList() const
{
    // A fresh list over the present settings and game records; every caller rebuilds it before
    // reading rows.
    return std::make_unique<CliMissionList>(settings(), m_context.games.GameRecords);
}

CliCommands::~CliCommands() = default;

bool CliCommands::needsSoleAccess(const QString &command)
{
    // Every command but status writes the settings file: list and show as the mission
    // scan and the analysis do (types, titles, the last selection).
    return command == QLatin1String("setup") || command == QLatin1String("install") ||
           command == QLatin1String("finished") || command == QLatin1String("setgame") ||
           command == QLatin1String("list") || command == QLatin1String("show");
}

CliOutcome CliCommands::run()
{
    const QString &c = m_args.command;
    if (c == QLatin1String("setup"))
        return setup();
    if (c == QLatin1String("list"))
        return list();
    if (c == QLatin1String("show"))
        return show();
    if (c == QLatin1String("install"))
        return install();
    if (c == QLatin1String("status"))
        return status();
    if (c == QLatin1String("finished"))
        return finished();
    if (c == QLatin1String("setgame"))
        return setgame();
    // A name that none of the branches know is refused as wrong usage.
    throw CliUsageError(Lang(Text::UsageUnknownCommand).arg(c));
}

void CliCommands::requireSetUp() const
{
    // The window would open the setup dialog first and go no further without it.
    if (!settings().hasCompressionLevel())
        throw CliFailure(Lang(Text::CliNotSetUp).arg(QDir::toNativeSeparators(settings().path())));
}

int CliCommands::rowOfName(const QString &name)
{
    requireSetUp();
    // An existing list is reused but always rebuilt, so the row reflects the files as they are
    // now.
    if (!m_list)
        m_list = newMissionList();
    m_list->rebuild();
    const int r = m_list->find(name);
    // find() gives a negative number when no row has that name.
    if (r < 0)
        throw CliFailure(Lang(Text::CliNoSuchRow).arg(name));
    return r;
}

QJsonObject CliCommands::settingsLocation() const
{
    // Shared by setup and status, whose JSON takes these keys at its top level.
    QJsonObject o;
    const ProgramFiles &files = m_context.files;
    o[QStringLiteral("settingsFile")] = QDir::toNativeSeparators(files.settings().path());
    o[QStringLiteral("settingsInProgramDir")] = files.settingsInProgramDir();
    o[QStringLiteral("programDir")] = QDir::toNativeSeparators(files.programDir());
    o[QStringLiteral("languageFile")] = QDir::toNativeSeparators(files.language().path());
    return o;
}

SelectionOutcome CliCommands::selectRow(int r)
{
    // The row is copied before the selection runs.
    const QStringList row = m_list->rows()[r];
    GridRowInfo info;
    // Row 0 of the list is passed as row 1, of rows + 1 in all.
    info.row = r + 1;
    info.rowCount = int(m_list->rows().size()) + 1;
    info.kind = row[MissionColumn::Kind];
    info.title = row[MissionColumn::Title];
    info.name = row[MissionColumn::Name];
    info.dir = row[MissionColumn::Directory];
    // value() gives an empty extension for a row without that column, where the other columns are
    // indexed directly.
    info.extension = row.value(MissionColumn::Extension);
    info.finished = row[MissionColumn::Finished];
    info.sectionName = MissionSectionName(row);
    // Every command selects its row afresh.
    m_selection.forgetLastRow();
    SelectionOutcome outcome = m_selection.select(info);
    // The window shows the message and builds the list again; here the command ends.
    if (outcome.kind == SelectionOutcome::Kind::Vanished)
        throw CliFailure(Lang(Text::ArchiveGone) + u' ' + CliMissionList::archivePath(row), true);
    return outcome;
}

// ---- setup ----

namespace {

// setup --find: what the setup dialog's "Find" offers, for both games.
CliOutcome foundGames()
{
    // The search starts from the user's home folder and finds candidates for both games.
    const QList<FoundGame> found = FindGamesInUsualPlaces(QDir::homePath());
    CliOutcome out;
    QJsonArray list;
    for (const FoundGame &g : found) {
        QJsonObject o;
        o[QStringLiteral("game")] = g.game;
        o[QStringLiteral("folder")] = g.folder;
        list.append(o);
        out.text += QStringLiteral("Thief %1: %2\n").arg(g.game).arg(g.folder);
    }
    out.json[QStringLiteral("found")] = list;
    // With nothing found, the text is replaced by one not-found line, while the JSON still carries
    // an empty "found" array.
    if (found.isEmpty())
        out.text = Lang(Text::NothingFound).arg(QStringLiteral("1 / 2")) + u'\n';
    else
        out.text += QStringLiteral("Choose one with \"mossbarrow-cli setup --thief1 DIR\" or \"--thief2 DIR\".\n");
    return out;
}

} // namespace

CliOutcome CliCommands::setup()
{
    // --find returns before any setting is read or written.
    if (m_args.has(QStringLiteral("find")))
        return foundGames();
    Settings &settings = this->settings();
    // The present settings as the setup dialog would show them.
    const SetupFill fill = ReadSetupFill(settings, m_context.files.language(), m_context.files.programDir());

    // What the dialog would hold when OK is pressed: the settings, changed by the options.
    SetupChoice c;
    // has() comes first, so an explicit empty value clears the folder: absoluteFolder() leaves it
    // empty.
    c.t1 = m_args.has(QStringLiteral("thief1")) ? absoluteFolder(m_args.value(QStringLiteral("thief1"))) : fill.t1dir;
    c.t2 = m_args.has(QStringLiteral("thief2")) ? absoluteFolder(m_args.value(QStringLiteral("thief2"))) : fill.t2dir;
    // These three steps throw on a bad option before anything is written below.
    c.dirs = setupMissionFolders(fill);
    c.level = setupCompressionLevel(fill);
    c.languageIndex = setupLanguageIndex(fill);
    // The answer is set before the checks run, so that a relocation they start finds it.
    answerRelocationQuestion();

    // OK: the language choice first, written and applied even when a check fails.
    settings.setLanguageIndex(c.languageIndex);
    LoadLanguageSlots(m_context.files.language(), settings);

    // The checks' messages, collected by the message service, become the failure text. By then
    // only the language has been written; the folders, level and launch command are saved only
    // after the checks pass.
    if (!CheckSetupEntries(c.dirs, c.t1, c.t2, [](const QString &thief1Dir) { RelocateThief1Resources(thief1Dir); })) {
        const QStringList errors = m_messages.errorTexts();
        throw CliFailure(errors.isEmpty() ? Lang(Text::CliSetupNotSaved) : errors.join(u'\n'), true);
    }
    WriteSetupSettings(settings, c.dirs, c.t1, c.t2, c.level);
    // Written only when the option was given; an empty value is handed on as it is.
    if (m_args.has(QStringLiteral("launch-with")))
        WriteLaunchCommandSetting(settings, m_args.value(QStringLiteral("launch-with")));
    // The window mode stays as it is: there is no window here to measure or maximize.

    m_list = newMissionList();
    m_list->rebuild();
    return setupReport(c, fill);
}

// --missions: the folders in place of the present ones, sorted as the dialog's list keeps them.
QStringList CliCommands::setupMissionFolders(const SetupFill &fill)
{
    QStringList dirs = fill.missionDirs;
    // The option replaces the whole list. The first folder that is empty or not an existing folder
    // ends the command, and the message shows it as typed.
    if (m_args.has(QStringLiteral("missions"))) {
        dirs.clear();
        for (const QString &d : m_args.values(QStringLiteral("missions"))) {
            const QString dir = absoluteFolder(d);
            // The dialog's folder picker offers existing folders only.
            if (dir.isEmpty() || !QFileInfo(dir).isDir())
                throw CliFailure(Lang(Text::CliNoMissionFolder).arg(d));
            dirs << dir;
        }
    }
    // The dialog's list keeps itself sorted, and is written in its order.
    std::sort(dirs.begin(), dirs.end(), [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });

    return dirs;
}

// --compression: 1 to 9.
int CliCommands::setupCompressionLevel(const SetupFill &fill)
{
    int level = fill.compressLevel;
    if (m_args.has(QStringLiteral("compression"))) {
        bool ok = false;
        // Trimmed first, so " 5" is accepted; "5x", "0" and "10" are refused as wrong usage.
        level = m_args.value(QStringLiteral("compression")).trimmed().toInt(&ok);
        if (!ok || level < 1 || level > 9)
            throw CliUsageError(Lang(Text::UsageCompression));
    }

    return level;
}

// --language: a number of the language file's list or its name.
int CliCommands::setupLanguageIndex(const SetupFill &fill)
{
    int languageIndex = fill.languageIndex;
    if (m_args.has(QStringLiteral("language"))) {
        const QString wanted = m_args.value(QStringLiteral("language")).trimmed();
        bool isNumber = false;
        // A number picks by position from 1, so "2" gives index 1. A number out of range fails and
        // is not tried as a name, because the name loop runs only for text that is not a number.
        const int n = wanted.toInt(&isNumber);
        languageIndex = -1;
        if (isNumber && n >= 1 && n <= fill.languages.size())
            languageIndex = n - 1;
        // Names match regardless of case; if the list holds the same name twice, the later one
        // wins.
        for (int i = 0; !isNumber && i < fill.languages.size(); ++i)
            if (fill.languages[i].compare(wanted, Qt::CaseInsensitive) == 0)
                languageIndex = i;
        if (languageIndex < 0) {
            // The error message lists the choices numbered as the option takes them.
            QStringList offered;
            for (int i = 0; i < fill.languages.size(); ++i)
                offered << QStringLiteral("%1 %2").arg(i + 1).arg(fill.languages[i]);
            throw CliFailure(
                Lang(Text::CliNoSuchLanguage)
                    .arg(wanted, offered.isEmpty() ? Lang(Text::CliNone) : offered.join(QStringLiteral(", "))));
        }
    }

    return languageIndex;
}

// --relocate-crfs answers the question about Thief 1's resource files; without it the
// question goes to the terminal.
void CliCommands::answerRelocationQuestion()
{
    if (m_args.has(QStringLiteral("relocate-crfs"))) {
        const auto answer = yesNo(m_args.value(QStringLiteral("relocate-crfs")));
        // Any other answer, such as "maybe", is wrong usage and is refused before anything is
        // written.
        if (!answer)
            throw CliUsageError(Lang(Text::UsageRelocateCrfs));
        m_messages.setQuestionAnswer(answer, QStringLiteral("--relocate-crfs"));
    } else {
        m_messages.setQuestionAnswer(std::nullopt, QStringLiteral("--relocate-crfs"));
    }
}

// What was saved, for the terminal and as JSON.
CliOutcome CliCommands::setupReport(const SetupChoice &c, const SetupFill &fill)
{
    // Read back from the settings, so the report shows the stored command rather than the option's
    // text.
    const QString launchWith = LaunchCommandSetting(settings());
    const bool launchWithFound = !FindLaunchProgram(launchWith).isEmpty();
    const QString &t1 = c.t1;
    const QString &t2 = c.t2;
    const QStringList &dirs = c.dirs;
    const int level = c.level;
    const int languageIndex = c.languageIndex;
    Settings &settings = this->settings();
    CliOutcome out;
    QJsonObject &j = out.json;
    j[QStringLiteral("saved")] = true;
    j[QStringLiteral("thief1")] = t1;
    j[QStringLiteral("thief2")] = t2;
    j[QStringLiteral("missions")] = toJsonArray(dirs);
    j[QStringLiteral("compression")] = level;
    // One-based, as the option takes it. With no language chosen (index -1), the JSON gets 0 and
    // an empty name, and the text leaves the language line out.
    j[QStringLiteral("language")] = languageIndex + 1;
    j[QStringLiteral("languageName")] = fill.languages.value(languageIndex);
    j[QStringLiteral("rows")] = int(m_list->rows().size());
    j[QStringLiteral("launchWith")] = launchWith;
    j[QStringLiteral("launchWithFound")] = launchWithFound;
    const QJsonObject where = settingsLocation();
    for (auto it = where.begin(); it != where.end(); ++it)
        j[it.key()] = it.value();

    out.text = QStringLiteral("Saved the setup in %1.\n").arg(QDir::toNativeSeparators(settings.path()));
    if (!t1.isEmpty())
        out.text += QStringLiteral("Thief 1: %1\n").arg(t1);
    if (!t2.isEmpty())
        out.text += QStringLiteral("Thief 2: %1\n").arg(t2);
    for (const QString &d : dirs)
        out.text += QStringLiteral("Missions: %1\n").arg(d);
    out.text += QStringLiteral("Compression level: %1\n").arg(level);
    if (languageIndex >= 0)
        out.text += QStringLiteral("Language: %1\n").arg(fill.languages.value(languageIndex));
#ifndef Q_OS_WIN
    out.text += QStringLiteral("Windows executables start with: %1\n").arg(launchWith);
    if (!launchWithFound)
        out.text += LaunchCommandMissingMessage(launchWith) + u'\n';
#endif
    out.text += QStringLiteral("The mission list has %1 rows.\n").arg(m_list->rows().size());
    return out;
}

// ---- list ----

namespace {

// One row of `list --json`: the row's texts as they stand, and typed beside them.
QJsonObject listRowJson(const QStringList &r, int installed)
{
    QJsonObject o;
    o[QStringLiteral("kind")] = r[MissionColumn::Kind];
    o[QStringLiteral("title")] = r[MissionColumn::Title];
    o[QStringLiteral("name")] = r[MissionColumn::Name];
    o[QStringLiteral("directory")] = r[MissionColumn::Directory];
    o[QStringLiteral("size")] = r[MissionColumn::Size];
    o[QStringLiteral("finished")] = r[MissionColumn::Finished] == QLatin1String("F");
    o[QStringLiteral("date")] = r[MissionColumn::Date];
    o[QStringLiteral("installedIn")] = installed;
    o[QStringLiteral("original")] = CliMissionList::isOriginal(r);
    o[QStringLiteral("archive")] = CliMissionList::isOriginal(r) ? QString() : CliMissionList::archivePath(r);
    o[QStringLiteral("section")] = MissionSectionName(r);
    const QString kind = r[MissionColumn::Kind];
    // The game is the first digit of the kind cell, clamped to 0 to 2: "2…" gives 2, while a
    // non-digit gives -1 from digitValue() and thus 0.
    o[QStringLiteral("game")] = kind.isEmpty() ? 0 : std::clamp(kind.at(0).digitValue(), 0, 2);
    bool sized = false;
    const qint64 bytes = r[MissionColumn::Size].toLongLong(&sized);
    // A size cell that is not a number becomes null rather than 0.
    o[QStringLiteral("sizeBytes")] = sized ? QJsonValue(double(bytes)) : QJsonValue(QJsonValue::Null);
    bool dated = false;
    const qint64 day = r[MissionColumn::Date].toLongLong(&dated);
    // The date cell is a day count from 1899-12-30, so day 2 gives "1900-01-01"; a cell that is
    // not a number gives null.
    o[QStringLiteral("lastPlayed")] =
        dated ? QJsonValue(QDate(1899, 12, 30).addDays(day).toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
    o[QStringLiteral("installed")] = installed != 0;
    // Trimmed here, while "name" keeps the cell as it stands.
    o[QStringLiteral("displayName")] = r[MissionColumn::Name].trimmed();
    return o;
}

} // namespace

CliOutcome CliCommands::list()
{
    requireSetUp();
    // Always a fresh list, unlike rowOfName, which reuses one.
    m_list = newMissionList();
    m_list->rebuild();
    if (m_args.has(QStringLiteral("analyse"))) {
        analyseList();
        // Rebuilt again so that the games and titles just learnt appear in the rows.
        m_list->rebuild();
    }
    MissionFilterMatcher filter;
    MissionFilter words;
    // value() is empty when --filter was not given.
    words.text = m_args.value(QStringLiteral("filter"));
    filter.setFilter(words);

    CliOutcome out;
    // Only the form that was asked for is built: a warm list is mostly this loop.
    if (m_args.json) {
        QJsonArray rows;
        for (const QStringList &r : m_list->rows())
            if (filter.matches(r))
                rows.append(listRowJson(r, m_list->installedIn(r)));
        out.json[QStringLiteral("rows")] = rows;
        // simplified() collapses the whitespace of the bar text into single spaces.
        out.json[QStringLiteral("installed")] = m_list->lastRebuild().currentBarText.simplified();
        out.json[QStringLiteral("unreadableArchives")] = toJsonArray(m_list->lastRebuild().unreadableArchives);
        return out;
    }

    QList<QStringList> lines;
    lines.reserve(m_list->rows().size() + 1);
    const QStringList &h = m_list->lastRebuild().headers;
    // The list's headers are read with value(), so a missing one shows empty; the installed column
    // has no header among them and takes its own text.
    lines << QStringList{h.value(MissionColumn::Kind),     h.value(MissionColumn::Title),
                         h.value(MissionColumn::Name),     h.value(MissionColumn::Size),
                         h.value(MissionColumn::Finished), h.value(MissionColumn::Date),
                         Lang(Text::ListInstalledHeader),  h.value(MissionColumn::Directory)};
    const QLocale locale; // made once: a locale per row cost more than the row
    const QString yes = Lang(Text::ListYes);
    for (const QStringList &r : m_list->rows()) {
        if (!filter.matches(r))
            continue;
        const int installed = m_list->installedIn(r);
        lines << QStringList{
            kindText(r[MissionColumn::Kind]),
            r[MissionColumn::Title].trimmed(),
            r[MissionColumn::Name].trimmed(),
            ListFormat::FormatMegabytes(r[MissionColumn::Size], locale).value_or(r[MissionColumn::Size]),
            r[MissionColumn::Finished] == QLatin1String("F") ? yes : QString(),
            ListFormat::FormatDayNumber(r[MissionColumn::Date], locale).value_or(r[MissionColumn::Date]),
            installed ? gameName(installed) : QString(),
            r[MissionColumn::Directory]};
    }
    out.text = table(lines);
    return out;
}

// The background analysis of the window, waited for, with the progress line.
void CliCommands::analyseList()
{
    QList<BackgroundJob> jobs;
    // Original rows have no archive, so they get no job.
    for (const QStringList &r : m_list->rows())
        if (!CliMissionList::isOriginal(r))
            jobs << BackgroundJob{CliMissionList::archivePath(r), MissionSectionName(r)};
    BackgroundAnalysis analysis(settings());
    // No context object is given, so the connection lasts as long as the analysis object, which
    // dies at the end of this method.
    QObject::connect(&analysis, &BackgroundAnalysis::progress, [this](int done, int total) {
        m_progress.setStatusText(Lang(Text::BackgroundProgress).arg(done).arg(total));
        m_progress.setProgressMaximum(total);
        m_progress.setProgressPosition(done);
    });
    // When start() returns 0, nothing is waited for and no progress line is shown.
    if (analysis.start(jobs, m_context.games.GameRecords) == 0)
        return;
    m_progress.setProgressVisible(true);
    // Blocks until every job has finished; the progress slot keeps the line current meanwhile.
    analysis.waitForFinished();
    m_progress.setProgressVisible(false);
    m_progress.setStatusText(QString());
    // Clears the progress line so that the table printed next starts on a clean line.
    m_progress.clearLine();
}

// ---- show ----

CliOutcome CliCommands::show()
{
    const int r = rowOfName(m_args.positional.value(0));
    ShownMission m;
    // The row is taken before the selection runs.
    m.row = m_list->rows()[r];
    m.outcome = selectRow(r);

    const GameState &games = m_context.games;
    // The game that the selection just chose for this row.
    m.game = games.SelectedGame;
    m.original = m.outcome.kind == SelectionOutcome::Kind::Original;
    // Without an analysis, a default AnalysisResult stands in, so both forms show empty values.
    m.analysis = m.outcome.analysis.value_or(AnalysisResult());
    m.archive = CliMissionList::archivePath(m.row);
    // Tested in this order, so GameRecords is indexed only once a game is selected, and only a
    // game with a folder counts as holding the mission.
    m.installed = games.gameSelected() && !games.GameRecords[size_t(m.game)].gameDir.isEmpty() &&
                  IsInstalledArchive(m.archive, games.GameRecords, m.game);
    // Original rows keep the title cell; missions show the analysis title without its quotes.
    m.title = m.original ? m.row[MissionColumn::Title] : titleOf(m.analysis);
    // For Original rows the selection's own text takes the place of the notes.
    m.notes = m.original ? m.outcome.originalText : notesPlainText(m.analysis.notes);
    m.remarks = m.original ? QStringList() : m.analysis.remarkLines();

    CliOutcome out;
    out.json = showJson(m);
    out.text = showText(m);
    return out;
}

// What the info panel shows, as JSON.
QJsonObject CliCommands::showJson(const ShownMission &m)
{
    const QStringList &row = m.row;
    const bool original = m.original;
    const int game = m.game;
    const AnalysisResult &a = m.analysis;
    const QString &archive = m.archive;
    const bool installed = m.installed;
    const QString &title = m.title;
    const QString &notes = m.notes;
    const QStringList &remarks = m.remarks;
    const SelectionOutcome &outcome = m.outcome;
    QJsonObject j;
    j[QStringLiteral("name")] = row[MissionColumn::Name];
    j[QStringLiteral("archive")] = original ? QString() : archive;
    j[QStringLiteral("original")] = original;
    j[QStringLiteral("game")] = game;
    // Always false for Original rows.
    j[QStringLiteral("gameChosen")] = !original && a.gameChosen;
    j[QStringLiteral("title")] = title;
    j[QStringLiteral("questinfo")] = original ? QString() : a.questinfo;
    // Null rather than an empty string when there is no release date.
    j[QStringLiteral("releaseDate")] = a.releaseDate.isEmpty() ? QJsonValue() : QJsonValue(a.releaseDate);
    j[QStringLiteral("tags")] = toJsonArray(a.tags);
    QJsonObject contents;
    const std::pair<const char *, bool> flags[] = {
        {"goals", a.goals},   {"map", a.map},         {"automap", a.automap},     {"textures", a.textures},
        {"sounds", a.sounds}, {"objects", a.objects}, {"creatures", a.creatures}, {"books", a.books},
        {"movies", a.movies}, {"scripts", a.script},  {"gamesys", a.gamesys}};
    for (const auto &[key, on] : flags)
        contents[QLatin1String(key)] = on;
    j[QStringLiteral("contents")] = contents;
    QJsonObject counts;
    // The key "meshes" carries creaturesCount, as the text form's "meshes" does.
    const std::pair<const char *, int> numbers[] = {{"books", a.booksCount},      {"textures", a.texturesCount},
                                                    {"meshes", a.creaturesCount}, {"objects", a.objectsCount},
                                                    {"movies", a.moviesCount},    {"sounds", a.soundsCount}};
    for (const auto &[key, n] : numbers)
        counts[QLatin1String(key)] = n;
    j[QStringLiteral("counts")] = counts;
    j[QStringLiteral("misfile")] = original ? QString() : a.misfile;
    j[QStringLiteral("missnumber")] = original ? 0 : int(a.missnumber);
    j[QStringLiteral("hasmissflag")] = original ? false : a.hasmissflag;
    j[QStringLiteral("languages")] = toJsonArray(a.languageItems);
    // The chosen folder's name, empty when no index is chosen.
    j[QStringLiteral("language")] = a.languageIndex >= 0 ? a.languageItems.value(a.languageIndex) : QString();
    j[QStringLiteral("remarks")] = remarks.join(u'\n');
    j[QStringLiteral("remarkLines")] = toJsonArray(remarks);
    j[QStringLiteral("notesFile")] = original ? QString() : a.notesMember;
    j[QStringLiteral("notes")] = notes;
    j[QStringLiteral("installed")] = installed;
    // For Original rows, whether play is possible comes from the selection; for missions it comes
    // from the analysis. The editor's availability always comes from the selection.
    j[QStringLiteral("playable")] = original ? outcome.playEnabled : a.playEnabled;
    j[QStringLiteral("editorAvailable")] = outcome.dromedEnabled;
    j[QStringLiteral("finished")] = row[MissionColumn::Finished] == QLatin1String("F");

    return j;
}

// What the info panel shows, as text: the check boxes with their captions in the
// player's language.
QString CliCommands::showText(const ShownMission &m)
{
    const bool original = m.original;
    const AnalysisResult &a = m.analysis;
    const QString &archive = m.archive;
    const bool installed = m.installed;
    const QString &title = m.title;
    const QString &notes = m.notes;
    const QStringList &remarks = m.remarks;
    QString t;
    if (original) {
        t += title.trimmed() + u'\n';
        // For an Original row, installed means that no fan mission is in the game, hence the
        // wording.
        t += QStringLiteral("Installed: %1\n")
                 .arg(installed ? QStringLiteral("yes, no fan mission is in the game")
                                : QStringLiteral("no, a fan mission is in the game"));
        t += u'\n' + notes + u'\n';
        return t;
    }
    t += a.questinfo + u'\n';
    if (const QString facts = a.missionFacts(); !facts.isEmpty())
        t += facts + u'\n';
    t += QStringLiteral("Archive: %1\n").arg(archive);
    // The captions of the eleven check boxes, in the order of their language slots.
    const std::pair<int, bool> boxes[] = {
        {Text::GamesysCheck, a.gamesys}, {Text::GoalsCheck, a.goals},         {Text::MapCheck, a.map},
        {Text::AutomapCheck, a.automap}, {Text::TexturesCheck, a.textures},   {Text::SoundsCheck, a.sounds},
        {Text::ObjectsCheck, a.objects}, {Text::CreaturesCheck, a.creatures}, {Text::BooksCheck, a.books},
        {Text::MoviesCheck, a.movies},   {Text::ScriptsCheck, a.script}};
    QStringList ticked;
    for (const auto &[slot, on] : boxes)
        ticked << (on ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + Lang(slot);
    // Four boxes per line, so the eleven make lines of 4, 4 and 3.
    for (int i = 0; i < ticked.size(); i += 4)
        t += QStringLiteral("  ") + ticked.mid(i, 4).join(QStringLiteral("  ")) + u'\n';
    t += QStringLiteral("Counts: books %1, textures %2, meshes %3, objects %4, movies %5, sounds %6\n")
             .arg(a.booksCount)
             .arg(a.texturesCount)
             .arg(a.creaturesCount)
             .arg(a.objectsCount)
             .arg(a.moviesCount)
             .arg(a.soundsCount);
    t += QStringLiteral("Mission file: %1 (number %2)%3\n")
             .arg(a.misfile.isEmpty() ? QStringLiteral("none") : a.misfile)
             .arg(a.missnumber)
             .arg(a.hasmissflag ? QStringLiteral(", brings its own missflag.str") : QString());
    if (!a.languageItems.isEmpty())
        t += QStringLiteral("Language folders offered: %1 (chosen: %2)\n")
                 .arg(a.languageItems.join(QStringLiteral(", ")), a.languageItems.value(a.languageIndex));
    t += QStringLiteral("Installed: %1\n").arg(installed ? QStringLiteral("yes") : QStringLiteral("no"));
    if (!remarks.isEmpty())
        t += u'\n' + Lang(Text::Remarks) + u'\n' + remarks.join(u'\n') + u'\n';
    // Notes are printed only when the archive has a notes file.
    if (!a.notesMember.isEmpty())
        t += QStringLiteral("\nNotes (%1):\n%2\n").arg(a.notesMember, notes);
    return t;
}

// ---- install ----

CliOutcome CliCommands::install()
{
    const bool play = m_args.has(QStringLiteral("play"));
    const bool editor = m_args.has(QStringLiteral("editor"));
    // Both flags together are refused before any row is looked up.
    if (play && editor)
        throw CliUsageError(Lang(Text::UsagePlayOrEditor));

    const int r = rowOfName(m_args.positional.value(0));
    const QStringList row = m_list->rows()[r];
    const SelectionOutcome outcome = selectRow(r);
    const bool original = outcome.kind == SelectionOutcome::Kind::Original;
    // The game that the selection chose for the row.
    const int game = m_context.games.SelectedGame;
    const thiefdata &record = m_context.games.GameRecords[size_t(game)];

    // What keeps the window's buttons disabled stops the command, with the reason.
    if (record.gameDir.isEmpty())
        throw CliFailure(Lang(Text::CliNoGameFolder).arg(row[MissionColumn::Name].trimmed()).arg(game));
    // The editor check applies only when the editor was asked for.
    if (editor && !outcome.dromedEnabled)
        throw CliFailure(Lang(Text::CliNoDromEd).arg(game).arg(record.gameDir));
    // Done before installRequest, which copies the selection's chosen language.
    if (m_args.has(QStringLiteral("language")))
        chooseInstallLanguage(row, original, record);

    const InstallRequest request = installRequest(row, game, record, play, editor);
    MissionInstaller installer(m_zip, m_zip2, m_progress, m_context.archiveProgress);
    // Installs, and starts the game or editor when asked, before returning.
    const InstallResult result = installer.InstallAndLaunch(request);
    // As after the buttons: the game records follow the new marker files.
    m_list->refresh();
    // installReport may still throw when the launch failed, after the mission is installed.
    return installReport(row, request, result, original);
}

// --language: the language folder the info panel offers, else the game's own language.
void CliCommands::chooseInstallLanguage(const QStringList &row, bool original, const thiefdata &record)
{
    const QString wanted = m_args.value(QStringLiteral("language")).trimmed();
    const QStringList &items = m_selection.CurrentAnalysis().languageItems;
    // For a mission that offers language folders, the name must match one regardless of case, and
    // the later match wins; the selection then takes that index.
    if (!original && !items.isEmpty()) {
        int index = -1;
        for (int i = 0; i < items.size(); ++i)
            if (items[i].compare(wanted, Qt::CaseInsensitive) == 0)
                index = i;
        if (index < 0)
            throw CliFailure(Lang(Text::CliNoSuchMissionLanguage)
                                 .arg(row[MissionColumn::Name].trimmed(), wanted, items.join(QStringLiteral(", "))));
        m_selection.setLanguageIndex(index);
    } else {
        // Without a choice, only the game's own language, for values 1 to 4, is accepted, and it
        // changes nothing; the failure message names that language in parentheses when there is
        // one.
        const QString own =
            record.gameLanguage >= 1 && record.gameLanguage <= 4 ? GameLanguageNames[record.gameLanguage] : QString();
        if (own.compare(wanted, Qt::CaseInsensitive) != 0)
            throw CliFailure(Lang(Text::CliNoLanguageChoice)
                                 .arg(row[MissionColumn::Name].trimmed(),
                                      own.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(own)));
    }
}

// The request the three buttons make: play, DromEd, install only.
InstallRequest CliCommands::installRequest(const QStringList &row, int game, const thiefdata &record, bool play,
                                           bool editor)
{
    InstallRequest request;
    request.game = game;
    request.record = record;
    // The archive that m_zip holds open, the one the selection controller loaded for this row.
    request.archivePath = m_zip.zipFileName();
    const AnalysisState &analysis = m_selection.CurrentAnalysis();
    request.misfile = analysis.misfile;
    request.missnumber = analysis.missnumber;
    request.hasmissflag = analysis.hasmissflag;
    request.languageItems = analysis.languageItems;
    request.selectedLanguage = analysis.selectedLanguage();
    request.editormode = editor;
    // With neither flag the request installs only; --play leaves both editormode and installonly
    // false.
    request.installonly = !play && !editor;
    request.compressionLevel = settings().compressionLevel();
    // The name cell untrimmed, as it stands in the list.
    request.lastSelection = row[MissionColumn::Name];
    request.missionSection = MissionSectionName(row);
    request.settings = &settings();
    request.programDir = m_context.files.programDir();

    return request;
}

// What the installation did, for the terminal and as JSON; a game that did not start fails.
CliOutcome CliCommands::installReport(const QStringList &row, const InstallRequest &request,
                                      const InstallResult &result, bool original)
{
    const int game = request.game;
    const thiefdata &record = request.record;
    CliOutcome out;
    QJsonObject &j = out.json;
    j[QStringLiteral("name")] = row[MissionColumn::Name];
    j[QStringLiteral("game")] = game;
    j[QStringLiteral("directory")] = record.gameDir;
    // Original rows report "Original" in place of an archive path.
    j[QStringLiteral("installed")] = original ? QStringLiteral("Original") : request.archivePath;
    j[QStringLiteral("alreadyInstalled")] = result.alreadyInstalled;
    j[QStringLiteral("files")] = toJsonArray(result.installedFiles);
    j[QStringLiteral("backedUp")] = toJsonArray(result.backedUp);
    // Empty unless the mission offered language folders.
    j[QStringLiteral("language")] = request.languageItems.isEmpty() ? QString() : request.selectedLanguage;
    j[QStringLiteral("launched")] = result.launch.started ? result.launch.executable : QString();
    j[QStringLiteral("warnings")] = toJsonArray(result.warnings);

    const QString name = row[MissionColumn::Name].trimmed();
    // Checked in this order, so a mission already installed is reported as such even for an
    // Original row.
    if (result.alreadyInstalled)
        out.text += QStringLiteral("%1 is installed in Thief %2 already.\n").arg(name).arg(game);
    else if (original)
        out.text += QStringLiteral("Thief %1 (%2) holds no fan mission now.\n").arg(game).arg(record.gameDir);
    else
        out.text += QStringLiteral("Installed %1 into Thief %2 (%3): %4 files.\n")
                        .arg(name)
                        .arg(game)
                        .arg(record.gameDir)
                        .arg(result.installedFiles.size());
    if (result.launch.started)
        out.text += QStringLiteral("Started %1\n").arg(result.launch.executable);

    // The JSON is built before the throw and travels with the failure; failureText wins over the
    // language text of failureSlot when it is not empty.
    if (result.launchAttempted && !result.launch.started)
        throw CliFailure(
            result.launch.failureText.isEmpty() ? Lang(result.launch.failureSlot) : result.launch.failureText, true, j);
    return out;
}

// ---- status ----

CliOutcome CliCommands::status()
{
    Settings &settings = this->settings();
    GameRecordTable &records = m_context.games.GameRecords;
    CliOutcome out;
    QJsonArray games;
    // Only games 1 and 2. The records are filled from the settings here, so status works without a
    // mission list and without a finished setup.
    for (int g = 1; g <= 2; ++g) {
        thiefdata &rec = records[size_t(g)];
        rec.gameDir = WithTrailingBackslash(settings.gameFolder(g));
        // A game without a folder is left out of both forms; its record's folder is still
        // overwritten with the empty value.
        if (rec.gameDir.isEmpty())
            continue;
        ReadInstalledMission(records, g);
        QJsonObject o;
        o[QStringLiteral("game")] = g;
        o[QStringLiteral("directory")] = rec.gameDir;
        o[QStringLiteral("installed")] = installedText(rec.installedArchive);
        o[QStringLiteral("identity")] = rec.installedIdentity;
        o[QStringLiteral("original")] = rec.installedArchive == OriginalArchiveName;
        // Null both for the Original installation and when no archive was read.
        o[QStringLiteral("installedArchive")] =
            rec.installedArchive == OriginalArchiveName || rec.installedArchive.isEmpty()
                ? QJsonValue(QJsonValue::Null)
                : QJsonValue(rec.installedArchive);
        const bool complete = IsInstallationComplete(rec);
        o[QStringLiteral("complete")] = complete;
        out.text += QStringLiteral("%1 (%2): %3\n").arg(gameName(g), rec.gameDir, installedText(rec.installedArchive));
        // A cut-short installation adds the repair advice to both forms.
        if (!complete) {
            const QString repair = QStringLiteral("The last installation in %1 was cut short and is incomplete; choose "
                                                  "Original (install \"Original (%2)\") to put the game back as it "
                                                  "was.")
                                       .arg(QDir::toNativeSeparators(rec.gameDir), gameName(g));
            o[QStringLiteral("repair")] = repair;
            out.text += repair + u'\n';
        }
        games.append(o);
    }
    out.json[QStringLiteral("games")] = games;
    // The same test as requireSetUp(), reported rather than enforced.
    out.json[QStringLiteral("setUp")] = settings.hasCompressionLevel();
    const QJsonObject where = settingsLocation();
    for (auto it = where.begin(); it != where.end(); ++it)
        out.json[it.key()] = it.value();
    if (games.isEmpty())
        out.text += QStringLiteral("No game is configured.\n");
    // The note appears only when the settings file is not in the program folder.
    out.text += QStringLiteral("Settings file: %1%2\n")
                    .arg(QDir::toNativeSeparators(settings.path()),
                         m_context.files.settingsInProgramDir()
                             ? QString()
                             : QStringLiteral(" (the program folder %1 is read-only)")
                                   .arg(QDir::toNativeSeparators(m_context.files.programDir())));
    return out;
}

// ---- finished ----

CliOutcome CliCommands::finished()
{
    // The answer is checked before the row is looked up, so a bad answer fails as wrong usage
    // without a mission scan.
    const auto ticked = yesNo(m_args.positional.value(1));
    if (!ticked)
        throw CliUsageError(Lang(Text::UsageFinishedYesNo).arg(m_args.positional.value(1)));
    const int r = rowOfName(m_args.positional.value(0));
    const QStringList row = m_list->rows()[r];
    const QString section = MissionSectionName(row);
    // The JSON reports the column that finishedClick() returns, "F" meaning finished, while the
    // text reports the answer that was asked for.
    const QString column = SelectionController::finishedClick(settings(), section, *ticked);

    CliOutcome out;
    out.json[QStringLiteral("name")] = row[MissionColumn::Name];
    out.json[QStringLiteral("finished")] = column == QLatin1String("F");
    out.json[QStringLiteral("section")] = section;
    out.text = QStringLiteral("%1 is %2.\n")
                   .arg(row[MissionColumn::Name].trimmed(), *ticked ? QStringLiteral("marked as finished")
                                                                    : QStringLiteral("no longer marked as finished"));
    return out;
}

// ---- setgame ----

CliOutcome CliCommands::setgame()
{
    const QString gameText = m_args.positional.value(1).trimmed();
    // Only exactly "1" or "2" after trimming; "01" or "3" is wrong usage.
    if (gameText != QLatin1String("1") && gameText != QLatin1String("2"))
        throw CliUsageError(Lang(Text::UsageSetgameNumber).arg(m_args.positional.value(1)));
    const int game = gameText.toInt();
    const int r = rowOfName(m_args.positional.value(0));
    const QStringList row = m_list->rows()[r];
    // Original rows are refused, since they are no mission whose game could be chosen.
    if (CliMissionList::isOriginal(row))
        throw CliFailure(Lang(Text::CliNotAMission).arg(row[MissionColumn::Name].trimmed()));
    const QString section = MissionSectionName(row);
    SetChosenGame(settings(), section, game);

    CliOutcome out;
    out.json[QStringLiteral("name")] = row[MissionColumn::Name];
    out.json[QStringLiteral("game")] = game;
    out.json[QStringLiteral("section")] = section;
    out.text = QStringLiteral("%1 is for Thief %2 now. Mossbarrow keeps this choice.\n")
                   .arg(row[MissionColumn::Name].trimmed())
                   .arg(game);
    return out;
}
