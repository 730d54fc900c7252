#include "inspection/archiveanalysis.h"

#include "catalogue/missionmetadata.h"
#include "core/fileaccess.h"
#include "core/helpers.h"
#include "core/inifile.h"
#include "core/languagetable.h"
#include "core/progressview.h"
#include "inspection/gamedecision.h"
#include "inspection/notesprobe.h"
#include "inspection/streamcontains.h"
#include "inspection/titleslookup.h"
#include "notes/notesfile.h"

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
    return std::none_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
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

    // The first member in the place with the extension (lower case, with its dot) that
    // gives bytes.
    void loadNotesByExt(const QString &ext, NotesPlace place)
    {
        QString lower;
        for (const QString &member : request.members) {
            if (extensionOf(member).compare(ext, Qt::CaseInsensitive) != 0
                || NotesPlaceOf(lowerCase(member, lower)) != place)
                continue;
            loadNotes(member);
            if (!r.notes.isEmpty())
                return;
        }
    }
};

} // namespace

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

AnalysisResult AnalyseArchive(const AnalysisRequest &request, const AnalysisContext &context)
{
    AnalysisResult r;
    Walk walk{request, context, r};
    IniFile &settings = context.settings;
    const QString &section = request.sectionName;
    // Every settings write of one analysis reaches the file in one rewrite, when the
    // analysis ends (also when an error ends it; then the error of that write is not
    // the one reported).
    IniFile::BatchScope batch(settings);

    // Prepare.
    if (context.setProgressPrefix)
        context.setProgressPrefix(Lang(71));
    r.playEnabled = true;

    // Walk the member list.
    QString archiveBase = ExtractFileName(request.zipFileName);
    archiveBase = archiveBase.left(archiveBase.size() - 4).toLower();
    const QString namedTxt = archiveBase + QStringLiteral(".txt");
    const QString namedRtf = archiveBase + QStringLiteral(".rtf");
    std::array<QString, 5> languageFolders; // "\\english" ...: a folder below another one
    for (int k = 1; k <= 4; ++k)
        languageFolders[k] = Backslash + GameLanguageNames[k];

    QStringList titlesFiles; // every titles file, list order
    std::optional<int> numberMeant; // the number the mission file's name gives, leading zeros and all
    QString lowerBuffer;
    for (const QString &member : request.members) {
        const QStringView p = lowerCase(member, lowerBuffer);
        const QStringView f = fileNameOf(p);
        const qsizetype dot = f.lastIndexOf(u'.');
        const QStringView ext = dot < 0 ? QStringView() : f.sliced(dot);

        // The folder tests ("intrface\\", "\\german\\" ...) look at the text before each
        // backslash: a folder word followed by "\\" occurs exactly when the text before
        // some backslash ends with it, as none of the words holds a backslash itself.
        bool intrface = false, books = false, fam = false, mesh = false, obj = false, movies = false,
             snd = false, strings = false, squirrel = false;
        for (qsizetype sep = p.indexOf(u'\\'); sep >= 0; sep = p.indexOf(u'\\', sep + 1)) {
            const QStringView before = p.first(sep);
            intrface = intrface || before.endsWith(u"intrface");
            books = books || before.endsWith(u"books");
            fam = fam || before.endsWith(u"fam");
            mesh = mesh || before.endsWith(u"mesh");
            obj = obj || before.endsWith(u"obj");
            movies = movies || before.endsWith(u"movies");
            snd = snd || before.endsWith(u"snd");
            strings = strings || before.endsWith(u"strings");
            squirrel = squirrel || before.endsWith(u"sq_scripts");
            for (int k = 1; k <= 4; ++k)
                if (before.endsWith(languageFolders[k]))
                    r.languageflags[k] = true;
        }

        // A notes file named like the archive: ".rtf" replaces whatever is shown,
        // ".txt" only fills an empty viewer.
        if ((f == namedTxt && !r.notesShown) || f == namedRtf) {
            walk.loadNotes(member);
            walk.processEvents();
        }

        if (p.contains(u".osm") || (squirrel && ext == u".nut"))
            r.script = true;
        if (p.contains(u"goals.str"))
            r.goals = true;
        if (intrface && p.contains(u".pcx"))
            r.map = true;
        if (intrface && p.contains(u"ra.bin"))
            r.automap = true;
        if (books && p.contains(u"str"))
            ++r.booksCount;
        if (fam && isTextureExtension(ext))
            ++r.texturesCount;
        if (mesh)
            ++r.creaturesCount;
        if (obj)
            ++r.objectsCount;
        if (movies && p.contains(u".avi"))
            ++r.moviesCount;
        if (snd && (p.contains(u".wav") || p.contains(u".mp3")))
            ++r.soundsCount;
        if (ext == u".gam")
            r.gamesys = true;

        if (strings) {
            if (p.contains(u"missflag.str"))
                r.hasmissflag = true;
            if (p.contains(u"titles.str") && installable(member))
                titlesFiles << member;
        }

        // The mission file's path ends up in the editor script; a path the archive
        // component would refuse to install is never taken.
        if (ext == u".mis" && installable(member)) {
            r.misfile = member;
            if (p.startsWith(u"miss")) {
                r.missnumber = MissionNumberFromPath(p.toString());
                numberMeant = MissionNumberMeant(p.toString());
            }
        }
    }

    // Record the counts.
    const std::pair<const char *, int> counters[] = {
        {"books", r.booksCount},     {"textures", r.texturesCount}, {"meshes", r.creaturesCount},
        {"objects", r.objectsCount}, {"movies", r.moviesCount},     {"sounds", r.soundsCount}};
    for (const auto &[key, value] : counters)
        if (value > 0)
            settings.WriteInteger(section, QLatin1String(key), value);
    r.books = r.booksCount > 0;
    r.creatures = r.creaturesCount > 0;
    r.movies = r.moviesCount > 0;
    r.objects = r.objectsCount > 0;
    r.sounds = r.soundsCount > 0;
    r.textures = r.texturesCount > 0;

    // Decide the game (DecideGame gives the rule). The player's choice wins; a decision
    // of the current rule is cached; one of an older rule is made again, once.
    const int ruleOfSection = settings.ReadInteger(section, GameRuleKey, 1);
    const bool staleRule = ruleOfSection < GameRuleVersion;
    quint8 game = 1;
    const int chosen = ChosenGame(settings, section);
    if (chosen != 0) {
        game = quint8(chosen);
        r.gameChosen = true;
        if (!r.misfile.isEmpty() && quint8(settings.ReadInteger(section, GameTypeKey, 0) & 0xFF) != game) {
            settings.WriteInteger(section, GameTypeKey, game);
            r.metadataChanged = true;
        }
    } else if (!r.misfile.isEmpty()) {
        const quint8 stored = quint8(settings.ReadInteger(section, GameTypeKey, 0) & 0xFF);
        if ((stored == 1 || stored == 2) && !staleRule) {
            game = stored;
        } else {
            // 0 (undecided), a value no version of the program writes, or an older rule.
            const GameDecision decision = DecideGame(GameEvidence{request.members, r.misfile, request.readMember});
            game = decision.game;
            settings.WriteInteger(section, GameTypeKey, game);
            r.metadataChanged = game != stored;
        }
    }
    r.game = game;
    const thiefdata &record = context.games[game];
    r.extrBaseDir = record.gameDir;
    const int ownLanguage = record.gameLanguage <= 4 ? record.gameLanguage : 0;

    // Title. "_" means never looked up; an empty quoted title means looked up, none found.
    // The titles file of the game's language comes first, then English, then the one at
    // the top of strings\, then the others, until one holds the title. The number is the
    // one the mission file's name gives ("miss07.mis": 7), even where installation has to
    // give the file another. An empty title cached by the first rule may have come from
    // another language's file or another number, and one taken from several files from
    // the wrong file: such a title is looked up once more.
    const QStringList titlesOrder = OrderByLanguage(titlesFiles, u"strings", ownLanguage);
    r.titlesfile = titlesOrder.value(0);
    const QString storedTitle = settings.ReadString(section, QStringLiteral("title"), QStringLiteral("_"));
    QString title = u'"' + storedTitle + u'"';
    const bool lookUp = storedTitle == QLatin1String("_")
                        || (staleRule && (storedTitle.isEmpty() || titlesOrder.size() > 1));
    if (lookUp && !titlesOrder.isEmpty()) {
        const QString none = QStringLiteral("\"\"");
        const int number = numberMeant.value_or(r.missnumber);
        QString found = none;
        for (const QString &file : titlesOrder) {
            found = LookUpTitle(walk.read(file), number);
            if (found != none)
                break;
        }
        // A title found before is never traded for none; and no title under a number
        // the archive did not give (a mission file without one) is cached, so a later
        // look can still find one.
        const bool hadTitle = !storedTitle.isEmpty() && storedTitle != QLatin1String("_");
        if (found != none || !hadTitle)
            title = found;
        if ((found != none || (numberMeant && !hadTitle)) && title != u'"' + storedTitle + u'"') {
            settings.WriteString(section, QStringLiteral("title"), title);
            r.metadataChanged = true;
        }
    }
    // The cached game and title are now those of the current rule.
    if (staleRule && (!r.misfile.isEmpty() || (lookUp && !titlesOrder.isEmpty())))
        settings.WriteInteger(section, GameRuleKey, GameRuleVersion);
    r.title = title;
    const QString gameText = QString::number(game);
    r.questinfo = title.size() > 3 ? QStringLiteral("Thief ") + gameText + QStringLiteral(" : ") + title
                                   : QStringLiteral("Thief ") + gameText + u' ' + Lang(47);

    r.origPanelVisible = false;

    // Notes fallbacks: a text at the top or in a documents folder before one anywhere
    // else; never one of the game's own texts (books, strings, interface, subtitles).
    for (const NotesPlace place : {NotesPlace::Documents, NotesPlace::Elsewhere}) {
        for (const char *ext : {".rtf", ".txt", ".wri"}) {
            if (r.notesShown)
                break;
            walk.loadNotesByExt(QLatin1String(ext), place);
        }
    }

    if (context.progress) {
        context.progress->setStatusText(QString());
        context.progress->processEvents();
    }

    // Language folder choice.
    const QChar lf = u'\n';
    const bool anyFolder = std::any_of(r.languageflags.begin() + 1, r.languageflags.end(), [](bool b) { return b; });
    const bool ownFolder = ownLanguage != 0 && r.languageflags[ownLanguage];
    if (!ownFolder && anyFolder) {
        r.remarks += Lang(29) + lf;
        for (int k = 1; k <= 4; ++k)
            if (r.languageflags[k])
                r.languageItems << GameLanguageNames[k];
        r.languageIndex = 0;
    }
    r.languageComboVisible = r.languageItems.size() >= 2;
    if (r.languageComboVisible)
        r.remarks += lf + Lang(30) + lf + lf;

    if (!r.goals)
        r.remarks += Lang(32) + lf;
    if (game == 1 && !r.map)
        r.remarks += Lang(33) + lf;
    r.notesCaptionVisible = !r.remarks.isEmpty();

    r.installOnlyEnabled = !(context.isInstalledArchive && context.isInstalledArchive(request.zipFileName, game));
    r.dromedEnabled = EditorAvailable(record.gameDir);

    // A game that is not configured can neither be played nor receive the mission.
    if (record.gameDir.isEmpty()) {
        r.remarks = Lang(60) + u' ' + gameText + u' ' + Lang(61);
        r.notesCaptionVisible = true;
        r.languageComboVisible = false;
        r.playEnabled = false;
        r.dromedEnabled = false;
        r.installOnlyEnabled = false;
    }
    batch.commit();
    return r;
}
