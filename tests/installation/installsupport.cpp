/*
 * Supports installation tests. snapshot records each entry below a folder as a folder or as file
 * bytes plus a read-only flag, and the difference functions compare two snapshots either strictly
 * or leniently for round trips. GameFolder creates a game folder and its files and reads back the
 * installed-mission record. analyse and analyseArchive derive from an archive's member paths what
 * an install request needs, and Installer builds that request from a folder and an archive and
 * runs it, with a launcher and a recording message service in scope for its lifetime.
 */
#include "installsupport.h"

#include "core/helpers.h"
#include "support/recordingmessageservice.h"

#include "core/fileaccess.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace InstallTest {

// Keys are paths relative to dir with '/' separators; hidden and system entries are included, and
// folders carry no data.
Snapshot snapshot(const QString &dir)
{
    Snapshot out;
    const QString base = QDir(dir).absolutePath() + u'/';
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        const QString rel = fi.absoluteFilePath().mid(base.size());
        Entry e;
        e.dir = fi.isDir();
        if (!e.dir) {
            e.data = TestSupport::readFile(fi.absoluteFilePath());
            // Read-only means the owner write permission is missing.
            e.readOnly = !(fi.permissions() & QFileDevice::WriteOwner);
        }
        out.insert(rel, e);
    }
    return out;
}

// Lenient comparisons skip the top-level SAVES and allsaves trees and the marker file at the
// folder's root.
static bool bookkeeping(const QString &rel)
{
    const QString top = rel.section(u'/', 0, 0);
    return top == QLatin1String("SAVES") || top == QLatin1String("allsaves") || rel == QLatin1String(MarkerFileName);
}

static QString describe(const Entry &e)
{
    if (e.dir)
        return QStringLiteral("folder");
    return QStringLiteral("file of %1 bytes%2").arg(e.data.size()).arg(e.readOnly ? ", read-only" : "");
}

static QStringList differences(const Snapshot &before, const Snapshot &after, bool lenient)
{
    QStringList out;
    // A folder that held no file before may be gone afterwards.
    QSet<QString> foldersWithFiles;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (it->dir)
            continue;
        QString p = it.key();
        while (p.contains(u'/')) {
            p = p.section(u'/', 0, -2);
            foldersWithFiles.insert(p);
        }
    }
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (lenient && bookkeeping(it.key()))
            continue;
        if (!after.contains(it.key())) {
            // When lenient, a vanished folder that held no file before is tolerated; one that held
            // files is reported.
            if (lenient && it->dir && !foldersWithFiles.contains(it.key()))
                continue;
            out << QStringLiteral("missing: %1 (%2)").arg(it.key(), describe(*it));
        } else if (!(after.value(it.key()) == *it)) {
            out << QStringLiteral("changed: %1 (%2, now %3)")
                       .arg(it.key(), describe(*it), describe(after.value(it.key())));
        }
    }
    // Added entries are looked for separately, as the first loop only sees paths from before.
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (lenient && bookkeeping(it.key()))
            continue;
        if (!before.contains(it.key()))
            out << QStringLiteral("added: %1 (%2)").arg(it.key(), describe(*it));
    }
    return out;
}

QStringList roundTripDifferences(const Snapshot &before, const Snapshot &after)
{
    return differences(before, after, true);
}

QStringList allDifferences(const Snapshot &before, const Snapshot &after)
{
    return differences(before, after, false);
}

// The absolute path with a trailing '/' lets file and folder append rel directly; the folder is
// created at once.
GameFolder::GameFolder(const QString &dir, int game) : m_dir(QDir(dir).absolutePath() + u'/'), m_game(game)
{
    QDir().mkpath(m_dir);
}

void GameFolder::file(const QString &rel, const QByteArray &data, bool readOnly)
{
    const QString path = m_dir + rel;
    // An existing read-only file is made writable first so it can be overwritten.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    TestSupport::writeFile(path, data);
    if (readOnly)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

void GameFolder::folder(const QString &rel)
{
    QDir().mkpath(m_dir + rel);
}

// Seeds a fresh table's entry for this game with the folder and language, lets
// ReadInstalledMission fill the rest, and returns that one entry.
thiefdata GameFolder::record() const
{
    GameRecordTable records;
    records[size_t(m_game)].gameDir = m_dir;
    records[size_t(m_game)].gameLanguage = language;
    ReadInstalledMission(records, m_game);
    return records[size_t(m_game)];
}

Analysis analyse(const QList<ZipMember> &members, int gameLanguage)
{
    Analysis a;
    bool flags[5] = {false, false, false, false, false};
    for (const ZipMember &m : members) {
        const QString p = m.path.toLower();
        // Language k is flagged when a lowercased path contains its name between backslashes; only
        // indices 1 to 4 are used.
        for (int k = 1; k <= 4; ++k)
            if (p.contains(u'\\' + GameLanguageNames[size_t(k)] + u'\\'))
                flags[k] = true;
        if (p.contains(QLatin1String("strings\\")) && p.contains(QLatin1String("missflag.str")))
            a.hasmissflag = true;
        // The last .mis member wins; a number is taken only for names starting with "miss", and a
        // non-numeric remainder gives 0.
        if (ExtractFileExt(p) == QLatin1String(".mis")) {
            a.misfile = m.path;
            if (p.startsWith(QLatin1String("miss"))) {
                const QString rest = RemoveFirst(QStringLiteral("miss"), RemoveFirst(QStringLiteral(".mis"), p));
                bool ok = false;
                const int n = rest.toInt(&ok);
                a.missnumber = ok ? quint8(n) : 0;
            }
        }
    }
    // Languages are offered only when the game's own language is not in the archive: language 2
    // with members for 1 and 3 lists 1 and 3 and selects 1.
    const bool own = gameLanguage >= 1 && gameLanguage <= 4 && flags[gameLanguage];
    if (!own)
        for (int k = 1; k <= 4; ++k)
            if (flags[k])
                a.languageItems << GameLanguageNames[size_t(k)];
    if (!a.languageItems.isEmpty())
        a.selectedLanguage = a.languageItems.first();
    return a;
}

Analysis analyseArchive(const QString &archive, int gameLanguage)
{
    // The original-archive name yields an empty analysis without opening any file.
    if (archive == OriginalArchiveName)
        return Analysis();
    ZipComponent z;
    z.setZipFileName(archive);
    return analyse(z.members(), gameLanguage);
}

Installer::Installer()
{
    launcherScope = std::make_unique<ScopedLauncher>(&launcher);
    messages = std::make_unique<RecordingMessageService>();
    messageScope = std::make_unique<ScopedMessageService>(messages.get());
}

Installer::~Installer() = default;

// An empty language argument falls back to the analysis's selection.
InstallRequest Installer::request(const GameFolder &game, const QString &archive, bool installonly, bool editormode,
                                  const QString &language)
{
    InstallRequest r;
    r.game = game.game();
    r.record = game.record();
    r.archivePath = archive;
    const Analysis a = analyseArchive(archive, game.language);
    r.misfile = a.misfile;
    r.missnumber = a.missnumber;
    r.hasmissflag = a.hasmissflag;
    r.languageItems = a.languageItems;
    r.selectedLanguage = language.isEmpty() ? a.selectedLanguage : language;
    r.installonly = installonly;
    r.editormode = editormode;
    // Compression level is fixed at 1 for every request.
    r.compressionLevel = 1;
    r.programDir = TestSupport::programDir(); // the decoder module for mp3 members
    zip.setZipFileName(archive);              // as selecting the row does
    return r;
}

InstallResult Installer::install(const GameFolder &game, const QString &archive, bool installonly, bool editormode,
                                 const QString &language)
{
    return installer.InstallAndLaunch(request(game, archive, installonly, editormode, language));
}

// Prefers /dev/shm when it is a writable folder, otherwise the system temporary folder.
QString fastTempRoot()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable())
        return shm.absoluteFilePath();
    return QDir::tempPath();
}

QString makeMission(const QString &dir, const QString &name, const QList<FixtureMember> &members)
{
    QDir().mkpath(dir);
    const QString path = QDir(dir).absolutePath() + u'/' + name;
    // A failed write aborts the whole test run through qFatal.
    if (!TestSupport::makeZip(path, members))
        qFatal("cannot write the mission archive %s", qPrintable(path));
    return path;
}

// Counts minutes from a fixed local midnight and converts to a DOS timestamp: 90 gives 01:30 on
// that day.
quint32 dosTimeAt(int minutes)
{
    return FileAccess::toDosDateTime(
        QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::LocalTime).addSecs(qint64(minutes) * 60));
}

} // namespace InstallTest
