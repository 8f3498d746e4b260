#include "runtime/core/text/string.h"

#include <atomic>
#include <cstring>

#include "runtime/core/base/assertion.h"
#include "runtime/core/base/heap.h"
#include "runtime/core/base/lock.h"

namespace vx {
namespace {

RuntimeLock& StringLock() {
    static RuntimeLock lock;
    return lock;
}

// Set once, before the first further thread starts; read on every count
// change (a plain load on x86).
std::atomic<bool> g_shared{false};

}  // namespace

void StringLockInit() { StringLock().Init(); }

void StringsSharedBetweenThreads() { g_shared.store(true, std::memory_order_relaxed); }

// The record and its text buffer share one heap block: one allocation and
// one release per string on the hot paths (every line read, every result).
StringHandle AllocateString(int32_t n, int32_t room) {
    if (n <= 0) return nullptr;
    size_t bufferSize = size_t(n > room ? n : room) + 2;
    auto* record = static_cast<StringRecord*>(RuntimeHeapAllocate(kStringRecordSize + bufferSize));
    if (!record) return nullptr;
    uint8_t* text = reinterpret_cast<uint8_t*>(record) + kStringRecordSize;
    text[0] = uint8_t(n < 256 ? n : 255);
    text[n + 1] = 0;
    record->refCount = 1;
    record->text = text;
    record->bufferSize = int32_t(bufferSize);
    record->length = n;
    return record;
}

StringHandle NewString(const char* bytes, int32_t n) {
    StringHandle s = AllocateString(n);
    if (s) std::memcpy(s->text + 1, bytes, size_t(n));
    return s;
}

StringHandle NewStringFromCString(const char* text) {
    return text ? NewString(text, int32_t(std::strlen(text))) : nullptr;
}

StringHandle ShareString(StringHandle s) {
    RuntimeLockString(s);
    return s;
}

StringHandle SubString(StringHandle s, int32_t offset, int32_t count) {
    if (count <= 0) return nullptr;
    if (offset == 0 && count == StringLength(s)) return ShareString(s);
    return NewString(StringBytes(s) + offset, count);
}

}  // namespace vx

using namespace vx;

namespace {

// The rare outcomes of a count change, out of line so that the common ones
// make no calls and save no registers: a count that was already 0 (an
// assertion at the line of the routine), or the last reference let go.
__attribute__((noinline)) void CountWasZero(int line) { RuntimeAssert(kAssertInternal, "string", line); }

// Adds delta to a count that is not 0 and answers the count before; a
// single thread needs no lock (most programs never start another).
inline int32_t StepCount(StringHandle s, int32_t delta) {
    const int32_t count = s->refCount;
    if (count != 0) s->refCount = count + delta;
    return count;
}

inline int32_t ChangeCount(StringHandle s, int32_t delta) {
    if (!g_shared.load(std::memory_order_relaxed)) return StepCount(s, delta);
    LockGuard guard(StringLock());
    return StepCount(s, delta);
}

__attribute__((noinline)) void ReleaseString(StringHandle s) {
    uint8_t* inlineText = reinterpret_cast<uint8_t*>(s) + kStringRecordSize;
    if (s->text == inlineText) {
        RuntimeHeapRelease(s, kStringRecordSize + size_t(s->bufferSize));
    } else {
        RuntimeHeapRelease(s->text, size_t(s->bufferSize));
        RuntimeHeapRelease(s, kStringRecordSize);
    }
}

}  // namespace

extern "C" void RuntimeLockString(StringHandle s) {
    if (!s) return;
    const int32_t count = ChangeCount(s, +1);
    // The dialog is shown outside the lock so that other threads keep going.
    if (count == 0) CountWasZero(90);
}

extern "C" void RuntimeUnlockString(StringHandle s) {
    if (!s) return;
    const int32_t count = ChangeCount(s, -1);
    if (count == 1) {
        ReleaseString(s);
    } else if (count == 0) {
        CountWasZero(102);
    }
}

extern "C" StringHandle VEXABuildString(const char* bytes, int32_t length) {
    return bytes ? NewString(bytes, length) : nullptr;
}
