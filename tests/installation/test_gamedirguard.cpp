/*
 * Tests GameDirGuard, which decides whether a path lies inside a game folder. initTestCase builds
 * one fixture in a temporary directory: a game folder with a file, an empty folder, and links
 * pointing outside. The tests expect backslashes, other letter case and missing parts to be
 * accepted while the path stays inside, and dot-dot steps, links leading out, control characters
 * and the root itself to be rejected.
 */
#include "installation/gamedirguard.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestGameDirGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void paths_data();
    void paths();
    void folders();
    void gameFolderReachedThroughALink();

private:
    QTemporaryDir m_tmp;
    QString m_game;
};

void TestGameDirGuard::initTestCase()
{
    // The trailing slash lets tests append relative names; chopped(1) later strips it to name the
    // game folder itself.
    m_game = m_tmp.path() + "/game/";
    QVERIFY(TestSupport::writeFile(m_game + "INTRFACE/goals.str", "g"));
    QVERIFY(TestSupport::writeFile(m_tmp.path() + "/outside/secret.txt", "s"));
    QDir().mkpath(m_game + "empty");
    // Both links lead outside, so paths through them must be refused, while the file link itself
    // counts as inside.
    QVERIFY(QFile::link(m_tmp.path() + "/outside", m_game + "linkout"));
    QVERIFY(QFile::link(m_tmp.path() + "/outside/secret.txt", m_game + "filelink"));
}

void TestGameDirGuard::paths_data()
{
    QTest::addColumn<QString>("rel");
    QTest::addColumn<bool>("inside");
    QTest::newRow("file") << "intrface\\goals.str" << true;
    QTest::newRow("missing file in missing folders") << "a\\b\\c.txt" << true;
    QTest::newRow("forward slashes") << "intrface/goals.str" << true;
    QTest::newRow("dot-dot") << "..\\outside\\secret.txt" << false;
    QTest::newRow("dot-dot in the middle") << "intrface\\..\\..\\outside\\secret.txt" << false;
    QTest::newRow("through a link to outside") << "linkout\\secret.txt" << false;
    QTest::newRow("missing file below a link to outside") << "linkout\\new\\x.txt" << false;
    // The link itself lies inside: deleting it removes the link, not its target.
    QTest::newRow("a link itself") << "filelink" << true;
    QTest::newRow("control character") << "intrface\\go\nals.str" << false;
    QTest::newRow("the game folder itself") << "" << false;
}

void TestGameDirGuard::paths()
{
    QFETCH(QString, rel);
    QFETCH(bool, inside);
    const GameDirGuard guard(m_game);
    QCOMPARE(guard.contains(m_game + rel), inside);
}

void TestGameDirGuard::folders()
{
    const GameDirGuard guard(m_game);
    QVERIFY(guard.containsFolder(m_game + "intrface"));
    QVERIFY(guard.containsFolder(m_game + "empty"));
    QVERIFY(!guard.containsFolder(m_game + "linkout"));
    QVERIFY(!guard.containsFolder(m_game.chopped(1)));
    QVERIFY(!guard.containsFolder(m_tmp.path()));
    // Unlike contains, containsFolder must reject a folder that does not exist.
    QVERIFY(!guard.containsFolder(m_game + "missing"));
    QVERIFY(!guard.contains("/etc/passwd"));
    // A guard rooted at a missing folder must reject even paths textually below it.
    QVERIFY(!GameDirGuard(m_tmp.path() + "/nonexistent/").contains(m_tmp.path() + "/nonexistent/a"));
}

void TestGameDirGuard::gameFolderReachedThroughALink()
{
    const QString linked = m_tmp.path() + "/linkedgame";
    // With the root reached through a link, both spellings of one file must count as inside.
    QVERIFY(QFile::link(m_game.chopped(1), linked));
    const GameDirGuard guard(linked + "/");
    QVERIFY(guard.contains(linked + "/intrface\\goals.str"));
    QVERIFY(guard.contains(m_game + "intrface\\goals.str"));
    QVERIFY(!guard.contains(linked + "/linkout/secret.txt"));
}

QTEST_GUILESS_MAIN(TestGameDirGuard)
#include "test_gamedirguard.moc"
