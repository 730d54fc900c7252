// Whole-file writes on a real full file system: a small tmpfs mounted for each case.
// Mounting needs root (CI runs as root); elsewhere every case skips with a message.
#include "cli/cli_sandbox.h"
#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/inifile.h"
#include "platform/zipcomponent.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// A tmpfs of a few hundred KiB on a folder; fill() then takes every free byte.
class FullDisk
{
public:
    // The folder is made before the root check, so the mount point exists even when the case
    // skips. Any failure only records a reason in m_why and leaves m_mounted false. The size
    // string goes to mount as its options.
    explicit FullDisk(const QString &mountPoint, const char *size = "size=256k") : m_path(mountPoint)
    {
        QDir().mkpath(m_path);
        if (::geteuid() != 0) {
            m_why = QStringLiteral("mounting a small tmpfs needs root (CI runs the tests as root)");
            return;
        }
        // MS_NOSUID and MS_NODEV restrict what the scratch file system allows.
        if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV, size) != 0) {
            m_why = QStringLiteral("cannot mount a tmpfs here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~FullDisk()
    {
        // MNT_DETACH unmounts lazily, so an entry still open on the tmpfs does not keep the
        // unmount from going through.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    // Copying is disabled, since two owners would each unmount the same folder.
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    // Always joins with a slash, so with no argument it returns the mount point with a trailing
    // slash.
    QString path(const QString &relative = QString()) const { return m_path + u'/' + relative; }

    // Takes every free block, so that the next byte written anywhere on it fails.
    bool fill() const
    {
        // Named .filler, the one name that entries() hides.
        const int fd = ::open(QFile::encodeName(path(QStringLiteral(".filler"))).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        // Whole 4096-byte blocks are written until a write returns 0 or fails.
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        // The last partial block, byte by byte.
        while (::write(fd, "f", 1) == 1) {
        }
        // Counts as full only if the last failure was ENOSPC; errno is read before close can
        // change it.
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }

    // Everything on it but the filler.
    QStringList entries(const QString &relative = QString()) const
    {
        // Hidden entries are listed too, so a dot-named temporary file left by a failed write
        // would show up.
        QStringList out = QDir(path(relative)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        out.removeAll(QStringLiteral(".filler"));
        return out;
    }

private:
    QString m_path;
    QString m_why;
    bool m_mounted = false;
};

// QSKIP returns from the function it appears in, so it has to sit in the test function itself;
// hence a macro and not a helper. The do-while makes it a single statement.
#define REQUIRE_FULL_DISK(disk)                                                                                        \
    do {                                                                                                               \
        if (!(disk).mounted())                                                                                         \
            QSKIP(qPrintable((disk).why()));                                                                           \
    } while (false)

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void qsaveFileBufferedLiesOnThisQt();
    void settingsKeepTheirContent_data();
    void settingsKeepTheirContent();
    void markerKeepsItsContent();
    void probeSeesTheFullDisk();
    void archiveAddKeepsSourcesAndOldArchive_data();
    void archiveAddKeepsSourcesAndOldArchive();
    void copyAcrossFileSystemsKeepsTheTarget();
    void moveAcrossFileSystemsKeepsTheSource();
    void cliSettingsOnAFullDisk();
    void cliInstallIntoAFullGameFolder();

private:
    // One temporary folder per run; each case mounts its tmpfs on its own sub-folder of it.
    QTemporaryDir m_root;
};

// Why the program writes unbuffered: on the Qt this runs on, a buffered QSaveFile whose
// last flush fails may still report a successful commit. Informational: the case passes
// either way, and says what it saw.
void TestFullDisk::qsaveFileBufferedLiesOnThisQt()
{
    FullDisk disk(m_root.filePath("qsave"));
    REQUIRE_FULL_DISK(disk);
    QVERIFY(writeFile(disk.path("f.txt"), "old"));
    QVERIFY(disk.fill());
    QSaveFile f(disk.path("f.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // "new content" is 11 bytes; a short write counts as failed.
    const bool wrote = f.write("new content") == 11;
    // A commit is tried only after the write went through completely.
    const bool committed = wrote && f.commit();
    // Only logs what happened; no check can fail here.
    qInfo("buffered QSaveFile on a full disk: write %s, commit %s, file now %lld bytes", wrote ? "ok" : "failed",
          committed ? "reported done" : "failed", static_cast<long long>(QFileInfo(disk.path("f.txt")).size()));
}

void TestFullDisk::settingsKeepTheirContent_data()
{
    QTest::addColumn<bool>("batch");
    QTest::newRow("one write") << false;
    QTest::newRow("a batch") << true;
}

void TestFullDisk::settingsKeepTheirContent()
{
    QFETCH(bool, batch);
    // Each row gets its own mount point.
    FullDisk disk(m_root.filePath(batch ? "settings-batch" : "settings-one"));
    REQUIRE_FULL_DISK(disk);
    // Written before the fill, so this is the content that must survive.
    const QByteArray before = "[options]\nthief2dir=/games/Thief 2\ncompression level=5\n\n[m.1]\nfinished=1\n";
    const QString path = disk.path("MSBSetting.ini");
    QVERIFY(writeFile(path, before));
    QVERIFY(disk.fill());

    IniFile ini(path);
    // Reading still works on the full disk.
    QCOMPARE(ini.ReadInteger("options", "compression level", 0), 5);
    try {
        if (batch) {
            IniFile::BatchScope scope(ini);
            ini.WriteString("options", "last selection", " Original (Thief 2)");
            ini.WriteInteger("m.2", "type", 2);
            // The batch writes at commit, and that write must throw.
            scope.commit();
        } else {
            ini.WriteInteger("options", "language", 2);
        }
        // Reached only when no SettingsWriteError was thrown.
        QFAIL("a write to a full disk was reported as done");
    } catch (const SettingsWriteError &e) {
        // The message names the absolute path of the settings file.
        QCOMPARE(e.text(), QStringLiteral("Unable to write to %1").arg(QFileInfo(path).absoluteFilePath()));
    }
    // The file is unchanged, and no temporary file is left beside it.
    QCOMPARE(readFile(path), before);
    QCOMPARE(disk.entries(), QStringList({"MSBSetting.ini"}));
    // The same IniFile object still reads the old values after the failure.
    QCOMPARE(ini.ReadInteger("m.1", "finished", 0), 1);
}

void TestFullDisk::markerKeepsItsContent()
{
    FullDisk disk(m_root.filePath("marker"));
    REQUIRE_FULL_DISK(disk);
    const QByteArray before = "/missions/keep.zip\r\n1234\r\n/games/t2/miss20.mis\r\n";
    const QString marker = disk.path("Mossbarrow.Current");
    QVERIFY(writeFile(marker, before));
    QVERIFY(disk.fill());
    // Both the text-lines write and the plain write must throw rather than report success.
    QVERIFY_THROWS_EXCEPTION(IoError, FileAccess::writeTextLinesAtomic(marker, {" Original", "incomplete"}));
    QCOMPARE(readFile(marker), before);
    QVERIFY_THROWS_EXCEPTION(IoError, FileAccess::writeFileAtomic(disk.path("new.txt"), "x"));
    // The new file left nothing behind, and the marker is intact.
    QCOMPARE(disk.entries(), QStringList({"Mossbarrow.Current"}));
}

void TestFullDisk::probeSeesTheFullDisk()
{
    // What the installer writes first to learn whether the game folder takes files.
    FullDisk disk(m_root.filePath("probe"));
    REQUIRE_FULL_DISK(disk);
    QVERIFY(disk.fill());
    QVERIFY_THROWS_EXCEPTION(IoError, FileAccess::writeFileAtomic(disk.path("mossbarrow.probe"), "probe"));
    // The failed probe leaves no file at all.
    QCOMPARE(disk.entries(), QStringList());
}

void TestFullDisk::archiveAddKeepsSourcesAndOldArchive_data()
{
    QTest::addColumn<bool>("existing"); // the archive is there already (a saves archive)
    QTest::newRow("backup archive, new") << false;
    QTest::newRow("saves archive, updated") << true;
}

void TestFullDisk::archiveAddKeepsSourcesAndOldArchive()
{
    QFETCH(bool, existing);
    FullDisk disk(m_root.filePath(existing ? "saves" : "backup"));
    REQUIRE_FULL_DISK(disk);
    // Incompressible game files, so that the archive needs about their size.
    QByteArray noise(48 * 1024, '\0');
    // Each byte is derived from its index by a multiply and a shift, so the content is the same on
    // every run.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    // Relative to the disk root; Add resolves them against the current folder set below.
    const QStringList files = {"strings/dummy.str", "intrface/goals.str", "SAVES/game0001.sav"};
    for (const QString &f : files)
        QVERIFY(writeFile(disk.path(f), noise));
    const QString archive = disk.path(existing ? "allsaves/keep_saves.zip" : "mossbarrow_backup.zip");
    if (existing)
        QVERIFY(QDir().mkpath(disk.path("allsaves")) &&
                TestSupport::makeZip(archive, {{"game0000.sav", "an old save"}}));
    const QByteArray archiveBefore = existing ? readFile(archive) : QByteArray();
    QVERIFY(disk.fill());

    ZipComponent zip;
    // The failure is read from lastError below.
    zip.reportErrors = false;
    zip.setZipFileName(archive);
    const QString previous = FileAccess::currentDir();
    // Add resolves the relative names against the current folder; it is put back right after Add,
    // before any check can end the case.
    QVERIFY(FileAccess::setCurrentDir(disk.path()));
    zip.FSpecArgs = files;
    // The files are to be moved into the archive, which is why their survival below matters.
    zip.AddOptions = ZipComponent::AddDirNames | ZipComponent::AddMove;
    zip.AddCompLevel = 1;
    const int stored = zip.Add();
    FileAccess::setCurrentDir(previous);
    // Either fewer files were stored or an error was set: anything but a clean report of success.
    QVERIFY2(stored < files.size() || !zip.lastError().isEmpty(), "the archive was reported as written");
    QVERIFY(!zip.lastError().isEmpty());
    for (const QString &f : files)
        QCOMPARE(readFile(disk.path(f)), noise);
    // An existing archive keeps its exact bytes, and a new one is not created.
    if (existing)
        QCOMPARE(readFile(archive), archiveBefore);
    else
        QVERIFY(!QFile::exists(archive));
    // Once the game folders are taken out of the listing, only the original archive may remain,
    // with no temporary archive beside it.
    QStringList left = disk.entries(existing ? "allsaves" : QString());
    left.removeAll("strings");
    left.removeAll("intrface");
    left.removeAll("SAVES");
    QCOMPARE(left, existing ? QStringList({"keep_saves.zip"}) : QStringList());
}

void TestFullDisk::copyAcrossFileSystemsKeepsTheTarget()
{
    FullDisk disk(m_root.filePath("copy"));
    REQUIRE_FULL_DISK(disk);
    // The source lies outside the tmpfs, so the copy crosses file systems.
    const QString source = m_root.filePath("copy-source.mis");
    QVERIFY(writeFile(source, QByteArray(64 * 1024, 'm')));
    QVERIFY(writeFile(disk.path("miss20.mis"), "the old one"));
    QVERIFY(disk.fill());
    // The copy fails on the full disk and leaves the old target content.
    QVERIFY(!FileAccess::copyFile(source, disk.path("miss20.mis"), true));
    QCOMPARE(readFile(disk.path("miss20.mis")), QByteArray("the old one"));
    // A new target is not left behind half written.
    QVERIFY(!FileAccess::copyFile(source, disk.path("miss21.mis"), true));
    QCOMPARE(disk.entries(), QStringList({"miss20.mis"}));
}

void TestFullDisk::moveAcrossFileSystemsKeepsTheSource()
{
    // Old saves beside a mission archive move into the game's SAVES folder: across file
    // systems that is a copy, and the save is deleted only when the copy holds it all.
    FullDisk disk(m_root.filePath("move"));
    REQUIRE_FULL_DISK(disk);
    // The save lies outside the tmpfs, so the move becomes a copy and a delete.
    const QString save = m_root.filePath("keepSAVES/game0003.sav");
    const QByteArray data(40 * 1024, 's');
    QVERIFY(writeFile(save, data));
    QVERIFY(QDir().mkpath(disk.path("SAVES")));
    QVERIFY(disk.fill());
    QVERIFY(!FileAccess::moveEntry(save, disk.path("SAVES/game0003.sav")));
    QCOMPARE(readFile(save), data);
    // Joined into one string, so any stray names appear in the failure message.
    QCOMPARE(disk.entries("SAVES").join(","), QString());
    // Once there is room, the save moves whole.
    QFile::remove(disk.path(".filler"));
    QVERIFY(FileAccess::moveEntry(save, disk.path("SAVES/game0003.sav")));
    QCOMPARE(readFile(disk.path("SAVES/game0003.sav")), data);
    // After a complete copy the source is gone.
    QVERIFY(!QFile::exists(save));
}

void TestFullDisk::cliSettingsOnAFullDisk()
{
    CliSandbox s;
    s.makeThief2();
    QVERIFY(TestSupport::makeZip(s.missions + "keep.zip", {{"miss20.mis", "SKYOBJVAR"}, {"keep.txt", "notes"}}));
    // setup writes the language and settings files into the program folder.
    QCOMPARE(s.run({"setup", "--thief2", s.t2, "--missions", s.missions}).code, 0);
    const QByteArray language = readFile(s.program + "Mslanguage.dat");
    const QByteArray settings = readFile(s.program + "MSBSetting.ini");
    // Mounting over the program folder hides what setup wrote there, so both files are read first
    // and written back onto the tmpfs; cleanPath drops the trailing slash.
    FullDisk disk(QDir::cleanPath(s.program));
    REQUIRE_FULL_DISK(disk);
    QVERIFY(writeFile(s.program + "Mslanguage.dat", language));
    QVERIFY(writeFile(s.program + "MSBSetting.ini", settings));
    QVERIFY(disk.fill());

    // Marking the mission finished must write the settings, which fails on the full disk.
    const CliRun r = s.run({"finished", "keep", "yes", "--json"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.json.value("error").toString(), "Unable to write to " + s.program + "MSBSetting.ini");
    QCOMPARE(readFile(s.program + "MSBSetting.ini"), settings);
    // list may or may not need to write; either it succeeds or it reports the same error, and the
    // settings stay byte for byte as they were.
    const CliRun list = s.run({"list"});
    QCOMPARE(readFile(s.program + "MSBSetting.ini"), settings);
    QVERIFY2(list.code == 0 || list.errText().contains("Unable to write to"), list.err.constData());
}

void TestFullDisk::cliInstallIntoAFullGameFolder()
{
    CliSandbox s;
    s.makeThief2();
    QVERIFY(TestSupport::makeZip(
        s.missions + "keep.zip",
        {{"miss20.mis", "SKYOBJVAR"}, {"strings\\dummy.str", "the mission's"}, {"keep.txt", "notes"}}));
    QCOMPARE(s.run({"setup", "--thief2", s.t2, "--missions", s.missions}).code, 0);
    // The tmpfs hides the game folder made before, so makeThief2 runs again to rebuild it on the
    // tmpfs.
    FullDisk disk(QDir::cleanPath(s.t2));
    REQUIRE_FULL_DISK(disk);
    s.makeThief2();
    QVERIFY(disk.fill());
    // The top-level listing is taken before the install, to compare against after it.
    const QStringList before = disk.entries();

    const CliRun r = s.run({"install", "keep", "--json"});
    QCOMPARE(r.code, 1);
    // The install must say that nothing was changed.
    QVERIFY2(r.json.value("error").toString().contains("nothing was changed"), r.out.constData());
    QCOMPARE(disk.entries(), before);
    // The game's own strings file keeps its content rather than the mission's.
    QCOMPARE(readFile(s.t2 + "strings/dummy.str"), QByteArray("x"));
}

// Runs the cases under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestFullDisk)
#include "test_fulldisk.moc"
