#include "inspection/backgroundanalysis.h"

#include "catalogue/missionmetadata.h"
#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/settings.h"
#include "inspection/archiveanalysis.h"
#include "inspection/gamedecision.h"
#include "platform/zipcomponent.h"

#include <QEventLoop>
#include <QRunnable>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>

namespace {

// How long the results of a batch may wait for the window's thread (never longer than the
// interval between writes): rows still appear as they are learnt, and the workers are
// rarely interrupted.
constexpr int kInboxDelayMs = 25;

} // namespace

SectionSnapshot TakeSectionSnapshot(Settings &settings, const QString &section)
{
    // The section as it stands, key by key: the worker's copy is the same file text.
    IniFile &file = settings.file();
    SectionSnapshot snapshot;
    for (const QString &key : file.ReadSection(section))
        snapshot.append({key, file.ReadString(section, key, QString())});
    return snapshot;
}

BackgroundResult AnalyseDetached(const BackgroundJob &job, const SectionSnapshot &section, const GameRecordTable &games,
                                 const std::atomic<bool> &cancel)
{
    ZipComponent zip;
    zip.reportErrors = false;
    return AnalyseDetached(zip, job, section, games, cancel);
}

BackgroundResult AnalyseDetached(ZipComponent &zip, const BackgroundJob &job, const SectionSnapshot &section,
                                 const GameRecordTable &games, const std::atomic<bool> &cancel)
{
    BackgroundResult result;
    result.job = job;
    if (cancel.load())
        return result;
    try {
        zip.setZipFileName(job.archivePath);
        if (zip.count() == 0 || !FileAccess::fileExists(job.archivePath)) {
            result.kind = BackgroundResult::Kind::Vanished;
            return result;
        }
        std::unique_ptr<IniFile> copy = IniFile::InMemory();
        for (const auto &[key, value] : section)
            copy->WriteString(job.sectionName, key, value);
        copy->takeWrites();

        AnalysisRequest request;
        request.zipFileName = job.archivePath;
        request.sectionName = job.sectionName;
        request.members.reserve(zip.count());
        for (const ZipMember &m : zip.members())
            request.members << m.path;
        request.readMember = [&zip, &cancel](const QString &member) {
            return cancel.load() ? QByteArray() : zip.ExtractToMemory(member);
        };
        // As a selection does: what the analysis will read is kept as the reading passes
        // it, so that a solid archive is unpacked once, not once per member read.
        request.prepareReads = [&zip](const QStringList &members) { zip.PrepareReads(members); };
        // No installed-archive test: it only enables a button, and may read the whole archive.
        Settings copySettings(*copy);
        const AnalysisContext context{copySettings, games, {}, nullptr, {}};
        AnalyseArchive(request, context);
        if (cancel.load())
            return result;
        result.writes = copy->takeWrites();
        result.kind = BackgroundResult::Kind::Analysed;
    } catch (const std::exception &e) {
        result.kind = BackgroundResult::Kind::Failed;
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

bool NeedsBackgroundAnalysis(Settings &settings, const QString &section)
{
    MissionRecord mission = settings.mission(section);
    const int type = mission.type() & 0xFF;
    if (type != 1 && type != 2)
        return true;
    // The player's choice is final; a game decided by an older rule is decided again.
    return ChosenGame(settings, section) == 0 && mission.gameRule() < GameRuleVersion;
}

BackgroundAnalysis::BackgroundAnalysis(Settings &settings, QObject *parent) : QObject(parent), m_settings(settings)
{
    m_pool.setMaxThreadCount(QThread::idealThreadCount());
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] {
        // A timer's handler has nobody above it to report to: a failed write ends the run
        // and says so.
        try {
            flush();
        } catch (const std::exception &e) {
            end(true);
            emit writeFailed(QString::fromUtf8(e.what()));
        }
    });
}

BackgroundAnalysis::~BackgroundAnalysis()
{
    if (m_cancel)
        m_cancel->store(true);
    m_pool.clear();
    m_pool.waitForDone();
    // What was finished is kept, as far as the file can take it.
    try {
        flush();
    } catch (...) {
    }
}

void BackgroundAnalysis::setThreadCount(int threads)
{
    m_pool.setMaxThreadCount(std::max(1, threads));
}

int BackgroundAnalysis::start(const QList<BackgroundJob> &jobs, const GameRecordTable &games)
{
    cancel();
    QList<BackgroundJob> todo;
    QSet<QString> seen;
    for (const BackgroundJob &job : jobs) {
        // The same archive listed twice (two spellings of one folder) is analysed once.
        if (seen.contains(job.archivePath) || !NeedsBackgroundAnalysis(m_settings, job.sectionName))
            continue;
        seen.insert(job.archivePath);
        todo << job;
    }
    if (todo.isEmpty())
        return 0;
    ++m_generation;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_total = int(todo.size());
    m_done = 0;
    m_running = true;
    m_sinceFlush.start();
    const auto sharedGames = std::make_shared<const GameRecordTable>(games);
    const auto remaining = std::make_shared<std::atomic<int>>(m_total);
    for (const BackgroundJob &job : todo) {
        // Each worker gets copies: the snapshot is taken here, on the thread that owns the file.
        SectionSnapshot snapshot = TakeSectionSnapshot(m_settings, job.sectionName);
        const quint64 generation = m_generation;
        std::shared_ptr<std::atomic<bool>> cancelFlag = m_cancel;
        const WorkerPriority priority = m_priority;
        m_pool.start(QRunnable::create(
            [this, job, snapshot = std::move(snapshot), sharedGames, cancelFlag, generation, priority, remaining] {
                // Set on every job: the pool's threads are its own, made as it needs them.
                SetCurrentThreadPriority(priority);
                BackgroundResult result = AnalyseDetached(job, snapshot, *sharedGames, *cancelFlag);
                if (cancelFlag->load())
                    return;
                post(generation, std::move(result), remaining->fetch_sub(1) == 1);
            }));
    }
    emit progress(0, m_total);
    return m_total;
}

void BackgroundAnalysis::post(quint64 generation, BackgroundResult result, bool last)
{
    bool call = false;
    {
        const QMutexLocker lock(&m_inboxMutex);
        m_inbox.emplace_back(generation, std::move(result));
        call = !m_inboxCalled || last;
        m_inboxCalled = true;
    }
    if (!call)
        return;
    // The first result of a batch calls for the others a little later; the last of the
    // run is taken at once.
    QMetaObject::invokeMethod(
        this,
        [this, last] {
            if (last)
                takeInbox();
            else
                QTimer::singleShot(std::min(kInboxDelayMs, m_flushInterval), this, &BackgroundAnalysis::takeInbox);
        },
        Qt::QueuedConnection);
}

void BackgroundAnalysis::takeInbox()
{
    std::vector<std::pair<quint64, BackgroundResult>> batch;
    {
        const QMutexLocker lock(&m_inboxMutex);
        batch.swap(m_inbox);
        m_inboxCalled = false;
    }
    for (auto &[generation, result] : batch)
        deliver(generation, std::move(result));
}

void BackgroundAnalysis::deliver(quint64 generation, BackgroundResult result)
{
    // Results of a cancelled run arrive after it ended: they are not written.
    if (generation != m_generation || !m_running)
        return;
    ++m_done;
    if (result.kind == BackgroundResult::Kind::Analysed && !result.writes.empty())
        m_pending.push_back(std::move(result));
    emit progress(m_done, m_total);
    // The handler of the signal may have cancelled this run or started another.
    if (generation != m_generation || !m_running)
        return;
    if (m_done >= m_total) {
        flush();
        end(false);
        return;
    }
    scheduleFlush();
}

void BackgroundAnalysis::scheduleFlush()
{
    if (m_pending.empty() || m_flushTimer.isActive())
        return;
    m_flushTimer.start(int(std::max<qint64>(0, m_flushInterval - m_sinceFlush.elapsed())));
}

void BackgroundAnalysis::flush()
{
    m_flushTimer.stop();
    if (m_pending.empty())
        return;
    std::vector<BackgroundResult> batch = std::exchange(m_pending, {});
    QStringList written;
    {
        Settings::BatchScope scope(m_settings);
        for (const BackgroundResult &r : batch) {
            for (const IniFile::Write &w : r.writes)
                m_settings.file().WriteString(w.section, w.key, w.value);
            written << r.job.archivePath;
        }
        scope.commit();
    }
    ++m_rewrites;
    m_sinceFlush.start();
    emit sectionsWritten(written);
}

void BackgroundAnalysis::cancel()
{
    if (!m_running)
        return;
    m_cancel->store(true);
    m_pool.clear();
    m_pool.waitForDone();
    const auto ended = qScopeGuard([this] { end(true); });
    flush();
}

void BackgroundAnalysis::end(bool cancelled)
{
    if (!m_running)
        return;
    m_running = false;
    m_flushTimer.stop();
    if (m_cancel)
        m_cancel->store(true);
    emit finished(cancelled);
}

void BackgroundAnalysis::waitForFinished()
{
    if (!m_running)
        return;
    QEventLoop loop;
    connect(this, &BackgroundAnalysis::finished, &loop, &QEventLoop::quit);
    if (m_running)
        loop.exec();
}
