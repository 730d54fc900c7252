/*
 * Tests ZipComponent, which lists an archive's members, extracts them to disk or to memory and
 * adds files, using archives written by TestSupport::makeZip, directly by libzip, and by Python's
 * zipfile or Info-ZIP when those are installed. A RecordingMessageService, put in place for the
 * whole run through ScopedMessageService, collects every message the component shows, and init
 * clears it so each test counts only its own. The helpers make repeatable data (pattern compresses
 * well, noise does not), run outside tools in a UTF-8 locale, and make writes fail by lowering
 * RLIMIT_FSIZE. Tests set the archive with setZipFileName, then FSpecArgs, ExtrBaseDir and
 * options, then call Extract, Add, CheckExtraction or ExtractToMemory and check counts, lastError
 * and the files left.
 */
#include "core/fileaccess.h"
#include "support/recordingmessageservice.h"
#include "platform/zipcomponent.h"
#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <csignal>
#include <sys/resource.h>

using TestSupport::FixtureMember;

// Lets QList<RawMember> serve as a QTest data column in checkExtractionFindsWhatExtractRefuses.
Q_DECLARE_METATYPE(TestSupport::RawMember)

namespace {

// 2021-03-15 12:34:56 as a DOS date-time.
constexpr quint32 kDos1 = (41u << 25) | (3u << 21) | (15u << 16) | (12u << 11) | (34u << 5) | 28u;
// 1999-12-31 23:58:00
constexpr quint32 kDos2 = (19u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (58u << 5) | 0u;

// Repeatable text from a 10-character alphabet that compresses well; each generate() supplies four
// bytes, one per 8-bit shift, and the same seed always gives the same bytes, so tests rebuild the
// expected content instead of keeping it.
QByteArray pattern(qsizetype size, quint32 seed)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    quint32 bits = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if ((i & 3) == 0)
            bits = rng.generate();
        b[i] = char("abcdefgh \n"[(bits & 0xFF) % 10]);
        bits >>= 8;
    }
    return b;
}

// Repeatable bytes that do not compress, for members where stored and deflated sizes must differ
// little or writes must reach a size limit.
QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    // Fills the whole 32-bit words first; for size 4099 that is 1024 words, then the loop below
    // adds the last 3 bytes one generate() each.
    rng.fillRange(reinterpret_cast<quint32 *>(b.data()), size / 4);
    for (qsizetype i = size & ~qsizetype(3); i < size; ++i)
        b[i] = char(rng.generate());
    return b;
}

// started stays false and exitCode -1 when the program could not be run, so a caller comparing
// exitCode with 0 fails in either case.
struct ToolResult
{
    bool started = false;
    int exitCode = -1;
    QByteArray output;
};

// Declared ahead because runTool calls it and it is defined below.
QString realProgram(const QString &program);

// Runs a tool with stdout and stderr merged, an optional working folder and optional stdin, and
// returns its exit code and output.
ToolResult runTool(const QString &program, const QStringList &args, const QString &workDir = QString(),
                   const QByteArray &input = QByteArray())
{
    ToolResult r;
    QProcess p;
    // Merged so that a failing tool's diagnostics end up in the output the tests print.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fixed UTF-8 locale whatever the caller's, so tools write and print non-ASCII names the
    // same way on every machine.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(realProgram(program), args);
    if (!p.waitForStarted())
        return r;
    r.started = true;
    if (!input.isEmpty())
        p.write(input);
    // Closing stdin even without input keeps a tool that reads it from waiting forever.
    p.closeWriteChannel();
    // Waits up to two minutes.
    p.waitForFinished(120000);
    // A crash gives -1 rather than whatever exit code Qt reports for it.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = p.readAll();
    return r;
}

// The interpreter itself rather than a version manager's wrapper script, which costs
// a noticeable start-up time on every call.
QString realProgram(const QString &program)
{
    if (program != QLatin1String("python3"))
        return program;
    // Kept in a function-level static, so python3 is resolved once per process; other program
    // names go through unchanged.
    static QString resolved;
    if (resolved.isEmpty()) {
        QProcess p;
        p.start(program, {QStringLiteral("-c"), QStringLiteral("import sys; print(sys.executable)")});
        p.waitForFinished(30000);
        resolved = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
        // When the query prints nothing the plain name is used, so a missing interpreter fails at
        // start-up in runTool like any other program.
        if (resolved.isEmpty())
            resolved = program;
    }
    return resolved;
}

// True only when every named program is on PATH; tests use it to skip rather than fail where a
// tool is absent.
bool havePrograms(const QStringList &programs)
{
    for (const QString &p : programs)
        if (QStandardPaths::findExecutable(p).isEmpty())
            return false;
    return true;
}

// Runs a Python script that writes an archive; the script gets the archive path as argv[1].
bool pythonZip(const QString &archive, const QString &script)
{
    // The script runs through "-c", and the argument after it becomes sys.argv[1], the archive
    // path.
    const ToolResult r = runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive});
    if (r.exitCode != 0)
        qWarning("python3 failed: %s", r.output.constData());
    return r.exitCode == 0;
}

// Paths as the component reports them, with "\" between folders, in the component's order.
QStringList memberPaths(const ZipComponent &zip)
{
    QStringList out;
    for (const ZipMember &m : zip.members())
        out << m.path;
    return out;
}

// Writes an archive whose member names are the given bytes, exactly, with libzip.
bool makeRawZip(const QString &path, const QList<QPair<QByteArray, QByteArray>> &members, int method = ZIP_CM_STORE)
{
    // Any archive of that name from an earlier row is removed first.
    QFile::remove(path);
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto &m : members) {
        // The final 0 tells libzip not to free the buffer; the bytes stay owned by members, which
        // outlives zip_close, where libzip reads them.
        zip_source_t *src = zip_source_buffer(z, m.second.constData(), zip_uint64_t(m.second.size()), 0);
        // ZIP_FL_ENC_RAW stores the name bytes exactly as given, so names such as "../x", "C:\x"
        // or ones with control characters reach the archive unchanged.
        const zip_int64_t idx = zip_file_add(z, m.first.constData(), src, ZIP_FL_ENC_RAW);
        // When adding fails the source is still the caller's to free, and zip_discard closes the
        // archive without writing it.
        if (idx < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        // Every member gets the same method; the default ZIP_CM_STORE keeps data uncompressed.
        zip_set_file_compression(z, zip_uint64_t(idx), method, 0);
    }
    // Nothing reaches the disk before zip_close, which also reports any write error.
    return zip_close(z) == 0;
}

// Every file below a folder, as "/"-separated relative paths, sorted.
QStringList filesBelow(const QString &dir)
{
    QStringList out;
    // Hidden and System include dot files and special files, so a temporary file left behind would
    // show; folders themselves are not listed, so an empty folder left behind is not counted.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// kind is one of ZipComponent's progress kinds; busy records busy() at the moment of the event.
struct ProgressEvent
{
    int kind;
    qint64 size;
    QString name;
    bool busy;
};

// Records the component's progress events and whether it was busy at each.
void recordProgress(ZipComponent &zip, QList<ProgressEvent> &events)
{
    // Captures by reference, so both zip and events must outlive every operation that reports
    // progress.
    zip.OnProgress = [&zip, &events](int kind, qint64 size, const QString &name) {
        events.append({kind, size, name, zip.busy()});
    };
}

// Runs an operation with the process's file size limit lowered, so that writing fails
// the way it does on a full disk (root ignores read-only folders, but not this limit).
template <typename F>
auto underFileSizeLimit(rlim_t limit, F operation)
{
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit lowered = saved;
    lowered.rlim_cur = limit;
    // SIGXFSZ is ignored before the limit is lowered: otherwise a write past the limit would kill
    // the test process instead of failing with an error the component can report.
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &lowered);
    auto result = operation();
    // Restored in reverse order after the operation, whatever it returned, so later tests write
    // without a limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    return result;
}

int extractUnderFileSizeLimit(ZipComponent &zip, rlim_t limit)
{
    // The limit covers every file the process writes during the call, temporary files included.
    return underFileSizeLimit(limit, [&zip] { return zip.Extract(); });
}

} // namespace

// Each test builds its archive in m_tmp and checks ZipComponent through its member list, return
// counts, lastError and the messages m_messages records.
class TestZipComponent : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    RecordingMessageService m_messages;
    // Routes the component's messages to m_messages from initTestCase until the test object is
    // destroyed.
    std::unique_ptr<ScopedMessageService> m_scope;
    QString path(const QString &name) const { return m_tmp.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_scope = std::make_unique<ScopedMessageService>(&m_messages);
    }
    // Cleared before every test and row, so message counts cover only that test.
    void init() { m_messages.clear(); }

    // --- member list -------------------------------------------------------------

    void memberListKeepsOrderSizesAndTimes()
    {
        const QString archive = path(QStringLiteral("list.zip"));
        // makeZip entries are name, data, DOS time and a folder flag; the "intrface/" folder entry
        // is left out of the member list, so three members remain.
        QVERIFY(TestSupport::makeZip(archive, {
                                                  {QStringLiteral("zeta.txt"), "12345", kDos1},
                                                  {QStringLiteral("intrface/"), {}, 0, true},
                                                  {QStringLiteral("intrface/goals.str"), pattern(70000, 1), kDos2},
                                                  {QStringLiteral("Alpha/Sub/x.bin"), QByteArray(), kDos1},
                                              }));
        ZipComponent zip;
        zip.setZipFileName(archive);
        QCOMPARE(zip.zipFileName(), archive);
        // Members keep archive order, not sorted order, and "/" becomes "\".
        QCOMPARE(memberPaths(zip), (QStringList{QStringLiteral("zeta.txt"), QStringLiteral("intrface\\goals.str"),
                                                QStringLiteral("Alpha\\Sub\\x.bin")}));
        QCOMPARE(zip.count(), 3);
        QCOMPARE(zip.members()[0].size, 5);
        QCOMPARE(zip.members()[1].size, 70000);
        // An empty member still counts, with size 0.
        QCOMPARE(zip.members()[2].size, 0);
        QCOMPARE(zip.members()[0].dosDateTime, kDos1);
        QCOMPARE(zip.members()[1].dosDateTime, kDos2);
        QVERIFY(zip.lastError().isEmpty());
        QVERIFY(m_messages.shown.isEmpty());
        // busy() is false outside an operation.
        QVERIFY(!zip.busy());
    }

    // Rows for names that give no archive: a name with a leading blank, a missing file, a folder
    // and an empty name.
    void noFileGivesEmptyListWithoutError_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("original row") << QStringLiteral(" Original");
        QTest::newRow("missing file") << path(QStringLiteral("nothere.zip"));
        QTest::newRow("folder") << m_tmp.path();
        QTest::newRow("empty") << QString();
    }
    // The member list is emptied when the name changes, and none of these cases counts as an error
    // or shows a message.
    void noFileGivesEmptyListWithoutError()
    {
        QFETCH(QString, name);
        ZipComponent zip;
        zip.setZipFileName(path(QStringLiteral("list.zip")));
        QVERIFY(TestSupport::makeZip(path(QStringLiteral("one.zip")), {{QStringLiteral("a.txt"), "a"}}));
        // Loading a real archive first shows that the later empty list is the result of the new
        // name, not of an initial state.
        zip.setZipFileName(path(QStringLiteral("one.zip")));
        QCOMPARE(zip.count(), 1);
        zip.setZipFileName(name);
        QCOMPARE(zip.count(), 0);
        QVERIFY(zip.lastError().isEmpty());
        QVERIFY(m_messages.shown.isEmpty());
    }

    // Rows of bytes that are no readable archive: empty, text, random, cut short and one with a
    // bad directory offset.
    void damagedArchiveIsReported_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray good;
        {
            const QString tmp = path(QStringLiteral("good-for-damage.zip"));
            QVERIFY(TestSupport::makeZip(
                tmp, {{QStringLiteral("a.txt"), pattern(5000, 3)}, {QStringLiteral("b.txt"), pattern(5000, 4)}}));
            good = TestSupport::readFile(tmp);
        }
        QTest::newRow("zero bytes") << QByteArray();
        QTest::newRow("text file") << QByteArray("This is not an archive.\r\n");
        QTest::newRow("random bytes") << noise(4096, 9);
        QTest::newRow("truncated at the end") << good.left(good.size() - 10);
        QTest::newRow("cut in half") << good.left(good.size() / 2);
        QByteArray badDirectory = good;
        // Point the end record at a central directory that is not there.
        const qsizetype eocd = badDirectory.lastIndexOf("PK\x05\x06");
        QVERIFY(eocd > 0);
        badDirectory[eocd + 16] = char(0x01);
        badDirectory[eocd + 17] = char(0x00);
        QTest::newRow("wrong directory offset") << badDirectory;
    }
    // A damaged archive gives an empty list, an error in lastError and exactly one error message
    // naming the file.
    void damagedArchiveIsReported()
    {
        QFETCH(QByteArray, bytes);
        const QString archive = path(QStringLiteral("damaged.zip"));
        QVERIFY(TestSupport::writeFile(archive, bytes));
        ZipComponent zip;
        zip.setZipFileName(archive);
        QCOMPARE(zip.count(), 0);
        QVERIFY(!zip.lastError().isEmpty());
        QCOMPARE(m_messages.shown.size(), 1);
        QVERIFY2(m_messages.shown[0].text.contains(archive), qPrintable(m_messages.shown[0].text));
        QCOMPARE(m_messages.shown[0].icon, MsgIcon::Error);

        m_messages.clear();
        // With reportErrors off the error is still kept in lastError but nothing is shown.
        zip.reportErrors = false;
        zip.setZipFileName(archive);
        QVERIFY(!zip.lastError().isEmpty());
        QVERIFY(m_messages.shown.isEmpty());
        zip.setZipFileName(QStringLiteral(" Original"));
        // Switching to a name that gives no archive clears lastError.
        QVERIFY(zip.lastError().isEmpty());
    }

    // Names as other tools write them: CP437 without the UTF-8 flag, UTF-8 with it, and
    // the Info-ZIP Unicode path field beside a plain name.
    void namesFromPython_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expected");
        // Overriding _encodeFilenameFlags stores the name in CP437 without the UTF-8 flag, so the
        // component must decode unflagged names as CP437.
        const QString cp437 = QStringLiteral("import sys, zipfile\n"
                                             "class Z(zipfile.ZipInfo):\n"
                                             "    def _encodeFilenameFlags(self):\n"
                                             "        return self.filename.encode('cp437'), self.flag_bits\n"
                                             "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                             "    z.writestr(Z('M\\u00e4rchen/\\u00dcber.txt'), b'x')\n"
                                             "    z.writestr(Z('caf\\u00e9 \\u00e7a.str'), b'y')\n");
        QTest::newRow("cp437") << cp437
                               << QStringList{QStringLiteral("M\u00e4rchen\\\u00dcber.txt"),
                                              QStringLiteral("caf\u00e9 \u00e7a.str")};
        const QString utf8 = QStringLiteral("import sys, zipfile\n"
                                            "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                            "    z.writestr('\\u0416\\u0443\\u043a/\\u65e5\\u672c.txt', b'x')\n"
                                            "    z.writestr('plain.txt', b'y')\n");
        QTest::newRow("utf-8 flagged") << utf8
                                       << QStringList{QStringLiteral("\u0416\u0443\u043a\\\u65e5\u672c.txt"),
                                                      QStringLiteral("plain.txt")};
        // The plain name "_.txt" carries an extra field 0x7075 with version 1, the CRC32 of the
        // plain name and the UTF-8 name; the size 5 + len(u) covers the version byte, the CRC and
        // the name, and the component must report the UTF-8 name.
        const QString unicodeField =
            QStringLiteral("import sys, zipfile, struct, zlib\n"
                           "class Z(zipfile.ZipInfo):\n"
                           "    def _encodeFilenameFlags(self):\n"
                           "        return b'_.txt', self.flag_bits\n"
                           "zi = Z('_.txt')\n"
                           "u = '\\u0416.txt'.encode('utf-8')\n"
                           "zi.extra = struct.pack('<HHBI', 0x7075, 5 + len(u), 1, zlib.crc32(b'_.txt')) + u\n"
                           "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                           "    z.writestr(zi, b'x')\n");
        QTest::newRow("info-zip unicode path field") << unicodeField << QStringList{QStringLiteral("\u0416.txt")};
    }
    void namesFromPython()
    {
        if (!havePrograms({QStringLiteral("python3")}))
            QSKIP("python3 is not installed");
        QFETCH(QString, script);
        QFETCH(QStringList, expected);
        const QString archive = path(QStringLiteral("names.zip"));
        QFile::remove(archive);
        QVERIFY(pythonZip(archive, script));
        ZipComponent zip;
        zip.setZipFileName(archive);
        QVERIFY2(zip.lastError().isEmpty(), qPrintable(zip.lastError()));
        QCOMPARE(memberPaths(zip), expected);
    }

    // Info-ZIP run on "." stores folder entries beside the files; they are left out, and the list
    // is sorted because the order is the tool's.
    void namesFromInfoZip()
    {
        if (!havePrograms({QStringLiteral("zip")}))
            QSKIP("Info-ZIP zip is not installed");
        const QString dir = path(QStringLiteral("infozip-src"));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/Sch\u00f6n/\u00c4rger.txt"), "text"));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/plain/readme.txt"), pattern(3000, 5)));
        const QString archive = path(QStringLiteral("infozip-names.zip"));
        QFile::remove(archive);
        const ToolResult r = runTool(QStringLiteral("zip"),
                                     {QStringLiteral("-r"), QStringLiteral("-q"), archive, QStringLiteral(".")}, dir);
        QCOMPARE(r.exitCode, 0);
        ZipComponent zip;
        zip.setZipFileName(archive);
        QStringList got = memberPaths(zip);
        got.sort();
        QCOMPARE(got, (QStringList{QStringLiteral("Sch\u00f6n\\\u00c4rger.txt"), QStringLiteral("plain\\readme.txt")}));
    }

    // --- extraction -------------------------------------------------------------

    void extractSelectsBySpecification_data()
    {
        QTest::addColumn<QStringList>("specs");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{QStringLiteral("SAVES/game0.sav"), QStringLiteral("intrface/goals.str"),
                              QStringLiteral("readme.txt"), QStringLiteral("saves/Game1.SAV"),
                              QStringLiteral("snd/deep/a.txt")};
        QTest::newRow("everything") << QStringList{QStringLiteral("*.*")} << all;
        QTest::newRow("a folder's saves, any case")
            << QStringList{QStringLiteral("SAVES\\*.sav")}
            << QStringList{QStringLiteral("SAVES/game0.sav"), QStringLiteral("saves/Game1.SAV")};
        QTest::newRow("member paths, other case and separator")
            << QStringList{QStringLiteral("INTRFACE\\GOALS.STR"), QStringLiteral("snd/deep/A.TXT")}
            << QStringList{QStringLiteral("intrface/goals.str"), QStringLiteral("snd/deep/a.txt")};
        QTest::newRow("wildcard reaches into folders")
            << QStringList{QStringLiteral("*.txt")}
            << QStringList{QStringLiteral("readme.txt"), QStringLiteral("snd/deep/a.txt")};
        QTest::newRow("question mark") << QStringList{QStringLiteral("saves\\game?.sav")}
                                       << QStringList{QStringLiteral("SAVES/game0.sav"),
                                                      QStringLiteral("saves/Game1.SAV")};
        QTest::newRow("empty list selects nothing") << QStringList{} << QStringList{};
        QTest::newRow("no such member") << QStringList{QStringLiteral("missing.txt")} << QStringList{};
    }
    void extractSelectsBySpecification()
    {
        QFETCH(QStringList, specs);
        QFETCH(QStringList, expected);
        const QString archive = path(QStringLiteral("select.zip"));
        // SAVES/game0.sav comes before saves/Game1.SAV in the archive, so SAVES is made first and
        // saves then resolves into it.
        QVERIFY(TestSupport::makeZip(archive, {
                                                  {QStringLiteral("intrface/goals.str"), "goals"},
                                                  {QStringLiteral("SAVES/game0.sav"), "s0"},
                                                  {QStringLiteral("saves/Game1.SAV"), "s1"},
                                                  {QStringLiteral("readme.txt"), "readme"},
                                                  {QStringLiteral("snd/deep/a.txt"), pattern(100000, 7)},
                                              }));
        QTemporaryDir out;
        ZipComponent zip;
        zip.setZipFileName(archive);
        zip.FSpecArgs = specs;
        zip.ExtrBaseDir = out.path() + QLatin1Char('/');
        // Extract returns the number of files written.
        QCOMPARE(zip.Extract(), expected.size());
        QVERIFY2(zip.lastError().isEmpty(), qPrintable(zip.lastError()));
        // Folders are resolved without regard to case: SAVES and saves are one folder.
        QStringList got = filesBelow(out.path());
        QStringList want;
        // Both save folders' files are expected under SAVES, the spelling made first.
        for (QString e : expected)
            want << e.replace(QLatin1String("saves/"), QLatin1String("SAVES/"));
        want.sort();
        QCOMPARE(got, want);
        // Content is checked for the large deflated member, so data passing through the decoder is
        // compared byte for byte.
        if (expected.contains(QStringLiteral("snd/deep/a.txt")))
            QCOMPARE(TestSupport::readFile(out.filePath(QStringLiteral("snd/deep/a.txt"))), pattern(100000, 7));
        QVERIFY(m_messages.shown.isEmpty());
    }

    // An existing INTRFACE/GOALS.STR takes the member intrface/goals.str in place and keeps its
    // spelling, and the new folder miss20 is made inside the existing INTRFACE.
    void extractUsesExistingFoldersAndFilesOfOtherCase()
    {
        const QString archive = path(QStringLiteral("case.zip"));
        QVERIFY(TestSupport::makeZip(archive, {{QStringLiteral("intrface/goals.str"), "new goals", kDos1},
                                               {QStringLiteral("intrface/miss20/new.str"), "x", kDos1}}));
        QTemporaryDir out;
        QVERIFY(TestSupport::writeFile(out.filePath(QStringLiteral("INTRFACE/GOALS.STR")), "old goals"));
        ZipComponent zip;
        zip.setZipFileName(archive);
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = out.path(); // without a trailing separator
        // A base folder without a trailing separator works like one with it.
        QCOMPARE(zip.Extract(), 2);
        QCOMPARE(filesBelow(out.path()),
                 (QStringList{QStringLiteral("INTRFACE/GOALS.STR"), QStringLiteral("INTRFACE/miss20/new.str")}));
        QCOMPARE(TestSupport::readFile(out.filePath(QStringLiteral("INTRFACE/GOALS.STR"))), QByteArray("new goals"));
    }

    void extractOptions()
    {
        const QString archive = path(QStringLiteral("options.zip"));
        QVERIFY(TestSupport::makeZip(archive,
                                     {{QStringLiteral("a/one.txt"), "one"}, {QStringLiteral("b/two.txt"), "two"}}));
        QTemporaryDir out;
        ZipComponent zip;
        zip.setZipFileName(archive);
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = out.path();
        // ExtrOverWrite without ExtrDirNames drops folder names, so both files land directly in
        // the base folder.
        zip.ExtrOptions = ZipComponent::ExtrOverWrite; // no folder names
        QCOMPARE(zip.Extract(), 2);
        QCOMPARE(filesBelow(out.path()), (QStringList{QStringLiteral("one.txt"), QStringLiteral("two.txt")}));

        QVERIFY(TestSupport::writeFile(out.filePath(QStringLiteral("a/one.txt")), "mine"));
        zip.ExtrOptions = ZipComponent::ExtrDirNames; // existing files stay
        QCOMPARE(zip.Extract(), 1);
        QCOMPARE(TestSupport::readFile(out.filePath(QStringLiteral("a/one.txt"))), QByteArray("mine"));
        QCOMPARE(TestSupport::readFile(out.filePath(QStringLiteral("b/two.txt"))), QByteArray("two"));
    }

    // "./" parts and doubled separators collapse into plain folders, and a 244-byte name part is
    // still allowed.
    void extractOddButSafePaths()
    {
        const QByteArray longName = QByteArray(240, 'n') + ".txt";
        const QString archive = path(QStringLiteral("odd.zip"));
        QVERIFY(makeRawZip(archive, {{QByteArray("./dot/./one.txt"), QByteArray("1")},
                                     {QByteArray("two//three.txt"), QByteArray("3")},
                                     {QByteArray("deep/") + longName, QByteArray("long")}}));
        QTemporaryDir out;
        ZipComponent zip;
        zip.setZipFileName(archive);
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = out.path();
        QCOMPARE(zip.Extract(), 3);
        QVERIFY2(zip.lastError().isEmpty(), qPrintable(zip.lastError()));
        QCOMPARE(filesBelow(out.path()), (QStringList{QStringLiteral("deep/") + QString::fromLatin1(longName),
                                                      QStringLiteral("dot/one.txt"), QStringLiteral("two/three.txt")}));
    }

    void extractKeepsDateTimesAndCreatesBase()
    {
        const QString archive = path(QStringLiteral("times.zip"));
        QVERIFY(TestSupport::makeZip(
            archive, {{QStringLiteral("SAVES/game0.sav"), "s0", kDos1}, {QStringLiteral("old.txt"), "s1", kDos2}}));
        QTemporaryDir out;
        // Neither folder of base exists; Extract makes the whole chain.
        const QString base = out.filePath(QStringLiteral("new/deeper"));
        ZipComponent zip;
        zip.setZipFileName(archive);
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = base;
        QCOMPARE(zip.Extract(), 2);
        // Each file's time is set from its member's DOS stamp, so FileAccess reads back the same
        // number.
        QCOMPARE(FileAccess::dosDateTime(base + QStringLiteral("/SAVES/game0.sav")), qint64(kDos1));
        QCOMPARE(FileAccess::dosDateTime(base + QStringLiteral("/old.txt")), qint64(kDos2));
        // The member list gives the same values, so a later comparison of file and entry holds.
        QCOMPARE(zip.members()[0].dosDateTime, kDos1);
    }

    // One TotalSize event with the sum of all selected sizes comes first, then a NewFile per
    // member by its "\" name, with ProgressUpdate sizes adding up to the same sum; every event
    // arrives while busy() is true.
    void extractProgressAndBusy()
    {
        const QString archive = path(QStringLiteral("progress.zip"));
        QVERIFY(TestSupport::makeZip(archive, {{QStringLiteral("intrface/goals.str"), pattern(600000, 1)},
                                               {QStringLiteral("empty.txt"), QByteArray()},
                                               {QStringLiteral("b.bin"), noise(300000, 2)}}));
        QTemporaryDir out;
        ZipComponent zip;
        QList<ProgressEvent> events;
        zip.setZipFileName(archive);
        recordProgress(zip, events);
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = out.path();
        QCOMPARE(zip.Extract(), 3);
        QVERIFY(!zip.busy());
        QVERIFY(!events.isEmpty());
        QCOMPARE(events[0].kind, int(ZipComponent::TotalSize));
        // 600000 + 0 + 300000 members give 900000.
        QCOMPARE(events[0].size, 900000);
        QStringList begun;
        qint64 bytes = 0;
        int totals = 0;
        for (const ProgressEvent &e : events) {
            QVERIFY(e.busy);
            if (e.kind == ZipComponent::NewFile)
                begun << e.name;
            else if (e.kind == ZipComponent::ProgressUpdate)
                bytes += e.size;
            else if (e.kind == ZipComponent::TotalSize)
                ++totals;
        }
        QCOMPARE(totals, 1);
        QCOMPARE(begun, (QStringList{QStringLiteral("intrface\\goals.str"), QStringLiteral("empty.txt"),
                                     QStringLiteral("b.bin")}));
        QCOMPARE(bytes, 900000);
        // Large members report in several steps, so a progress bar moves during them.
        int goalSteps = 0;
        for (const ProgressEvent &e : events)
            goalSteps += e.kind == ZipComponent::ProgressUpdate && e.name == QLatin1String("intrface\\goals.str");
        QVERIFY(goalSteps >= 2);
    }

    // From inside a progress callback, Extract, ExtractToMemory and setZipFileName are refused:
    // Extract returns 0 with an error, the memory read is empty and the archive name stays, while
    // the outer call still writes both files.
    void operationsRefusedWhileBusy()
    {
        const QString archive = path(QStringLiteral("reenter.zip"));
        QVERIFY(TestSupport::makeZip(archive, {{QStringLiteral("a.txt"), "a"}, {QStringLiteral("b.txt"), "b"}}));
        QTemporaryDir out;
        ZipComponent zip;
        zip.setZipFileName(archive);
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = out.path();
        int inner = -1;
        QByteArray innerBytes = "unset";
        QString innerError;
        zip.OnProgress = [&](int kind, qint64, const QString &) {
            if (kind != ZipComponent::TotalSize)
                return;
            inner = zip.Extract();
            innerError = zip.lastError();
            innerBytes = zip.ExtractToMemory(QStringLiteral("a.txt"));
            zip.setZipFileName(path(QStringLiteral("list.zip")));
        };
        QCOMPARE(zip.Extract(), 2);
        QCOMPARE(inner, 0);
        QVERIFY(!innerError.isEmpty());
        QVERIFY(innerBytes.isEmpty());
        QCOMPARE(zip.zipFileName(), archive);
        QCOMPARE(zip.count(), 2);
    }

    // Archives as Info-ZIP and Python write them: every method libzip reads, zip64, data
    // descriptors, read back member by member.
    void extractArchivesOfOtherTools_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("script");
        const QString py =
            QStringLiteral("import sys, zipfile, random, io\n"
                           "random.seed(5)\n"
                           "table = bytes(b'abcdefgh \\n'[i % 10] for i in range(256))\n"
                           "text = random.randbytes(300000).translate(table)\n"
                           "noise = random.randbytes(200000)\n"
                           "names = {'intrface/goals.str': text, 'obj/noise.bin': noise, 'empty.txt': b'',\n"
                           "         'M\\u00e4rchen/\\u00fcber.txt': b'umlaut'}\n");
        const QString write = QStringLiteral("with zipfile.ZipFile(sys.argv[1], 'w', METHOD) as z:\n"
                                             "    for n, d in names.items():\n"
                                             "        z.writestr(n, d)\n");
        QTest::newRow("python stored") << QStringLiteral("python3")
                                       << py + QString(write).replace(QLatin1String("METHOD"),
                                                                      QLatin1String("zipfile.ZIP_STORED"));
        QTest::newRow("python deflated") << QStringLiteral("python3")
                                         << py + QString(write).replace(QLatin1String("METHOD"),
                                                                        QLatin1String("zipfile.ZIP_DEFLATED"));
        QTest::newRow("python bzip2") << QStringLiteral("python3")
                                      << py + QString(write).replace(QLatin1String("METHOD"),
                                                                     QLatin1String("zipfile.ZIP_BZIP2"));
        QTest::newRow("python zip64") << QStringLiteral("python3")
                                      << py + QStringLiteral(
                                                  "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                                  "    for n, d in names.items():\n"
                                                  "        with z.open(n, 'w', force_zip64=True) as f:\n"
                                                  "            f.write(d)\n");
        // A stream that says it cannot seek makes zipfile write sizes and CRC in data descriptors
        // after each member.
        QTest::newRow("python data descriptors")
            << QStringLiteral("python3")
            << py + QStringLiteral("class Stream(io.RawIOBase):\n"
                                   "    def __init__(self, f): self.f = f\n"
                                   "    def writable(self): return True\n"
                                   "    def seekable(self): return False\n"
                                   "    def write(self, b): return self.f.write(b)\n"
                                   "with open(sys.argv[1], 'wb') as raw:\n"
                                   "    with zipfile.ZipFile(Stream(raw), 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                   "        for n, d in names.items():\n"
                                   "            with z.open(n, 'w') as f:\n"
                                   "                f.write(d)\n");
        QTest::newRow("info-zip deflated") << QStringLiteral("zip") << QStringLiteral("-r -q -9");
        QTest::newRow("info-zip stored") << QStringLiteral("zip") << QStringLiteral("-r -q -0");
        QTest::newRow("info-zip zip64") << QStringLiteral("zip") << QStringLiteral("-r -q -fz");
        QTest::newRow("info-zip bzip2") << QStringLiteral("zip") << QStringLiteral("-r -q -Z bzip2");
        // "streamed" is no option list but a marker that picks the pipe case below.
        QTest::newRow("info-zip streamed") << QStringLiteral("zip") << QStringLiteral("streamed");
    }
    void extractArchivesOfOtherTools()
    {
        QFETCH(QString, program);
        QFETCH(QString, script);
        if (!havePrograms({program}))
            QSKIP("the archiving tool is not installed");
        const QString archive = path(QStringLiteral("other.zip"));
        QFile::remove(archive);
        if (program == QLatin1String("python3")) {
            QVERIFY(pythonZip(archive, script));
            // Python's own reading of the archive must list all four members before the component
            // is tried, so a bad archive is blamed on the writer.
            const ToolResult r = runTool(QStringLiteral("python3"),
                                         {QStringLiteral("-c"),
                                          QStringLiteral("import sys, zipfile\n"
                                                         "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                                         "    print(i.filename.encode('utf-8').hex(), i.file_size)\n"),
                                          archive});
            QCOMPARE(r.exitCode, 0);
            QCOMPARE(r.output.count('\n'), 4);
        } else {
            QTemporaryDir src;
            QVERIFY(TestSupport::writeFile(src.filePath(QStringLiteral("intrface/goals.str")), pattern(300000, 11)));
            QVERIFY(TestSupport::writeFile(src.filePath(QStringLiteral("obj/noise.bin")), noise(200000, 12)));
            QVERIFY(TestSupport::writeFile(src.filePath(QStringLiteral("empty.txt")), QByteArray()));
            QVERIFY(TestSupport::writeFile(src.filePath(QStringLiteral("M\u00e4rchen/\u00fcber.txt")), "umlaut"));
            if (script == QLatin1String("streamed")) {
                // From a pipe zip cannot seek back, so it writes data descriptors.
                const ToolResult r = runTool(
                    QStringLiteral("sh"),
                    {QStringLiteral("-c"), QStringLiteral("zip -q -r - . | cat > \"$0\""), archive}, src.path());
                QCOMPARE(r.exitCode, 0);
            } else {
                // The row's options are split on blanks, then the archive and "." follow.
                QStringList args = script.split(u' ');
                args << archive << QStringLiteral(".");
                const ToolResult r = runTool(QStringLiteral("zip"), args, src.path());
                QVERIFY2(r.exitCode == 0, r.output.constData());
            }
        }
        ZipComponent zip;
        zip.setZipFileName(archive);
        QVERIFY2(zip.lastError().isEmpty(), qPrintable(zip.lastError()));
        QStringList names = memberPaths(zip);
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("M\u00e4rchen\\\u00fcber.txt"), QStringLiteral("empty.txt"),
                                     QStringLiteral("intrface\\goals.str"), QStringLiteral("obj\\noise.bin")}));
        for (const ZipMember &m : zip.members()) {
            if (m.path == QLatin1String("intrface\\goals.str"))
                QCOMPARE(m.size, 300000);
            if (m.path == QLatin1String("obj\\noise.bin"))
                QCOMPARE(m.size, 200000);
        }
        QTemporaryDir out;
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = out.path();
        QCOMPARE(zip.Extract(), 4);
        QVERIFY2(zip.lastError().isEmpty(), qPrintable(zip.lastError()));
        QCOMPARE(QFileInfo(out.filePath(QStringLiteral("intrface/goals.str"))).size(), 300000);
        QCOMPARE(QFileInfo(out.filePath(QStringLiteral("obj/noise.bin"))).size(), 200000);
        QCOMPARE(TestSupport::readFile(out.filePath(QStringLiteral("M\u00e4rchen/\u00fcber.txt"))),
                 QByteArray("umlaut"));
        // Only the zip rows made their content from pattern and noise, so only they can be
        // compared byte for byte; the Python rows use Python's own random data.
        if (program == QLatin1String("zip")) {
            QCOMPARE(TestSupport::readFile(out.filePath(QStringLiteral("intrface/goals.str"))), pattern(300000, 11));
            QCOMPARE(TestSupport::readFile(out.filePath(QStringLiteral("obj/noise.bin"))), noise(200000, 12));
        }
        // The same bytes in memory.
        const QByteArray inMemory = zip.ExtractToMemory(QStringLiteral("obj/NOISE.bin"));
        QCOMPARE(inMemory, TestSupport::readFile(out.filePath(QStringLiteral("obj/noise.bin"))));
        QVERIFY(m_messages.shown.isEmpty());
    }

    // Each row makes an archive with one readable member and one the component cannot read, and
    // names a word the message must contain.
    void unreadableMembersAreRefused_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expect");
        QTest::newRow("lzma member")
            << QStringLiteral("python3")
            << QStringList{QStringLiteral("-c"),
                           QStringLiteral("import sys, zipfile\n"
                                          "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                          "    z.writestr('ok.txt', b'fine')\n"
                                          "    z.writestr('packed.txt', b'x' * 1000, zipfile.ZIP_LZMA)\n")}
            << QStringLiteral("not supported");
        QTest::newRow("encrypted member")
            << QStringLiteral("zip") << QStringList{QStringLiteral("-P"), QStringLiteral("secret")}
            << QStringLiteral("encrypted");
    }
    void unreadableMembersAreRefused()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, expect);
        if (!havePrograms({program}))
            QSKIP("the archiving tool is not installed");
        const QString archive = path(QStringLiteral("unreadable.zip"));
        QFile::remove(archive);
        // ok.txt is added first without a password, then packed.txt with the row's options, so
        // only packed.txt is encrypted.
        if (program == QLatin1String("zip")) {
            QTemporaryDir src;
            QVERIFY(TestSupport::writeFile(src.filePath(QStringLiteral("ok.txt")), "fine"));
            QVERIFY(TestSupport::writeFile(src.filePath(QStringLiteral("packed.txt")), QByteArray(1000, 'x')));
            QCOMPARE(
                runTool(QStringLiteral("zip"), {QStringLiteral("-q"), archive, QStringLiteral("ok.txt")}, src.path())
                    .exitCode,
                0);
            QCOMPARE(
                runTool(QStringLiteral("zip"),
                        QStringList{QStringLiteral("-q")} + args + QStringList{archive, QStringLiteral("packed.txt")},
                        src.path())
                    .exitCode,
                0);
        } else {
            QVERIFY(runTool(program, args + QStringList{archive}).exitCode == 0);
        }
        ZipComponent zip;
        zip.setZipFileName(archive);
        // Unreadable members are still listed.
        QCOMPARE(zip.count(), 2);
        QTemporaryDir out;
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = out.path();
        // The whole extraction is refused before anything is written, even ok.txt, with one
        // message naming the archive, the member and the reason.
        QCOMPARE(zip.Extract(), 0);
        QCOMPARE(filesBelow(out.path()), QStringList());
        QCOMPARE(m_messages.shown.size(), 1);
        QVERIFY2(m_messages.shown[0].text.contains(expect), qPrintable(m_messages.shown[0].text));
        QVERIFY(m_messages.shown[0].text.contains(archive));
        QVERIFY(m_messages.shown[0].text.contains(QLatin1String("packed.txt")));
        QVERIFY(zip.ExtractToMemory(QStringLiteral("packed.txt")).isEmpty());
        QVERIFY(!zip.lastError().isEmpty());
        // Reading ok.txt into memory still works: only the member asked for has to be readable.
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("ok.txt")), QByteArray("fine"));
    }

    // Member paths that would leave the base folder, or name a device, or carry control
    // characters: the whole extraction is refused and nothing at all is written.
    void unsafeMembersAreRefused_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("zip slip") << QByteArray("../x");
        QTest::newRow("zip slip deeper") << QByteArray("a/b/../../../x");
        QTest::newRow("backslash slip") << QByteArray("a\\..\\..\\x");
        QTest::newRow("absolute") << QByteArray("/etc/x");
        QTest::newRow("absolute backslash") << QByteArray("\\x");
        QTest::newRow("drive letter") << QByteArray("C:\\x");
        QTest::newRow("drive relative") << QByteArray("c:x");
        QTest::newRow("device") << QByteArray("con.txt");
        QTest::newRow("device in folder") << QByteArray("sub/AUX");
        QTest::newRow("numbered device") << QByteArray("LPT1.log");
        QTest::newRow("device with blank") << QByteArray("nul .txt");
        QTest::newRow("line feed") << QByteArray("a\nb.txt");
        QTest::newRow("carriage return") << QByteArray("strings/a\rb.str");
        QTest::newRow("tab") << QByteArray("a\tb.txt");
        QTest::newRow("escape") << QByteArray("\x1b[2Jx.txt");
    }
    void unsafeMembersAreRefused()
    {
        QFETCH(QByteArray, name);
        const QString archive = path(QStringLiteral("unsafe.zip"));
        // The unsafe member sits between two safe ones, so an empty folder afterwards shows that
        // the check runs before safe.txt is written.
        QVERIFY(makeRawZip(archive, {{QByteArray("safe.txt"), QByteArray("safe")},
                                     {name, QByteArray("evil")},
                                     {QByteArray("later.txt"), QByteArray("later")}}));
        QTemporaryDir root;
        const QString base = root.filePath(QStringLiteral("game"));
        QVERIFY(QDir().mkpath(base));
        ZipComponent zip;
        zip.setZipFileName(archive);
        QCOMPARE(zip.count(), 3);
        // unsafeMemberReason is static and gives a non-empty reason for every row's name.
        QVERIFY(!ZipComponent::unsafeMemberReason(zip.members()[1].path).isEmpty());
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = base;
        QCOMPARE(zip.Extract(), 0);
        // The root above base is listed too, so nothing written outside base goes unseen.
        QCOMPARE(filesBelow(root.path()), QStringList());
        QVERIFY(!zip.lastError().isEmpty());
        QCOMPARE(m_messages.shown.size(), 1);
        const QString text = m_messages.shown[0].text;
        QVERIFY2(text.contains(archive), qPrintable(text));
        // The message stays on one line whatever the member name holds.
        QVERIFY2(!text.contains(u'\n') && !text.contains(u'\r'), qPrintable(text));
        // The member is named, its control characters made visible.
        QString shown;
        // Characters below 0x20 appear as "\x" and two lower-case hex digits, so a line feed shows
        // as "\x0a".
        for (const QChar c : zip.members()[1].path)
            shown += c.unicode() < 0x20 ? QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'))
                                        : QString(c);
        QVERIFY2(text.contains(shown), qPrintable(text + QLatin1String(" / ") + shown));

        // Selecting only the safe members extracts them.
        zip.FSpecArgs = {QStringLiteral("safe.txt"), QStringLiteral("later.txt")};
        // Refusal covers only selected members; naming the two safe ones extracts them.
        QCOMPARE(zip.Extract(), 2);
    }

    void nulInMemberNameIsRefused()
    {
        if (!havePrograms({QStringLiteral("python3")}))
            QSKIP("python3 is not installed");
        const QString archive = path(QStringLiteral("nul.zip"));
        QFile::remove(archive);
        // The overridden _encodeFilenameFlags stores raw bytes with a NUL inside the name.
        QVERIFY(pythonZip(archive, QStringLiteral("import sys, zipfile\n"
                                                  "class Z(zipfile.ZipInfo):\n"
                                                  "    def _encodeFilenameFlags(self):\n"
                                                  "        return self.raw, self.flag_bits\n"
                                                  "zi = Z('x'); zi.raw = b'evil.txt\\x00.jpg'\n"
                                                  "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                  "    z.writestr('fine.txt', b'ok')\n"
                                                  "    z.writestr(zi, b'data')\n")));
        QTemporaryDir out;
        ZipComponent zip;
        zip.setZipFileName(archive);
        QCOMPARE(zip.count(), 2);
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = out.path();
        // The NUL does not cut the name short: the member is refused and the message still shows
        // "evil.txt".
        QCOMPARE(zip.Extract(), 0);
        QCOMPARE(filesBelow(out.path()), QStringList());
        QCOMPARE(m_messages.shown.size(), 1);
        QVERIFY(m_messages.shown[0].text.contains(QLatin1String("evil.txt")));
        zip.FSpecArgs = {QStringLiteral("fine.txt")};
        QCOMPARE(zip.Extract(), 1);
    }

    // A member lands where the file access layer's one spelling rule says, also where
    // a folder exists in two spellings: where the install plan and the removal look.
    void extractFollowsTheOneSpellingRule_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no exact spelling: the lowest")
            << QStringLiteral("Snd/door.wav") << QStringLiteral("SND/door.wav");
        QTest::newRow("exact lower case") << QStringLiteral("snd/door.wav") << QStringLiteral("snd/door.wav");
        QTest::newRow("exact upper case") << QStringLiteral("SND/door.wav") << QStringLiteral("SND/door.wav");
        QTest::newRow("file in other case") << QStringLiteral("sNd/DOOR.WAV") << QStringLiteral("SND/door.wav");
        QTest::newRow("new file") << QStringLiteral("snD/new.wav") << QStringLiteral("SND/new.wav");
        QTest::newRow("dot and doubled separators")
            << QStringLiteral("./Snd//door.wav") << QStringLiteral("SND/door.wav");
    }
    void extractFollowsTheOneSpellingRule()
    {
        QFETCH(QString, member);
        QFETCH(QString, expected);
        QTemporaryDir out;
        QVERIFY(TestSupport::writeFile(out.filePath(QStringLiteral("SND/door.wav")), "upper"));
        QVERIFY(TestSupport::writeFile(out.filePath(QStringLiteral("snd/door.wav")), "lower"));
        const QString archive = path(QStringLiteral("spelling.zip"));
        QVERIFY(makeRawZip(archive, {{member.toUtf8(), QByteArray("new")}}));
        ZipComponent zip;
        zip.setZipFileName(archive);
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = out.path();
        QCOMPARE(zip.Extract(), 1);
        QCOMPARE(TestSupport::readFile(out.filePath(expected)), QByteArray("new"));
        // FileAccess::nativePath applied to the normalised member must name the same file Extract
        // wrote, so other code that plans or removes the files looks in the same place.
        QCOMPARE(FileAccess::nativePath(out.path() + u'/' + FileAccess::normalRelativePath(member)),
                 out.filePath(expected));
        const QStringList files = filesBelow(out.path());
        // Only the new.wav row adds a file; every other row overwrites one of the two door.wav
        // files.
        QCOMPARE(files.size(), expected.endsWith(QLatin1String("new.wav")) ? 3 : 2);
        // The spelling the member did not go to keeps its old content.
        for (const QString &other : {QStringLiteral("SND/door.wav"), QStringLiteral("snd/door.wav")})
            if (other != expected)
                QCOMPARE(TestSupport::readFile(out.filePath(other)),
                         other.startsWith(u'S') ? QByteArray("upper") : QByteArray("lower"));
    }

    // Everything Extract would refuse is found by CheckExtraction before anything is
    // written, with the same text.
    void checkExtractionFindsWhatExtractRefuses_data()
    {
        using TestSupport::RawMember;
        // RawMember is name, data, and optionally method and flags; each row makes an archive with
        // one good member and one Extract must refuse, and names a word the refusal must contain.
        QTest::addColumn<QList<RawMember>>("members");
        QTest::addColumn<QString>("expect");
        const RawMember fine{"fine.txt", "fine"};
        RawMember zipCrypto{"secret.txt", "xxxxxxxxxxxxxxxx"};
        // Flag bit 0 marks a member as encrypted.
        zipCrypto.flags = 1;
        // Method 99 with an AES extra field is the AES-encrypted form.
        RawMember aes{"secret.txt", "xxxxxxxxxxxxxxxx", 99, 1};
        aes.extra = TestSupport::aesExtraField();
        QTest::newRow("ZipCrypto") << QList<RawMember>{fine, zipCrypto} << QStringLiteral("encrypted");
        QTest::newRow("AES") << QList<RawMember>{fine, aes} << QStringLiteral("encrypted");
        // These standard method numbers become rows only where the libzip in use cannot decompress
        // them, so the set of rows differs from one machine to another.
        for (const auto &[method, name] :
             {std::pair{9, "deflate64"}, std::pair{14, "lzma"}, std::pair{93, "zstd"}, std::pair{98, "ppmd"}})
            if (!zip_compression_method_supported(method, 0))
                QTest::newRow(name) << QList<RawMember>{fine, {"packed.txt", "zz", quint16(method)}}
                                    << QStringLiteral("not supported");
        // The length 13 keeps the NUL and ".jpg" in the name.
        QTest::newRow("NUL in a name") << QList<RawMember>{fine, {QByteArray("evil.txt\0.jpg", 13), "x"}}
                                       << QStringLiteral("control character");
        // "Data" as a file and "data/inner.txt" need one name as file and folder at once when case
        // is ignored.
        QTest::newRow("a file and a folder of one name")
            << QList<RawMember>{{"Data", "file"}, fine, {"data/inner.txt", "x"}} << QStringLiteral("as a file");
        // One name part of 256 characters is too long.
        QTest::newRow("name too long") << QList<RawMember>{fine, {"a/" + QByteArray(256, 'n'), "x"}}
                                       << QStringLiteral("name longer than");
        // 100 CJK characters are 300 bytes of UTF-8, too long in bytes though short in characters.
        QTest::newRow("name too long in bytes") << QList<RawMember>{fine, {QString(100, QChar(0x65e5)).toUtf8(), "x"}}
                                                << QStringLiteral("name longer than");
        QByteArray deep;
        // 25 parts of 200 bytes plus separators give 5025 bytes before "x.txt", past the path
        // limit.
        for (int i = 0; i < 25; ++i)
            deep += QByteArray(200, char('a' + i % 26)) + '/';
        QTest::newRow("path too long") << QList<RawMember>{fine, {deep + "x.txt", "x"}}
                                       << QStringLiteral("path longer than");
        QTest::newRow("refused by the caller's rule")
            << QList<RawMember>{fine, {"./Refused.TXT", "x"}} << QStringLiteral("the caller says no");
    }
    void checkExtractionFindsWhatExtractRefuses()
    {
        QFETCH(QList<TestSupport::RawMember>, members);
        QFETCH(QString, expect);
        const QString archive = path(QStringLiteral("refused.zip"));
        QVERIFY(TestSupport::makeRawZip(archive, members));
        QTemporaryDir out;
        ZipComponent zip;
        // MemberPolicy lets the caller refuse members by its own rule; "./Refused.TXT" normalises
        // and keys to "refused.txt" and gets the caller's reason.
        zip.MemberPolicy = [](const QString &member) {
            return FileAccess::nameKey(FileAccess::normalRelativePath(member)) == QStringLiteral("refused.txt")
                       ? QStringLiteral("the caller says no")
                       : QString();
        };
        zip.setZipFileName(archive);
        QCOMPARE(zip.count(), members.size());
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = out.path();
        // CheckExtraction returns the refusal text without showing it or writing anything.
        const QString problem = zip.CheckExtraction();
        QVERIFY2(problem.contains(expect), qPrintable(problem));
        QVERIFY(problem.contains(archive));
        QVERIFY(m_messages.shown.isEmpty()); // asking shows nothing
        QCOMPARE(zip.Extract(), 0);
        // Extract then fails with exactly that text.
        QCOMPARE(zip.lastError(), problem);
        QCOMPARE(filesBelow(out.path()), QStringList());
        // Without the bad member, the same archive would extract.
        zip.FSpecArgs = {QStringLiteral("fine.txt")};
        // With the bad member not selected, the check returns an empty string.
        QCOMPARE(zip.CheckExtraction(), QString());
    }

    // A member that fails half-way leaves the file it would have replaced as it was, and
    // no temporary file behind.
    void failedMemberLeavesOldFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("crc error") << QStringLiteral("crc");
        QTest::newRow("more data than recorded") << QStringLiteral("bomb");
        QTest::newRow("write fails") << QStringLiteral("fault");
        QTest::newRow("file size limit") << QStringLiteral("limit");
    }
    void failedMemberLeavesOldFile()
    {
        QFETCH(QString, how);
        const QString archive = path(QStringLiteral("failing.zip"));
        const QByteArray data = pattern(2 * 1024 * 1024, 21);
        // The failing member is stored for the crc row, so a changed byte corrupts data rather
        // than the deflate stream, and deflated for the others.
        QVERIFY(TestSupport::makeZip(
            archive, {{QStringLiteral("first.txt"), "first"}, {QStringLiteral("intrface/goals.str"), data, kDos1}},
            how == QLatin1String("crc") ? 0 : 8));
        QByteArray bytes = TestSupport::readFile(archive);
        // A local header is 30 bytes before its name and a central directory entry 46, so these
        // are the two header offsets.
        const qsizetype local = bytes.indexOf("intrface/goals.str") - 30;
        const qsizetype central = bytes.lastIndexOf("intrface/goals.str") - 46;
        QVERIFY(local > 0 && central > local);
        if (how == QLatin1String("crc")) {
            // Data begins after the 30-byte header and the 18-byte name when the local header has
            // no extra field; flipping bits 1000 bytes in leaves the sizes right and the CRC
            // wrong.
            bytes[local + 30 + 18 + 1000] = char(bytes[local + 30 + 18 + 1000] ^ 0x55);
        } else if (how == QLatin1String("bomb")) {
            const uchar small[4] = {0x00, 0x10, 0x00, 0x00}; // 4096 bytes recorded
            for (int i = 0; i < 4; ++i) {
                // The uncompressed size sits at byte 22 of the local header and byte 24 of the
                // central entry; both now record far less than the 2 MiB the stream holds, so the
                // reader must stop at the recorded size.
                bytes[local + 22 + i] = char(small[i]);
                bytes[central + 24 + i] = char(small[i]);
            }
        }
        QVERIFY(TestSupport::writeFile(archive, bytes));

        QTemporaryDir out;
        QVERIFY(TestSupport::writeFile(out.filePath(QStringLiteral("intrface/goals.str")), "old goals"));
        ZipComponent zip;
        zip.setZipFileName(archive);
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = out.path();
        int written = -1;
        if (how == QLatin1String("fault")) {
            // Every FileAccess write to a path ending in goals.str fails, like a full disk, until
            // the injector is removed.
            FileAccess::setFaultInjector([](const QString &p) { return p.endsWith(QLatin1String("goals.str")); });
            written = zip.Extract();
            FileAccess::setFaultInjector(nullptr);
        } else if (how == QLatin1String("limit")) {
            // 512 KiB is far below the 2 MiB member, so its write fails part way.
            written = extractUnderFileSizeLimit(zip, 512 * 1024);
        } else {
            written = zip.Extract();
        }
        // first.txt is written before the failure and counts; goals.str keeps its old content and
        // no temporary file is left beside it.
        QCOMPARE(written, 1);
        QVERIFY(!zip.lastError().isEmpty());
        QCOMPARE(m_messages.shown.size(), 1);
        QVERIFY(m_messages.shown[0].text.contains(archive) ||
                m_messages.shown[0].text.contains(QLatin1String("goals.str")));
        QCOMPARE(TestSupport::readFile(out.filePath(QStringLiteral("intrface/goals.str"))), QByteArray("old goals"));
        QCOMPARE(filesBelow(out.path()),
                 (QStringList{QStringLiteral("first.txt"), QStringLiteral("intrface/goals.str")}));
        if (how == QLatin1String("bomb")) {
            m_messages.clear();
            // Reading the member into memory also stops at the recorded size and says so in
            // lastError.
            QVERIFY(zip.ExtractToMemory(QStringLiteral("intrface/goals.str")).isEmpty());
            QVERIFY(zip.lastError().contains(QLatin1String("recorded")));
        }
    }

    // A symbolic link where a member lands is replaced by the member's file; what it
    // points to, which may lie outside the target folder, stays as it was.
    void extractReplacesALinkInsteadOfWritingThroughIt()
    {
        QTemporaryDir root;
        const QString outside = root.filePath(QStringLiteral("outside.txt"));
        QVERIFY(TestSupport::writeFile(outside, "not the game's"));
        const QString base = root.filePath(QStringLiteral("game"));
        QVERIFY(QDir().mkpath(base + QStringLiteral("/intrface")));
        QVERIFY(QFile::link(outside, base + QStringLiteral("/intrface/goals.str")));
        const QString archive = path(QStringLiteral("link.zip"));
        QVERIFY(TestSupport::makeZip(archive, {{QStringLiteral("intrface/goals.str"), "the mission's goals"}}));
        ZipComponent zip;
        zip.setZipFileName(archive);
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrBaseDir = base;
        // The member replaces the link itself, so the file it pointed to, outside base, stays as
        // it was.
        QCOMPARE(zip.Extract(), 1);
        QCOMPARE(TestSupport::readFile(outside), QByteArray("not the game's"));
        const QFileInfo landed(base + QStringLiteral("/intrface/goals.str"));
        QVERIFY(!landed.isSymLink());
        QCOMPARE(TestSupport::readFile(landed.filePath()), QByteArray("the mission's goals"));
    }

    // --- extraction into memory ---------------------------------------------------

    // The archive stays open after its member list was read; a file replaced behind the
    // component's back must be read afresh, never through the stale directory.
    void extractToMemoryAfterArchiveReplaced()
    {
        const QString archive = path(QStringLiteral("replaced.zip"));
        QVERIFY(TestSupport::makeZip(
            archive, {{QStringLiteral("notes.txt"), "first version"}, {QStringLiteral("a/b.txt"), "b"}}));
        ZipComponent zip;
        zip.setZipFileName(archive);
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("notes.txt")), QByteArray("first version"));
        // The new archive has other members in another order; reading notes.txt must find its new
        // place and content.
        QVERIFY(TestSupport::makeZip(
            archive, {{QStringLiteral("other.txt"), "x"}, {QStringLiteral("notes.txt"), "second, longer version"}}));
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("notes.txt")), QByteArray("second, longer version"));
        // a/b.txt is not in the new archive, so nothing comes back.
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("A\\B.txt")), QByteArray());
        QVERIFY(QFile::remove(archive));
        // Once the file is gone the read fails with an error.
        QVERIFY(zip.ExtractToMemory(QStringLiteral("notes.txt")).isEmpty());
        QVERIFY(!zip.lastError().isEmpty());
        m_messages.clear();
    }

    void extractToMemory()
    {
        const QString archive = path(QStringLiteral("memory.zip"));
        const QByteArray big = pattern(700000, 31);
        QVERIFY(TestSupport::makeZip(archive, {{QStringLiteral("Readme.TXT"), "readme"},
                                               {QStringLiteral("readme.txt"), "lower"},
                                               {QStringLiteral("intrface/miss20/goals.str"), big},
                                               {QStringLiteral("empty.txt"), QByteArray()}}));
        ZipComponent zip;
        QList<ProgressEvent> events;
        zip.setZipFileName(archive);
        recordProgress(zip, events);
        // An exact-case match wins over other spellings of the same name.
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("readme.txt")), QByteArray("lower"));
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("Readme.TXT")), QByteArray("readme"));
        // With no exact match the first member of any case in archive order is taken.
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("README.txt")), QByteArray("readme")); // first of any case
        events.clear();
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("INTRFACE/miss20\\goals.str")), big);
        // Memory reads report progress as Extract does: the total first, then NewFile for the
        // member, then updates adding up to its size.
        QCOMPARE(events.first().kind, int(ZipComponent::TotalSize));
        QCOMPARE(events.first().size, big.size());
        qint64 bytes = 0;
        for (const ProgressEvent &e : events) {
            QVERIFY(e.busy);
            bytes += e.kind == ZipComponent::ProgressUpdate ? e.size : 0;
        }
        QCOMPARE(bytes, big.size());
        QVERIFY(events[1].kind == ZipComponent::NewFile &&
                events[1].name == QLatin1String("intrface\\miss20\\goals.str"));
        // An empty member gives an empty result without an error, unlike a missing one.
        QVERIFY(zip.ExtractToMemory(QStringLiteral("empty.txt")).isEmpty());
        QVERIFY(zip.lastError().isEmpty());
        QVERIFY(m_messages.shown.isEmpty());

        QVERIFY(zip.ExtractToMemory(QStringLiteral("nothere.txt")).isEmpty());
        QVERIFY(zip.lastError().contains(QLatin1String("nothere.txt")));

        m_messages.clear();
        // Members larger than maxMemoryMember are refused with a message giving the size; 700000
        // is over 500000, while the small readme still reads.
        zip.maxMemoryMember = 500000;
        QVERIFY(zip.ExtractToMemory(QStringLiteral("intrface\\miss20\\goals.str")).isEmpty());
        QCOMPARE(m_messages.shown.size(), 1);
        QVERIFY(m_messages.shown[0].text.contains(QLatin1String("700000")));
        QVERIFY(m_messages.shown[0].text.contains(archive));
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("readme.txt")), QByteArray("lower"));

        // With no archive loaded a memory read fails with an error.
        zip.setZipFileName(QStringLiteral(" Original"));
        QVERIFY(zip.ExtractToMemory(QStringLiteral("readme.txt")).isEmpty());
        QVERIFY(!zip.lastError().isEmpty());
    }

    // --- adding -------------------------------------------------------------------

    // What the backup of installation does: relative paths from the game folder, folder
    // names kept as the caller wrote them, sources moved into the archive.
    void addKeepsFolderNamesAndTimes()
    {
        QTemporaryDir game;
        const QByteArray goals = pattern(400000, 41);
        const QByteArray music = noise(300000, 42);
        QVERIFY(TestSupport::writeFile(game.filePath(QStringLiteral("INTRFACE/goals.str")), goals));
        QVERIFY(TestSupport::writeFile(game.filePath(QStringLiteral("strings/missflag.str")), "flags"));
        QVERIFY(TestSupport::writeFile(game.filePath(QStringLiteral("SND/Music.wav")), music));
        QVERIFY(TestSupport::writeFile(game.filePath(QStringLiteral("M\u00e4rchen/\u00fcber.txt")), "umlaut"));
        QVERIFY(FileAccess::setDosDateTime(game.filePath(QStringLiteral("INTRFACE/goals.str")), kDos1));
        QVERIFY(FileAccess::setDosDateTime(game.filePath(QStringLiteral("strings/missflag.str")), kDos2));
        QVERIFY(FileAccess::setDosDateTime(game.filePath(QStringLiteral("SND/Music.wav")), kDos1));
        QVERIFY(FileAccess::setDosDateTime(game.filePath(QStringLiteral("M\u00e4rchen/\u00fcber.txt")), kDos2));

        const QString before = FileAccess::currentDir();
        // The current folder becomes the game folder so that the relative names in FSpecArgs
        // resolve there.
        QVERIFY(FileAccess::setCurrentDir(game.path()));
        ZipComponent zip;
        QList<ProgressEvent> events;
        recordProgress(zip, events);
        const QString archive = game.filePath(QStringLiteral("mossbarrow_backup.zip"));
        zip.setZipFileName(archive);
        // The names differ in case from the files on disk (INTRFACE, SND), and "missing\file.txt"
        // does not exist and is skipped without an error.
        zip.FSpecArgs = {QStringLiteral("intrface\\goals.str"), QStringLiteral("strings\\missflag.str"),
                         QStringLiteral("snd\\music.wav"), QStringLiteral("M\u00e4rchen\\\u00fcber.txt"),
                         QStringLiteral("missing\\file.txt")};
        // AddDirNames stores each relative path as written, and AddMove deletes each source once
        // its data is in the archive.
        zip.AddOptions = ZipComponent::AddDirNames | ZipComponent::AddMove;
        zip.AddCompLevel = 5;
        const int stored = zip.Add();
        // The previous current folder is put back before any check can end the test early.
        FileAccess::setCurrentDir(before);
        QCOMPARE(stored, 4);
        QVERIFY2(zip.lastError().isEmpty(), qPrintable(zip.lastError()));
        QVERIFY(m_messages.shown.isEmpty());

        // The member list is read afresh: paths as the caller wrote them, with "\".
        QCOMPARE(memberPaths(zip),
                 (QStringList{QStringLiteral("intrface\\goals.str"), QStringLiteral("strings\\missflag.str"),
                              QStringLiteral("snd\\music.wav"), QStringLiteral("M\u00e4rchen\\\u00fcber.txt")}));
        QCOMPARE(zip.members()[0].dosDateTime, kDos1);
        QCOMPARE(zip.members()[1].dosDateTime, kDos2);
        QCOMPARE(zip.members()[0].size, goals.size());
        // The sources are gone, the archive and the folders stay.
        QCOMPARE(filesBelow(game.path()), QStringList{QStringLiteral("mossbarrow_backup.zip")});

        // Progress: the total once, each member by its stored name, every byte.
        QCOMPARE(events.first().kind, int(ZipComponent::TotalSize));
        // goals, "flags" (5 bytes), music and "umlaut" (6 bytes).
        const qint64 total = goals.size() + 5 + music.size() + 6;
        QCOMPARE(events.first().size, total);
        QStringList begun;
        qint64 bytes = 0;
        for (const ProgressEvent &e : events) {
            QVERIFY(e.busy);
            if (e.kind == ZipComponent::NewFile)
                begun << e.name;
            if (e.kind == ZipComponent::ProgressUpdate)
                bytes += e.size;
        }
        // NewFile events come in the same order and spelling as the stored members.
        QCOMPARE(begun, memberPaths(zip));
        QCOMPARE(bytes, total);

        // Other tools read it: Info-ZIP tests it and restores folders and times.
        if (havePrograms({QStringLiteral("unzip")})) {
            const ToolResult t = runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
            QVERIFY2(t.exitCode == 0, t.output.constData());
            QVERIFY(t.output.contains("No errors detected"));
            QTemporaryDir out;
            QCOMPARE(runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d"), out.path()})
                         .exitCode,
                     0);
            QCOMPARE(TestSupport::readFile(out.filePath(QStringLiteral("intrface/goals.str"))), goals);
            QCOMPARE(TestSupport::readFile(out.filePath(QStringLiteral("snd/music.wav"))), music);
            QCOMPARE(TestSupport::readFile(out.filePath(QStringLiteral("M\u00e4rchen/\u00fcber.txt"))),
                     QByteArray("umlaut"));
            QCOMPARE(FileAccess::dosDateTime(out.filePath(QStringLiteral("intrface/goals.str"))), qint64(kDos1));
            QCOMPARE(FileAccess::dosDateTime(out.filePath(QStringLiteral("strings/missflag.str"))), qint64(kDos2));
        }
        if (havePrograms({QStringLiteral("python3")})) {
            const ToolResult r =
                runTool(QStringLiteral("python3"),
                        {QStringLiteral("-c"),
                         QStringLiteral(
                             "import sys, zipfile\n"
                             "z = zipfile.ZipFile(sys.argv[1])\n"
                             "assert z.testzip() is None\n"
                             "for i in z.infolist():\n"
                             "    print(i.filename, '%04d-%02d-%02d %02d:%02d:%02d' % i.date_time, i.compress_type)\n"),
                         archive});
            QCOMPARE(r.exitCode, 0);
            // Python reports names with "/", so the archive stores "/" between folders while the
            // component shows "\"; method 8 is deflate.
            QCOMPARE(QString::fromUtf8(r.output).split(u'\n', Qt::SkipEmptyParts),
                     (QStringList{QStringLiteral("intrface/goals.str 2021-03-15 12:34:56 8"),
                                  QStringLiteral("strings/missflag.str 1999-12-31 23:58:00 8"),
                                  QStringLiteral("snd/music.wav 2021-03-15 12:34:56 8"),
                                  QStringLiteral("M\u00e4rchen/\u00fcber.txt 1999-12-31 23:58:00 8")}));
        }
    }

    // What storing the saves does: a wildcard in an absolute path, bare names, and an
    // archive that grows: new names added, existing ones replaced.
    void addBareNamesAndReplaceEntries()
    {
        QTemporaryDir game;
        QVERIFY(TestSupport::writeFile(game.filePath(QStringLiteral("SAVES/game0.sav")), "first save"));
        QVERIFY(TestSupport::writeFile(game.filePath(QStringLiteral("SAVES/game1.sav")), "second save"));
        QVERIFY(TestSupport::writeFile(game.filePath(QStringLiteral("SAVES/notes.txt")), "not a save"));
        QVERIFY(FileAccess::setDosDateTime(game.filePath(QStringLiteral("SAVES/game1.sav")), kDos2));
        const QString archive = game.filePath(QStringLiteral("allsaves/Original_saves.zip"));
        ZipComponent zip;
        zip.setZipFileName(archive);
        // An absolute spec with a wildcard and mixed separators; without AddDirNames each member
        // gets only the file's bare name, and the archive's folder allsaves is made as needed.
        zip.FSpecArgs = {game.path() + QStringLiteral("/SAVES\\*.sav")};
        zip.AddOptions = ZipComponent::AddMove;
        QCOMPARE(zip.Add(), 2);
        QCOMPARE(memberPaths(zip), (QStringList{QStringLiteral("game0.sav"), QStringLiteral("game1.sav")}));
        QCOMPARE(filesBelow(game.path()),
                 (QStringList{QStringLiteral("SAVES/notes.txt"), QStringLiteral("allsaves/Original_saves.zip")}));

        QVERIFY(TestSupport::writeFile(game.filePath(QStringLiteral("SAVES/GAME0.SAV")), "replaced save"));
        QVERIFY(TestSupport::writeFile(game.filePath(QStringLiteral("SAVES/game2.sav")), "third save"));
        // GAME0.SAV replaces game0.sav without regard to case and takes the new spelling, keeping
        // its place in the list; game2.sav is appended and notes.txt never matched.
        QCOMPARE(zip.Add(), 2);
        QCOMPARE(memberPaths(zip),
                 (QStringList{QStringLiteral("GAME0.SAV"), QStringLiteral("game1.sav"), QStringLiteral("game2.sav")}));
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("game0.sav")), QByteArray("replaced save"));
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("game1.sav")), QByteArray("second save"));
        // game1.sav was not added again, so its entry keeps its old stamp.
        QCOMPARE(zip.members()[1].dosDateTime, kDos2);
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("game2.sav")), QByteArray("third save"));
        if (havePrograms({QStringLiteral("unzip")}))
            QCOMPARE(runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}).exitCode, 0);
    }

    // Rows where nothing matches: an empty list, a pattern with no match, a missing file and a
    // bare folder name, which Add does not store.
    void addNothingStoresNothing_data()
    {
        QTest::addColumn<QStringList>("specs");
        QTest::newRow("empty list") << QStringList{};
        QTest::newRow("no match") << QStringList{QStringLiteral("SAVES\\*.sav")};
        QTest::newRow("missing file") << QStringList{QStringLiteral("nothere.txt")};
        QTest::newRow("a folder") << QStringList{QStringLiteral("SAVES")};
    }
    void addNothingStoresNothing()
    {
        QFETCH(QStringList, specs);
        QTemporaryDir game;
        QVERIFY(QDir().mkpath(game.filePath(QStringLiteral("SAVES"))));
        const QString before = FileAccess::currentDir();
        QVERIFY(FileAccess::setCurrentDir(game.path()));
        ZipComponent zip;
        zip.setZipFileName(game.filePath(QStringLiteral("saves.zip")));
        zip.FSpecArgs = specs;
        zip.AddOptions = ZipComponent::AddMove;
        const int stored = zip.Add();
        FileAccess::setCurrentDir(before);
        QCOMPARE(stored, 0);
        QVERIFY(zip.lastError().isEmpty());
        QVERIFY(m_messages.shown.isEmpty());
        // With nothing to store no archive is made at all.
        QVERIFY(!QFileInfo::exists(game.filePath(QStringLiteral("saves.zip"))));
    }

    // A failed add stores nothing, removes no source and leaves the old archive as it was.
    void addFailureLeavesSourcesAndArchive_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("existing");
        QTest::newRow("disk full, existing archive") << QStringLiteral("fault") << true;
        QTest::newRow("disk full, new archive") << QStringLiteral("fault") << false;
        QTest::newRow("write fails, existing archive") << QStringLiteral("limit") << true;
        QTest::newRow("write fails, new archive") << QStringLiteral("limit") << false;
        QTest::newRow("damaged archive") << QStringLiteral("damaged") << true;
        QTest::newRow("source that cannot be stored") << QStringLiteral("unsafe name") << true;
    }
    void addFailureLeavesSourcesAndArchive()
    {
        QFETCH(QString, how);
        QFETCH(bool, existing);
        QTemporaryDir game;
        const QString archive = game.filePath(QStringLiteral("mossbarrow_backup.zip"));
        if (existing) {
            QVERIFY(TestSupport::makeZip(archive, {{QStringLiteral("old/file.txt"), "old", kDos1}}));
            if (how == QLatin1String("damaged"))
                QVERIFY(TestSupport::writeFile(archive, TestSupport::readFile(archive).left(40)));
        }
        const QByteArray archiveBefore = TestSupport::readFile(archive);
        // Noise does not compress, so 1 MiB of it takes the archive well past the 256 KiB limit.
        const QByteArray big = noise(1024 * 1024, 51);
        QVERIFY(TestSupport::writeFile(game.filePath(QStringLiteral("intrface/big.bin")), big));
        QVERIFY(TestSupport::writeFile(game.filePath(QStringLiteral("small.txt")), "small"));
        QStringList specs{QStringLiteral("intrface/big.bin"), QStringLiteral("small.txt")};
        if (how == QLatin1String("unsafe name")) {
            QVERIFY(TestSupport::writeFile(game.filePath(QStringLiteral("bad\nname.txt")), "bad"));
            // "*.txt" also matches the file with a line feed in its name, which must stop the
            // whole add before anything is stored or moved.
            specs << QStringLiteral("*.txt");
        }
        const QStringList filesBefore = filesBelow(game.path());

        const QString before = FileAccess::currentDir();
        QVERIFY(FileAccess::setCurrentDir(game.path()));
        ZipComponent zip;
        zip.setZipFileName(archive);
        m_messages.clear();
        zip.FSpecArgs = specs;
        zip.AddOptions = ZipComponent::AddDirNames | ZipComponent::AddMove;
        int stored = -1;
        if (how == QLatin1String("fault")) {
            FileAccess::setFaultInjector([](const QString &p) { return p.endsWith(QLatin1String(".zip")); });
            stored = zip.Add();
            FileAccess::setFaultInjector(nullptr);
        } else if (how == QLatin1String("limit")) {
            stored = underFileSizeLimit(256 * 1024, [&zip] { return zip.Add(); });
        } else {
            stored = zip.Add();
        }
        FileAccess::setCurrentDir(before);
        QCOMPARE(stored, 0);
        QVERIFY(!zip.lastError().isEmpty());
        QCOMPARE(m_messages.shown.size(), 1);
        QVERIFY2(m_messages.shown[0].text.contains(archive), qPrintable(m_messages.shown[0].text));
        // The file list before and after must match exactly: no source moved away and no temporary
        // file left.
        QCOMPARE(filesBelow(game.path()), filesBefore); // no source removed, no temporary file left
        QCOMPARE(TestSupport::readFile(game.filePath(QStringLiteral("intrface/big.bin"))), big);
        QCOMPARE(QFileInfo::exists(archive), existing);
        // The archive keeps its old bytes, or stays absent when there was none.
        QCOMPARE(TestSupport::readFile(archive), archiveBefore);
    }

    // An archive marked read-only is not replaced, as Windows would not replace it: the
    // add fails before anything is written, and every source stays.
    void addRefusesAReadOnlyArchive()
    {
        QTemporaryDir game;
        const QString archive = game.filePath(QStringLiteral("allsaves/keep_saves.zip"));
        QVERIFY(QDir().mkpath(game.filePath(QStringLiteral("allsaves"))));
        QVERIFY(TestSupport::makeZip(archive, {{QStringLiteral("game0000.sav"), "an old save", kDos1}}));
        QVERIFY(FileAccess::setReadOnly(archive, true));
        const QByteArray archiveBefore = TestSupport::readFile(archive);
        QVERIFY(TestSupport::writeFile(game.filePath(QStringLiteral("SAVES/game0001.sav")), "a new save"));
        ZipComponent zip;
        zip.setZipFileName(archive);
        zip.FSpecArgs = {game.filePath(QStringLiteral("SAVES/*.sav"))};
        zip.AddOptions = ZipComponent::AddMove;
        // The read-only mark is checked before writing: the add fails with a message naming the
        // archive, and the mark, the old content and the new save all stay.
        QCOMPARE(zip.Add(), 0);
        QVERIFY2(zip.lastError().contains(archive) && zip.lastError().contains(QLatin1String("Read-only")),
                 qPrintable(zip.lastError()));
        QCOMPARE(m_messages.shown.size(), 1);
        QCOMPARE(TestSupport::readFile(archive), archiveBefore);
        QVERIFY(FileAccess::isReadOnly(archive));
        QCOMPARE(filesBelow(game.path()),
                 (QStringList{QStringLiteral("SAVES/game0001.sav"), QStringLiteral("allsaves/keep_saves.zip")}));
        QCOMPARE(memberPaths(zip), QStringList{QStringLiteral("game0000.sav")});
        m_messages.clear();
    }

    void addKeepsSourceWhoseEntryWasReplacedInTheSameCall()
    {
        QTemporaryDir game;
        QVERIFY(TestSupport::writeFile(game.filePath(QStringLiteral("one/x.sav")), "from one"));
        QVERIFY(TestSupport::writeFile(game.filePath(QStringLiteral("two/X.SAV")), "from two"));
        ZipComponent zip;
        zip.setZipFileName(game.filePath(QStringLiteral("saves.zip")));
        zip.FSpecArgs = {game.filePath(QStringLiteral("one/x.sav")), game.filePath(QStringLiteral("two/X.SAV"))};
        zip.AddOptions = ZipComponent::AddMove;
        // Both sources map to one member name without regard to case; the second replaces the
        // first within the call, so the count is 1.
        QCOMPARE(zip.Add(), 1);
        QCOMPARE(memberPaths(zip), QStringList{QStringLiteral("X.SAV")});
        QCOMPARE(zip.ExtractToMemory(QStringLiteral("x.sav")), QByteArray("from two"));
        // Its data is not in the archive, so the first file stays.
        QCOMPARE(filesBelow(game.path()), (QStringList{QStringLiteral("one/x.sav"), QStringLiteral("saves.zip")}));
    }

    void addNeverStoresTheArchiveItself()
    {
        QTemporaryDir dir;
        QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("a.txt")), "a"));
        QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("b.txt")), "b"));
        ZipComponent zip;
        zip.setZipFileName(dir.filePath(QStringLiteral("self.zip")));
        zip.FSpecArgs = {dir.filePath(QStringLiteral("a.txt"))};
        zip.AddOptions = 0;
        QCOMPARE(zip.Add(), 1);
        // "*.*" in the archive's own folder also matches self.zip, which is skipped; a.txt is
        // replaced and b.txt added, a count of 2, and AddMove removes both sources.
        zip.FSpecArgs = {dir.path() + QStringLiteral("/*.*")};
        zip.AddOptions = ZipComponent::AddMove;
        QCOMPARE(zip.Add(), 2);
        QCOMPARE(memberPaths(zip), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
        QCOMPARE(filesBelow(dir.path()), QStringList{QStringLiteral("self.zip")});
    }

    void addCompressionLevel()
    {
        QTemporaryDir dir;
        QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("data.txt")), pattern(1024 * 1024, 61)));
        qint64 sizes[2] = {0, 0};
        const int levels[2] = {1, 9};
        // The same compressible megabyte is added at levels 1 and 9, and libzip reads each
        // archive's stored size directly.
        for (int i = 0; i < 2; ++i) {
            const QString archive = dir.filePath(QStringLiteral("level%1.zip").arg(levels[i]));
            ZipComponent zip;
            zip.setZipFileName(archive);
            zip.FSpecArgs = {dir.filePath(QStringLiteral("data.txt"))};
            zip.AddOptions = 0;
            zip.AddCompLevel = levels[i];
            QCOMPARE(zip.Add(), 1);
            int err = 0;
            zip_t *z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
            QVERIFY(z);
            zip_stat_t st;
            QCOMPARE(zip_stat_index(z, 0, 0, &st), 0);
            // Both levels must still deflate rather than store.
            QCOMPARE(int(st.comp_method), ZIP_CM_DEFLATE);
            sizes[i] = qint64(st.comp_size);
            zip_discard(z);
        }
        // The higher level must give a smaller member, which shows AddCompLevel reaches the
        // compressor.
        QVERIFY2(sizes[1] < sizes[0], qPrintable(QStringLiteral("%1 %2").arg(sizes[0]).arg(sizes[1])));
    }
};

QTEST_GUILESS_MAIN(TestZipComponent)
#include "test_zipcomponent.moc"
