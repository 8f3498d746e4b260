#include "runtime/core/base/heap.h"

#include <cstdlib>
#include <cstring>

#include "runtime/core/base/assertion.h"
#include "runtime/core/base/lock.h"

namespace vx {
namespace {

struct FreeBlock {
    FreeBlock* next;
};

struct HeapState {
    RuntimeLock lock;
    FreeBlock* freeLists[kHeapSmallMaxWords + 2] = {};
    uint8_t* chunkCursor = nullptr;
    size_t chunkLeft = 0;
    uint32_t bytesInUse = 0;
    int failCountdown = 0;
    EmergencyCleanup emergency = nullptr;
    OutOfMemoryExit oomExit = nullptr;
};

HeapState& State() {
    static HeapState state;
    return state;
}

// Lock held by the caller.
void* SystemAllocate(HeapState& s, size_t n) {
    if (s.failCountdown > 0 && --s.failCountdown == 0) return nullptr;
    return std::malloc(n);
}

// On i686 a size class is the request's word count. On hosts with 8-byte
// pointers classes are whole pointer-sized units, so that every block can
// hold the free-list link and is aligned for the records stored in it.
constexpr size_t kUnitWords = sizeof(void*) / 4;
constexpr size_t WordsFor(size_t n) { return ((n + 3) / 4 + kUnitWords - 1) / kUnitWords * kUnitWords; }
constexpr bool IsSmall(size_t n) { return (n + 3) / 4 <= kHeapSmallMaxWords; }

}  // namespace

void RuntimeHeapInit() { State().lock.Init(); }

void* RuntimeHeapAllocate(size_t n) {
    if (n == 0) n = 1;
    HeapState& s = State();
    LockGuard guard(s.lock);
    if (!IsSmall(n)) return SystemAllocate(s, n);
    size_t w = WordsFor(n);

    FreeBlock* block = s.freeLists[w];
    if (block) {
        s.freeLists[w] = block->next;
    } else {
        if (s.chunkLeft < 4 * w) {
            // The remainder of the old chunk is abandoned.
            auto* chunk = static_cast<uint8_t*>(SystemAllocate(s, kHeapChunkBytes));
            if (!chunk) return nullptr;
            s.chunkCursor = chunk;
            s.chunkLeft = kHeapChunkBytes;
        }
        block = reinterpret_cast<FreeBlock*>(s.chunkCursor);
        s.chunkCursor += 4 * w;
        s.chunkLeft -= 4 * w;
    }
    s.bytesInUse += uint32_t(n);
    return block;
}

void RuntimeHeapRelease(void* p, size_t n) {
    if (!p) return;
    if (n == 0) n = 1;
    HeapState& s = State();
    LockGuard guard(s.lock);
    if (!IsSmall(n)) {
        std::free(p);
        return;
    }
    size_t w = WordsFor(n);
    auto* block = static_cast<FreeBlock*>(p);
    block->next = s.freeLists[w];
    s.freeLists[w] = block;
    s.bytesInUse -= uint32_t(n);
}

void* RuntimeHeapAllocateOrDie(size_t n) {
    void* p = RuntimeHeapAllocate(n);
    if (!p) RuntimeOutOfMemory(n);
    return p;
}

void* RuntimeAllocateRecord(size_t n) {
    auto* p = static_cast<uint32_t*>(RuntimeHeapAllocateOrDie(n + kRecordPrefixBytes));
    p[0] = uint32_t(n);
    p[1] = kRecordGuard;
    std::memset(p + 2, 0, n);
    return p + 2;
}

void RuntimeReleaseRecord(void* record) {
    if (!record) return;
    uint32_t* prefix = static_cast<uint32_t*>(record) - 2;
    if (prefix[1] != kRecordGuard) {
        // A record that was released already or never was one: freeing it
        // again would corrupt the free lists, so it is left alone.
        RuntimeAssert(kAssertInternal, "dump", 64);
        return;
    }
    prefix[1] = kRecordGuardReleased;
    RuntimeHeapRelease(prefix, prefix[0] + kRecordPrefixBytes);
}

uint32_t RuntimeHeapBytesInUse() {
    HeapState& s = State();
    LockGuard guard(s.lock);
    return s.bytesInUse;
}

void SetEmergencyCleanup(EmergencyCleanup cleanup) { State().emergency = cleanup; }

void RuntimeOutOfMemory(size_t requested) {
    HeapState& s = State();
    if (s.emergency) s.emergency();
    if (requested > kHeapSmallMaxBytes) RuntimeAssert(kAssertInternal, "utility", 708);
    if (s.oomExit) s.oomExit();
    RuntimeExitProcess();
}

void SetHeapSystemFailureForTesting(int nth) {
    HeapState& s = State();
    LockGuard guard(s.lock);
    s.failCountdown = nth;
}

void SetOutOfMemoryExitForTesting(OutOfMemoryExit exit) { State().oomExit = exit; }

}  // namespace vx
