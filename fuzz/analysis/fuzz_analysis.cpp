// libFuzzer target: the archive content analysis over a member list and member bytes
// taken from the input, plus the substring search and the notes probe on those bytes.
//
// Input (text, so seeds can be written by hand):
//     <settings line>\n
//     @@<member path>\n<member bytes>
//     \n@@<member path>\n<member bytes> ...
// The settings line holds ";"-separated keys: type=<text>, title=<text>, rule=<text> and
// chosen=<text> (stored in the mission's section before the analysis as "type", "title",
// "game rule" and "chosen game"), lang=<digit> (the game language index), dir=0|1 (game
// directories configured), installed=0|1, name=<archive name>.

#include "core/errors.h"
#include "core/gamerecords.h"
#include "core/helpers.h"
#include "core/inifile.h"
#include "core/languagetable.h"
#include "support/nullprogressview.h"
#include "catalogue/missionmetadata.h"
#include "inspection/archiveanalysis.h"
#include "inspection/darktaggedfile.h"
#include "inspection/gamedecision.h"
#include "inspection/notesprobe.h"
#include "inspection/streamcontains.h"
#include "inspection/titleslookup.h"
#include "notes/notesfile.h"

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Created once in `LLVMFuzzerInitialize` and reused by every input. Each run rewrites only
// `Section`.
QTemporaryDir *g_dir = nullptr;
IniFile *g_settings = nullptr;
GameRecordTable g_records;
const QString Section = QStringLiteral("Keep.1000");

// Aborting makes libFuzzer record the current input as a crash.
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// `header` holds the settings line's keys. `paths` lists the members in input order, duplicates
// included. `blobs` holds every member body, duplicates included.
struct Input
{
    QHash<QString, QString> header;
    QStringList paths;
    QHash<QString, QByteArray> data; // the first member of a path wins
    QList<QByteArray> blobs;
};

// The first line is split on ";" into key=value pairs. Pairs without "=" or with an empty key are
// dropped, and a repeated key keeps its last value. For example, "type=2;lang=1" gives `type` "2"
// and `lang` "1".
Input parse(const uint8_t *bytes, size_t size)
{
    Input in;
    const QByteArray all(reinterpret_cast<const char *>(bytes), qsizetype(size));
    qsizetype eol = all.indexOf('\n');
    const QByteArray head = eol < 0 ? all : all.left(eol);
    for (const QByteArray &pair : head.split(';')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq > 0)
            in.header.insert(QString::fromLatin1(pair.left(eq)), QString::fromUtf8(pair.mid(eq + 1)));
    }
    if (eol < 0)
        return in;
    qsizetype pos = eol + 1;
    // Reads at most 200 members, and stops at the first member line that does not begin with "@@".
    while (pos < all.size() && in.paths.size() < 200) {
        if (!all.mid(pos).startsWith("@@"))
            break;
        pos += 2;
        const qsizetype nameEnd = all.indexOf('\n', pos);
        const QByteArray name = nameEnd < 0 ? all.mid(pos) : all.mid(pos, nameEnd - pos);
        // A body runs up to the next "\n@@", so a body cannot contain that sequence. For example,
        // "\n@@a\nAB\n@@b\nC" gives a = "AB" and b = "C".
        qsizetype next = nameEnd < 0 ? -1 : all.indexOf("\n@@", nameEnd);
        // A name with no newline after it gets an empty body.
        const QByteArray body = nameEnd < 0 ? QByteArray() : all.mid(nameEnd + 1, next < 0 ? -1 : next - nameEnd - 1);
        const QString path = QString::fromUtf8(name);
        in.paths << path;
        if (!in.data.contains(path))
            in.data.insert(path, body);
        in.blobs << body;
        if (next < 0)
            break;
        // `next` + 1 skips the newline, so `pos` points at the next "@@".
        pos = next + 1;
    }
    return in;
}

void checkSearch(const QByteArray &hay, const QByteArray &needle)
{
    // The reference answer comes from `std::search`. An empty needle counts as not found.
    const bool expected =
        !needle.isEmpty() && std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
    if (StreamContains(needle, hay) != expected)
        fail("StreamContains in memory");
    // The copy is needed because `QBuffer` takes a non-const byte array.
    QByteArray copy = hay;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    if (StreamContains(needle, &buffer) != expected)
        fail("StreamContains over a stream");
}

// The content tests written the plain way, to hold the analysis's faster walk against.
void checkContent(const QStringList &paths, const AnalysisResult &r)
{
    // Builds the expected result one path at a time with plain substring tests on the lowercased
    // path, then compares it field by field with the analysis result.
    AnalysisResult e;
    QStringList titles;
    for (const QString &m : paths) {
        const QString p = m.toLower();
        auto has = [&](const char *s) { return p.contains(QLatin1String(s)); };
        // Flags for language table indices 1 to 4 are set when the path holds that name between
        // backslashes.
        for (int k = 1; k <= 4; ++k)
            if (p.contains(u'\\' + GameLanguageNames[k] + u'\\'))
                e.languageflags[k] = true;
        const QString ext = ExtractFileExt(p);
        const bool texture = ext == QLatin1String(".pcx") || ext == QLatin1String(".gif") ||
                             ext == QLatin1String(".png") || ext == QLatin1String(".dds") ||
                             ext == QLatin1String(".tga") || ext == QLatin1String(".bmp");
        e.script = e.script || has(".osm") || (has("sq_scripts\\") && ext == QLatin1String(".nut"));
        e.goals = e.goals || has("goals.str");
        e.map = e.map || (has("intrface\\") && has(".pcx"));
        e.automap = e.automap || (has("intrface\\") && has("ra.bin"));
        // Each counter adds a bool, so each matching path counts once.
        e.booksCount += has("books\\") && has("str");
        e.texturesCount += has("fam\\") && texture;
        e.creaturesCount += has("mesh\\");
        e.objectsCount += has("obj\\");
        e.moviesCount += has("movies\\") && has(".avi");
        e.soundsCount += has("snd\\") && (has(".wav") || has(".mp3"));
        e.gamesys = e.gamesys || ExtractFileExt(p) == QLatin1String(".gam");
        e.hasmissflag = e.hasmissflag || (has("strings\\") && has("missflag.str"));
        // Paths containing a control character (below 0x20, or 0x7F) never become the titles file
        // or the `.mis` file.
        const bool control =
            std::any_of(m.begin(), m.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
        if (has("strings\\") && has("titles.str") && !control)
            titles << m;
        // When several paths end in `.mis`, the last one wins.
        if (ExtractFileExt(p) == QLatin1String(".mis") && !control)
            e.misfile = m;
    }
    // The language comes from the decided game's record. Values above 4 count as 0.
    const int language = g_records[r.game].gameLanguage <= 4 ? g_records[r.game].gameLanguage : 0;
    e.titlesfile = OrderByLanguage(titles, u"strings", language).value(0);
    if (e.languageflags != r.languageflags || e.script != r.script || e.goals != r.goals || e.map != r.map ||
        e.automap != r.automap || e.booksCount != r.booksCount || e.texturesCount != r.texturesCount ||
        e.creaturesCount != r.creaturesCount || e.objectsCount != r.objectsCount || e.moviesCount != r.moviesCount ||
        e.soundsCount != r.soundsCount || e.gamesys != r.gamesys || e.hasmissflag != r.hasmissflag ||
        e.titlesfile != r.titlesfile || e.misfile != r.misfile)
        fail("content tests agree with plain substring tests");
    // Each check box must be on exactly when its counter is above 0.
    if (r.books != (r.booksCount > 0) || r.textures != (r.texturesCount > 0) || r.creatures != (r.creaturesCount > 0) ||
        r.objects != (r.objectsCount > 0) || r.movies != (r.moviesCount > 0) || r.sounds != (r.soundsCount > 0))
        fail("check boxes follow the counters");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The settings file is rewritten on every run: keep it in memory-backed storage.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    g_dir = new QTemporaryDir(base + QStringLiteral("/fuzz_analysis-XXXXXX"));
    g_settings = new IniFile(g_dir->filePath(QStringLiteral("MSBSetting.ini")));
    // Both game folders exist, so a configured game directory points at a real folder.
    QDir().mkpath(g_dir->filePath(QStringLiteral("thief1")));
    QDir().mkpath(g_dir->filePath(QStringLiteral("thief2")));
    // Every language slot gets a placeholder name, "slot 1", "slot 2" and so on.
    for (int n = 1; n <= LanguageSlotCount; ++n)
        SetLang(n, QStringLiteral("slot %1").arg(n));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const Input in = parse(bytes, size);

    // A missing `dir` key means configured; only "0" turns it off.
    const bool configured = in.header.value(QStringLiteral("dir"), QStringLiteral("1")) != QLatin1String("0");
    // A non-numeric value gives 0, and only the low byte is kept. For example, lang=300 becomes
    // 44.
    const int lang = in.header.value(QStringLiteral("lang")).toInt();
    for (int g = 1; g <= 2; ++g) {
        g_records[g].gameDir = configured ? g_dir->filePath(QStringLiteral("thief%1/").arg(g)) : QString();
        g_records[g].gameLanguage = quint8(lang & 0xFF);
    }
    const bool titleAbsent = !in.header.contains(QStringLiteral("title"));
    try {
        IniFile::BatchScope batch(*g_settings);
        // The section is erased first, so keys written for an earlier input never reach this one.
        g_settings->EraseSection(Section);
        if (in.header.contains(QStringLiteral("type")))
            g_settings->WriteString(Section, QStringLiteral("type"), in.header.value(QStringLiteral("type")));
        if (!titleAbsent)
            g_settings->WriteString(Section, QStringLiteral("title"), in.header.value(QStringLiteral("title")));
        if (in.header.contains(QStringLiteral("rule")))
            g_settings->WriteString(Section, GameRuleKey, in.header.value(QStringLiteral("rule")));
        if (in.header.contains(QStringLiteral("chosen")))
            g_settings->WriteString(Section, ChosenGameKey, in.header.value(QStringLiteral("chosen")));
    } catch (const SettingsValueError &) {
        return 0; // a value the settings file refuses: not an input the analysis can meet
    }
    // "_" marks a title missing before the analysis, for the title check further down.
    const QString storedTitle = g_settings->ReadString(Section, QStringLiteral("title"), QStringLiteral("_"));

    AnalysisRequest request;
    // Defaults to `Keep.zip` in the temp folder. Members come from `request.members` and
    // `readMember`, not from this file.
    request.zipFileName = g_dir->filePath(in.header.value(QStringLiteral("name"), QStringLiteral("Keep.zip")));
    request.sectionName = Section;
    request.members = in.paths;
    int reads = 0;
    // Calls are counted for the bound checked at the end. An unknown path gives an empty body.
    request.readMember = [&](const QString &m) {
        ++reads;
        return in.data.value(m);
    };
    const bool installed = in.header.value(QStringLiteral("installed")) == QLatin1String("1");
    NullProgressView progress;
    // The installed test ignores its arguments and gives the header's `installed` flag for every
    // query.
    const AnalysisContext context{
        *g_settings, g_records, [installed](const QString &, int) { return installed; }, &progress, {}};

    AnalysisResult r;
    try {
        r = AnalyseArchive(request, context);
    } catch (const MbError &e) {
        std::fprintf(stderr, "error escaped: %s\n", e.what());
        fail("no error may escape the analysis of a valid section");
    }

    checkContent(in.paths, r);
    if (r.game != 1 && r.game != 2)
        fail("game is 1 or 2");
    // For example, game 2 needs a `questinfo` that begins "Thief 2".
    if (!r.questinfo.startsWith(QStringLiteral("Thief %1").arg(r.game)))
        fail("Questinfo names the game");
    // The index must be -1 exactly when there are no items, and never above 0.
    if (r.languageItems.isEmpty() != (r.languageIndex == -1) || r.languageIndex > 0)
        fail("language selection");
    // Each item's distance from the table's end must be smaller than the previous item's, so
    // positions strictly increase. A name outside the table has distance 0 and may only come last.
    for (int i = 1; i < r.languageItems.size(); ++i)
        if (GameLanguageNames.end() -
                std::find(GameLanguageNames.begin(), GameLanguageNames.end(), r.languageItems[i]) >=
            GameLanguageNames.end() -
                std::find(GameLanguageNames.begin(), GameLanguageNames.end(), r.languageItems[i - 1]))
            fail("language items in table order");
    if (r.languageComboVisible && (r.languageItems.size() < 2 || !configured))
        fail("combo shown only with a choice");
    // Read after the analysis. A nonzero value is the player's choice and must be the decided
    // game.
    const int chosen = ChosenGame(*g_settings, Section);
    if (chosen != 0 && (r.game != chosen || !r.gameChosen))
        fail("the player's choice wins");
    // Once a `.mis` file is found, the decided game and the rule version must have been written to
    // the section.
    if (!r.misfile.isEmpty()) {
        const int type = g_settings->ReadInteger(Section, QStringLiteral("type"), 0) & 0xFF;
        if (type != r.game)
            fail("decided game is cached");
        if (g_settings->ReadInteger(Section, GameRuleKey, 1) < GameRuleVersion)
            fail("the rule's version is cached with the game");
        const QString lower = r.misfile.toLower();
        // Checked only for `.mis` paths beginning "miss".
        if (lower.startsWith(QLatin1String("miss")) && r.missnumber != MissionNumberFromPath(lower))
            fail("missnumber belongs to misfile");
    }
    // Checked only when no title was stored before the analysis and a titles file was found.
    if (storedTitle == QLatin1String("_") && !r.titlesfile.isEmpty()) {
        if (r.title.size() > MaxTitleLength)
            fail("title length");
        // Not cached only when none was found under a number the archive did not give.
        if (g_settings->ReadString(Section, QStringLiteral("title"), QStringLiteral("_")) == QLatin1String("_") &&
            r.title != QLatin1String("\"_\"") && r.title != QLatin1String("\"\""))
            fail("title cached");
    }
    if (!configured && (r.playEnabled || r.installOnlyEnabled || r.dromedEnabled))
        fail("unconfigured game disables the buttons");
    // With the game configured, install-only is enabled exactly when the installed test answers
    // no.
    if (configured && r.installOnlyEnabled == installed)
        fail("install-only follows the installed test");
    if (!r.notesMember.isEmpty() && r.notes != in.data.value(r.notesMember))
        fail("notes bytes belong to the notes member");
    // For example, 10 members allow at most 32 reads.
    if (reads > 3 * in.paths.size() + 2)
        fail("each member read a bounded number of times");

    // The pieces on their own.
    for (const QString &path : in.paths)
        (void)NotesPlaceOf(path.toLower());
    for (const QByteArray &blob : in.blobs) {
        // Each body is parsed as a tagged file. Every chunk must be a view into the body's own
        // bytes.
        const DarkTaggedFile tagged(blob);
        for (const QByteArray &name : tagged.chunkNames()) {
            const QByteArrayView data = *tagged.chunk(name);
            if (data.data() < blob.constData() || data.data() + data.size() > blob.constData() + blob.size())
                fail("a chunk lies within its file");
        }
        (void)DarkGameSystemName(blob);
        // A count, when one is given, must lie between 0 and 5.
        if (const std::optional<int> kinds = Thief2KindsInGameSystem(blob); kinds && (*kinds < 0 || *kinds > 5))
            fail("Thief 2 kinds counted");
        const QString text = ReadmeText(blob);
        (void)GameDeclaredInReadme(text);
        (void)GameDeclaredInFmIni(text);
        (void)FmIniInfoFile(text);
        (void)GameNamedInNewGameStrings(text);
        (void)notesShowText(blob);
        (void)LookUpTitle(blob, r.missnumber);
        checkSearch(blob, QByteArrayLiteral("SKYOBJVAR"));
        // The needle is taken from the body's start, searched for in the body minus its first
        // byte, so it may or may not match, and both search paths must agree. For example,
        // "abcdef" searches "bcdef" for "abc".
        if (blob.size() > 2)
            checkSearch(blob.mid(1), blob.left(std::min<qsizetype>(blob.size() / 2, 12)));
    }
    return 0;
}
