#include "support/testsupport.h"

#include "setup/gamefinder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::writeFile;

namespace QTest {
template <>
char *toString(const FoundGame &g)
{
    return qstrdup(qPrintable(QStringLiteral("Thief %1 in %2").arg(g.game).arg(g.folder)));
}
} // namespace QTest

namespace {

// A game folder: its executable and install.cfg (unless told).
void game(const QString &folder, const QString &exe, bool withConfig = true)
{
    QVERIFY(writeFile(folder + exe, "MZ"));
    if (withConfig)
        QVERIFY(writeFile(folder + "install.cfg", "language english\r\n"));
}

} // namespace

class TestGameFinder : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void steamLibraryList();
    void findsTheGamesOfAHome();
    void linksOutAreNeverFollowed();
    void depthAndTimeLimit();

private:
    QTemporaryDir m_tmp;
    QString m_root; // canonical, ends in "/"
    QString m_home;
};

void TestGameFinder::init()
{
    m_root = QFileInfo(m_tmp.path()).canonicalFilePath() + u'/' +
             QString::number(QRandomGenerator::global()->generate()) + u'/';
    m_home = m_root + "home/";
    QVERIFY(QDir().mkpath(m_home));
}

void TestGameFinder::steamLibraryList()
{
    const QByteArray vdf = "\"libraryfolders\"\n{\n"
                           "\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/p/.local/share/Steam\"\n\t\t\"label\"\t\t\"\"\n"
                           "\t\t\"apps\"\n\t\t{\n\t\t\t\"211600\"\t\t\"123\"\n\t\t}\n\t}\n"
                           "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/mnt/games/Steam \\\"Library\\\"\"\n\t}\n"
                           "\t\"2\"\n\t{\n\t\t\"PATH\"\t\"D:\\\\Games\\\\Steam\"\n\t}\n"
                           "\t\"3\"\n\t{\n\t\t\"path\"\t\t\"/home/p/.local/share/Steam\"\n\t}\n}\n";
    QCOMPARE(SteamLibraryFolders(vdf),
             QStringList({"/home/p/.local/share/Steam", "/mnt/games/Steam \"Library\"", "D:\\Games\\Steam"}));
    QCOMPARE(SteamLibraryFolders("garbage \"path\""), QStringList());
}

void TestGameFinder::findsTheGamesOfAHome()
{
    // Steam with a second library outside the home folder, listed in libraryfolders.vdf;
    // ~/.steam/steam is the usual link to the same Steam.
    const QString steam = m_home + ".local/share/Steam/";
    const QString library = m_root + "SteamLibrary/";
    QVERIFY(writeFile(steam + "steamapps/libraryfolders.vdf",
                      "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + QFile::encodeName(steam) +
                          "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + QFile::encodeName(library) + "\"\n\t}\n}\n"));
    QVERIFY(QDir().mkpath(m_home + ".steam"));
    QVERIFY(QFile::link(steam, m_home + ".steam/steam"));
    game(steam + "steamapps/common/Thief 2/", "thief2.exe");
    game(library + "steamapps/common/Thief Gold/", "THIEF.EXE");
    // A Lutris prefix in ~/Games with the GOG edition inside.
    const QString lutris = m_home + "Games/thief-gold/";
    QVERIFY(TestSupport::makeWinePrefix(lutris.chopped(1)));
    game(lutris + "drive_c/GOG Games/Thief Gold/", "thief.exe");
    // The default prefix: the editor's folder holds both games' executables; a copy of
    // Thief inside Windows' own folder and one without install.cfg are no installations.
    QVERIFY(TestSupport::makeWinePrefix(m_home + ".wine"));
    const QString both = m_home + ".wine/drive_c/Program Files (x86)/GOG Galaxy/Games/DromEd/";
    game(both, "thief.exe");
    game(both, "Thief2.exe");
    game(m_home + ".wine/drive_c/windows/Thief/", "thief.exe");
    game(m_home + ".wine/drive_c/Games/Backup/", "thief.exe", false);

    const QList<SearchPlace> places = UsualGamePlaces(m_home);
    QStringList folders;
    for (const SearchPlace &p : places)
        folders << p.folder;
    QCOMPARE(folders, QStringList({m_home + ".wine/drive_c", m_home + "Games", steam + "steamapps/common",
                                   library + "steamapps/common"}));

    // By game, then by folder.
    const QList<FoundGame> expected = {{1, library + "steamapps/common/Thief Gold/"},
                                       {1, both},
                                       {1, lutris + "drive_c/GOG Games/Thief Gold/"},
                                       {2, steam + "steamapps/common/Thief 2/"},
                                       {2, both}};
    QCOMPARE(FindGamesInUsualPlaces(m_home), expected);
    // A home without any of the places.
    QCOMPARE(FindGamesInUsualPlaces(m_root + "empty"), QList<FoundGame>());
}

void TestGameFinder::linksOutAreNeverFollowed()
{
    const QString games = m_home + "Games/";
    game(m_root + "outside/Thief/", "thief.exe");
    QVERIFY(QDir().mkpath(games + "prefix/drive_c"));
    // Out of the place: to a game elsewhere, and to "/" as a prefix's z: would be.
    QVERIFY(QFile::link(m_root + "outside", games + "elsewhere"));
    QVERIFY(QFile::link("/", games + "prefix/drive_c/root"));
    // Inside the place: followed, once; a link back up makes no loop.
    game(games + "real/Thief 2/", "thief2.exe");
    QVERIFY(QFile::link(games + "real", games + "alias"));
    QVERIFY(QFile::link(games, games + "real/up"));

    const QList<FoundGame> found = FindGames({{games, 7}});
    QCOMPARE(found, QList<FoundGame>({{2, games + "real/Thief 2/"}}));
}

void TestGameFinder::depthAndTimeLimit()
{
    game(m_root + "place/a/b/c/Thief/", "thief.exe");
    QCOMPARE(FindGames({{m_root + "place", 3}}).size(), 0);
    QCOMPARE(FindGames({{m_root + "place", 4}}).size(), 1);
    // The place itself may be the game folder.
    QCOMPARE(FindGames({{m_root + "place/a/b/c/Thief", 0}}).size(), 1);
    // Out of time: what was found by then, here nothing.
    QCOMPARE(FindGames({{m_root + "place", 4}}, -1).size(), 0);
    // Places that do not exist are passed over.
    QCOMPARE(FindGames({{m_root + "nothing", 4}}).size(), 0);
}

QTEST_GUILESS_MAIN(TestGameFinder)
#include "test_gamefinder.moc"
