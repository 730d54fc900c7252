// A worker thread's priority as the system sees it afterwards.

#include "platform/threadpriority.h"

#include <QThread>
#include <QtTest>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct Seen
{
    bool set = false;
    int policy = -1;
    int nice = -100;
};

// Sets the priority on a thread of its own and reads back what the system holds.
Seen onAThread(WorkerPriority priority)
{
    Seen seen;
    QThread *thread = QThread::create([&] {
        seen.set = SetCurrentThreadPriority(priority);
        sched_param param{};
        pthread_getschedparam(pthread_self(), &seen.policy, &param);
        errno = 0;
        seen.nice = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
    });
    thread->start();
    thread->wait();
    delete thread;
    return seen;
}

} // namespace

class TestThreadPriority : public QObject
{
    Q_OBJECT

private slots:
    void prioritiesAsTheSystemHoldsThem_data();
    void prioritiesAsTheSystemHoldsThem();
    void theCallersThreadIsLeftAlone();
};

void TestThreadPriority::prioritiesAsTheSystemHoldsThem_data()
{
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("policy");
    QTest::addColumn<int>("nice");
    const int base = getpriority(PRIO_PROCESS, 0);
    QTest::newRow("normal") << int(WorkerPriority::Normal) << int(SCHED_OTHER) << base;
    // The lowest share that still runs on a busy machine, not the idle class.
    QTest::newRow("background") << int(WorkerPriority::Background) << int(SCHED_OTHER) << 19;
    QTest::newRow("idle") << int(WorkerPriority::Idle) << int(SCHED_IDLE) << base;
}

void TestThreadPriority::prioritiesAsTheSystemHoldsThem()
{
    QFETCH(int, priority);
    QFETCH(int, policy);
    QFETCH(int, nice);
    const Seen seen = onAThread(WorkerPriority(priority));
    QVERIFY(seen.set);
    QCOMPARE(seen.policy, policy);
    QCOMPARE(seen.nice, nice);
}

void TestThreadPriority::theCallersThreadIsLeftAlone()
{
    const int before = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
    onAThread(WorkerPriority::Background);
    QCOMPARE(getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid))), before);
}

QTEST_GUILESS_MAIN(TestThreadPriority)
#include "test_threadpriority.moc"
