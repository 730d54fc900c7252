/*
 * Turns a grid row selection into what the window shows. The row key stops the same row from being
 * handled twice. An Original row sets the game and archive name without any analysis. A mission
 * row is analysed through the zip component, and then its notes' pictures are read. The controller
 * keeps the last row key, a running flag, the analysis state used for installation and the last
 * result. It also writes SelectedGame, the zip's archive name and ExtrBaseDir into shared objects;
 * the finished mark and the vote URL are static helpers that only touch the settings.
 */
#include "inspection/selectioncontroller.h"

#include "catalogue/missionmetadata.h"
#include "core/fileaccess.h"
#include "core/settings.h"
#include "core/languagetable.h"
#include "inspection/crc32.h"
#include "inspection/notesimages.h"
#include "platform/messageservice.h"
#include "platform/zipcomponent.h"

#include <QRegularExpression>
#include <QScopedValueRollback>

namespace {

// The game of an Original row: the digit after " Original (Thief " in its title cell,
// else in its name cell (which the program always fills so), else Thief 1.
quint8 originalGame(const GridRowInfo &row)
{
    // Index 17 is the position just past the 17 characters of " Original (Thief ". A cell shorter
    // than 18 characters, or one holding anything but 1 or 2 there, falls through to the next
    // cell.
    for (const QString *cell : {&row.title, &row.name}) {
        if (cell->size() >= 18) {
            const QChar digit = cell->at(17);
            if (digit == u'1' || digit == u'2')
                return quint8(digit.unicode() - u'0');
        }
    }
    return 1;
}

} // namespace

SelectionController::SelectionController(ZipComponent &zip, Settings &settings, GameState &games, Hooks hooks)
    : m_zip(zip), m_settings(settings), m_games(games), m_hooks(std::move(hooks))
{
    // The default test keeps a reference to games, the same object m_games refers to.
    if (!m_hooks.isInstalledArchive)
        m_hooks.isInstalledArchive = [&games](const QString &archive, int game) {
            return IsInstalledArchive(archive, games.GameRecords, game);
        };
}

SelectionOutcome SelectionController::select(const GridRowInfo &row)
{
    SelectionOutcome out;
    // Events processed during an analysis may deliver another selection: it waits for
    // the next click on its row.
    if (m_running)
        return out;
    const QString key = row.dir + row.name + row.extension;
    if (key == m_lastRowKey)
        return out;
    // The key is stored before the row is checked, so a click on the title row is also remembered
    // and a repeat click on it is skipped.
    m_lastRowKey = key;
    // Cleared again however the selection ends.
    const QScopedValueRollback running(m_running, true);

    // Row 0 is the fixed title row; rows at or past rowCount do not exist.
    if (row.row <= 0 || row.row >= row.rowCount) {
        out.kind = SelectionOutcome::Kind::NoDataRow;
        return out;
    }
    // An empty directory cell marks an Original row.
    out = row.dir.isEmpty() ? selectOriginal(row) : selectMission(row);
    out.finishedChecked = row.finished == QLatin1String("F");
    // This is worked out after the branch above, because both branches may change SelectedGame.
    out.dromedEnabled = m_games.gameSelected() && EditorAvailable(m_games.GameRecords[m_games.SelectedGame].gameDir);
    return out;
}

SelectionOutcome SelectionController::selectOriginal(const GridRowInfo &row)
{
    SelectionOutcome out;
    out.kind = SelectionOutcome::Kind::Original;
    m_games.SelectedGame = originalGame(row);
    m_zip.setZipFileName(OriginalArchiveName);
    out.playEnabled = true;
    out.originalText = Lang(Text::OriginalGame) + u'\n' + Lang(Text::OriginalGamePlay);
    out.origPanelVisible = true;
    // With no hook at all, the button stays enabled.
    out.installOnlyEnabled =
        !(m_hooks.isInstalledArchive && m_hooks.isInstalledArchive(OriginalArchiveName, m_games.SelectedGame));
    return out;
}

SelectionOutcome SelectionController::selectMission(const GridRowInfo &row)
{
    SelectionOutcome out;
    const QString archive = MissionArchivePath(row.dir, row.name, row.extension);
    // The archive name is set even when the file turns out to be gone.
    m_zip.setZipFileName(archive);
    if (!FileAccess::fileExists(archive)) {
        out.kind = SelectionOutcome::Kind::Vanished;
        ShowMessage(Lang(Text::ArchiveGone) + u' ' + archive, MsgIcon::Warning);
        out.rebuildList = true;
        return out;
    }

    AnalysisRequest request;
    request.zipFileName = archive;
    request.sectionName = row.sectionName;
    request.members.reserve(m_zip.count());
    for (const ZipMember &m : m_zip.members())
        request.members << m.path;
    request.readMember = [this](const QString &member) { return m_zip.ExtractToMemory(member); };
    request.readMemberInBlocks = [this](const QString &member, const std::function<bool(QByteArrayView)> &sink) {
        return m_zip.ReadMemberInBlocks(member, sink);
    };
    request.prepareReads = [this](const QStringList &members) { m_zip.PrepareReads(members); };

    const AnalysisContext context{m_settings, m_games.GameRecords, m_hooks.isInstalledArchive, m_hooks.progress,
                                  m_hooks.setProgressPrefix};
    // Counted before the analysis runs, so an analysis that ends early still counts.
    ++m_analyses;
    AnalysisResult result = AnalyseArchive(request, context);
    // Pictures are read only after the analysis, since they depend on the notes and notes member
    // it chose.
    result.notesImages = readNotesImages(result);

    m_games.SelectedGame = result.game;
    m_zip.ExtrBaseDir = result.extrBaseDir;
    // What installation later needs is kept in m_current, which an Original selection leaves
    // untouched.
    m_current = result.state();

    out.kind = SelectionOutcome::Kind::Mission;
    out.playEnabled = result.playEnabled;
    out.installOnlyEnabled = result.installOnlyEnabled;
    // A new mission, or one whose game or title the analysis has just decided again
    // (a newer rule, the player's choice): its row shows what the settings hold now.
    out.refreshRow = row.kind == QLatin1String("01") || result.metadataChanged;
    // Copied before the result is moved into the outcome.
    m_last = result;
    out.analysis = std::move(result);
    return out;
}

NotesImages SelectionController::readNotesImages(const AnalysisResult &result)
{
    // A picture that cannot be read is simply not shown: no message about it.
    const QScopedValueRollback quiet(m_zip.reportErrors, false);
    // Both settings are restored when this function returns; the memory cap equals the per-member
    // limit ReadNotesImages applies.
    const QScopedValueRollback limit(m_zip.maxMemoryMember, ReadmeImages::MaxMemberBytes);
    return ReadNotesImages(
        result.notes, result.notesMember, m_zip.members(),
        [this](const QString &member) { return m_zip.ExtractToMemory(member); },
        [this](const QStringList &members) { m_zip.PrepareReads(members); });
}

void SelectionController::forgetLastRow()
{
    m_lastRowKey.clear();
}

void SelectionController::setLanguageIndex(int index)
{
    // -1 is accepted along with any index into languageItems; any other value is ignored.
    if (index >= -1 && index < m_current.languageItems.size())
        m_current.languageIndex = index;
}

QString SelectionController::finishedClick(Settings &settings, const QString &sectionName, bool ticked)
{
    settings.mission(sectionName).setFinished(ticked);
    return ticked ? QStringLiteral("F") : QString();
}

QUrl SelectionController::voteUrl(Settings &settings)
{
    QString host = settings.voteHost().trimmed();
    QString scheme = QStringLiteral("https");
    for (const char *prefix : {"https://", "http://"}) {
        if (host.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) {
            scheme = QLatin1String(prefix).chopped(3);
            host = host.mid(qsizetype(qstrlen(prefix)));
            break;
        }
    }
    if (host.endsWith(u'/'))
        host.chop(1);
    // A host name or address and an optional port, nothing that could add a path, a
    // query, user information or another scheme.
    static const QRegularExpression plainHost(
        QStringLiteral("^([A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*|\\[[0-9A-Fa-f:.]+\\])(:[0-9]{1,5})?$"));
    if (host.isEmpty() || !plainHost.match(host).hasMatch())
        return QUrl();
    QUrl url(scheme + QStringLiteral("://") + host + QStringLiteral("/thief/vote"), QUrl::StrictMode);
    // StrictMode parsing can still produce an invalid URL or one without a host; either gives no
    // page.
    if (!url.isValid() || url.host().isEmpty())
        return QUrl();
    return url;
}
