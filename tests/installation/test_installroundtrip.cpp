// Round trips: from a random game folder, install random missions in a random order and
// end on the Original row; every game file must be back and every save kept.

#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/helpers.h"
#include "core/languagetable.h"
#include "installsupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace InstallTest;

namespace {

using SaveSet = QMap<QString, QByteArray>; // save file name -> latest content

// One randomized round trip that can be replayed from its seed. The game folder, the three mission
// archives and every install, refusal and save are drawn from one generator, and each choice goes
// into log so a failing seed can be read back step by step.
class Sequence
{
public:
    // The game number follows the seed's parity: seed 8 gives game 1 and seed 7 gives game 2. The
    // game folder is made at root + "/game".
    Sequence(quint32 seed, const QString &root) : m_rng(seed), m_root(root), m_game(root + "/game", 1 + int(seed % 2))
    {}

    // Runs the whole sequence; returns what went wrong (empty when all is well).
    QStringList run();
    // Trace of the built game, the missions, each install and each save; randomSequences joins it
    // into the failure message.
    QStringList log;

private:
    // Returns a value in [0, n) from the seeded generator, so one seed always draws the same
    // sequence.
    int pick(int n) { return int(m_rng.bounded(quint32(n))); }
    bool chance(double p) { return m_rng.generateDouble() < p; }
    QByteArray bytes(int max);
    QString spelt(const QString &lowerFolder);
    QString randomCase(const QString &s);
    void buildGame();
    QString buildMission(int k);
    void play();
    QStringList checkSaves(const QString &owner) const;

    QRandomGenerator m_rng;
    QString m_root;
    GameFolder m_game;
    // Keyed by the lower-case backslash path. spelt fills it, so every file in a folder uses that
    // folder's single spelling.
    QHash<QString, QString> m_spelling; // lower-case folder path -> spelt on disk
    QStringList m_gameFiles;            // game-relative, "\" separators, as on disk
    // Keyed by SavesName of the owner. Each inner map keeps only the last content written under a
    // save name.
    QMap<QString, SaveSet> m_saves;     // saves name of the owner -> its saves
    // The row the test takes as installed. play files new saves under this owner, so it changes
    // only after an install succeeds.
    QString m_installed = OriginalArchiveName;
    // Raised before each save's DOS timestamp is set, so every later save is stamped newer than
    // all earlier ones.
    int m_clock = 0;
    int m_unique = 0;
};

// The random part holds 0 to max bytes, and the counter's decimal digits are appended to it. On
// the fifth call an empty draw still yields "5". No two files or saves ever share content, so a
// file that was swapped always shows.
QByteArray Sequence::bytes(int max)
{
    QByteArray b(pick(max + 1), Qt::Uninitialized);
    for (char &c : b)
        c = char(m_rng.bounded(256));
    return b + QByteArray::number(++m_unique); // never two alike
}

// Gives one of three spellings of a name: "intrface" may become "intrface", "INTRFACE" or
// "Intrface".
QString Sequence::randomCase(const QString &s)
{
    switch (pick(3)) {
    case 0:
        return s.toLower();
    case 1:
        return s.toUpper();
    default:
        return s.left(1).toUpper() + s.mid(1).toLower();
    }
}

// Every folder has one spelling on disk, chosen when it is first made.
QString Sequence::spelt(const QString &lowerFolder)
{
    if (lowerFolder.isEmpty())
        return QString();
    const auto hit = m_spelling.constFind(lowerFolder);
    if (hit != m_spelling.constEnd())
        return *hit;
    // The parent is spelt first, recursively, so a nested folder inherits its parent's spelling.
    // Once "snd" is "SND", "snd\\sub" becomes "SND\\" plus some spelling of "sub". With no
    // backslash, cut is -1, the parent is empty and the whole name is spelt.
    const qsizetype cut = lowerFolder.lastIndexOf(u'\\');
    const QString parent = cut < 0 ? QString() : spelt(lowerFolder.left(cut));
    const QString name = randomCase(lowerFolder.mid(cut + 1));
    const QString full = parent.isEmpty() ? name : parent + u'\\' + name;
    m_spelling.insert(lowerFolder, full);
    return full;
}

// Lays out the game folder. It holds an executable named for the game number, 6 to 19 drawn files
// (a draw whose lower-case path was already seen is dropped), perhaps a second spelling of one
// folder, perhaps a file that differs from another only in case, some empty folders, and up to
// three saves owned by the Original row.
void Sequence::buildGame()
{
    static const QStringList folders{"",         "intrface", "intrface\\english", "intrface\\miss20", "strings", "snd",
                                     "snd\\sub", "obj",      "fam\\stone",        "books\\english",   "mesh"};
    static const QStringList names{"goals.str", "a.bin", "b.txt", "c.pcx", "d.wav", "page.str"};
    m_game.language = quint8(1 + pick(4));
    m_game.file(m_game.game() == 1 ? "thief.exe" : "thief2.exe", "MZ");
    const int files = 6 + pick(14);
    QSet<QString> seen;
    for (int i = 0; i < files; ++i) {
        const QString folder = folders[pick(folders.size())];
        QString name = names[pick(names.size())];
        // Half of the draws into strings become the flag file, so some games already have one of
        // their own.
        if (folder == "strings" && chance(0.5))
            name = "missflag.str";
        // Root mission files miss20 to miss22 let a mission's numbered file meet one the game
        // already has.
        if (folder.isEmpty() && chance(0.3))
            name = QStringLiteral("miss%1.mis").arg(20 + pick(3));
        const QString lower = folder.isEmpty() ? name : folder + u'\\' + name;
        // Duplicates are found by lower-case path. The first draw wins and keeps its spelling.
        if (seen.contains(lower))
            continue;
        seen.insert(lower);
        const QString dirPart = spelt(folder);
        const QString rel = dirPart.isEmpty() ? randomCase(name) : dirPart + u'\\' + randomCase(name);
        // GameFolder takes "/" paths, while m_gameFiles keeps the backslash form. About one file
        // in five gets the third argument true, the flag that withoutReadOnly later clears in the
        // snapshots.
        m_game.file(QString(rel).replace(u'\\', u'/'), bytes(3000), chance(0.2));
        m_gameFiles << rel;
    }
    // Linux lets one folder stand in two spellings ("SND" beside "snd"), which Windows
    // cannot; the second spelling gets files of its own, often of the same names.
    if (chance(0.5)) {
        static const QStringList twinnable{"snd", "obj", "intrface", "books\\english", "strings", "fam\\stone"};
        const QString lower = twinnable[pick(twinnable.size())];
        const QString first = spelt(lower);
        const qsizetype cut = first.lastIndexOf(u'\\');
        // cut + 1 keeps the trailing backslash. For a top-level folder cut is -1, so parent is
        // empty.
        const QString parent = first.left(cut + 1);
        const QString own = first.mid(cut + 1);
        // The twin flips the case of the on-disk spelling: "snd" gives "SND", while "Snd" or "SND"
        // gives "snd". The capitalized form is used only when flipping changes nothing.
        QString twin = own.toLower() == own ? own.toUpper() : own.toLower();
        if (own == twin)
            twin = own.left(1).toUpper() + own.mid(1).toLower();
        twin = parent + twin;
        QSet<QString> twinSeen;
        // 1 + pick(3) is drawn again each time the condition is tested, so the first pass always
        // runs and the count varies. A name already used in the twin is skipped.
        for (int i = 0; i < 1 + pick(3); ++i) {
            const QString name = names[pick(names.size())];
            if (twinSeen.contains(name))
                continue;
            twinSeen.insert(name);
            const QString rel = twin + u'\\' + name;
            m_game.file(QString(rel).replace(u'\\', u'/'), bytes(3000), chance(0.2));
            m_gameFiles << rel;
        }
    }
    // And a file beside another of the same name in other letter case.
    if (chance(0.3) && !m_gameFiles.isEmpty()) {
        const QString original = m_gameFiles[pick(m_gameFiles.size())];
        const qsizetype cut = original.lastIndexOf(u'\\');
        const QString name = original.mid(cut + 1);
        const QString other = name.toLower() == name ? name.toUpper() : name.toLower();
        // Skipped when flipping the case leaves the name unchanged, or when the file is an
        // executable.
        if (other != name && ExtractFileExt(name).toLower() != ".exe") {
            const QString rel = original.left(cut + 1) + other;
            m_game.file(QString(rel).replace(u'\\', u'/'), bytes(3000));
            m_gameFiles << rel;
        }
    }
    static const QStringList empties{"empty", "fam\\blank", "obj\\void", "snd\\sub\\none"};
    for (const QString &e : empties)
        if (chance(0.3))
            m_game.folder(spelt(e).replace(u'\\', u'/'));
    // pick(4) is redrawn at each test of the condition, so zero to three saves are made, numbered
    // from game0000 up.
    for (int i = 0; i < pick(4); ++i) {
        const QString name = QStringLiteral("game%1.sav").arg(i, 4, 10, QLatin1Char('0'));
        const QByteArray data = bytes(500);
        m_game.file("SAVES/" + name, data);
        FileAccess::setDosDateTime(m_game.dir() + "SAVES/" + name, dosTimeAt(++m_clock));
        // Saves that exist before any install belong to the Original row's owner.
        m_saves[SavesName(OriginalArchiveName)][name] = data;
    }
    log << QStringLiteral("game %1, language %2, files: %3")
               .arg(m_game.game())
               .arg(m_game.language)
               .arg(m_gameFiles.join(", "));
}

// Builds mission k as fms<k>/fm<k>.zip under the root. It draws 1 to 8 members (overwrites of game
// files, new files, language folders, executables and plain files, or nothing), then perhaps a
// mission file and a flag file, and adds only.txt if nothing was added. It returns the archive
// path that run installs.
QString Sequence::buildMission(int k)
{
    QList<FixtureMember> members;
    QSet<QString> seen;
    // Members are deduplicated by lower-case path, so an archive never holds two names that differ
    // only in letter case.
    auto add = [&](const QString &path) {
        if (seen.contains(path.toLower()))
            return;
        seen.insert(path.toLower());
        members.append({path, bytes(2000)});
    };
    const int count = 1 + pick(8);
    for (int i = 0; i < count; ++i) {
        switch (pick(6)) {
        case 0:
        case 1: // overwrite a game file, spelt any way
            if (!m_gameFiles.isEmpty()) {
                const QString target = m_gameFiles[pick(m_gameFiles.size())];
                if (ExtractFileExt(target).toLower() != ".exe")
                    add(chance(0.5) ? target.toLower() : target);
            }
            break;
        case 2: // new files, in new and existing folders
            add(QStringList{"obj\\new\\x.bin", "newdir\\deep\\y.txt", "fam\\stone\\z.pcx", "snd\\sub\\n.wav",
                            "m.bin"}[pick(5)]);
            break;
        case 3: // language folders
            add(QStringList{"intrface\\english\\goals.str", "intrface\\french\\goals.str", "books\\german\\page.str",
                            "intrface\\miss20\\spanish\\goals.str", "intrface\\english\\miss20\\page.str"}[pick(5)]);
            break;
        case 4:
            add(QStringList{"tool.exe", "LIB.DLL", "readme.txt"}[pick(3)]);
            break;
        default:
            break;
        }
    }
    switch (pick(4)) {
    case 0:
        add(QStringLiteral("miss%1.mis").arg(20 + pick(6)));
        break;
    case 1:
        add("custom.mis");
        break;
    case 2:
        add("maps\\nested.mis");
        break;
    default:
        break; // no mission file at all
    }
    if (chance(0.3))
        add("strings\\missflag.str");
    if (members.isEmpty())
        add("only.txt");
    // Two missions of the same file name in different folders share their saves.
    const QString dir = m_root + QStringLiteral("/fms%1/").arg(k);
    // For k == 2 the name is fm0.zip half the time. Then fms0/fm0.zip and fms2/fm0.zip are
    // different archives with the same file name.
    const QString name = k == 2 && chance(0.5) ? QStringLiteral("fm0.zip") : QStringLiteral("fm%1.zip").arg(k);
    QStringList listed;
    for (const auto &m : members)
        listed << m.name;
    log << QStringLiteral("mission %1%2: %3").arg(dir, name, listed.join(", "));
    return makeMission(dir, name, members);
}

// Seven times in ten, writes a fresh save into one of game0000 to game0003, stamped later than any
// earlier save. It records the save as the latest content of that name for the installed owner,
// replacing any earlier save of the same name.
void Sequence::play()
{
    if (!chance(0.7))
        return;
    const QString name = QStringLiteral("game%1.sav").arg(pick(4), 4, 10, QLatin1Char('0'));
    const QByteArray data = bytes(500);
    m_game.file("SAVES/" + name, data);
    FileAccess::setDosDateTime(m_game.dir() + "SAVES/" + name, dosTimeAt(++m_clock));
    m_saves[SavesName(m_installed)][name] = data;
    log << QStringLiteral("  saved %1").arg(name);
}

// Compares the .sav names in SAVES with the owner's expected names as sets, then compares each
// expected file's bytes. An owner with no recorded saves expects SAVES to hold none. Returns one
// line per mismatch, or an empty list when all match.
QStringList Sequence::checkSaves(const QString &owner) const
{
    QStringList out;
    const SaveSet want = m_saves.value(SavesName(owner));
    const QString saves = m_game.dir() + "SAVES/";
    const QStringList present = QDir(saves).entryList({"*.sav"}, QDir::Files);
    if (QSet<QString>(present.begin(), present.end()) != QSet<QString>(want.keyBegin(), want.keyEnd()))
        out << QStringLiteral("SAVES holds %1, expected %2").arg(present.join(','), QStringList(want.keys()).join(','));
    for (auto it = want.begin(); it != want.end(); ++it)
        if (TestSupport::readFile(saves + it.key()) != *it)
            out << QStringLiteral("SAVES/%1 is not the latest save").arg(it.key());
    return out;
}

// Clears the read-only flag on every entry so the round-trip comparison ignores it, since a
// restored file may not keep that flag.
Snapshot withoutReadOnly(Snapshot s)
{
    for (Entry &e : s)
        e.readOnly = false;
    return s;
}

// The snapshot is taken right after buildGame, before any install. Each step installs either
// Original or a random mission, and the last step is always Original. After each success the saves
// must be exactly the chosen owner's, and then a save may be played.
QStringList Sequence::run()
{
    buildGame();
    const Snapshot before = snapshot(m_game.dir());
    QStringList missions;
    for (int k = 0; k < 3; ++k)
        missions << buildMission(k);
    Installer inst;
    QStringList problems;
    // 1 to 4 steps, so 2 to 5 installs run.
    const int steps = 1 + pick(4);
    for (int s = 0; s <= steps; ++s) {
        const bool last = s == steps;
        const QString choice = last || chance(0.2) ? OriginalArchiveName : missions[pick(missions.size())];
        log << QStringLiteral("install %1").arg(choice);
        try {
            // The third argument is drawn at random so that both of its values get exercised.
            inst.install(m_game, choice, chance(0.5));
        } catch (const MbError &e) {
            // A mission that would replace two game files whose names differ only in
            // letter case is refused before anything changes; nothing else may fail.
            if (!last && e.text().contains(QLatin1String("only in letter case")) &&
                e.text().contains(QLatin1String("Nothing was changed"))) {
                log << QStringLiteral("  refused: %1").arg(e.text());
                // A refused step keeps m_installed and plays no save. A refusal on the last step,
                // or any other error, ends the run as a problem.
                continue;
            }
            return problems << QStringLiteral("install of %1 failed: %2").arg(choice, e.text());
        }
        m_installed = choice;
        problems << checkSaves(choice);
        if (!problems.isEmpty())
            return problems;
        if (!last)
            play();
    }
    // A marker left behind must name Original and have -1 as its second line.
    if (QFileInfo::exists(m_game.dir() + MarkerFileName)) {
        const QStringList marker = FileAccess::readTextLines(m_game.dir() + MarkerFileName);
        if (marker != QStringList{OriginalArchiveName, "-1"})
            problems << "marker: " + marker.join(" | ");
    }
    if (QFileInfo::exists(m_game.dir() + "mossbarrow_backup.zip"))
        problems << "the backup archive is still there";
    // Compares the whole folder with the snapshot taken before the first install.
    problems << roundTripDifferences(withoutReadOnly(before), withoutReadOnly(snapshot(m_game.dir())));
    // Every save made along the way is in its saves archive.
    for (auto owner = m_saves.begin(); owner != m_saves.end(); ++owner) {
        // The Original owner's saves are back in SAVES, where checkSaves already checked them.
        if (owner.key() == SavesName(OriginalArchiveName))
            continue;
        ZipComponent z;
        // Every other owner's saves must be in allsaves/<owner>_saves.zip, each with the latest
        // content recorded under its name.
        z.setZipFileName(m_game.dir() + "allsaves/" + owner.key() + "_saves.zip");
        for (auto it = owner->begin(); it != owner->end(); ++it)
            if (z.ExtractToMemory(it.key()) != *it)
                problems << QStringLiteral("the save %1 of %2 is not in its saves archive").arg(it.key(), owner.key());
    }
    return problems;
}

} // namespace

class TestInstallRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void randomSequences();
};

// Runs count sequences with seeds base, base + 1, and so on. Setting MB_ROUNDTRIP_SEED to a
// failing seed and MB_ROUNDTRIP_SEQUENCES to 1 replays just that sequence. Without these
// variables, 200 sequences run from a fixed base.
void TestInstallRoundTrip::randomSequences()
{
    for (int i = 1; i <= 81; ++i)
        SetLang(i, QStringLiteral("slot %1").arg(i));
    const int count = qEnvironmentVariableIsSet("MB_ROUNDTRIP_SEQUENCES")
                          ? qEnvironmentVariableIntValue("MB_ROUNDTRIP_SEQUENCES")
                          : 200;
    const quint32 base = qEnvironmentVariableIsSet("MB_ROUNDTRIP_SEED")
                             ? quint32(qEnvironmentVariableIntValue("MB_ROUNDTRIP_SEED"))
                             : 20240611u;
    for (int i = 0; i < count; ++i) {
        const quint32 seed = base + quint32(i);
        // Each sequence gets its own temporary folder, which is removed when tmp leaves scope.
        QTemporaryDir tmp(fastTempRoot() + "/mb-roundtrip-XXXXXX");
        Sequence seq(seed, tmp.path());
        const QStringList problems = seq.run();
        if (!problems.isEmpty())
            QFAIL(qPrintable(QStringLiteral("seed %1:\n%2\n-- sequence --\n%3")
                                 .arg(seed)
                                 .arg(problems.join('\n'), seq.log.join('\n'))));
    }
}

QTEST_GUILESS_MAIN(TestInstallRoundTrip)
#include "test_installroundtrip.moc"
