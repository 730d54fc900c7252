#pragma once

#include "core/gamerecords.h"
#include "core/inifile.h"
#include "platform/threadpriority.h"

class Settings;
class ZipComponent;

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QMutex>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <memory>
#include <vector>

// One mission archive to learn the game and title of.
struct BackgroundJob
{
    QString archivePath; // directory + name + ".zip"
    QString sectionName; // its settings section (MissionSectionName of its row)
};

// What the analysis of one archive away from the window came to.
struct BackgroundResult
{
    enum class Kind {
        Analysed,  // writes hold what a selection would have written into the section
        Vanished,  // the archive is gone (or unreadable now): nothing to write
        Cancelled, // stopped half-way: its writes must never be made
        Failed,    // the analysis raised an error: nothing to write
    };
    BackgroundJob job;
    Kind kind = Kind::Cancelled;
    std::vector<IniFile::Write> writes;
    QString error;
};

// The keys of a mission's section as the settings file holds them now, read on the
// thread that owns the file, handed to a worker.
using SectionSnapshot = QList<QPair<QString, QString>>;
SectionSnapshot TakeSectionSnapshot(Settings &settings, const QString &section);

// Analyses one archive on the calling thread with objects of its own: its own archive
// component (which reports nothing to the player), an in-memory copy of the mission's
// section, a copy of the game records and no progress display. Touches no global state
// but the language table, which it only reads. The writes it returns are the ones the
// same analysis makes when the mission is selected. When cancel becomes true the
// analysis stops reading the archive and the result is Cancelled.
BackgroundResult AnalyseDetached(const BackgroundJob &job, const SectionSnapshot &section, const GameRecordTable &games,
                                 const std::atomic<bool> &cancel);
// The same with the archive component given, which must be one of the calling thread.
BackgroundResult AnalyseDetached(ZipComponent &zip, const BackgroundJob &job, const SectionSnapshot &section,
                                 const GameRecordTable &games, const std::atomic<bool> &cancel);

// Whether a mission's section lacks what the list shows about it: a decided game ("type"
// 1 or 2, from the current rule or the player's choice).
bool NeedsBackgroundAnalysis(Settings &settings, const QString &section);

// Learns the game and title of every mission not analysed yet, on worker threads (as
// many as there are cores, at the lowest priority), with the same analysis and the
// same settings cache as a selection. Only the thread that owns this object (the window's) writes the settings file:
// finished results are written together, at most once per flush interval, and always when the run ends or is cancelled.
// A cancelled run writes nothing of what it had not finished; the file is never half-written.
class BackgroundAnalysis : public QObject
{
    Q_OBJECT
public:
    explicit BackgroundAnalysis(Settings &settings, QObject *parent = nullptr);
    ~BackgroundAnalysis() override;

    // Cancels a run that is under way, then starts one over the jobs whose section needs
    // it (NeedsBackgroundAnalysis). Returns the number of jobs started.
    int start(const QList<BackgroundJob> &jobs, const GameRecordTable &games);
    // Stops the run: no new job starts, the running ones stop reading, what was finished
    // is written, and the call returns when no worker runs any more.
    void cancel();
    // Writes the finished results now (one rewrite of the file).
    void flush();
    // Runs the event loop until the run ends (for the command line).
    void waitForFinished();

    bool isRunning() const { return m_running; }
    int total() const { return m_total; }
    int done() const { return m_done; }
    // Rewrites of the settings file made by the runs so far (tests).
    int rewrites() const { return m_rewrites; }

    void setFlushInterval(int milliseconds) { m_flushInterval = milliseconds; }
    void setThreadCount(int threads);
    // The priority of the workers (Idle unless set): set before start.
    void setWorkerPriority(WorkerPriority priority) { m_priority = priority; }

signals:
    void progress(int done, int total);
    // After each write: the archives whose sections the write changed.
    void sectionsWritten(const QStringList &archivePaths);
    // The run ended: all done, or cancelled (also by a failed write of the settings).
    void finished(bool cancelled);
    // The settings file could not be written; the run was cancelled.
    void writeFailed(const QString &text);

private:
    void deliver(quint64 generation, BackgroundResult result);
    // Called on a worker with its finished result; last: no job of the run is left.
    void post(quint64 generation, BackgroundResult result, bool last);
    // Delivers what the workers have posted since the last time.
    void takeInbox();
    void scheduleFlush();
    void end(bool cancelled);

    Settings &m_settings;
    QThreadPool m_pool;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    quint64 m_generation = 0;
    std::vector<BackgroundResult> m_pending;
    QTimer m_flushTimer;
    QElapsedTimer m_sinceFlush;
    int m_flushInterval = 1000;
    WorkerPriority m_priority = WorkerPriority::Idle;
    int m_total = 0;
    int m_done = 0;
    int m_rewrites = 0;
    bool m_running = false;
    // Finished results wait here for the window's thread, which takes them in batches: a
    // wake-up for each result interrupted a worker every few hundred microseconds.
    QMutex m_inboxMutex;
    std::vector<std::pair<quint64, BackgroundResult>> m_inbox;
    bool m_inboxCalled = false;
};
