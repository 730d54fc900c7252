#pragma once

#include "core/archiveprogress.h"
#include "core/gamerecords.h"
#include "support/nullprogressview.h"
#include "installation/missioninstaller.h"
#include "support/recordinglauncher.h"
#include "support/recordingmessageservice.h"
#include "platform/zipcomponent.h"
#include "support/testsupport.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Game folders, mission archives and installations for the installation tests.
namespace InstallTest {

using TestSupport::FixtureMember;

// One entry of a folder as a test sees it.
struct Entry
{
    bool dir = false;
    QByteArray data;
    bool readOnly = false;
    bool operator==(const Entry &) const = default;
};
// Every entry below a folder by its relative path ("/" separators, exact case).
using Snapshot = QMap<QString, Entry>;
Snapshot snapshot(const QString &dir);

// What may differ between a game folder before and after a round trip: the saves, the
// program's bookkeeping, and folders that held no file before.
QStringList roundTripDifferences(const Snapshot &before, const Snapshot &after);
// All differences, for the cases where nothing at all may change.
QStringList allDifferences(const Snapshot &before, const Snapshot &after);

// A game folder built in a temporary place.
class GameFolder
{
public:
    explicit GameFolder(const QString &dir, int game = 2);
    QString dir() const { return m_dir; } // ends in "/"
    int game() const { return m_game; }
    void file(const QString &rel, const QByteArray &data, bool readOnly = false);
    void folder(const QString &rel);
    // The record as the list rebuild would leave it: game folder, language, marker.
    thiefdata record() const;
    quint8 language = 1;

private:
    QString m_dir;
    int m_game;
};

// The analysis state that selecting an archive would leave (the rules of the archive
// analysis, restated here so the installation tests stand on their own).
struct Analysis
{
    QString misfile;
    quint8 missnumber = 0;
    bool hasmissflag = false;
    QStringList languageItems;
    QString selectedLanguage;
};
Analysis analyse(const QList<ZipMember> &members, int gameLanguage);
Analysis analyseArchive(const QString &archive, int gameLanguage);

// The program's two archive components, a progress sink and the installer, with the
// launches recorded and the messages collected.
class Installer
{
public:
    Installer();
    ~Installer();
    // Installs the archive (or " Original") as the buttons would, with the analysis of
    // the archive. Returns the result; errors propagate.
    InstallResult install(const GameFolder &game, const QString &archive, bool installonly = true,
                          bool editormode = false, const QString &language = QString());
    InstallRequest request(const GameFolder &game, const QString &archive, bool installonly = true,
                           bool editormode = false, const QString &language = QString());

    ZipComponent zip;
    ZipComponent zip2;
    NullProgressView progress;
    ArchiveProgress archiveProgress;
    MissionInstaller installer{zip, zip2, progress, archiveProgress};
    RecordingLauncher launcher;
    std::unique_ptr<ScopedLauncher> launcherScope;
    std::unique_ptr<RecordingMessageService> messages;
    std::unique_ptr<ScopedMessageService> messageScope;
};

// A folder for temporary game folders where flushing to disk costs nothing (a RAM disk
// when there is one), so that tests running hundreds of installations stay fast.
QString fastTempRoot();

// Writes a mission archive; returns its path.
QString makeMission(const QString &dir, const QString &name, const QList<FixtureMember> &members);
// A DOS date-time some minutes after 2020-01-01 00:00, for save files whose time matters.
quint32 dosTimeAt(int minutes);

} // namespace InstallTest
