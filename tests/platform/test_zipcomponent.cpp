#include "core/fileaccess.h"
#include "platform/messageservice.h"
#include "platform/zipcomponent.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

using TestSupport::FixtureMember;

namespace {

// 2021-03-15 12:34:56 as a DOS date-time.
constexpr quint32 kDos1 = (41u << 25) | (3u << 21) | (15u << 16) | (12u << 11) | (34u << 5) | 28u;
// 1999-12-31 23:58:00
constexpr quint32 kDos2 = (19u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (58u << 5) | 0u;

QByteArray pattern(qsizetype size, quint32 seed)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char("abcdefgh \n"[rng.bounded(10)]);
    return b;
}

QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char(rng.bounded(256));
    return b;
}

struct ToolResult
{
    bool started = false;
    int exitCode = -1;
    QByteArray output;
};

ToolResult runTool(const QString &program, const QStringList &args, const QString &workDir = QString(),
                   const QByteArray &input = QByteArray())
{
    ToolResult r;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted())
        return r;
    r.started = true;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = p.readAll();
    return r;
}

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
    const ToolResult r = runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive});
    if (r.exitCode != 0)
        qWarning("python3 failed: %s", r.output.constData());
    return r.exitCode == 0;
}

QStringList memberPaths(const ZipComponent &zip)
{
    QStringList out;
    for (const ZipMember &m : zip.members())
        out << m.path;
    return out;
}

} // namespace

class TestZipComponent : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    RecordingMessageService m_messages;
    std::unique_ptr<ScopedMessageService> m_scope;
    QString path(const QString &name) const { return m_tmp.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_scope = std::make_unique<ScopedMessageService>(&m_messages);
    }
    void init() { m_messages.clear(); }

    // --- member list -------------------------------------------------------------

    void memberListKeepsOrderSizesAndTimes()
    {
        const QString archive = path(QStringLiteral("list.zip"));
        QVERIFY(TestSupport::makeZip(archive, {
                                                  {QStringLiteral("zeta.txt"), "12345", kDos1},
                                                  {QStringLiteral("intrface/"), {}, 0, true},
                                                  {QStringLiteral("intrface/goals.str"), pattern(70000, 1), kDos2},
                                                  {QStringLiteral("Alpha/Sub/x.bin"), QByteArray(), kDos1},
                                              }));
        ZipComponent zip;
        zip.setZipFileName(archive);
        QCOMPARE(zip.zipFileName(), archive);
        QCOMPARE(memberPaths(zip), (QStringList{QStringLiteral("zeta.txt"), QStringLiteral("intrface\\goals.str"),
                                                QStringLiteral("Alpha\\Sub\\x.bin")}));
        QCOMPARE(zip.count(), 3);
        QCOMPARE(zip.members()[0].size, 5);
        QCOMPARE(zip.members()[1].size, 70000);
        QCOMPARE(zip.members()[2].size, 0);
        QCOMPARE(zip.members()[0].dosDateTime, kDos1);
        QCOMPARE(zip.members()[1].dosDateTime, kDos2);
        QVERIFY(zip.lastError().isEmpty());
        QVERIFY(m_messages.shown.isEmpty());
        QVERIFY(!zip.busy());
    }

    void noFileGivesEmptyListWithoutError_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("original row") << QStringLiteral(" Original");
        QTest::newRow("missing file") << path(QStringLiteral("nothere.zip"));
        QTest::newRow("folder") << m_tmp.path();
        QTest::newRow("empty") << QString();
    }
    void noFileGivesEmptyListWithoutError()
    {
        QFETCH(QString, name);
        ZipComponent zip;
        zip.setZipFileName(path(QStringLiteral("list.zip")));
        QVERIFY(TestSupport::makeZip(path(QStringLiteral("one.zip")), {{QStringLiteral("a.txt"), "a"}}));
        zip.setZipFileName(path(QStringLiteral("one.zip")));
        QCOMPARE(zip.count(), 1);
        zip.setZipFileName(name);
        QCOMPARE(zip.count(), 0);
        QVERIFY(zip.lastError().isEmpty());
        QVERIFY(m_messages.shown.isEmpty());
    }

    void damagedArchiveIsReported_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray good;
        {
            const QString tmp = path(QStringLiteral("good-for-damage.zip"));
            QVERIFY(TestSupport::makeZip(tmp, {{QStringLiteral("a.txt"), pattern(5000, 3)},
                                               {QStringLiteral("b.txt"), pattern(5000, 4)}}));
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
        zip.reportErrors = false;
        zip.setZipFileName(archive);
        QVERIFY(!zip.lastError().isEmpty());
        QVERIFY(m_messages.shown.isEmpty());
        zip.setZipFileName(QStringLiteral(" Original"));
        QVERIFY(zip.lastError().isEmpty());
    }

    // Names as other tools write them: CP437 without the UTF-8 flag, UTF-8 with it, and
    // the Info-ZIP Unicode path field beside a plain name.
    void namesFromPython_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expected");
        const QString cp437 = QStringLiteral(
            "import sys, zipfile\n"
            "class Z(zipfile.ZipInfo):\n"
            "    def _encodeFilenameFlags(self):\n"
            "        return self.filename.encode('cp437'), self.flag_bits\n"
            "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
            "    z.writestr(Z('M\\u00e4rchen/\\u00dcber.txt'), b'x')\n"
            "    z.writestr(Z('caf\\u00e9 \\u00e7a.str'), b'y')\n");
        QTest::newRow("cp437") << cp437
                               << QStringList{QStringLiteral("M\u00e4rchen\\\u00dcber.txt"),
                                              QStringLiteral("caf\u00e9 \u00e7a.str")};
        const QString utf8 = QStringLiteral(
            "import sys, zipfile\n"
            "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
            "    z.writestr('\\u0416\\u0443\\u043a/\\u65e5\\u672c.txt', b'x')\n"
            "    z.writestr('plain.txt', b'y')\n");
        QTest::newRow("utf-8 flagged") << utf8
                                       << QStringList{QStringLiteral("\u0416\u0443\u043a\\\u65e5\u672c.txt"),
                                                      QStringLiteral("plain.txt")};
        const QString unicodeField = QStringLiteral(
            "import sys, zipfile, struct, zlib\n"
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

    void namesFromInfoZip()
    {
        if (!havePrograms({QStringLiteral("zip")}))
            QSKIP("Info-ZIP zip is not installed");
        const QString dir = path(QStringLiteral("infozip-src"));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/Sch\u00f6n/\u00c4rger.txt"), "text"));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/plain/readme.txt"), pattern(3000, 5)));
        const QString archive = path(QStringLiteral("infozip-names.zip"));
        QFile::remove(archive);
        const ToolResult r = runTool(QStringLiteral("zip"), {QStringLiteral("-r"), QStringLiteral("-q"), archive,
                                                              QStringLiteral(".")}, dir);
        QCOMPARE(r.exitCode, 0);
        ZipComponent zip;
        zip.setZipFileName(archive);
        QStringList got = memberPaths(zip);
        got.sort();
        QCOMPARE(got, (QStringList{QStringLiteral("Sch\u00f6n\\\u00c4rger.txt"), QStringLiteral("plain\\readme.txt")}));
    }
};

QTEST_GUILESS_MAIN(TestZipComponent)
#include "test_zipcomponent.moc"
