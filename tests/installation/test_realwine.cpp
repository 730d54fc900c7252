// The whole Linux road with the real Wine: a tiny Windows program, built here with the
// MinGW cross compiler, stands in for thief.exe. The setup's resource move writes
// install.cfg, the launch starts the program through the launch command, and the
// program reports what it sees: its working folder, its code page, its Wine prefix, and
// whether the resource folder named in install.cfg opens for it.
#include "support/testsupport.h"

#include "core/inifile.h"
#include "core/settings.h"
#include "core/languagetable.h"
#include "installation/gamelaunch.h"
#include "platform/gamecodepage.h"
#include "platform/messageservice.h"
#include "support/recordingmessageservice.h"
#include "setup/relocatethief1resources.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>

using TestSupport::ScopedEnvironmentVariable;
using TestSupport::writeFile;

namespace {

const QByteArray kReporterSource = R"C(#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    FILE *out = fopen("report.part", "wb");
    if (!out)
        return 1;
    const char *prefix = getenv("WINEPREFIX");
    fprintf(out, "cwd=%s\nacp=%u\nprefix=%s\nargs=%d\n", cwd, GetACP(), prefix ? prefix : "", argc - 1);
    FILE *cfg = fopen("install.cfg", "rb");
    char line[2048];
    while (cfg && fgets(line, sizeof line, cfg)) {
        if (strncmp(line, "resname_base ", 13) != 0)
            continue;
        char *place = line + 13;
        char *end = strpbrk(place, "+\r\n");
        if (end)
            *end = 0;
        DWORD a = GetFileAttributesA(place);
        char crf[2200];
        snprintf(crf, sizeof crf, "%s\\fam.crf", place);
        FILE *f = fopen(crf, "rb");
        fprintf(out, "resname=%s\ncrfs=%s\nfam=%s\n", place,
                a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? "folder" : "missing",
                f ? "opened" : "missing");
        if (f)
            fclose(f);
    }
    if (cfg)
        fclose(cfg);
    fclose(out);
    MoveFileA("report.part", "report.txt");
    return 0;
}
)C";

// Runs a program to its end; its output when it failed.
QString run(const QString &program, const QStringList &arguments, const QString &dir, int timeoutMs)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return program + QStringLiteral(" did not finish");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromLocal8Bit(p.readAll());
    return QString();
}

} // namespace

class TestRealWine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void theGameSeesItsFolderAndResources_data();
    void theGameSeesItsFolderAndResources();

private:
    QTemporaryDir m_tmp;
    QString m_root;
    QString m_prefix;
    QString m_reporter;
    QString m_locales; // a private copy of ru_RU.UTF-8 (LOCPATH); empty when it could not be made
    std::unique_ptr<ScopedEnvironmentVariable> m_debug;
    std::unique_ptr<ScopedEnvironmentVariable> m_overrides;
};

void TestRealWine::initTestCase()
{
    const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    const QString gcc = QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-gcc"));
    if (wine.isEmpty() || gcc.isEmpty())
        QSKIP("needs wine and x86_64-w64-mingw32-gcc on the PATH (Debian packages wine and gcc-mingw-w64-x86-64)");
    std::setlocale(LC_ALL, "C");
    m_root = QFileInfo(m_tmp.path()).canonicalFilePath() + u'/';
    m_prefix = m_root + QStringLiteral("prefix");
    m_reporter = m_root + QStringLiteral("reporter.exe");
    QVERIFY(writeFile(m_root + "reporter.c", kReporterSource));
    const QString built = run(gcc, {"-O1", "-o", m_reporter, m_root + "reporter.c"}, m_root, 120000);
    QVERIFY2(built.isEmpty(), qPrintable(built));

    // Quiet, and no offer to install Mono or Gecko while the prefix is made.
    m_debug = std::make_unique<ScopedEnvironmentVariable>("WINEDEBUG", "-all");
    m_overrides = std::make_unique<ScopedEnvironmentVariable>("WINEDLLOVERRIDES", "mscoree,mshtml=");
    ScopedEnvironmentVariable prefix("WINEPREFIX", QFile::encodeName(m_prefix));
    const QString made = run(wine, {m_reporter}, m_root, 240000);
    QVERIFY2(made.isEmpty(), qPrintable("wine could not run a console program: " + made));
    QVERIFY(QFileInfo(m_prefix + "/drive_c").isDir());
    QVERIFY(QFileInfo(m_prefix + "/dosdevices/z:").isDir());

    // Wine reads Unix file names in the locale's character set: a Russian player has the
    // locale installed; here it is compiled into a folder of the test's own.
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (!localedef.isEmpty() && QFile::exists(QStringLiteral("/usr/share/i18n/locales/ru_RU"))) {
        const QString locales = m_root + QStringLiteral("locales");
        QDir().mkpath(locales);
        if (run(localedef, {"-i", "ru_RU", "-f", "UTF-8", locales + "/ru_RU.UTF-8"}, m_root, 120000).isEmpty())
            m_locales = locales;
    }
}

void TestRealWine::cleanupTestCase()
{
    if (m_prefix.isEmpty())
        return;
    // The prefix's wineserver ends a few seconds after its last program.
    ScopedEnvironmentVariable prefix("WINEPREFIX", QFile::encodeName(m_prefix));
    const QString server = QStandardPaths::findExecutable(QStringLiteral("wineserver"));
    if (!server.isEmpty())
        run(server, {"-w"}, m_root, 60000);
}

void TestRealWine::theGameSeesItsFolderAndResources_data()
{
    QTest::addColumn<QString>("folder");    // "@" stands for the prefix's drive_c
    QTest::addColumn<QByteArray>("locale"); // LC_ALL; null: unset (the plain C locale)
    QTest::addColumn<bool>("inPrefix");
    QTest::addColumn<QString>("windowsFolder"); // "@" stands for the test's folder in Z: form
    QTest::addColumn<int>("codePage");
    QTest::newRow("in the prefix, a Western name")
        << "@/Jeux vidéo/Thief" << QByteArray() << true << "C:\\Jeux vidéo\\Thief" << 1252;
    QTest::newRow("in the prefix, a Cyrillic name")
        << "@/Игры/Thief" << QByteArray("ru_RU.UTF-8") << true << "C:\\Игры\\Thief" << 1251;
    QTest::newRow("outside, through Z:") << "games/Thief Gold" << QByteArray() << false << "@games\\Thief Gold" << 1252;
}

void TestRealWine::theGameSeesItsFolderAndResources()
{
    QFETCH(QString, folder);
    QFETCH(QByteArray, locale);
    QFETCH(bool, inPrefix);
    QFETCH(QString, windowsFolder);
    QFETCH(int, codePage);
    QString zRoot = m_root;
    zRoot = QStringLiteral("Z:") + zRoot.replace(u'/', u'\\');
    windowsFolder.replace("@", zRoot);
    const QString d =
        (folder.startsWith(u'@') ? QString(folder).replace("@", m_prefix + "/drive_c") : m_root + folder) + u'/';
    QVERIFY(QDir().mkpath(d));
    QVERIFY(QFile::copy(m_reporter, d + "thief.exe"));
    QVERIFY(writeFile(d + "install.cfg", "language english\r\nresname_base .\\+D:\\THIEF\\\r\n"));
    QVERIFY(writeFile(d + "fam.crf", "resources"));

    if (!locale.isNull() && m_locales.isEmpty())
        QSKIP("needs localedef and the locale sources of Debian's package locales");
    ScopedEnvironmentVariable locpath("LOCPATH", locale.isNull() ? QByteArray() : QFile::encodeName(m_locales));
    ScopedEnvironmentVariable lcAll("LC_ALL", locale);
    // A game in the prefix runs there whatever the environment names; one outside runs
    // in the environment's.
    ScopedEnvironmentVariable wineprefix("WINEPREFIX", QFile::encodeName(inPrefix ? m_root + "never-used" : m_prefix));
    QCOMPARE(GameCodePage::current().number(), codePage);
    RecordingMessageService messages;
    messages.defaultAnswer = MsgAnswer::Yes;
    ScopedMessageService scope(&messages);
    RelocateThief1Resources(d);
    QVERIFY(QFile::exists(d + "crfs/fam.crf"));
    QCOMPARE(messages.shown.size(), 1); // the question only: no warning

    QTemporaryDir settingsDir;
    IniFile settings(settingsDir.path() + "/s.ini");
    Settings typed(settings);
    const LaunchResult r = LaunchGameOrEditor({d, QString(), false, false, "M.1", &typed});
    QVERIFY2(r.started, qPrintable(r.failureText));
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(d + "report.txt") && t.elapsed() < 60000)
        QTest::qWait(100);
    QVERIFY2(QFile::exists(d + "report.txt"), "the program did not report");

    const QStringList report =
        GameCodePage(codePage).decode(TestSupport::readFile(d + "report.txt")).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(report, QStringList({"cwd=" + windowsFolder, "acp=" + QString::number(codePage), "prefix=" + m_prefix,
                                  "args=0", "resname=" + windowsFolder + "\\crfs", "crfs=folder", "fam=opened"}));
    QVERIFY(!QFileInfo::exists(m_root + "never-used"));
}

QTEST_GUILESS_MAIN(TestRealWine)
#include "test_realwine.moc"
