/*
 * Implements the Timer class on Win32 window timers. Each Timer joins a newest-first list when
 * constructed and uses its own address as its timer identifier on one hidden window. The window
 * procedure maps each WM_TIMER back through the list and fires only armed timers. Setting Mode
 * arms or stops a timer, and setting Period restarts an armed one. Each firing kills the Win32
 * timer, rearms a repeating one and then runs the Action handler.
 */
#include "runtime/services/win32/timer.h"

#include <windows.h>

#include <iterator>

#include "runtime/core/objects/classkit.h"
#include "runtime/core/win32/abandonguard.h"
#include "runtime/core/win32/eventloop.h"
#include "runtime/core/win32/process.h"
#include "runtime/services/timerclock.h"

namespace vx {
namespace {

constexpr char kWindowClass[] = "VXTimer";
constexpr char kActionEvent[] = "Action";

TimerObject* g_newest = nullptr;
HWND g_window = nullptr;

TimerObject* AsTimer(ObjectHandle o) { return reinterpret_cast<TimerObject*>(o); }
// The address is unique among live objects. When a message arrives it is only compared against the
// list, never dereferenced.
UINT_PTR IdOf(TimerObject* t) { return reinterpret_cast<UINT_PTR>(t); }

// A timer message names its object by identifier; one that was released or
// stopped after the message was made is no longer in the list or no longer
// armed, and the message is dropped.
TimerObject* ArmedTimer(UINT_PTR id) {
    for (TimerObject* t = g_newest; t; t = t->older)
        if (IdOf(t) == id) return t->armed ? t : nullptr;
    return nullptr;
}

void Start(TimerObject* t, uint32_t milliseconds) {
    // armed records whether SetTimer succeeded. Calling SetTimer again with the same identifier
    // replaces the running timer.
    t->armed = SetTimer(g_window, IdOf(t), milliseconds, nullptr) != 0;
}

void Stop(TimerObject* t) {
    if (t->armed) KillTimer(g_window, IdOf(t));
    t->armed = 0;
}

void Fire(TimerObject* t, DWORD messageTime) {
    // Killed first so a one-shot timer sends no more messages; a repeating one is restarted below
    // with a fresh period.
    KillTimer(g_window, IdOf(t));
    const EventDeclaration* declaration = FindEventDeclaration(t->header.cls, kActionEvent);
    void* action = declaration ? GetEventInstance(&t->header, declaration) : nullptr;
    // Any mode other than multiple fires once and then switches itself off.
    if (t->mode != timers::kModeMultiple) {
        t->armed = 0;
        t->mode = timers::kModeOff;
    } else if (action) {
        Start(t, uint32_t(t->period));
        // lastTick records this firing's message time, which the Period setter passes on when
        // timing a restart.
        t->lastTick = uint32_t(messageTime);
    } else {
        // Nobody listens: a repeating timer without a handler is not restarted.
        t->armed = 0;
    }
    if (!action) return;
    // The handler may release the last reference the application holds; the
    // timer lives until the handler has returned, or raised.
    RuntimeLockObject(&t->header);
    AbandonGuard raised([](void* timer) { DeferRelease(static_cast<ObjectHandle>(timer)); }, &t->header);
    reinterpret_cast<void (*)(ObjectHandle)>(action)(&t->header);
    RuntimeUnlockObject(&t->header);
}

LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_TIMER) return DefWindowProcA(window, message, wParam, lParam);
    if (TimerObject* t = ArmedTimer(wParam)) Fire(t, GetMessageTime());
    return 0;
}

bool EnsureWindow() {
    if (g_window) return true;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = TimerWindowProc;
    wc.hInstance = Process().instance;
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);
    g_window = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, Process().instance, nullptr);
    return g_window != nullptr;
}

void ConstructTimer(ObjectHandle o, ClassObject*) {
    TimerObject* t = AsTimer(o);
    t->mode = timers::kModeOff;
    t->period = timers::kDefaultPeriod;
    t->lastTick = GetTickCount();
    t->older = g_newest;
    if (g_newest) g_newest->newer = t;
    g_newest = t;
    // If the window cannot be made now, setting Mode tries again.
    EnsureWindow();
}

void DestroyTimer(ObjectHandle o, ClassObject*) {
    TimerObject* t = AsTimer(o);
    // Stopped before unlinking, so a message already queued for it finds no list entry and is
    // dropped.
    Stop(t);
    if (t->newer)
        t->newer->older = t->older;
    else
        g_newest = t->older;
    if (t->older) t->older->newer = t->newer;
    t->newer = t->older = nullptr;
}

}  // namespace

ClassObject* TimerClass() {
    static ClassObject* const cls = [] {
        const BuiltinPropertyDefinition properties[] = {
            Property("Mode", timerModeGetter, timerModeSetter),
            Property("Period", timerPeriodGetter, timerPeriodSetter),
        };
        const BuiltinEventDefinition events[] = {{kActionEvent, ""}};
        return ClassKit("Timer")
            .InstanceSize(sizeof(TimerObject))
            .Constructor(ConstructTimer)
            .Destructor(DestroyTimer)
            .Properties(properties)
            .Events(events)
            .Define();
    }();
    return cls;
}

}  // namespace vx

using namespace vx;

extern "C" int32_t timerModeGetter(ObjectHandle timer, int32_t) { return timer ? AsTimer(timer)->mode : 0; }

extern "C" void timerModeSetter(ObjectHandle timer, int32_t, int32_t mode) {
    if (!timer) return;
    TimerObject* t = AsTimer(timer);
    t->mode = mode;
    // Every Mode assignment restarts the count from now, so setting the same mode again waits a
    // full period.
    t->lastTick = GetTickCount();
    if (mode == timers::kModeOff) {
        Stop(t);
    } else if (EnsureWindow()) {
        // If the window still cannot be made, the mode is kept but the timer stays unarmed.
        Start(t, uint32_t(t->period));
    }
}

extern "C" int32_t timerPeriodGetter(ObjectHandle timer, int32_t) { return timer ? AsTimer(timer)->period : 0; }

extern "C" void timerPeriodSetter(ObjectHandle timer, int32_t, int32_t period) {
    if (!timer) return;
    TimerObject* t = AsTimer(timer);
    t->period = timers::StoredPeriod(period);
    // A stopped or unarmed timer just keeps the new period for its next start.
    if (t->mode == timers::kModeOff || !t->armed) return;
    // The delay comes from the mode, the new period, the last start or firing time and now.
    // stopPending asks for the running timer to be killed first.
    const timers::Restart restart = timers::RestartForNewPeriod(t->mode, t->period, t->lastTick, GetTickCount());
    if (restart.stopPending) KillTimer(g_window, IdOf(t));
    Start(t, restart.delay);
}
