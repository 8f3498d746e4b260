// The event loop (RuntimeRun) and the services around it: the recovery point
// that an unhandled exception returns to, the quit flag, periodic tasks,
// deferred releases and the shutdown of the runtime's services.
//
// One loop iteration: set the recovery point; raise queued drops; show due
// windows; take one message (wait in GetMessageA unless a periodic task is
// registered or the mouse is captured, then PeekMessageA) and dispatch it
// unless a shortcut handler takes it; release deferred objects (last added
// first); hand buffered file writes to the system; idle object, serial
// ports, sockets; quit when no participant keeps the loop running (the
// application in MDI mode, the user interface while a window is open); run
// the periodic tasks. An idle application therefore blocks in GetMessageA
// and uses no processor time.
//
// Subsystems take part through the participants they add from their install
// routines. Each step calls the participants in the order they were added;
// the composition root installs the subsystems in the order of the steps
// above (user interface, files, services, sockets), so that the iteration
// keeps that order. A null member is a step with nothing to do; with no
// participant that keeps the loop running (no window subsystem, no MDI
// frame) the application quits after its first iteration. The loop knows
// nothing of the application: RuntimeInit adds the application's own
// participant (the MDI frame), after every subsystem's.
#pragma once

#include <windows.h>

#include <cstdint>

#include "runtime/core/objects/objects.h"

namespace vx {

struct LoopParticipant {
    // Before the message: raise queued drops, show due windows.
    void (*beforeMessage)() = nullptr;
    // True while the loop must not block waiting (the mouse is captured).
    bool (*wantsPolling)() = nullptr;
    // A message arrived: update mouse tracking.
    void (*messageArrived)() = nullptr;
    // Menu shortcuts and MDI accelerators: true when the message was taken.
    bool (*takeMessage)(const MSG& message) = nullptr;
    // After the message and the deferred releases: hand buffered file writes
    // to the system, idle work, serial ports, sockets.
    void (*afterMessage)() = nullptr;
    // True while the application has reason to run (a window is open, the
    // application is in MDI mode).
    bool (*keepsRunning)() = nullptr;
    // ApplicationQuit: asks every window to close; false when one refuses.
    bool (*requestCloseAll)() = nullptr;
    void (*closeAll)() = nullptr;
    // At shutdown, before OLE is released (media services).
    void (*shutdown)() = nullptr;
    // Owner and title of RuntimeMsgBox; for each, the first participant that
    // has the member answers. No owner: none; no title or a null one:
    // "Message".
    HWND (*messageOwner)() = nullptr;
    const char* (*messageTitle)() = nullptr;
};
// The record is copied.
void AddLoopParticipant(const LoopParticipant& participant);

// ApplicationQuit's steps: every participant's close request (false when one
// refused), then closing every window.
bool RequestCloseAll();
void CloseAll();

// Regular work between messages. `lastRun` and `period` are in ticks of
// 1/60 second; the record stays owned by the caller while registered.
struct PeriodicTask {
    void (*run)(void* context);
    void* context;
    PeriodicTask* next;
    int32_t lastRun;
    int32_t period;
};
void AddPeriodicTask(PeriodicTask* task);
void RemovePeriodicTask(PeriodicTask* task);

// Releases the reference at the next idle point of the loop.
void DeferRelease(ObjectHandle object);

// Runs one loop iteration (modal loops of other subsystems use it too).
void RunEventLoopIteration();
void RequestQuit();
bool QuitRequested();

// The recovery point of the innermost running loop iteration on this
// thread: whether there is one, and the jump to it (never returns).
bool HasRecoveryPoint();
[[noreturn]] void ReturnToRecoveryPoint();

// Releases the runtime's services at the end of the process: closes every
// window (when asked), the media services, OLE and the components that
// registered a shutdown routine (last registered first).
void ShutdownServices(bool closeWindows);
void AddShutdownRoutine(void (*routine)());

// Leaves everything registered in the thread's SEH chain above `stack`, and
// runs the abandon guards there: frames below it are being abandoned by a
// jump.
void TrimExceptionRegistrations(uintptr_t stack);

}  // namespace vx

extern "C" {
void RuntimeRun(void);
void RuntimeBackgroundTask(void);
int32_t RuntimeTicks(void);
double RuntimeMicroseconds(void);
void RuntimeBeep(void);
void DisableAutoWaitCursor(void);
void RuntimeMsgBox(StringHandle text);
StringHandle win32getCommandLine(void);
}
