#pragma once

#include "core/gamerecords.h"
#include "inspection/analysisresult.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class Settings;
class ProgressView;

// One member of the archive into memory. Empty bytes mean that nothing came back
// (the member could not be unpacked, or it is empty); nothing is written to disk.
using MemberReader = std::function<QByteArray(const QString &memberPath)>;

// One member of the archive handed to sink block by block (sink returns false to stop
// early), never held whole; false when it could not be read to its end.
using MemberBlockReader =
    std::function<bool(const QString &memberPath, const std::function<bool(QByteArrayView block)> &sink)>;

// Whether an archive is the one installed in a game (1 or 2).
using InstalledArchiveTest = std::function<bool(const QString &archivePath, int game)>;

// The archive as the zip component lists it.
struct AnalysisRequest
{
    QString zipFileName; // full path of the archive (the Zip's ZipFileName)
    QString sectionName; // the mission's settings section (MissionSectionName of the row)
    QStringList members; // member paths as delivered, "\" between folders, list order
    MemberReader readMember;
    MemberBlockReader readMemberInBlocks; // none: members are read whole
    // Told, before the first read, every member the analysis may read: an archive read
    // front to back (a solid 7z) then gives them all in one pass. None: reads as they come.
    std::function<void(const QStringList &memberPaths)> prepareReads;
};

// What the analysis reads besides the archive, and where it reports.
struct AnalysisContext
{
    Settings &settings;
    const std::array<thiefdata, 3> &games;
    InstalledArchiveTest isInstalledArchive;                // none: never installed
    ProgressView *progress = nullptr;                       // status text, pending events
    std::function<void(const QString &)> setProgressPrefix; // phase text of the extractions
};

// Looks at the member list of a mission archive and decides what the info panel shows:
// the content check boxes, the game (the player's choice, else DecideGame's, cached
// under "type" with the rule's version), the title (cached under "title", in double
// quotes), the notes, the language folder choice, the remarks and the
// action buttons. Writes the content counters above 0 into the mission's section. Reads
// at most the notes candidates, the mission file and the titles file into memory.
// Settings errors (SettingsWriteError, SettingsValueError) pass through. A member whose
// path holds a control character is never taken as the mission or titles file (it could
// not be installed, and the mission file's path goes into the editor script).
AnalysisResult AnalyseArchive(const AnalysisRequest &request, const AnalysisContext &context);

// The number N of a lower-case member path "missN.mis" at the top level: N when it is
// written as a plain decimal number from 1 to 255 without leading zeros, otherwise 0
// (so "mission.mis", "missions\x.mis", "miss300.mis" and "miss07.mis" give 0, and
// installation then gives the mission file a free number of its own).
quint8 MissionNumberFromPath(const QString &lowerPath);

// The number a top-level mission file's name gives, "missN.mis" with N of one to five
// decimal digits, leading zeros and all ("miss07.mis": 7); nullopt for any other name.
// The titles file is searched under this number even when installation has to give
// the mission file another one.
std::optional<int> MissionNumberMeant(const QString &lowerPath);

// Whether the editor can be started for a game directory: it is configured and holds
// dromed.exe (letter case as Windows would resolve it).
bool EditorAvailable(const QString &gameDir);
