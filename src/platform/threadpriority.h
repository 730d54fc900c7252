#pragma once

// How much of the processors a worker thread asks for, beside the window's thread and
// the player's other programs.
enum class WorkerPriority {
    Normal,     // as much as the thread that made it
    Background, // the smallest share of the ordinary scheduler: it yields to every normal
                // thread, yet still runs now and then on a busy machine (nice 19 on Linux,
                // the lowest thread priority on Windows)
    Idle,       // only time that no other thread wants (SCHED_IDLE, the idle priority)
};

// Puts the calling thread, a new one, at the priority; false when the system refuses.
// A thread is lowered for good: Normal does not raise one again.
bool SetCurrentThreadPriority(WorkerPriority priority);
