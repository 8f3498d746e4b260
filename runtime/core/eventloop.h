// The event loop (RuntimeRun) and the services around it: the recovery point
// that an unhandled exception returns to, the quit flag, periodic tasks,
// deferred releases and the shutdown of the runtime's services.
//
// One loop iteration: set the recovery point; raise queued drops; show due
// windows; take one message (wait in GetMessageA unless a periodic task is
// registered or the mouse is captured, then PeekMessageA) and dispatch it
// unless a shortcut handler takes it; release deferred objects (last added
// first); hand buffered file writes to the system; idle object, serial ports, sockets; quit when not in MDI mode and
// no window is open; run the periodic tasks. An idle application therefore
// blocks in GetMessageA and uses no processor time.
//
// Subsystems fill the hooks in LoopHooks() from their set-up routines; a
// null hook is a step with nothing to do (no window subsystem: no window is
// ever open).
#pragma once

#include <windows.h>

#include <cstdint>

#include "objects.h"

namespace vx {

struct EventLoopHooks {
    void (*raiseQueuedDrops)() = nullptr;
    void (*showDueWindows)() = nullptr;
    bool (*mouseCaptured)() = nullptr;
    void (*updateMouseTracking)() = nullptr;
    // Menu shortcuts and MDI accelerators: true when the message was taken.
    bool (*takeShortcut)(const MSG& message) = nullptr;
    void (*flushFiles)() = nullptr;
    void (*idleObject)() = nullptr;
    void (*pollSerialPorts)() = nullptr;
    void (*pollSockets)() = nullptr;
    bool (*anyWindowOpen)() = nullptr;
    // ApplicationQuit: asks every window to close; false when one refuses.
    bool (*requestCloseAll)() = nullptr;
    void (*closeAllWindows)() = nullptr;
    void (*releaseMedia)() = nullptr;
    // Owner of RuntimeMsgBox: a visible modal window, the MDI frame or the
    // front window; null for none.
    HWND (*messageOwner)() = nullptr;
};
EventLoopHooks& LoopHooks();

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

// Leaves everything registered in the thread's SEH chain above `stack`:
// frames below it are being abandoned by a jump.
void TrimExceptionRegistrations(uintptr_t stack);

}  // namespace vx

extern "C" {
void RuntimeRun(void);
void RuntimeBackgroundTask(void);
void RuntimeStackCheck(void);
int32_t RuntimeTicks(void);
double RuntimeMicroseconds(void);
void RuntimeBeep(void);
void DisableAutoWaitCursor(void);
void RuntimeMsgBox(StringHandle text);
StringHandle win32getCommandLine(void);
}
