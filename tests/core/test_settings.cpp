/*
 * Checks the typed settings layer over the INI file. Each setting is written through Settings and
 * read back at once. SettingsFile then rebuilds the IniFile and Settings from disk, and the raw
 * stored text is compared by section and key. Table rows from everySetting and damagedValues carry
 * only an index into a list rebuilt for each run. Further tests cover defaults with no file, the
 * languageChanged and missionFoldersChanged signals, a refused folder list, byte-exact keeping of
 * hand-written text, and BatchScope holding writes until commit.
 */
#include "core/errors.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "support/testsupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Used as the section name of the mission cases and also spelled out in the literal "[Cold
// Feet.2345678]" headers of damagedValues, so the two must stay equal.
const QString kMission = QStringLiteral("Cold Feet.2345678");
// What stored() and text(optional) return for a missing value; no case writes this text, so an
// absent key never compares equal to a stored one.
const QString kAbsent = QStringLiteral("<absent>");

// The settings file of one test, opened as the program opens it.
struct SettingsFile
{
    // Members initialise in declaration order: the folder, the path inside it, the IniFile on that
    // path, then Settings on the IniFile. Destruction runs in reverse, so Settings goes first.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("MSBSetting.ini"));
    std::unique_ptr<IniFile> ini = std::make_unique<IniFile>(path);
    std::unique_ptr<Settings> settings = std::make_unique<Settings>(*ini);

    // A null array, the default, leaves the path without a file; any other array, even an empty
    // one, is written through writeFile after the members above are built.
    explicit SettingsFile(const QByteArray &text = {})
    {
        if (!text.isNull())
            writeFile(path, text);
    }
    // Opened again from the disk: what the next run of the program reads.
    void reopen()
    {
        // Settings is released before the IniFile it was built on is replaced, so it never
        // outlives that object.
        settings.reset();
        ini = std::make_unique<IniFile>(path);
        settings = std::make_unique<Settings>(*ini);
    }
    // Reads the raw text through the current IniFile, so after reopen it shows what reached disk;
    // kAbsent means the key is missing.
    QString stored(const QString &section, const QString &key) { return ini->ReadString(section, key, kAbsent); }
};

// The text overloads turn each kind of read result into one string, so every case compares a
// single QString.
QString text(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
QString text(int n)
{
    return QString::number(n);
}
QString text(const std::optional<QString> &s)
{
    return s ? *s : kAbsent;
}
QString text(const Settings::WindowGeometry &g)
{
    // Order is top, left, height, width: QRect(20, 10, 800, 600) has x 20, y 10, width 800, height
    // 600 and prints "10,20,600,800".
    return QStringLiteral("%1,%2,%3,%4").arg(g.top).arg(g.left).arg(g.height).arg(g.width);
}

using Content = MissionRecord::Content;

// One setting: how it is written, how it reads back, and where and how it lies in the file.
struct Case
{
    const char *name;
    std::function<void(Settings &)> write;
    std::function<QString(Settings &)> read;
    // expected is compared with read both before and after reopen; stored is the raw file text
    // under section and key, kAbsent where the key must be missing.
    QString expected;
    QString section;
    QString key;
    QString stored;
};

// Each call builds a fresh list, so the lambdas of one row share no state with an earlier row.
std::vector<Case> everySetting()
{
    const QString o = QStringLiteral("options");
    const QString w = QStringLiteral("window");
    // The language index is kept one higher in the file: index 2 is stored as "3" and -1 as "0". A
    // compression level of 12 is cut to 9 both in memory and on disk. setTitle drops the enclosing
    // double quotes, so an empty quoted title stores an empty value, and cachedTitle then reads ""
    // instead of NotLookedUp.
    std::vector<Case> cases = {
        {"game folder 1", [](Settings &s) { s.setGameFolder(1, "/games/Thief Gold/"); },
         [](Settings &s) { return s.gameFolder(1); }, "/games/Thief Gold/", o, "thief1dir", "/games/Thief Gold/"},
        {"game folder 2", [](Settings &s) { s.setGameFolder(2, "/games/T2"); },
         [](Settings &s) { return s.gameFolder(2); }, "/games/T2", o, "thief2dir", "/games/T2"},
        {"compression level", [](Settings &s) { s.setCompressionLevel(7); },
         [](Settings &s) { return text(s.compressionLevel()) + text(s.hasCompressionLevel()); }, "7true", o,
         "compression level", "7"},
        {"compression level above 9", [](Settings &s) { s.setCompressionLevel(12); },
         [](Settings &s) { return text(s.compressionLevel()); }, "9", o, "compression level", "9"},
        {"language", [](Settings &s) { s.setLanguageIndex(2); }, [](Settings &s) { return text(s.languageIndex()); },
         "2", o, "language", "3"},
        {"no language", [](Settings &s) { s.setLanguageIndex(-1); },
         [](Settings &s) { return text(s.languageIndex()); }, "-1", o, "language", "0"},
        {"columns", [](Settings &s) { s.setColumns("1101111"); }, [](Settings &s) { return s.columns(); }, "1101111", o,
         "columns", "1101111"},
        {"last selection", [](Settings &s) { s.setLastSelection(" Original (Thief 1)"); },
         [](Settings &s) { return text(s.lastSelection()); }, " Original (Thief 1)", o, "last selection",
         " Original (Thief 1)"},
        {"launch command", [](Settings &s) { s.setLaunchCommand("  flatpak run org.winehq.Wine "); },
         [](Settings &s) { return s.launchCommand(); }, "flatpak run org.winehq.Wine", o, "launch command",
         "flatpak run org.winehq.Wine"},
        {"launch command erased",
         [](Settings &s) {
             // A blank command after a real one removes the key rather than storing an empty
             // string; the stored column is kAbsent and the read gives "".
             s.setLaunchCommand("wine-staging");
             s.setLaunchCommand(" ");
         },
         [](Settings &s) { return s.launchCommand(); }, "", o, "launch command", kAbsent},
        {"window geometry", [](Settings &s) { s.setWindowGeometry(QRect(20, 10, 800, 600)); },
         [](Settings &s) { return text(s.windowGeometryKept()) + text(s.windowGeometry()); }, "true10,20,600,800", w,
         "width", "800"},
        {"window geometry forgotten",
         [](Settings &s) {
             // Forgetting after setting clears the kept flag and removes the top key, so geometry
             // reads back as the default 0,0,460,610.
             s.setWindowGeometry(QRect(20, 10, 800, 600));
             s.forgetWindowGeometry();
         },
         [](Settings &s) { return text(s.windowGeometryKept()) + text(s.windowGeometry()); }, "false0,0,460,610", w,
         "top", kAbsent},
        {"mission folders",
         [](Settings &s) {
             // The repeated folder is dropped and first-seen order is kept, giving "/m/b|/m/a".
             // Each folder is its own key with value 1 in the "mission directories" section.
             s.setMissionFolders({"/m/b", "/m/a", "/m/b"});
         },
         [](Settings &s) { return s.missionFolders().join('|'); }, "/m/b|/m/a", "mission directories", "/m/a", "1"},
        {"type", [](Settings &s) { s.mission(kMission).setType(2); },
         [](Settings &s) {
             // Writing a type makes the mission known, and typeText is the stored text, so this
             // row reads "true", "2", "2". The chosen-game row below likewise expects type to read
             // 2 after only setChosenGame(2).
             MissionRecord m = s.mission(kMission);
             return text(m.isKnownMission()) + m.typeText() + text(m.type());
         },
         "true22", kMission, "type", "2"},
        {"type undecided", [](Settings &s) { s.mission(kMission).setType(0); },
         [](Settings &s) { return text(s.mission(kMission).isKnownMission()) + s.mission(kMission).typeText(); },
         "true0", kMission, "type", "0"},
        {"game rule", [](Settings &s) { s.mission(kMission).setGameRule(2); },
         [](Settings &s) { return text(s.mission(kMission).gameRule()); }, "2", kMission, "game rule", "2"},
        {"chosen game", [](Settings &s) { s.mission(kMission).setChosenGame(2); },
         [](Settings &s) { return text(s.mission(kMission).chosenGame()) + text(s.mission(kMission).type()); }, "22",
         kMission, "chosen game", "2"},
        {"title", [](Settings &s) { s.mission(kMission).setTitle("\"Die Gruft\""); },
         [](Settings &s) { return s.mission(kMission).title() + '|' + s.mission(kMission).cachedTitle(); },
         "Die Gruft|Die Gruft", kMission, "title", "Die Gruft"},
        {"title looked up, none found", [](Settings &s) { s.mission(kMission).setTitle("\"\""); },
         [](Settings &s) { return s.mission(kMission).title() + '|' + s.mission(kMission).cachedTitle(); }, "|",
         kMission, "title", ""},
        {"finished", [](Settings &s) { s.mission(kMission).setFinished(true); },
         [](Settings &s) { return text(s.mission(kMission).finished()); }, "true", kMission, "finished", "1"},
        {"not finished", [](Settings &s) { s.mission(kMission).setFinished(false); },
         [](Settings &s) { return text(s.mission(kMission).finished()); }, "false", kMission, "finished", "0"},
        {"date", [](Settings &s) { s.mission(kMission).setDate(46000); },
         [](Settings &s) { return s.mission(kMission).dateText(); }, "46000", kMission, "date", "46000"},
    };
    // Each content counter gets a row named after its key and stores 3 under it.
    const std::pair<Content, const char *> counters[] = {{Content::Books, "books"},   {Content::Textures, "textures"},
                                                         {Content::Meshes, "meshes"}, {Content::Objects, "objects"},
                                                         {Content::Movies, "movies"}, {Content::Sounds, "sounds"}};
    // content is captured by value because counters is local and gone once everySetting returns,
    // while the lambdas live on in the returned cases.
    for (const auto &[content, key] : counters)
        cases.push_back({key, [content](Settings &s) { s.mission(kMission).setCount(content, 3); },
                         [content](Settings &s) { return text(s.mission(kMission).count(content)); }, "3", kMission,
                         key, "3"});
    return cases;
}

// A file with a damaged or unusual value, and how one setting reads it.
struct Damage
{
    const char *name;
    // file is written as the whole settings file before the read; read picks the one setting the
    // row checks.
    QByteArray file;
    std::function<QString(Settings &)> read;
    QString expected;
};

std::vector<Damage> damagedValues()
{
    // The mission rows capture this helper by value and look up kMission, whose section their file
    // text spells out literally.
    auto mission = [](Settings &s) { return s.mission(kMission); };
    // The rows show the fallbacks. An unparsable compression level gives 5 with
    // hasCompressionLevel false, while "0x7" is read as 7. Language "02" gives index 1 and "abc"
    // gives 0. A bad width falls back to 610 and keeps the other three values, giving
    // "5,6,300,610". 9999 and "@" read as absent. A line of four NUL bytes loses neither
    // neighbouring key: language=2 reads 1 and the level reads 6, hence "16".
    return {
        {"compression level not a number", "[options]\ncompression level=7abc\n",
         [](Settings &s) { return text(s.compressionLevel()) + text(s.hasCompressionLevel()); }, "5false"},
        {"compression level in hexadecimal", "[options]\ncompression level=0x7\n",
         [](Settings &s) { return text(s.compressionLevel()) + text(s.hasCompressionLevel()); }, "7true"},
        {"compression level the absence marker", "[options]\ncompression level=9999\n",
         [](Settings &s) { return text(s.hasCompressionLevel()); }, "false"},
        {"language not a number", "[options]\nlanguage=abc\n", [](Settings &s) { return text(s.languageIndex()); },
         "0"},
        {"language with a leading zero", "[options]\nlanguage=02\n",
         [](Settings &s) { return text(s.languageIndex()); }, "1"},
        {"window top the absence marker", "[window]\ntop=9999\nleft=5\n",
         [](Settings &s) { return text(s.windowGeometryKept()); }, "false"},
        {"window width not a number", "[window]\ntop=5\nleft=6\nheight=300\nwidth=wide\n",
         [](Settings &s) { return text(s.windowGeometry()); }, "5,6,300,610"},
        {"last selection the absence marker", "[options]\nlast selection=@\n",
         [](Settings &s) { return text(s.lastSelection()); }, kAbsent},
        {"type the absence marker", "[Cold Feet.2345678]\ntype=-1\n",
         [=](Settings &s) { return text(mission(s).isKnownMission()); }, "false"},
        {"type not a number", "[Cold Feet.2345678]\ntype=x\n",
         [=](Settings &s) {
             // type=x does not make the mission known, yet typeText still returns the raw "x"
             // while type() reads 0, hence "falsex0".
             MissionRecord m = mission(s);
             return text(m.isKnownMission()) + m.typeText() + text(m.type());
         },
         "falsex0"},
        {"chosen game neither 1 nor 2", "[Cold Feet.2345678]\nchosen game=3\n",
         [=](Settings &s) { return text(mission(s).chosenGame()); }, "0"},
        {"game rule not a number", "[Cold Feet.2345678]\ngame rule=new\n",
         [=](Settings &s) { return text(mission(s).gameRule()); }, "1"},
        {"finished not a number", "[Cold Feet.2345678]\nfinished=yes\n",
         [=](Settings &s) { return text(mission(s).finished()); }, "false"},
        {"title in single quotes", "[Cold Feet.2345678]\ntitle='Der Fall'\n",
         [=](Settings &s) { return mission(s).title(); }, "Der Fall"},
        {"vote host with blanks", "[options]\nvote host= example.org \n", [](Settings &s) { return s.voteHost(); },
         "example.org"},
        {"a line of NUL bytes between two keys",
         QByteArray("[options]\nlanguage=2\n") + QByteArray(4, '\0') + "\ncompression level=6\n",
         [](Settings &s) { return text(s.languageIndex()) + text(s.compressionLevel()); }, "16"},
    };
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void everySettingReadsBack_data();
    void everySettingReadsBack();
    void defaultsWhenMissing();
    void damagedValue_data();
    void damagedValue();
    void languageChangedOncePerRealChange();
    void missionFoldersChangedOncePerRealChange();
    void refusedFolderKeepsTheList();
    void keepsCommentsAndUnknownKeys();
    void batchWritesOnce();
};

void TestSettings::everySettingReadsBack_data()
{
    // Rows carry only an index into everySetting(), which the test rebuilds, so no Case has to
    // travel through a QTest column.
    QTest::addColumn<int>("index");
    const std::vector<Case> cases = everySetting();
    for (size_t i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].name) << int(i);
}

void TestSettings::everySettingReadsBack()
{
    QFETCH(int, index);
    // everySetting takes no input, so this list matches the one the _data slot named its rows
    // from.
    const Case c = everySetting()[size_t(index)];
    SettingsFile f;
    // The write and the first read use the same Settings, so the first comparison checks the value
    // in memory before any reread from disk.
    c.write(*f.settings);
    QCOMPARE(c.read(*f.settings), c.expected);
    // In the file under its own section and key, and read so by the next run.
    f.reopen();
    // After reopen the raw stored text is checked first, then the same read must give the same
    // string from the file alone.
    QCOMPARE(f.stored(c.section, c.key), c.stored);
    QCOMPARE(c.read(*f.settings), c.expected);
}

void TestSettings::defaultsWhenMissing()
{
    SettingsFile f; // no file at all
    Settings &s = *f.settings;
    QCOMPARE(s.gameFolder(1), QString());
    QCOMPARE(s.gameFolder(2), QString());
    QVERIFY(!s.hasCompressionLevel());
    // With no stored level, compressionLevel still yields 5 while hasCompressionLevel is false, so
    // the two calls tell a default from a stored choice.
    QCOMPARE(s.compressionLevel(), 5);
    QCOMPARE(s.languageIndex(), 0);
    QCOMPARE(s.columns(), QString());
    QCOMPARE(s.lastSelection(), std::nullopt);
    QCOMPARE(s.launchCommand(), QString());
    QCOMPARE(s.voteHost(), QString());
    QVERIFY(!s.windowGeometryKept());
    // Default geometry is top 0, left 0, height 460, width 610.
    QCOMPARE(text(s.windowGeometry()), QStringLiteral("0,0,460,610"));
    QCOMPARE(s.missionFolders(), QStringList());
    MissionRecord m = s.mission(kMission);
    QVERIFY(!m.isKnownMission());
    QCOMPARE(m.typeText(), QStringLiteral("0"));
    QCOMPARE(m.type(), 0);
    QCOMPARE(m.gameRule(), 1);
    QCOMPARE(m.chosenGame(), 0);
    QCOMPARE(m.title(), QString());
    // NotLookedUp differs from the "" that a stored empty title gives.
    QCOMPARE(m.cachedTitle(), MissionRecord::NotLookedUp);
    QVERIFY(!m.finished());
    QCOMPARE(m.dateText(), QString());
    QCOMPARE(m.count(Content::Sounds), 0);
    // Reading wrote nothing.
    QVERIFY(!QFile::exists(f.path));
}

void TestSettings::damagedValue_data()
{
    QTest::addColumn<int>("index");
    const std::vector<Damage> cases = damagedValues();
    for (size_t i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].name) << int(i);
}

void TestSettings::damagedValue()
{
    QFETCH(int, index);
    const Damage d = damagedValues()[size_t(index)];
    SettingsFile f(d.file);
    QCOMPARE(d.read(*f.settings), d.expected);
}

void TestSettings::languageChangedOncePerRealChange()
{
    SettingsFile f;
    Settings &s = *f.settings;
    // The folder spy checks that setting the language never emits missionFoldersChanged.
    QSignalSpy changed(&s, &Settings::languageChanged);
    QSignalSpy folders(&s, &Settings::missionFoldersChanged);
    s.setLanguageIndex(0); // the first language is in force already
    QCOMPARE(changed.count(), 0);
    QCOMPARE(f.stored("options", "language"), QStringLiteral("1")); // written all the same
    s.setLanguageIndex(1);
    QCOMPARE(changed.count(), 1);
    // Repeating the index in force emits nothing more.
    s.setLanguageIndex(1);
    QCOMPARE(changed.count(), 1);
    // The slot sees the new value.
    int seen = -2;
    // seen starts at -2, which no index takes (-1 is the no-language value), so reading 0 proves
    // the slot ran with the new value already in place.
    connect(&s, &Settings::languageChanged, this, [&] { seen = s.languageIndex(); });
    s.setLanguageIndex(0);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(seen, 0);
    // Other settings signal nothing.
    s.setGameFolder(1, "/g");
    s.setCompressionLevel(3);
    s.mission(kMission).setFinished(true);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(folders.count(), 0);
}

void TestSettings::missionFoldersChangedOncePerRealChange()
{
    SettingsFile f;
    Settings &s = *f.settings;
    QSignalSpy changed(&s, &Settings::missionFoldersChanged);
    QSignalSpy language(&s, &Settings::languageChanged);
    // An empty list over no stored folders is no change.
    s.setMissionFolders({});
    QCOMPARE(changed.count(), 0);
    s.setMissionFolders({"/m/a", "/m/b"});
    QCOMPARE(changed.count(), 1); // one signal for the whole list
    // Dropping the repeated /m/a leaves the same list as before, so there is no signal.
    s.setMissionFolders({"/m/a", "/m/b", "/m/a"});
    QCOMPARE(changed.count(), 1);
    s.setMissionFolders({"/m/a", "/M/B"}); // another folder on a case-sensitive system
    QCOMPARE(changed.count(), 2);
    QCOMPARE(s.missionFolders(), QStringList({"/m/a", "/M/B"}));
    {
        Settings::BatchScope batch(s);
        s.setMissionFolders({"/m/c"});
        QCOMPARE(changed.count(), 3); // at the change, before the batch reaches the file
        batch.commit();
    }
    // Clearing a non-empty list is a change, the fourth.
    s.setMissionFolders({});
    QCOMPARE(changed.count(), 4);
    QCOMPARE(language.count(), 0);
}

void TestSettings::refusedFolderKeepsTheList()
{
    SettingsFile f("[mission directories]\n/m/a=1\n/m/b=1\n");
    // The exact bytes are kept so the refused call can be shown to have written nothing.
    const QByteArray before = readFile(f.path);
    Settings &s = *f.settings;
    QSignalSpy changed(&s, &Settings::missionFoldersChanged);
    // A key cannot hold "=": the folder is refused, and the list stays as it was.
    QVERIFY_THROWS_EXCEPTION(SettingsValueError, s.setMissionFolders({"/m/c", "/m/x=y"}));
    // The whole list is refused, /m/c included: nothing from the call is kept in memory, signalled
    // or written to disk.
    QCOMPARE(s.missionFolders(), QStringList({"/m/a", "/m/b"}));
    QCOMPARE(changed.count(), 0);
    f.reopen();
    QCOMPARE(f.settings->missionFolders(), QStringList({"/m/a", "/m/b"}));
    QCOMPARE(readFile(f.path), before);
}

void TestSettings::keepsCommentsAndUnknownKeys()
{
    const QByteArray original = "; Mossbarrow settings, kept by hand\n"
                                "[options]\n"
                                "thief1dir=/games/t1/\n"
                                "; the player's favourite\n"
                                "language=2\n"
                                "my own key=keep me\n"
                                "compression level=5\n"
                                "\n"
                                "[window]\n"
                                "top=10\n"
                                "left=20\n"
                                "height=500\n"
                                "width=700\n"
                                "\n"
                                "[mission directories]\n"
                                "/m/a=1\n"
                                "/m/b=1\n"
                                "\n"
                                "[Cold Feet.2345678]\n"
                                "type=1\n"
                                "title=\"Cold Feet\"\n"
                                "notes by hand=still here\n"
                                "\n"
                                "[unknown section]\n"
                                "x=y\n";
    SettingsFile f(original);
    Settings &s = *f.settings;
    // Every setting written as it stands: the file is the same, byte for byte.
    s.setGameFolder(1, "/games/t1/");
    s.setLanguageIndex(1);
    s.setCompressionLevel(5);
    s.setWindowGeometry(QRect(20, 10, 700, 500));
    s.setMissionFolders({"/m/a", "/m/b"});
    s.mission(kMission).setType(1);
    s.mission(kMission).setTitle("\"Cold Feet\"");
    // Identical values must leave the bytes unchanged, including comments, blank lines, key order
    // and unknown keys and sections.
    QCOMPARE(readFile(f.path), original);

    // One setting changed: that line changes, and nothing else.
    s.setLanguageIndex(0);
    // A key new to a section is expected right after that section's last key and before the blank
    // line that ends it.
    s.mission(kMission).setFinished(true);
    QByteArray expected = original;
    // Index 0 is stored as "1".
    expected.replace("language=2\n", "language=1\n");
    expected.replace("notes by hand=still here\n", "notes by hand=still here\nfinished=1\n");
    QCOMPARE(readFile(f.path), expected);
}

void TestSettings::batchWritesOnce()
{
    SettingsFile f("[options]\ncompression level=5\n");
    Settings &s = *f.settings;
    {
        Settings::BatchScope batch(s);
        s.setCompressionLevel(8);
        // thief2dir is new to the file and is expected under [options], after the existing key.
        s.setGameFolder(2, "/t2");
        // Nothing reaches the file before the commit.
        QCOMPARE(readFile(f.path), QByteArray("[options]\ncompression level=5\n"));
        batch.commit();
    }
    QCOMPARE(readFile(f.path), QByteArray("[options]\ncompression level=8\nthief2dir=/t2\n"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
