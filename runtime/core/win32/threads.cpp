/*
 * Defines the built-in Thread, Semaphore and CriticalSection classes and their extern methods.
 * threadRun starts a system thread that runs the object's Run event handler under a recovery
 * point, so EndThreadRun can leave the handler early. When the thread ends, it clears the object's
 * running flag and hands its reference to the user-interface thread, which releases it in
 * ReleaseHandedOverObjects. The running flag, changed atomically, limits each Thread object to one
 * system thread at a time. Semaphore wraps a system semaphore with a count of one; CriticalSection
 * wraps a system critical section.
 */
#include "runtime/core/win32/threads.h"

#include <windows.h>

#include <iterator>
#include <vector>

#include "runtime/core/base/lock.h"
#include "runtime/core/objects/classkit.h"
#include "runtime/core/text/string.h"
#include "runtime/core/win32/application.h"
#include "runtime/core/win32/eventloop.h"

namespace vx {
namespace {

constexpr char kThreadClass[] = "Thread";
constexpr char kRunEvent[] = "Run";

struct SemaphoreObject {
    ObjectHeader header;
    HANDLE handle;
};

struct CriticalSectionObject {
    ObjectHeader header;
    CRITICAL_SECTION section;
};

static_assert(sizeof(ThreadObject) == kDefaultInstanceSize, "Thread layout");

ThreadObject* AsThread(ObjectHandle o) { return reinterpret_cast<ThreadObject*>(o); }
SemaphoreObject* AsSemaphore(ObjectHandle o) { return reinterpret_cast<SemaphoreObject*>(o); }
CriticalSectionObject* AsSection(ObjectHandle o) { return reinterpret_cast<CriticalSectionObject*>(o); }

// References that finished threads hand to the user-interface thread.
struct HandOver {
    // Guards the list between worker threads pushing and the user-interface thread swapping it
    // out.
    RuntimeLock lock;
    std::vector<ObjectHandle> objects;
};

HandOver& HandedOver() {
    static HandOver handOver;
    return handOver;
}

// Releases nothing itself: the reference taken in threadRun moves to the user-interface thread's
// list.
void HandToMainThread(ObjectHandle object) {
    HandOver& h = HandedOver();
    {
        LockGuard guard(h.lock);
        h.objects.push_back(object);
    }
    // Wakes a loop that waits for messages; the empty message does nothing.
    if (DWORD main = MainThreadId()) PostThreadMessageA(main, WM_NULL, 0, 0);
}

// Where an exception escaping a Run handler comes back to, per thread.
struct ThreadRecovery {
    // frame is RunGuarded's frame address, the boundary given to TrimExceptionRegistrations;
    // buffer holds the five words that __builtin_setjmp uses.
    uintptr_t frame;
    void* buffer[5];
};
// Null outside a guarded Run handler, so EndThreadRun then ends the thread with ExitThread
// instead.
thread_local ThreadRecovery* t_recovery = nullptr;

using RunHandler = int32_t (*)(ObjectHandle thread);

// Kept out of line so the recorded frame and the setjmp buffer belong to a frame of their own. A
// jump back makes the thread's result 0.
__attribute__((noinline)) int32_t RunGuarded(RunHandler handler, ObjectHandle thread) {
    ThreadRecovery point;
    point.frame = uintptr_t(__builtin_frame_address(0));
    // Nonzero only when EndThreadRun jumps back here; the recovery point is cleared before
    // returning.
    if (__builtin_setjmp(point.buffer)) {
        t_recovery = nullptr;
        return 0;
    }
    t_recovery = &point;
    const int32_t result = handler(thread);
    t_recovery = nullptr;
    return result;
}

DWORD WINAPI ThreadBody(void* parameter) {
    ObjectHandle thread = static_cast<ObjectHandle>(parameter);
    // The handler is looked up through the class's Run event declaration. With no handler, the
    // thread ends at once with result 0.
    const EventDeclaration* run = FindEventDeclaration(thread->cls, kRunEvent);
    auto handler = reinterpret_cast<RunHandler>(GetEventInstance(thread, run));
    const int32_t result = handler ? RunGuarded(handler, thread) : 0;
    // Cleared before the hand-over, so from this point threadRun may start the object again.
    __atomic_store_n(&AsThread(thread)->running, 0, __ATOMIC_RELEASE);
    HandToMainThread(thread);
    return DWORD(result);
}

void SemaphoreConstructor(ObjectHandle o, ClassObject*) {
    // Initial and maximum count are both 1: Signal waits to take the single count and Release
    // gives it back.
    AsSemaphore(o)->handle = CreateSemaphoreA(nullptr, 1, 1, nullptr);
}

void SemaphoreDestructor(ObjectHandle o, ClassObject*) {
    if (AsSemaphore(o)->handle) CloseHandle(AsSemaphore(o)->handle);
    // Nulled after closing; Signal and Release skip a null handle, as they do when creation
    // failed.
    AsSemaphore(o)->handle = nullptr;
}

void SectionConstructor(ObjectHandle o, ClassObject*) { InitializeCriticalSection(&AsSection(o)->section); }
void SectionDestructor(ObjectHandle o, ClassObject*) { DeleteCriticalSection(&AsSection(o)->section); }

}  // namespace

void DefineThreadClasses() {
    // Checks only for Thread, so a second call returns before redefining any of the three classes.
    if (FindBuiltinClass(kThreadClass)) return;
    {
        const BuiltinPropertyDefinition properties[] = {ReadOnlyProperty("ThreadID", threadID)};
        const BuiltinMethodDefinition methods[] = {Method("Run", threadRun)};
        const BuiltinEventDefinition events[] = {{kRunEvent, ""}};
        ClassKit(kThreadClass)
            .InstanceSize(sizeof(ThreadObject))
            .Properties(properties)
            .Methods(methods)
            .Events(events)
            .Define();
    }
    {
        const BuiltinMethodDefinition methods[] = {Method("Signal", semaphore_signal),
                                                   Method("Release", semaphore_release)};
        ClassKit("Semaphore")
            .InstanceSize(sizeof(SemaphoreObject))
            .Constructor(SemaphoreConstructor)
            .Destructor(SemaphoreDestructor)
            .Methods(methods)
            .Define();
    }
    {
        const BuiltinMethodDefinition methods[] = {Method("Enter", criticalsection_enter),
                                                   Method("Leave", criticalsection_leave)};
        ClassKit("CriticalSection")
            .InstanceSize(sizeof(CriticalSectionObject))
            .Constructor(SectionConstructor)
            .Destructor(SectionDestructor)
            .Methods(methods)
            .Define();
    }
}

// Inside a guarded Run handler, it trims the SEH registrations above the recovery frame and jumps
// back into RunGuarded. ThreadBody then still clears the running flag and hands the object over.
// Outside one, ExitThread ends the thread and skips both steps.
void EndThreadRun() {
    if (ThreadRecovery* point = t_recovery) {
        TrimExceptionRegistrations(point->frame);
        __builtin_longjmp(point->buffer, 1);
    }
    ExitThread(0);
}

// Swaps the list out under the lock and unlocks the objects after the lock is released.
// RuntimeUnlockObject therefore never runs with the lock held, and an empty list costs only the
// lock.
void ReleaseHandedOverObjects() {
    HandOver& h = HandedOver();
    std::vector<ObjectHandle> objects;
    {
        LockGuard guard(h.lock);
        if (h.objects.empty()) return;
        objects.swap(h.objects);
    }
    for (ObjectHandle object : objects) RuntimeUnlockObject(object);
}

}  // namespace vx

using namespace vx;

extern "C" void threadRun(ObjectHandle thread) {
    if (!thread) return;
    ThreadObject* t = AsThread(thread);
    int32_t idle = 0;
    // Compare-exchange from 0 to 1: Run on a thread that is still running returns without starting
    // another.
    if (!__atomic_compare_exchange_n(&t->running, &idle, 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return;
    // Released by the user-interface thread after the thread ends, or just below when creation
    // fails.
    RuntimeLockObject(thread);
    StringsSharedBetweenThreads();
    DWORD id = 0;
    // Started suspended so that ThreadID holds the identifier before the
    // handler can read it.
    HANDLE handle = CreateThread(nullptr, 0, ThreadBody, thread, CREATE_SUSPENDED, &id);
    if (!handle) {
        __atomic_store_n(&t->running, 0, __ATOMIC_RELEASE);
        RuntimeUnlockObject(thread);
        return;
    }
    t->threadID = id;
    ResumeThread(handle);
    // Closing the handle does not stop the thread; nothing waits for it to finish.
    CloseHandle(handle);
}

extern "C" int32_t threadID(ObjectHandle thread, int32_t) { return thread ? int32_t(AsThread(thread)->threadID) : 0; }

extern "C" void semaphore_signal(ObjectHandle semaphore) {
    // Blocks with no timeout until the single count is free.
    if (semaphore && AsSemaphore(semaphore)->handle) WaitForSingleObject(AsSemaphore(semaphore)->handle, INFINITE);
}

extern "C" void semaphore_release(ObjectHandle semaphore) {
    if (semaphore && AsSemaphore(semaphore)->handle) ReleaseSemaphore(AsSemaphore(semaphore)->handle, 1, nullptr);
}

extern "C" void criticalsection_enter(ObjectHandle section) {
    if (section) EnterCriticalSection(&AsSection(section)->section);
}

extern "C" void criticalsection_leave(ObjectHandle section) {
    if (!section) return;
    CRITICAL_SECTION* cs = &AsSection(section)->section;
    // Leaving a section held by another thread would corrupt it.
    if (cs->OwningThread != reinterpret_cast<HANDLE>(uintptr_t(GetCurrentThreadId()))) return;
    LeaveCriticalSection(cs);
}
