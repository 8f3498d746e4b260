/*
 * Allocates, shares and frees reference-counted strings: a record with the count, sizes and a
 * pointer to a separate text buffer. Every count change goes through one process-wide lock, and
 * the call that drops the count to zero frees both blocks with the sizes they were allocated with.
 */
#include "string.h"

#include <cstring>

#include "assertion.h"
#include "heap.h"
#include "lock.h"

namespace vx {
namespace {

RuntimeLock& StringLock() {
    static RuntimeLock lock;
    return lock;
}

}  // namespace

void StringLockInit() { StringLock().Init(); }

StringHandle AllocateString(int32_t n) {
    // Zero or negative lengths give no string, so empty text is a null handle.
    if (n <= 0) return nullptr;
    auto* text = static_cast<uint8_t*>(RuntimeHeapAllocate(size_t(n) + 2));
    if (!text) return nullptr;
    auto* record = static_cast<StringRecord*>(RuntimeHeapAllocate(kStringRecordSize));
    if (!record) {
        RuntimeHeapRelease(text, size_t(n) + 2);
        RuntimeOutOfMemory(kStringRecordSize);
    }
    // The buffer holds a length byte, the n bytes and a zero; the length byte saturates, so n =
    // 300 stores 255 in a 302-byte buffer with the zero at index 301.
    text[0] = uint8_t(n < 256 ? n : 255);
    text[n + 1] = 0;
    record->refCount = 1;
    record->text = text;
    record->bufferSize = n + 2;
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
    // The whole string is shared instead of copied.
    if (offset == 0 && count == StringLength(s)) return ShareString(s);
    return NewString(StringBytes(s) + offset, count);
}

}  // namespace vx

using namespace vx;

extern "C" void RuntimeLockString(StringHandle s) {
    if (!s) return;
    bool dead;
    {
        LockGuard guard(StringLock());
        // A zero count means the string was already freed, so it is not counted up again.
        dead = s->refCount == 0;
        if (!dead) ++s->refCount;
    }
    // The dialog is shown outside the lock so that other threads keep going.
    if (dead) RuntimeAssert(kAssertInternal, "string", 90);
}

extern "C" void RuntimeUnlockString(StringHandle s) {
    if (!s) return;
    bool dead, release = false;
    {
        LockGuard guard(StringLock());
        dead = s->refCount == 0;
        // Only the caller that takes the count to zero frees the blocks, after the lock is
        // released.
        if (!dead) release = --s->refCount == 0;
    }
    if (dead) {
        RuntimeAssert(kAssertInternal, "string", 102);
    } else if (release) {
        RuntimeHeapRelease(s->text, size_t(s->bufferSize));
        RuntimeHeapRelease(s, kStringRecordSize);
    }
}

extern "C" StringHandle VEXABuildString(const char* bytes, int32_t length) {
    return bytes ? NewString(bytes, length) : nullptr;
}
