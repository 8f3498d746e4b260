// Object lifetime: creation, reference counting and destruction. Objects
// belong to the user-interface thread, but the threads an application starts
// may share them: reference counts change atomically, the live list is
// guarded by a lock, and each thread destroys what it released itself.
#include "runtime/core/objects/objects.h"

#include <cstring>

#include "runtime/core/base/assertion.h"
#include "runtime/core/base/heap.h"
#include "runtime/core/base/lock.h"

namespace vx {
namespace {

constexpr int kLineUnlockDeadObject = 471;

ObjectHandle g_liveHead = nullptr;
RuntimeLock g_liveLock;
// Objects waiting for their destructors, linked through nextLive (they have
// left the live list); the most recently pushed is destroyed first.
thread_local ObjectHandle t_pending = nullptr;
thread_local bool t_destroying = false;

// Bytes an instance occupies: the class's size in whole words, never less
// than the header itself, which the runtime writes into every object.
size_t InstanceBytes(const ClassObject* cls) {
    size_t size = cls->instanceSize > int32_t(sizeof(ObjectHeader)) ? size_t(cls->instanceSize) : sizeof(ObjectHeader);
    return (size + 3) / 4 * 4;
}

void RunConstructors(ObjectHandle object, ClassObject* cls) {
    if (!cls) return;
    RunConstructors(object, cls->superclass);
    if (cls->constructor) cls->constructor(object, cls);
}

void Unlink(ObjectHandle object) {
    LockGuard guard(g_liveLock);
    if (object->prevLive)
        object->prevLive->nextLive = object->nextLive;
    else if (g_liveHead == object)
        g_liveHead = object->nextLive;
    if (object->nextLive) object->nextLive->prevLive = object->prevLive;
    object->prevLive = nullptr;
    object->nextLive = nullptr;
}

// Destructors may release further objects; those queue up here and are
// destroyed by the loop that is already running, so destruction never nests.
void Destroy(ObjectHandle object) {
    Unlink(object);
    object->refCount = 1;
    object->nextLive = t_pending;
    t_pending = object;
    if (t_destroying) return;
    t_destroying = true;
    while (t_pending) {
        ObjectHandle next = t_pending;
        t_pending = next->nextLive;
        for (ClassObject* cls = next->cls; cls; cls = cls->superclass)
            if (cls->destructor) cls->destructor(next, cls);
        RuntimeHeapRelease(next, InstanceBytes(next->cls));
    }
    t_destroying = false;
}

}  // namespace

ObjectHandle FirstLiveObject() { return g_liveHead; }

}  // namespace vx

using namespace vx;

extern "C" ObjectHandle CreateInstance(ClassObject* cls) {
    if (!cls) return nullptr;
    size_t bytes = InstanceBytes(cls);
    auto* object = static_cast<ObjectHeader*>(RuntimeHeapAllocateOrDie(bytes));
    std::memset(object, 0, bytes);
    object->refCount = 1;
    object->cls = cls;
    RunConstructors(object, cls);
    LockGuard guard(g_liveLock);
    object->prevLive = nullptr;
    object->nextLive = g_liveHead;
    if (g_liveHead) g_liveHead->prevLive = object;
    g_liveHead = object;
    return object;
}

extern "C" ObjectHandle RuntimeLockObject(ObjectHandle object) {
    if (object) __atomic_fetch_add(&object->refCount, 1, __ATOMIC_RELAXED);
    return object;
}

extern "C" void RuntimeUnlockObject(ObjectHandle object) {
    if (!object) return;
    const int32_t left = __atomic_sub_fetch(&object->refCount, 1, __ATOMIC_ACQ_REL);
    if (left < 0) {
        __atomic_fetch_add(&object->refCount, 1, __ATOMIC_RELAXED);
        RuntimeAssert(kAssertInternal, "objects", kLineUnlockDeadObject);
        return;
    }
    if (left == 0) Destroy(object);
}
