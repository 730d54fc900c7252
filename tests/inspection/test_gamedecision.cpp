// The game a mission is for: the tagged-file reader, each witness on its own, and the
// whole rule over small archives made in memory.

#include "inspection/darktaggedfile.h"
#include "inspection/gamedecision.h"
#include "inspection/missionfilescan.h"
#include "inspection/streamcontains.h"
#include "inspection/notesprobe.h"
#include "inspection/titleslookup.h"

#include "inspection/darkfixtures.h"

#include <QHash>
#include <QRandomGenerator>
#include <QtTest>

using namespace DarkFixtures;

namespace {

using Archive = QList<QPair<QString, QByteArray>>;

// An archive in memory that records what the decision reads.
struct MemoryArchive
{
    // Keeps the members in their given order in paths, which is the order the decision sees. Data
    // is stored by path, so for a duplicate path, paths lists it twice while the hash keeps only
    // the last data.
    explicit MemoryArchive(const Archive &members)
    {
        for (const auto &[path, data] : members) {
            paths << path;
            bytes.insert(path, data);
        }
    }
    // streamBlock > 0: the mission file is also offered as a stream, in blocks of that size.
    GameEvidence evidence(int streamBlock = 0)
    {
        // Builds the evidence for DecideGame. The mission file is the last member ending in ".mis"
        // in any letter case, because later matches overwrite earlier ones. A member that is not
        // in the archive reads as an empty array.
        GameEvidence e;
        e.members = paths;
        for (const QString &p : paths)
            if (p.toLower().endsWith(QLatin1String(".mis")))
                e.misfile = p;
        // The lambdas capture this, so the returned evidence must not outlive the MemoryArchive.
        // Every request is logged in reads, duplicates included.
        e.read = [this](const QString &m) {
            reads << m;
            return bytes.value(m);
        };
        if (streamBlock > 0) {
            // Hands data to the sink in slices of streamBlock, with a shorter last slice; for
            // example, 12 bytes with block 5 arrive as 5, 5 and 2. A sink that returns false stops
            // the feed. The callback returns false only for a name that is not a member.
            e.readInBlocks = [this, streamBlock](const QString &m, const std::function<bool(QByteArrayView)> &sink) {
                streamed << m;
                const QByteArray data = bytes.value(m);
                for (qsizetype at = 0; at < data.size(); at += streamBlock)
                    if (!sink(QByteArrayView(data).sliced(at, std::min<qsizetype>(streamBlock, data.size() - at))))
                        break;
                return bytes.contains(m);
            };
        }
        return e;
    }
    QStringList paths;
    QHash<QString, QByteArray> bytes;
    QStringList reads;
    QStringList streamed;
};

} // namespace

// These metatype declarations let QTest data columns hold Archive and GameWitness values.
Q_DECLARE_METATYPE(Archive)
Q_DECLARE_METATYPE(GameWitness)

class TestGameDecision : public QObject
{
    Q_OBJECT
private slots:
    void taggedFileChunks();
    void taggedFileRefusesWhatDoesNotFit_data();
    void taggedFileRefusesWhatDoesNotFit();
    void taggedFileSurvivesGarbage();
    void gameSystemName_data();
    void gameSystemName();
    void missionFileScan_data();
    void missionFileScan();
    void symbolicNames();
    void thief2Kinds_data();
    void thief2Kinds();
    void gameNamed_data();
    void gameNamed();
    void readmeDeclaration_data();
    void readmeDeclaration();
    void fmIni();
    void richTextReadme();
    void notesPlace_data();
    void notesPlace();
    void languageOrder_data();
    void languageOrder();
    void decision_data();
    void decision();
    void decisionReadsABoundedNumberOfTexts();
};

// --- the tagged file ------------------------------------------------------------------

void TestGameDecision::taggedFileChunks()
{
    // Chunks come back in the order they were written. An empty chunk still counts as present.
    const QByteArray bytes = taggedFile({{"FILE_TYPE", le32(7)}, {"GAM_FILE", "dark.gam"}, {"EMPTY", {}}});
    const DarkTaggedFile file(bytes);
    QVERIFY(file.isValid());
    QCOMPARE(file.chunkNames(), QList<QByteArray>({"FILE_TYPE", "GAM_FILE", "EMPTY"}));
    QCOMPARE(file.chunk("FILE_TYPE")->toByteArray(), le32(7));
    QCOMPARE(file.chunk("GAM_FILE")->toByteArray(), QByteArray("dark.gam"));
    QVERIFY(file.hasChunk("EMPTY"));
    QVERIFY(file.chunk("EMPTY")->isEmpty());
    QVERIFY(!file.hasChunk("SKYOBJVAR"));
    // A prefix of a chunk name does not match: names are compared whole.
    QVERIFY(!file.hasChunk("FILE_TYP"));

    // A name of the full twelve bytes has no NUL; junk after a NUL is no part of the name.
    QByteArray junk = taggedFile({{"ABCDEFGHIJKL", "x"}, {"L$arSrc", "y"}});
    // The fixture ends with the table, one 20-byte entry per chunk: a twelve-byte name, then an
    // offset word and a length word. So the last 20 bytes are the second entry. Byte 8 of that
    // entry lies after the NUL that ends "L$arSrc", so writing junk there must not change the
    // name.
    const qsizetype secondName = junk.size() - 20;
    junk[secondName + 8] = '\x05';
    const DarkTaggedFile odd(junk);
    QCOMPARE(odd.chunkNames(), QList<QByteArray>({"ABCDEFGHIJKL", "L$arSrc"}));
    QCOMPARE(odd.chunk("L$arSrc")->toByteArray(), QByteArray("y"));
}

void TestGameDecision::taggedFileRefusesWhatDoesNotFit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("chunks");

    const QByteArray good = taggedFile({{"ONE", "1111"}, {"TWO", "22"}});
    // The table at the end is a 4-byte count plus two 20-byte entries, 44 bytes in all. The first
    // word of the file holds the table's offset.
    const qsizetype table = good.size() - 44;
    // Returns a copy of good with one little-endian word overwritten.
    auto patched = [&good](qsizetype at, quint32 value) {
        QByteArray b = good;
        b.replace(at, 4, le32(value));
        return b;
    };
    QTest::newRow("whole") << good << true << 2;
    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("three bytes") << QByteArray("\x01\x02\x03") << false << 0;
    QTest::newRow("table offset past the end") << patched(0, quint32(good.size())) << false << 0;
    // Here the count read is the last entry's length word (2), which asks for 40 bytes of entries
    // when only 4 remain.
    QTest::newRow("table offset at the last word") << patched(0, quint32(good.size() - 4)) << false << 0;
    QTest::newRow("table offset huge") << patched(0, 0xFFFFFFFFu) << false << 0;
    // A count of three needs 64 bytes of table, but only 44 are present.
    QTest::newRow("count too large for the file") << patched(table, 3) << false << 0;
    // The size check for a huge count must not overflow into a small value that passes.
    QTest::newRow("count huge") << patched(table, 0xFFFFFFFFu) << false << 0;
    // A count of zero is a valid file with no chunks.
    QTest::newRow("no chunks") << patched(table, 0) << true << 0;
    // A bad entry drops only its own chunk. The file stays valid and keeps the other chunk, hence
    // one chunk.
    QTest::newRow("chunk offset past the end") << patched(table + 4 + 12, 0xFFFFFFF0u) << true << 1;
    QTest::newRow("chunk length past the end") << patched(table + 4 + 16, 0x7FFFFFFFu) << true << 1;
    QTest::newRow("chunk length wraps") << patched(table + 4 + 16, 0xFFFFFFFFu) << true << 1;
    // The second entry's offset points 10 bytes before the end, which is too few for the 24-byte
    // chunk header (name and three words).
    QTest::newRow("chunk header cut off") << patched(table + 24 + 12, quint32(good.size() - 10)) << true << 1;
    // Cutting the file before the table leaves the first word pointing past the end.
    QTest::newRow("file cut before the table") << good.left(table) << false << 0;
}

void TestGameDecision::taggedFileRefusesWhatDoesNotFit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(int, chunks);
    const DarkTaggedFile file(bytes);
    QCOMPARE(file.isValid(), valid);
    QCOMPARE(file.chunkNames().size(), chunks);
    // Each returned view must lie wholly inside the input buffer.
    for (const QByteArray &name : file.chunkNames()) {
        const QByteArrayView data = *file.chunk(name);
        QVERIFY(data.data() >= bytes.constData());
        QVERIFY(data.data() + data.size() <= bytes.constData() + bytes.size());
    }
}

void TestGameDecision::taggedFileSurvivesGarbage()
{
    // Random bytes and random damage to a real layout: never a read outside the bytes
    // (the sanitizer build would tell), never a chunk outside them.
    QRandomGenerator random(20260101);
    const QByteArray good = thief2GameSystem();
    // Even iterations are pure random bytes; every fourth one also gets a plausible table offset
    // in its first word, so parsing gets past that check. Odd iterations damage four bytes of a
    // real game system and then cut it to a random length from zero to whole.
    for (int i = 0; i < 3000; ++i) {
        QByteArray bytes;
        if (i % 2 == 0) {
            bytes.resize(random.bounded(0, 600));
            for (char &c : bytes)
                c = char(random.bounded(256));
            if (bytes.size() >= 8 && i % 4 == 0)
                bytes.replace(0, 4, le32(quint32(random.bounded(bytes.size()))));
        } else {
            bytes = good;
            for (int k = 0; k < 4; ++k)
                bytes[random.bounded(bytes.size())] = char(random.bounded(256));
            bytes.truncate(random.bounded(bytes.size() + 1));
        }
        const DarkTaggedFile file(bytes);
        for (const QByteArray &name : file.chunkNames()) {
            const QByteArrayView data = *file.chunk(name);
            QVERIFY(data.data() + data.size() <= bytes.constData() + bytes.size());
        }
        (void)DarkGameSystemName(bytes);
        (void)Thief2KindsInGameSystem(bytes);
    }
}

void TestGameDecision::gameSystemName_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::newRow("named") << missionFile("newbridge.gam", true) << "newbridge.gam";
    // A path in the name keeps only its part after the last backslash.
    QTest::newRow("a path keeps its file name") << missionFile("C:\\Games\\Thief\\dark.gam", false) << "dark.gam";
    QTest::newRow("none named") << missionFile(QByteArray(), true) << "";
    QTest::newRow("empty name") << missionFile("", false) << "";
    // A name with a control character is rejected entirely, giving an empty string.
    QTest::newRow("control characters") << missionFile("dark\x01.gam", false) << "";
    QTest::newRow("no NUL in the whole chunk") << taggedFile({{"GAM_FILE", QByteArray(300, 'a')}}) << "";
    QTest::newRow("not a tagged file") << QByteArray("SKYOBJVAR dark.gam") << "";
}

void TestGameDecision::gameSystemName()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QCOMPARE(DarkGameSystemName(bytes), name);
}

// The mission file read as a stream in one pass: the marker and the game system it names
// are what the whole file gives, whatever the blocks; only an odd file needs the whole.
void TestGameDecision::missionFileScan_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("onepass"); // the pass alone tells the game system
    QTest::newRow("named, marker") << missionFile("newbridge.gam", true) << true;
    QTest::newRow("named, no marker") << missionFile("C:\\Games\\Thief\\dark.gam", false) << true;
    QTest::newRow("none named") << missionFile(QByteArray(), true) << true;
    QTest::newRow("empty name") << missionFile("", false) << true;
    QTest::newRow("no NUL in the chunk") << taggedFile({{"GAM_FILE", QByteArray(300, 'a')}}) << true;
    QTest::newRow("short chunk") << taggedFile({{"GAM_FILE", QByteArray("x.gam")}}) << true;
    QTest::newRow("not a tagged file") << QByteArray("SKYOBJVAR dark.gam GAM_FILE") << true;
    QTest::newRow("marker after a broken start") << QByteArray("xxSSKYOBJVARxx") << true;
    QTest::newRow("broken marker") << QByteArray("SKYOBJVA_SKYOBJVA") << true;
    QTest::newRow("tiny") << QByteArray("GA") << true;
    QTest::newRow("empty") << QByteArray() << true;
    // The name seen in other chunks before the real one.
    QTest::newRow("decoys before the chunk")
        << taggedFile({{"TXT", "GAM_FILE GAM_FILEGAM_FILE"}, {"GAM_FILE", "real.gam" + QByteArray(10, '\0')}}) << true;
    // A chunk whose header does not name it: the pass kept nothing there.
    QByteArray unnamed = missionFile("hidden.gam", false);
    unnamed.replace(unnamed.indexOf("GAM_FILE"), 8, "XXXXXXXX");
    QTest::newRow("header without the name") << unnamed << false;
    // The table before the chunks it lists (offset 4).
    QByteArray early = le32(4) + le32(1) + name12("GAM_FILE") + le32(28) + le32(10);
    early += name12("GAM_FILE") + le32(0) + le32(1) + le32(0) + QByteArray("early.gam\0");
    QTest::newRow("table first") << early << true;
    QByteArray garbage(5000, '\0');
    QRandomGenerator rng(5);
    for (char &c : garbage)
        c = char(rng.bounded(256));
    QTest::newRow("garbage") << garbage << true;
}

void TestGameDecision::missionFileScan()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, onepass);
    // The whole-file answers are the reference that every block size must match.
    const QString name = DarkGameSystemName(bytes);
    const bool marker = StreamContains("SKYOBJVAR", QByteArrayView(bytes));
    // Block sizes 1, 3 and 8 split the eight-byte chunk name and the nine-byte marker across
    // feeds; 4096 passes most inputs in one call.
    for (const qsizetype block : {qsizetype(1), qsizetype(3), qsizetype(8), qsizetype(100), qsizetype(4096)}) {
        MissionFileScan scan;
        for (qsizetype at = 0; at < bytes.size(); at += block)
            scan.feed(QByteArrayView(bytes).sliced(at, std::min(block, bytes.size() - at)));
        QCOMPARE(scan.bytesSeen(), bytes.size());
        QCOMPARE(scan.markerFound(), marker);
        const std::optional<QString> got = scan.gameSystemName();
        // Rows marked onepass must give a name at every block size. For the other row an empty
        // optional is allowed, but any value returned must equal the whole-file name.
        if (onepass) {
            QVERIFY2(got.has_value(), qPrintable(QString::number(block)));
        }
        if (got)
            QCOMPARE(*got, name);
    }
}

void TestGameDecision::symbolicNames()
{
    QCOMPARE(DarkSymbolicNames(gameSystem({"Guard", "Mechanist"})),
             std::optional<QStringList>(QStringList{"Guard", "Mechanist"}));
    // An empty P$SymName chunk gives an empty list. An absent chunk, or bytes that are not a
    // tagged file, give no list at all.
    QCOMPARE(DarkSymbolicNames(taggedFile({{"P$SymName", {}}})), std::optional<QStringList>(QStringList()));
    QVERIFY(!DarkSymbolicNames(taggedFile({{"P$Other", symNames({"Guard"})}})));
    QVERIFY(!DarkSymbolicNames(QByteArray("P$SymName Mechanist")));

    // A text length beyond its value is cut at the value; a truncated last entry and an
    // entry too short for its text length end the list.
    QByteArray data = symNames({"Guard"});
    // The appended entry's header words claim more text than the four bytes that follow. The
    // parser keeps "Cher", so a name never reaches past the data present.
    data += le32(quint32(-9)) + le32(8) + le32(1000) + QByteArray("Cher");
    QCOMPARE(DarkSymbolicNames(taggedFile({{"P$SymName", data}})),
             std::optional<QStringList>(QStringList{"Guard", "Cher"}));
    QByteArray cut = symNames({"Guard", "Mechanist"});
    // Chopping three bytes cuts into the last entry, so only the complete first entry survives.
    cut.chop(3);
    QCOMPARE(DarkSymbolicNames(taggedFile({{"P$SymName", cut}})), std::optional<QStringList>(QStringList{"Guard"}));
    // An entry this short ends the list after "Guard".
    QByteArray tiny = symNames({"Guard"}) + le32(1) + le32(2) + "ab";
    QCOMPARE(DarkSymbolicNames(taggedFile({{"P$SymName", tiny}})), std::optional<QStringList>(QStringList{"Guard"}));
}

void TestGameDecision::thief2Kinds_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("kinds");
    QTest::newRow("Thief Gold under NewDark") << commonNames() << 0;
    QTest::newRow("Thief 2") << QStringList{"Mechanist", "SpiderBot", "Cherub", "WorkerBot", "SecurityCamera"} << 5;
    // Matching ignores case, blanks, underscores and hyphens, and a name that begins with a kind
    // counts ("Mechanist-Servant"). That gives four kinds here.
    QTest::newRow("spelt with blanks and marks")
        << QStringList{"Spider Bot", "worker_bot", "SECURITY CAMERA", "Mechanist-Servant"} << 4;
    // Kinds are counted once each, so two Mechanist names give 1.
    QTest::newRow("one kind twice") << QStringList{"Mechanist", "MechanistBowman", "Guard"} << 1;
    // A kind that only appears after other letters does not count.
    QTest::newRow("a kind inside a longer name does not count")
        << QStringList{"M-Mechanist", "BigSpiderBotLike", "ArchCherubStatue"} << 0;
    QTest::newRow("none") << QStringList() << 0;
}

void TestGameDecision::thief2Kinds()
{
    QFETCH(QStringList, names);
    QFETCH(int, kinds);
    QCOMPARE(Thief2KindsInNames(names), kinds);
    // The game-system overload must give the same count when the names are packed into a P$SymName
    // chunk.
    QCOMPARE(Thief2KindsInGameSystem(gameSystem(names)), std::optional<int>(kinds));
}

void TestGameDecision::gameNamed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("game"); // 0: none
    QTest::newRow("Thief Gold") << "Thief Gold, NewDark 1.26" << 1;
    QTest::newRow("Thief: The Dark Project") << "Thief: The Dark Project" << 1;
    QTest::newRow("Thief 1") << "Thief 1 (NewDark)" << 1;
    QTest::newRow("Thief I") << "thief i" << 1;
    QTest::newRow("TG") << "TG/TDP" << 1;
    QTest::newRow("T1") << "T1" << 1;
    QTest::newRow("Thief 2") << "Thief 2" << 2;
    QTest::newRow("Thief II: The Metal Age") << "Thief II: The Metal Age" << 2;
    QTest::newRow("Thief2 with NewDark") << "Thief2 with NewDark 1.27" << 2;
    QTest::newRow("TMA") << "TMA" << 2;
    // Naming both games is as good as naming neither.
    QTest::newRow("both") << "Thief 1 or Thief 2" << 0;
    QTest::newRow("neither") << "Thief" << 0;
    QTest::newRow("Thief 3") << "Thief: Deadly Shadows (Thief 3)" << 0;
    // Abbreviations only match as whole words, so "Golden" and "T10" count for nothing.
    QTest::newRow("inside a word") << "Thief Golden Age, T10" << 0;
}

void TestGameDecision::gameNamed()
{
    QFETCH(QString, text);
    QFETCH(int, game);
    // value_or(0) maps "no game named" to 0, matching the column's convention.
    QCOMPARE(int(GameNamed(text).value_or(0)), game);
}

void TestGameDecision::readmeDeclaration_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("game"); // 0: none
    QTest::newRow("template line")
        << "Title : Making a Profit\r\nGame                    : Thief Gold, NewDark 1.26\r\n"
        << 1;
    QTest::newRow("Game required") << "Author: someone\nGame required: Thief II: The Metal Age\n" << 2;
    QTest::newRow("Requires") << "Requires: Thief 2 with NewDark 1.22 or later" << 2;
    QTest::newRow("For") << "  For : Thief Gold" << 1;
    QTest::newRow("prose naming the other game does not count")
        << "Game : Thief Gold\nEating food now heals, as in Thief 2.\n"
        << 1;
    QTest::newRow("prose alone") << "Eating food now heals, as in Thief 2: try it." << 0;
    // A line that only starts with a label word, followed by more prose, is no label.
    QTest::newRow("a sentence is no label") << "For more about Thief 2: see the forum." << 0;
    QTest::newRow("a label that names no game, then one that does")
        << "Game type : single mission\nGame version: Thief 1\n"
        << 1;
    QTest::newRow("gameplay is no game label") << "Gameplay: as in Thief 2" << 0;
    QTest::newRow("nothing") << "" << 0;
}

void TestGameDecision::readmeDeclaration()
{
    QFETCH(QString, text);
    QFETCH(int, game);
    QCOMPARE(int(GameDeclaredInReadme(text).value_or(0)), game);
}

void TestGameDecision::fmIni()
{
    // The key " game " matches despite its case and surrounding blanks. InfoFile is returned as
    // written, with its forward slash.
    const QString ini = "NiceName=Making a Profit\r\nInfoFile=docs/readme.txt\r\n game = Thief II\r\n";
    QCOMPARE(FmIniInfoFile(ini), QString("docs/readme.txt"));
    QCOMPARE(GameDeclaredInFmIni(ini), std::optional<quint8>(2));
    // Only a Game key declares; game names in other keys are ignored.
    QVERIFY(!GameDeclaredInFmIni("NiceName=Thief 2 remake\r\nDescr=For Thief 2\r\n"));
    QCOMPARE(FmIniInfoFile("NiceName=x"), QString());
}

void TestGameDecision::richTextReadme()
{
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b Game\\b0 : Thief Gold\\par "
                           "Author: M\\'fcller\\par}";
    const QString text = ReadmeText(rtf);
    // The blank after a control word belongs to the word; paragraphs are lines.
    const QStringList lines = text.split(u'\n');
    QVERIFY2(lines.contains("Game: Thief Gold"), qPrintable(text));
    QVERIFY2(lines.contains(QString::fromUtf8("Author: M\u00fcller")), qPrintable(text));
    QCOMPARE(GameDeclaredInReadme(text), std::optional<quint8>(1));
    // Input that is not RTF comes back unchanged, CRLF included.
    QCOMPARE(ReadmeText("Game: Thief 2\r\n"), QString("Game: Thief 2\r\n"));
    // Cut-off control words and escapes end the text, nothing more.
    for (const char *cut : {"{\\rtf1 Game: Thief 2\\", "{\\rtf1 \\'", "{\\rtf1 \\par1234"})
        (void)ReadmeText(cut);
}

void TestGameDecision::notesPlace_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("place");
    const int docs = int(NotesPlace::Documents), elsewhere = int(NotesPlace::Elsewhere), never = int(NotesPlace::Never);
    // Documents covers the archive root and the docs, doc and readme folders, but only as the
    // first path element.
    QTest::newRow("top") << "readme.txt" << docs;
    QTest::newRow("docs") << "docs\\readme.txt" << docs;
    QTest::newRow("doc, deeper") << "doc\\english\\readme.txt" << docs;
    QTest::newRow("readme folder") << "readme\\notes.rtf" << docs;
    QTest::newRow("other folder") << "extras\\notes.txt" << elsewhere;
    QTest::newRow("docs below another folder") << "extras\\docs\\notes.txt" << elsewhere;
    // The game's own text folders are Never, even when nested under docs.
    QTest::newRow("books") << "books\\english\\note.txt" << never;
    QTest::newRow("strings") << "strings\\english\\readme.txt" << never;
    QTest::newRow("intrface") << "intrface\\readme.txt" << never;
    QTest::newRow("subtitles") << "subtitles\\english\\b20.txt" << never;
    QTest::newRow("game texts below docs") << "docs\\books\\x.txt" << never;
}

void TestGameDecision::notesPlace()
{
    QFETCH(QString, path);
    QFETCH(int, place);
    QCOMPARE(int(NotesPlaceOf(path)), place);
}

void TestGameDecision::languageOrder_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("ordered");
    const QStringList five{"strings\\russian\\TITLES.STR", "Strings\\German\\titles.str", "strings\\titles.str",
                           "strings\\english\\titles.str", "strings\\french\\titles.str"};
    // The requested language comes first, then English, then the language-less strings folder,
    // then the rest in input order. Folder names match in any case.
    QTest::newRow("German game") << five << 2
                                 << QStringList{"Strings\\German\\titles.str", "strings\\english\\titles.str",
                                                "strings\\titles.str", "strings\\russian\\TITLES.STR",
                                                "strings\\french\\titles.str"};
    QTest::newRow("English game") << five << 1
                                  << QStringList{"strings\\english\\titles.str", "strings\\titles.str",
                                                 "strings\\russian\\TITLES.STR", "Strings\\German\\titles.str",
                                                 "strings\\french\\titles.str"};
    // With language 0 the language-less file leads; the unknown language follows.
    QTest::newRow("no language known, no English")
        << QStringList{"strings\\russian\\titles.str", "strings\\titles.str"} << 0
        << QStringList{"strings\\titles.str", "strings\\russian\\titles.str"};
    QTest::newRow("only others keep their order")
        << QStringList{"strings\\russian\\titles.str", "strings\\italian\\titles.str"} << 3
        << QStringList{"strings\\russian\\titles.str", "strings\\italian\\titles.str"};
}

void TestGameDecision::languageOrder()
{
    QFETCH(QStringList, paths);
    QFETCH(int, language);
    QFETCH(QStringList, ordered);
    QCOMPARE(OrderByLanguage(paths, u"strings", language), ordered);
}

// --- the whole rule -------------------------------------------------------------------

void TestGameDecision::decision_data()
{
    QTest::addColumn<Archive>("archive");
    QTest::addColumn<int>("game");
    QTest::addColumn<GameWitness>("witness");
    QTest::addColumn<QString>("member");

    const QByteArray t1 = thief1GameSystem();
    const QByteArray t2 = thief2GameSystem();
    const QByteArray skyNamesMine = missionFile("mine.gam", true);
    const QByteArray plainNamesMine = missionFile("mine.gam", false);

    // The .gam file that the mission file names outranks both the sky marker and any readme.
    QTest::newRow("Thief 1 game system over the marker")
        << Archive{{"miss20.mis", skyNamesMine}, {"mine.gam", t1}} << 1 << GameWitness::GameSystem << "mine.gam";
    QTest::newRow("Thief 2 game system without the marker")
        << Archive{{"miss20.mis", plainNamesMine}, {"Mine.GAM", t2}} << 2 << GameWitness::GameSystem << "Mine.GAM";
    QTest::newRow("game system over the readme")
        << Archive{{"miss20.mis", plainNamesMine}, {"mine.gam", t2}, {"readme.txt", "Game: Thief Gold"}} << 2
        << GameWitness::GameSystem << "mine.gam";
    // When two game systems ship, the one the mission file names is used, not the first one
    // listed.
    QTest::newRow("the named one of two game systems")
        << Archive{{"old.gam", t2}, {"miss20.mis", skyNamesMine}, {"mine.gam", t1}} << 1 << GameWitness::GameSystem
        << "mine.gam";
    // If the named .gam file is not shipped, no game system decides, and the marker gives Thief 2.
    QTest::newRow("named but not shipped: the game's own, so the marker")
        << Archive{{"miss20.mis", skyNamesMine}, {"other.gam", t1}} << 2 << GameWitness::SkyMarker << "miss20.mis";
    // When the mission file names nothing, a shipped dark.gam is used.
    QTest::newRow("mission file names none: the shipped one")
        << Archive{{"miss20.mis", "SKYOBJVAR, no tagged file"}, {"dark.gam", t1}} << 1 << GameWitness::GameSystem
        << "dark.gam";
    QTest::newRow("unreadable game system is silent") << Archive{{"miss20.mis", skyNamesMine}, {"mine.gam", "garbage"}}
                                                      << 2 << GameWitness::SkyMarker << "miss20.mis";
    QTest::newRow("readme declares Thief 1 over the marker")
        << Archive{{"miss20.mis", "SKYOBJVAR"}, {"readme.txt", "Game : Thief Gold, NewDark 1.26\r\n"}} << 1
        << GameWitness::Readme << "readme.txt";
    QTest::newRow("readme in a documents folder")
        << Archive{{"miss20.mis", "no marker"}, {"docs\\Read Me.TXT", "Game: Thief II"}} << 2 << GameWitness::Readme
        << "docs\\Read Me.TXT";
    QTest::newRow("the game's own texts are no readme") << Archive{{"miss20.mis", "SKYOBJVAR"},
                                                                   {"books\\english\\readme.txt", "Game: Thief 1"},
                                                                   {"strings\\notes.txt", "Game: Thief 1"}}
                                                        << 2 << GameWitness::SkyMarker << "miss20.mis";
    // With no declaration and no marker, the fallback is Thief 1 with no member.
    QTest::newRow("prose is no declaration")
        << Archive{{"miss20.mis", "no marker"}, {"readme.txt", "Food heals, as in Thief 2."}} << 1
        << GameWitness::NoMarker << "";
    QTest::newRow("rich-text readme") << Archive{{"miss20.mis", "SKYOBJVAR"},
                                                 {"keep.rtf", "{\\rtf1 Game: Thief Gold\\par}"}}
                                      << 1 << GameWitness::Readme << "keep.rtf";
    // The fm.ini InfoFile path with a forward slash matches the member with a backslash. That file
    // is consulted before readme.txt and wins.
    QTest::newRow("the readme fm.ini names comes first") << Archive{{"miss20.mis", "x"},
                                                                    {"readme.txt", "Game: Thief 1"},
                                                                    {"fm.ini", "InfoFile=extras/info.txt\r\n"},
                                                                    {"extras\\info.txt", "Game: Thief 2"}}
                                                         << 2 << GameWitness::Readme << "extras\\info.txt";
    QTest::newRow("fm.ini Game") << Archive{{"miss20.mis", "SKYOBJVAR"},
                                            {"fm.ini", "NiceName=X\r\nGame=Thief Gold\r\n"}}
                                 << 1 << GameWitness::FmIni << "fm.ini";
    QTest::newRow("newgame.str names the game")
        << Archive{{"miss20.mis", "SKYOBJVAR"},
                   {"intrface\\english\\newgame.str", "// the original text from Thief Gold\r\ndiff_0: \"Normal\""}}
        << 1 << GameWitness::NewGameStrings << "intrface\\english\\newgame.str";
    // A single Thief 2 kind is only a hint: a readme declaration outranks it, but it outranks the
    // marker in the next row.
    QTest::newRow("one Thief 2 kind: the readme is stronger")
        << Archive{{"miss20.mis", skyNamesMine},
                   {"mine.gam", gameSystem({"Guard", "CherubStatue"})},
                   {"readme.txt", "Game: Thief Gold"}}
        << 1 << GameWitness::Readme << "readme.txt";
    QTest::newRow("one Thief 2 kind: stronger than the marker")
        << Archive{{"miss20.mis", plainNamesMine}, {"mine.gam", gameSystem({"Guard", "Mechanist"})}} << 2
        << GameWitness::GameSystemHint << "mine.gam";
    QTest::newRow("old result kept: the marker alone is Thief 2")
        << Archive{{"miss20.mis", "xxSKYOBJVARxx"}} << 2 << GameWitness::SkyMarker << "miss20.mis";
    QTest::newRow("old result kept: no marker is Thief 1")
        << Archive{{"miss20.mis", "xx"}} << 1 << GameWitness::NoMarker << "";
    // Without a mission file the result is Thief 1 with no member.
    QTest::newRow("no mission file") << Archive{{"readme.txt", "hello"}} << 1 << GameWitness::NoMarker << "";
}

void TestGameDecision::decision()
{
    QFETCH(Archive, archive);
    QFETCH(int, game);
    QFETCH(GameWitness, witness);
    QFETCH(QString, member);
    MemoryArchive a(archive);
    const GameDecision d = DecideGame(a.evidence());
    QCOMPARE(int(d.game), game);
    QCOMPARE(d.witness, witness);
    QCOMPARE(d.member, member);
    // Each member is read at most once.
    QCOMPARE(QSet<QString>(a.reads.begin(), a.reads.end()).size(), a.reads.size());

    // The same with the mission file read as a stream: the same decision, and the
    // mission file is never read whole.
    MemoryArchive s(archive);
    // Block size 5 splits the nine-byte marker and the eight-byte chunk name across feeds.
    const GameDecision streamed = DecideGame(s.evidence(5));
    QCOMPARE(int(streamed.game), game);
    QCOMPARE(streamed.witness, witness);
    QCOMPARE(streamed.member, member);
    // Called only to learn the mission file's name; evidence() without a block size does not touch
    // streamed or reads.
    const GameEvidence e = s.evidence();
    if (!e.misfile.isEmpty()) {
        // The mission file is streamed exactly once, and no other member is streamed.
        QCOMPARE(s.streamed, QStringList{e.misfile});
        QVERIFY(!s.reads.contains(e.misfile));
    }
}

void TestGameDecision::decisionReadsABoundedNumberOfTexts()
{
    // One hundred candidate texts declare nothing, so the decision falls back to the marker while
    // reading at most twelve members.
    Archive archive{{"miss20.mis", "SKYOBJVAR"}};
    for (int i = 0; i < 50; ++i)
        archive.append({QStringLiteral("docs\\note%1.txt").arg(i), "nothing declared"});
    for (int i = 0; i < 50; ++i)
        archive.append({QStringLiteral("intrface\\lang%1\\newgame.str").arg(i), "nothing named"});
    MemoryArchive a(archive);
    const GameDecision d = DecideGame(a.evidence());
    QCOMPARE(d.witness, GameWitness::SkyMarker);
    QVERIFY2(a.reads.size() <= 12, qPrintable(QString::number(a.reads.size())));
}

QTEST_GUILESS_MAIN(TestGameDecision)
#include "test_gamedecision.moc"
