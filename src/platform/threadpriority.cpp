#include "platform/threadpriority.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>

bool SetCurrentThreadPriority(WorkerPriority priority)
{
    int level = THREAD_PRIORITY_NORMAL;
    if (priority == WorkerPriority::Background)
        level = THREAD_PRIORITY_LOWEST;
    else if (priority == WorkerPriority::Idle)
        level = THREAD_PRIORITY_IDLE;
    return SetThreadPriority(GetCurrentThread(), level) != 0;
}

#else
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

bool SetCurrentThreadPriority(WorkerPriority priority)
{
    sched_param none{};
    none.sched_priority = 0;
#ifdef SCHED_IDLE
    const int policy = priority == WorkerPriority::Idle ? SCHED_IDLE : SCHED_OTHER;
#else
    const int policy = SCHED_OTHER;
#endif
    if (pthread_setschedparam(pthread_self(), policy, &none) != 0)
        return false;
    if (priority != WorkerPriority::Background)
        return true; // a new thread has the nice value of the one that made it
    // On Linux a nice value belongs to the thread, named by its own id.
    return setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19) == 0;
}
#endif
