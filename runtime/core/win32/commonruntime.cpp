// The event loop and the runtime services that compiled code calls from its
// loops: background task, stack check, timing, beep, message box.
#include <ole2.h>

#include <vector>

#include "runtime/core/win32/application.h"
#include "runtime/core/win32/abandonguard.h"
#include "runtime/core/win32/eventloop.h"
#include "runtime/core/win32/threads.h"
#include "runtime/core/objects/exceptionclasses.h"
#include "runtime/core/objects/exceptions.h"
#include "runtime/core/text/string.h"

namespace vx {
namespace {

// Ticks of 1/60 second from milliseconds.
constexpr double kTicksPerMillisecond = 0.06;
// Busy cursor: after this many ticks without the loop taking a message.
constexpr int32_t kBusyCursorDelayTicks = 15;
// Message box title used by RuntimeMsgBox outside MDI mode.
constexpr char kMessageTitle[] = "Message";

// A saved context to continue a loop iteration from (__builtin_setjmp).
struct RecoveryPoint {
    // Five words, the buffer size __builtin_setjmp uses.
    void* buffer[5];
    RecoveryPoint* previous;
    // The iteration's frame address; a jump back drops abandon guards and exception registrations
    // below it.
    uintptr_t frame;
    // A point belongs to the thread that set it, and HasRecoveryPoint checks this.
    DWORD thread;
};

struct LoopState {
    std::vector<LoopParticipant> participants;
    bool quit = false;
    // Singly linked through PeriodicTask::next, newest first.
    PeriodicTask* tasks = nullptr;
    // References handed to DeferRelease, unlocked after the current message.
    std::vector<ObjectHandle> deferred;
    // The innermost recovery point; each one links to the point it hides.
    RecoveryPoint* recovery = nullptr;
    DWORD lastBackgroundTick = 0;
    DWORD lastMessageTick = 0;
    bool autoWaitCursor = true;
    bool busyCursorOn = false;
    std::vector<void (*)()> shutdownRoutines;
    bool servicesShutDown = false;
};

LoopState& State() {
    static LoopState state;
    return state;
}

// For example, 1000 ms give 60 ticks and 250 ms give 15.
int32_t TicksFrom(DWORD milliseconds) { return int32_t(milliseconds * kTicksPerMillisecond); }

void RunPeriodicTasks(int32_t now) {
    for (PeriodicTask* task = State().tasks; task; task = task->next) {
        // A task runs once its period has passed since its last run: with a last run at 100 and a
        // period of 30, it runs at 130 or later, and that time becomes its last run.
        if (task->lastRun + task->period <= now) {
            task->lastRun = now;
            task->run(task->context);
        }
    }
}

void ReleaseDeferred() {
    ReleaseHandedOverObjects();
    std::vector<ObjectHandle>& deferred = State().deferred;
    while (!deferred.empty()) {
        ObjectHandle object = deferred.back();
        deferred.pop_back();
        RuntimeUnlockObject(object);
    }
}

bool AnyWantsPolling() {
    for (const LoopParticipant& p : State().participants)
        if (p.wantsPolling && p.wantsPolling()) return true;
    return false;
}

bool AnyKeepsRunning() {
    for (const LoopParticipant& p : State().participants)
        if (p.keepsRunning && p.keepsRunning()) return true;
    return false;
}

void TakeMessage() {
    LoopState& s = State();
    MSG message;
    bool got = false;
    // With periodic tasks or a polling participant the loop must not block, so it peeks; otherwise
    // it waits. GetMessageA returns 0 for WM_QUIT and -1 on error, and -1 takes no message.
    if (s.tasks || AnyWantsPolling()) {
        got = PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0;
    } else {
        BOOL result = GetMessageA(&message, nullptr, 0, 0);
        if (result == 0) s.quit = true;
        got = result > 0;
    }
    if (!got) return;
    if (message.message == WM_QUIT) {
        s.quit = true;
        return;
    }
    s.lastMessageTick = GetTickCount();
    // Any message ends the busy cursor and restarts the delay that BackgroundTurn measures.
    if (s.busyCursorOn) {
        s.busyCursorOn = false;
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    }
    for (const LoopParticipant& p : s.participants)
        if (p.messageArrived) p.messageArrived();
    // A participant that takes the message stops it here, before translation and dispatch and
    // before later participants see it.
    for (const LoopParticipant& p : s.participants)
        if (p.takeMessage && p.takeMessage(message)) return;
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

// Kept out of line: __builtin_setjmp's context belongs to this frame, which
// the recovery jump comes back to.
__attribute__((noinline)) void LoopIteration() {
    // __builtin_setjmp returns nonzero when ReturnToRecoveryPoint jumps back; the iteration then
    // ends, drops its point, and RuntimeRun starts a fresh iteration.
    LoopState& s = State();
    RecoveryPoint point;
    point.previous = s.recovery;
    point.frame = uintptr_t(__builtin_frame_address(0));
    point.thread = GetCurrentThreadId();
    if (__builtin_setjmp(point.buffer)) {
        State().recovery = point.previous;
        return;
    }
    // Set only after the context is saved, so a jump always finds a complete point.
    s.recovery = &point;
    for (const LoopParticipant& p : s.participants)
        if (p.beforeMessage) p.beforeMessage();
    TakeMessage();
    ReleaseDeferred();
    for (const LoopParticipant& p : s.participants)
        if (p.afterMessage) p.afterMessage();
    if (!InMdiMode() && !AnyKeepsRunning()) s.quit = true;
    RunPeriodicTasks(TicksFrom(GetTickCount()));
    s.recovery = point.previous;
}

}  // namespace

void AddLoopParticipant(const LoopParticipant& participant) { State().participants.push_back(participant); }

bool RequestCloseAll() {
    for (const LoopParticipant& p : State().participants)
        if (p.requestCloseAll && !p.requestCloseAll()) return false;
    return true;
}

void CloseAll() {
    for (const LoopParticipant& p : State().participants)
        if (p.closeAll) p.closeAll();
}

// Pushes the task at the head; the caller owns the task, which must stay alive until it is
// removed.
void AddPeriodicTask(PeriodicTask* task) {
    task->next = State().tasks;
    State().tasks = task;
}

// Walks the links, so the head needs no special case; a task not in the list is ignored.
void RemovePeriodicTask(PeriodicTask* task) {
    for (PeriodicTask** link = &State().tasks; *link; link = &(*link)->next) {
        if (*link == task) {
            *link = task->next;
            return;
        }
    }
}

void DeferRelease(ObjectHandle object) {
    if (object) State().deferred.push_back(object);
}

void RunEventLoopIteration() { LoopIteration(); }
void RequestQuit() { State().quit = true; }
bool QuitRequested() { return State().quit; }

bool HasRecoveryPoint() {
    RecoveryPoint* point = State().recovery;
    return point && point->thread == GetCurrentThreadId();
}

// Expects a recovery point, so callers check HasRecoveryPoint first. Guards and exception
// registrations of the abandoned frames are dropped before the jump.
void ReturnToRecoveryPoint() {
    RecoveryPoint* point = State().recovery;
    TrimExceptionRegistrations(point->frame);
    __builtin_longjmp(point->buffer, 1);
}

void TrimExceptionRegistrations(uintptr_t stack) {
    RunAbandonGuards(stack);
    struct Registration {
        Registration* next;
        void* handler;
    };
    const uintptr_t kChainEnd = ~uintptr_t(0);
    Registration* record;
    // Reads the head of this thread's structured exception chain at fs:0, skips the records below
    // `stack`, which belong to abandoned frames, and stores the first record left, or the chain
    // end.
    __asm__ volatile("movl %%fs:0, %0" : "=r"(record));
    while (uintptr_t(record) != kChainEnd && uintptr_t(record) < stack) record = record->next;
    __asm__ volatile("movl %0, %%fs:0" : : "r"(record) : "memory");
}

void AddShutdownRoutine(void (*routine)()) { State().shutdownRoutines.push_back(routine); }

void ShutdownServices(bool closeWindows) {
    LoopState& s = State();
    // Runs only once; later calls return at once.
    if (s.servicesShutDown) return;
    s.servicesShutDown = true;
    if (closeWindows) CloseAll();
    for (const LoopParticipant& p : s.participants)
        if (p.shutdown) p.shutdown();
    OleUninitialize();
    // Shutdown routines run newest first.
    for (auto it = s.shutdownRoutines.rbegin(); it != s.shutdownRoutines.rend(); ++it) (*it)();
}

}  // namespace vx

using namespace vx;

extern "C" void RuntimeRun(void) {
    while (!State().quit) LoopIteration();
    ShutdownServices(true);
}

namespace vx {
namespace {

// A turn of background work, once the tick count has moved. Out of line:
// compiled loops call the entry on every iteration, and most calls find
// the same tick.
__attribute__((noinline)) void BackgroundTurn(LoopState& s, DWORD now) {
    s.lastBackgroundTick = now;
    int32_t ticks = TicksFrom(now);
    // For example, with the last message at tick 100, the wait cursor appears once the tick count
    // passes 115.
    if (s.autoWaitCursor && !s.busyCursorOn && ticks - TicksFrom(s.lastMessageTick) > kBusyCursorDelayTicks) {
        s.busyCursorOn = true;
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    }
    RunPeriodicTasks(ticks);
    // Stamped again after the tasks, so time spent in them does not make the very next call a new
    // turn.
    s.lastBackgroundTick = GetTickCount();
}

}  // namespace
}  // namespace vx

extern "C" void RuntimeBackgroundTask(void) {
    LoopState& s = State();
    const DWORD now = GetTickCount();
    // A turn starts only when the tick count has changed, so repeated calls in between cost one
    // comparison.
    if (now != s.lastBackgroundTick) BackgroundTurn(s, now);
}

extern "C" void RuntimeStackCheck(void) {
    uintptr_t limit = StackLimit();
    if (limit && uintptr_t(__builtin_frame_address(0)) < limit) RaiseNewException(kStackOverflowExceptionClass);
}

extern "C" int32_t RuntimeTicks(void) { return TicksFrom(GetTickCount()); }

// The millisecond tick count scaled to microseconds, so the value moves in steps of the tick
// count.
extern "C" double RuntimeMicroseconds(void) { return GetTickCount() * 1000.0; }

extern "C" void RuntimeBeep(void) { MessageBeep(0); }

extern "C" void DisableAutoWaitCursor(void) { State().autoWaitCursor = false; }

extern "C" void RuntimeMsgBox(StringHandle text) {
    HWND owner = InMdiMode() ? MdiFrameWindow() : nullptr;
    // The first participant with a messageOwner decides the owner, even when it returns null.
    for (const LoopParticipant& p : State().participants) {
        if (p.messageOwner) {
            owner = p.messageOwner();
            break;
        }
    }
    const char* title = InMdiMode() ? Settings().title.c_str() : kMessageTitle;
    MessageBoxA(owner, StringBytes(text), title, MB_ICONINFORMATION);
}

extern "C" StringHandle win32getCommandLine(void) { return NewStringFromCString(GetCommandLineA()); }
