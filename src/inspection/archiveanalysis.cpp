#include "inspection/archiveanalysis.h"

#include "catalogue/missionmetadata.h"
#include "core/fileaccess.h"
#include "core/helpers.h"
#include "core/languageslots.h"
#include "core/settings.h"
#include "core/languagetable.h"
#include "core/progressview.h"
#include "inspection/gamedecision.h"
#include "inspection/notesprobe.h"
#include "inspection/streamcontains.h"
#include "inspection/titleslookup.h"
#include "notes/fmini.h"
#include "notes/notesfile.h"
#include "notes/textencoding.h"

#include <algorithm>
#include <optional>

namespace {

const QString Backslash = QStringLiteral("\\");

// The file name and the extension of a member path as views: the walk over thousands of
// members must not allocate for them.
QStringView fileNameOf(QStringView path)
{
    const qsizetype sep = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.sliced(sep + 1);
}

// A member name with a control character (NUL, a line break ...) is never installed.
bool installable(const QString &path)
{
    return !HasControlCharacter(path);
}

// The path in lower case, in a buffer that is reused from member to member.
QStringView lowerCase(const QString &path, QString &buffer)
{
    const qsizetype n = path.size();
    const QChar *in = path.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i].unicode() >= 0x80) {
            buffer = path.toLower();
            return buffer;
        }
    }
    buffer.resize(n);
    QChar *out = buffer.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i].unicode();
        out[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    }
    return buffer;
}

QStringView extensionOf(QStringView path)
{
    const QStringView name = fileNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QStringView() : name.sliced(dot);
}

// The image formats the games load as textures (lower case, with the dot).
bool isTextureExtension(QStringView ext)
{
    return ext == u".pcx" || ext == u".gif" || ext == u".png" || ext == u".dds" || ext == u".tga" || ext == u".bmp";
}

struct Walk
{
    const AnalysisRequest &request;
    const AnalysisContext &context;
    AnalysisResult &r;

    void processEvents() const
    {
        if (context.progress)
            context.progress->processEvents();
    }

    QByteArray read(const QString &member) const
    {
        return request.readMember ? request.readMember(member) : QByteArray();
    }

    // The viewer is cleared, then gets whatever the member gives.
    void loadNotes(const QString &member)
    {
        r.notes = read(member);
        r.notesMember = r.notes.isEmpty() ? QString() : member;
        r.notesRtf = notesFormatOf(r.notes) == NotesFormat::RichText;
        r.notesShown = notesShowText(r.notes);
    }

    // The first member in the place with one of the extensions (lower case, with their
    // dot) that gives bytes.
    void loadNotesByExt(std::initializer_list<const char *> exts, NotesPlace place)
    {
        QString lower;
        for (const QString &member : request.members) {
            const QStringView ext = extensionOf(member);
            if (std::none_of(exts.begin(), exts.end(),
                             [&](const char *e) { return ext.compare(QLatin1String(e), Qt::CaseInsensitive) == 0; }) ||
                NotesPlaceOf(lowerCase(member, lower)) != place)
                continue;
            loadNotes(member);
            if (!r.notes.isEmpty())
                return;
        }
    }
};

} // namespace

QString AnalysisResult::heading() const
{
    const QString gameText = QString::number(game);
    return title.size() > 3 ? QStringLiteral("Thief ") + gameText + QStringLiteral(" : ") + title
                            : QStringLiteral("Thief ") + gameText + u' ' + Lang(Text::NoTitle);
}

QString AnalysisResult::composeRemarks() const
{
    // A game without its folder is all there is to say.
    if (noGameFolder)
        return Lang(Text::NoGameFolderBefore) + u' ' + QString::number(game) + u' ' + Lang(Text::NoGameFolderAfter);
    const QChar lf = u'\n';
    QString out;
    if (ownLanguageMissing)
        out += Lang(Text::NoFilesForGameLanguage) + lf;
    if (languageItems.size() >= 2)
        out += lf + Lang(Text::ChooseLanguage) + lf + lf;
    if (!goals)
        out += Lang(Text::NoGoals) + lf;
    if (game == 1 && !map)
        out += Lang(Text::NoMaps) + lf;
    return out;
}

QString AnalysisResult::withFacts(const QString &heading) const
{
    const QString facts = missionFacts();
    return facts.isEmpty() ? heading : heading + u'\n' + facts;
}

QString AnalysisResult::missionFacts() const
{
    QStringList parts;
    if (!releaseDate.isEmpty())
        parts << Lang(Text::ReleasedLabel) + u' ' + releaseDate;
    if (!tags.isEmpty())
        parts << Lang(Text::TagsLabel) + u' ' + tags.join(QStringLiteral(", "));
    return parts.join(QStringLiteral("   "));
}

quint8 MissionNumberFromPath(const QString &lowerPath)
{
    if (!lowerPath.startsWith(QLatin1String("miss")))
        return 0;
    const QString rest = RemoveFirst(QStringLiteral("miss"), RemoveFirst(QStringLiteral(".mis"), lowerPath));
    if (rest.isEmpty() || rest.size() > 3 || rest.startsWith(u'0'))
        return 0;
    int n = 0;
    for (QChar c : rest) {
        if (c < u'0' || c > u'9')
            return 0;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n <= 255 ? quint8(n) : 0;
}

std::optional<int> MissionNumberMeant(const QString &lowerPath)
{
    if (!lowerPath.startsWith(QLatin1String("miss")) || !lowerPath.endsWith(QLatin1String(".mis")))
        return std::nullopt;
    const QStringView digits = QStringView(lowerPath).sliced(4, lowerPath.size() - 8);
    if (digits.isEmpty() || digits.size() > 5)
        return std::nullopt;
    int n = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

bool EditorAvailable(const QString &gameDir)
{
    return !gameDir.isEmpty() && FileAccess::fileExists(gameDir + QStringLiteral("dromed.exe"));
}

namespace {

// The folders a member path lies in, as far as the content tests ask.
struct FolderWords
{
    bool intrface = false, books = false, fam = false, mesh = false, obj = false, movies = false, snd = false,
         strings = false, squirrel = false;
};

// Every member an analysis may read into memory: the texts that may be notes or readmes,
// fm.ini, the titles and newgame texts, the game systems and the mission file (the last
// one, as the walk takes it). Others are never read.
QStringList membersToRead(const QStringList &members)
{
    QStringList out;
    QString lastMission;
    QString lower;
    for (const QString &member : members) {
        const QStringView p = lowerCase(member, lower);
        const QStringView f = fileNameOf(p);
        const QStringView ext = extensionOf(p);
        if (ext == u".mis") {
            if (installable(member))
                lastMission = member;
        } else if (ext == u".txt" || ext == u".rtf" || ext == u".wri" || ext == u".htm" || ext == u".html" ||
                   ext == u".gam" || f == u"fm.ini" || f == u"titles.str" || f == u"newgame.str") {
            out << member;
        }
    }
    if (!lastMission.isEmpty())
        out << lastMission;
    return out;
}

// One analysis, step by step, in the order of its settings reads and writes.
class Analysis
{
public:
    Analysis(const AnalysisRequest &request, const AnalysisContext &context)
        : m_request(request), m_context(context), m_settings(context.settings),
          m_mission(context.settings.mission(request.sectionName)), m_walk{request, context, r}
    {}

    AnalysisResult run()
    {
        // Every settings write of one analysis reaches the file in one rewrite, when the
        // analysis ends (also when an error ends it; then the error of that write is not
        // the one reported).
        Settings::BatchScope batch(m_settings);
        if (m_context.setProgressPrefix)
            m_context.setProgressPrefix(Lang(Text::AnalysingArchive));
        r.playEnabled = true;
        if (m_request.prepareReads)
            m_request.prepareReads(membersToRead(m_request.members));
        readFmIni();
        walkMembers();
        recordCounts();
        decideGame();
        decideTitle();
        r.origPanelVisible = false;
        loadFallbackNotes();
        if (m_context.progress) {
            m_context.progress->setStatusText(QString());
            m_context.progress->processEvents();
        }
        chooseLanguageFolder();
        enableActions();
        batch.commit();
        return r;
    }

private:
    // fm.ini at the top of the archive: its notes file is shown before every other rule;
    // the rest waits for the title, the notes and the info panel.
    void readFmIni()
    {
        for (const QString &member : m_request.members)
            if (member.compare(QLatin1String("fm.ini"), Qt::CaseInsensitive) == 0)
                m_fmIniMember = member;
        if (m_fmIniMember.isEmpty())
            return;
        m_fmIni = FmIni::parse(DecodeDetectedText(m_walk.read(m_fmIniMember), DecodeMissionText));
        if (m_fmIni.releaseDate)
            r.releaseDate = m_fmIni.releaseDate->toString(Qt::ISODate);
        r.tags = m_fmIni.tags;
        QString info = m_fmIni.infoFile;
        info.replace(u'/', u'\\');
        while (info.startsWith(QLatin1String(".\\")))
            info.remove(0, 2);
        if (info.isEmpty())
            return;
        for (const QString &member : m_request.members) {
            if (member.compare(info, Qt::CaseInsensitive) != 0)
                continue;
            m_walk.loadNotes(member);
            m_walk.processEvents();
            m_infoFileShown = r.notesShown;
            return;
        }
    }

    void walkMembers()
    {
        const QString archiveBase = MissionRowName(ExtractFileName(m_request.zipFileName)).toLower();
        m_namedTxt = archiveBase + QStringLiteral(".txt");
        m_namedRtf = archiveBase + QStringLiteral(".rtf");
        m_namedHtm = archiveBase + QStringLiteral(".htm");
        m_namedHtml = archiveBase + QStringLiteral(".html");
        for (int k = 1; k <= 4; ++k)
            m_languageFolders[k] = Backslash + GameLanguageNames[k];
        QString lowerBuffer;
        for (const QString &member : m_request.members)
            walkMember(member, lowerCase(member, lowerBuffer));
    }

    // The folder tests ("intrface\\", "\\german\\" ...) look at the text before each
    // backslash: a folder word followed by "\\" occurs exactly when the text before some
    // backslash ends with it, as none of the words holds a backslash itself.
    FolderWords folderWords(QStringView p)
    {
        FolderWords w;
        for (qsizetype sep = p.indexOf(u'\\'); sep >= 0; sep = p.indexOf(u'\\', sep + 1)) {
            const QStringView before = p.first(sep);
            w.intrface = w.intrface || before.endsWith(u"intrface");
            w.books = w.books || before.endsWith(u"books");
            w.fam = w.fam || before.endsWith(u"fam");
            w.mesh = w.mesh || before.endsWith(u"mesh");
            w.obj = w.obj || before.endsWith(u"obj");
            w.movies = w.movies || before.endsWith(u"movies");
            w.snd = w.snd || before.endsWith(u"snd");
            w.strings = w.strings || before.endsWith(u"strings");
            w.squirrel = w.squirrel || before.endsWith(u"sq_scripts");
            for (int k = 1; k <= 4; ++k)
                if (before.endsWith(m_languageFolders[k]))
                    r.languageflags[k] = true;
        }
        return w;
    }

    // p: the member path in lower case.
    void walkMember(const QString &member, QStringView p)
    {
        const QStringView f = fileNameOf(p);
        const qsizetype dot = f.lastIndexOf(u'.');
        const QStringView ext = dot < 0 ? QStringView() : f.sliced(dot);
        const FolderWords w = folderWords(p);

        // A notes file named like the archive: ".rtf" replaces whatever is shown,
        // ".txt" (or HTML) only fills an empty viewer; neither replaces the one fm.ini
        // names.
        const bool namedText = f == m_namedTxt || f == m_namedHtm || f == m_namedHtml;
        if (!m_infoFileShown && ((namedText && !r.notesShown) || f == m_namedRtf)) {
            m_walk.loadNotes(member);
            m_walk.processEvents();
        }
        countContent(p, ext, w);
        if (w.strings) {
            if (p.contains(u"missflag.str"))
                r.hasmissflag = true;
            if (p.contains(u"titles.str") && installable(member))
                m_titlesFiles << member;
        }
        // The mission file's path ends up in the editor script; a path the archive
        // component would refuse to install is never taken.
        if (ext == u".mis" && installable(member)) {
            r.misfile = member;
            if (p.startsWith(u"miss")) {
                r.missnumber = MissionNumberFromPath(p.toString());
                m_numberMeant = MissionNumberMeant(p.toString());
            }
        }
    }

    void countContent(QStringView p, QStringView ext, const FolderWords &w)
    {
        if (p.contains(u".osm") || (w.squirrel && ext == u".nut"))
            r.script = true;
        if (p.contains(u"goals.str"))
            r.goals = true;
        if (w.intrface && p.contains(u".pcx"))
            r.map = true;
        if (w.intrface && p.contains(u"ra.bin"))
            r.automap = true;
        if (w.books && p.contains(u"str"))
            ++r.booksCount;
        if (w.fam && isTextureExtension(ext))
            ++r.texturesCount;
        if (w.mesh)
            ++r.creaturesCount;
        if (w.obj)
            ++r.objectsCount;
        if (w.movies && p.contains(u".avi"))
            ++r.moviesCount;
        if (w.snd && (p.contains(u".wav") || p.contains(u".mp3")))
            ++r.soundsCount;
        if (ext == u".gam")
            r.gamesys = true;
    }

    void recordCounts()
    {
        using Content = MissionRecord::Content;
        const std::pair<Content, int> counters[] = {
            {Content::Books, r.booksCount},      {Content::Textures, r.texturesCount},
            {Content::Meshes, r.creaturesCount}, {Content::Objects, r.objectsCount},
            {Content::Movies, r.moviesCount},    {Content::Sounds, r.soundsCount}};
        for (const auto &[content, value] : counters)
            if (value > 0)
                m_mission.setCount(content, value);
        r.books = r.booksCount > 0;
        r.creatures = r.creaturesCount > 0;
        r.movies = r.moviesCount > 0;
        r.objects = r.objectsCount > 0;
        r.sounds = r.soundsCount > 0;
        r.textures = r.texturesCount > 0;
    }

    // DecideGame gives the rule. The player's choice wins; a decision of the current rule
    // is cached; one of an older rule is made again, once.
    void decideGame()
    {
        m_staleRule = m_mission.gameRule() < GameRuleVersion;
        quint8 game = 1;
        const int chosen = m_mission.chosenGame();
        if (chosen != 0) {
            game = quint8(chosen);
            r.gameChosen = true;
            if (!r.misfile.isEmpty() && quint8(m_mission.type() & 0xFF) != game) {
                m_mission.setType(game);
                r.metadataChanged = true;
            }
        } else if (!r.misfile.isEmpty()) {
            const quint8 stored = quint8(m_mission.type() & 0xFF);
            if ((stored == 1 || stored == 2) && !m_staleRule) {
                game = stored;
            } else {
                // 0 (undecided), a value no version of the program writes, or an older rule.
                const GameDecision decision = DecideGame(
                    GameEvidence{m_request.members, r.misfile, m_request.readMember, m_request.readMemberInBlocks});
                game = decision.game;
                m_mission.setType(game);
                r.metadataChanged = game != stored;
            }
        }
        r.game = game;
        m_record = &m_context.games[game];
        r.extrBaseDir = m_record->gameDir;
        m_ownLanguage = m_record->gameLanguage <= 4 ? m_record->gameLanguage : 0;
    }

    // "_" means never looked up; an empty quoted title means looked up, none found.
    // The titles file of the game's language comes first, then English, then the one at
    // the top of strings\, then the others, until one holds the title. The number is the
    // one the mission file's name gives ("miss07.mis": 7), even where installation has to
    // give the file another. An empty title cached by the first rule may have come from
    // another language's file or another number, and one taken from several files from
    // the wrong file: such a title is looked up once more.
    void decideTitle()
    {
        const QStringList titlesOrder = OrderByLanguage(m_titlesFiles, u"strings", m_ownLanguage);
        r.titlesfile = titlesOrder.value(0);
        const QString storedTitle = m_mission.cachedTitle();
        QString title = u'"' + storedTitle + u'"';
        const bool lookUp = storedTitle == MissionRecord::NotLookedUp ||
                            (m_staleRule && (storedTitle.isEmpty() || titlesOrder.size() > 1));
        if (lookUp && !titlesOrder.isEmpty())
            title = lookUpTitle(titlesOrder, storedTitle);
        // The cached game and title are now those of the current rule.
        if (m_staleRule && (!r.misfile.isEmpty() || (lookUp && !titlesOrder.isEmpty())))
            m_mission.setGameRule(GameRuleVersion);
        // fm.ini names the mission when its titles file does not.
        if ((title.size() <= 3) && !m_fmIni.niceName.isEmpty()) {
            const QString nice = u'"' + m_fmIni.niceName.left(MaxTitleLength) + u'"';
            if (storedTitle != m_fmIni.niceName.left(MaxTitleLength)) {
                m_mission.setTitle(nice);
                r.metadataChanged = true;
            }
            title = nice;
        }
        r.title = title;
        r.questinfo = r.heading();
    }

    QString lookUpTitle(const QStringList &titlesOrder, const QString &storedTitle)
    {
        const QString none = QStringLiteral("\"\"");
        const int number = m_numberMeant.value_or(r.missnumber);
        QString found = none;
        for (const QString &file : titlesOrder) {
            found = LookUpTitle(m_walk.read(file), number);
            if (found != none)
                break;
        }
        // A title found before is never traded for none; and no title under a number the
        // archive did not give (a mission file without one) is cached, so a later look can
        // still find one.
        QString title = u'"' + storedTitle + u'"';
        const bool hadTitle = !storedTitle.isEmpty() && storedTitle != MissionRecord::NotLookedUp;
        if (found != none || !hadTitle)
            title = found;
        if ((found != none || (m_numberMeant && !hadTitle)) && title != u'"' + storedTitle + u'"') {
            m_mission.setTitle(title);
            r.metadataChanged = true;
        }
        return title;
    }

    // A text at the top or in a documents folder before one anywhere else; never one of
    // the game's own texts (books, strings, interface, subtitles).
    void loadFallbackNotes()
    {
        // HTML ranks with plain text: the first of them in the list.
        for (const NotesPlace place : {NotesPlace::Documents, NotesPlace::Elsewhere}) {
            if (!r.notesShown)
                m_walk.loadNotesByExt({".rtf"}, place);
            if (!r.notesShown)
                m_walk.loadNotesByExt({".txt", ".htm", ".html"}, place);
            if (!r.notesShown)
                m_walk.loadNotesByExt({".wri"}, place);
        }
        // fm.ini's description stands in for notes the mission does not have.
        if (!r.notesShown && !m_fmIni.description.isEmpty()) {
            r.notes = m_fmIni.description.toUtf8();
            r.notesMember = m_fmIniMember;
            r.notesRtf = false;
            r.notesShown = true;
        }
    }

    // The language folders offered when the game's own is not among them, and the remarks.
    void chooseLanguageFolder()
    {
        const bool anyFolder =
            std::any_of(r.languageflags.begin() + 1, r.languageflags.end(), [](bool b) { return b; });
        const bool ownFolder = m_ownLanguage != 0 && r.languageflags[m_ownLanguage];
        if (!ownFolder && anyFolder) {
            r.ownLanguageMissing = true;
            for (int k = 1; k <= 4; ++k)
                if (r.languageflags[k])
                    r.languageItems << GameLanguageNames[k];
            r.languageIndex = 0;
        }
        r.languageComboVisible = r.languageItems.size() >= 2;
        r.remarks = r.composeRemarks();
        r.notesCaptionVisible = !r.remarks.isEmpty();
    }

    void enableActions()
    {
        r.installOnlyEnabled =
            !(m_context.isInstalledArchive && m_context.isInstalledArchive(m_request.zipFileName, r.game));
        r.dromedEnabled = EditorAvailable(m_record->gameDir);
        // A game that is not configured can neither be played nor receive the mission.
        if (m_record->gameDir.isEmpty()) {
            r.noGameFolder = true;
            r.remarks = r.composeRemarks();
            r.notesCaptionVisible = true;
            r.languageComboVisible = false;
            r.playEnabled = false;
            r.dromedEnabled = false;
            r.installOnlyEnabled = false;
        }
    }

    const AnalysisRequest &m_request;
    const AnalysisContext &m_context;
    Settings &m_settings;
    MissionRecord m_mission;
    AnalysisResult r;
    Walk m_walk;
    QString m_namedTxt;
    QString m_namedRtf;
    QString m_namedHtm;
    QString m_namedHtml;
    FmIni m_fmIni;
    QString m_fmIniMember;
    bool m_infoFileShown = false;
    std::array<QString, 5> m_languageFolders; // "\\english" ...: a folder below another one
    QStringList m_titlesFiles;                // every titles file, list order
    std::optional<int> m_numberMeant;         // the number the mission file's name gives, leading zeros and all
    bool m_staleRule = false;
    const thiefdata *m_record = nullptr;
    int m_ownLanguage = 0;
};

} // namespace

AnalysisResult AnalyseArchive(const AnalysisRequest &request, const AnalysisContext &context)
{
    return Analysis(request, context).run();
}
