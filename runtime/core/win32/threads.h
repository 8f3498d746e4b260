// Threads, semaphores and critical sections: the built-in classes "Thread",
// "Semaphore" and "CriticalSection".
//
// Thread: after the object header a running mark and the system's thread
// identifier (ThreadID, 0 before the first Run). Run sets the mark before
// the thread starts, so a second Run while it runs does nothing; the thread
// calls the object's "Run" handler, then clears the mark and hands the
// reference Run took to the user-interface thread, which releases it
// between messages. An exception escaping the handler goes to the
// application's unhandled-exception event on that thread and ends the
// thread only.
//
// Semaphore: one system semaphore with at most one count (Signal waits for
// it, Release gives it back). CriticalSection: re-entrant for its holder; a
// Leave by a thread that does not hold it is ignored.
#pragma once

#include <cstdint>

#include "runtime/core/objects/objects.h"

namespace vx {

struct ThreadObject {
    ObjectHeader header;
    int32_t running;    // 1 from Run until the thread's handler has returned
    uint32_t threadID;  // the system's identifier of the last thread started
};

// Defines the three classes unless they exist already.
void DefineThreadClasses();

// Called on a thread started by Run when an exception that the application
// handled escapes the handler: returns to the thread body, which ends the
// thread. On any other thread it ends the thread at once.
[[noreturn]] void EndThreadRun();

// Releases, on the user-interface thread, the references that finished
// threads handed over (called by the event loop between messages).
void ReleaseHandedOverObjects();

}  // namespace vx

extern "C" {
void threadRun(ObjectHandle thread);
int32_t threadID(ObjectHandle thread, int32_t parameter);
void semaphore_signal(ObjectHandle semaphore);
void semaphore_release(ObjectHandle semaphore);
void criticalsection_enter(ObjectHandle section);
void criticalsection_leave(ObjectHandle section);
}
