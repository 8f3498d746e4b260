/*
 * Manages the growable buffers that back array vectors. VectorGrow and VectorOpen add slots and
 * VectorClose removes one; any buffer change goes through Reallocate, which copies the present
 * elements into a new heap buffer and frees the old one. A vector gets its storage block on its
 * first reallocation, and VectorFreeStorage releases that block together with its buffer. A wrong
 * slot width or an index outside the vector asserts and leaves the vector as it was.
 */
#include "runtime/core/objects/arrayvector.h"

#include <cstdint>

#include "runtime/core/objects/exceptions.h"
#include "runtime/core/base/heap.h"

namespace vx::arrays {
namespace {

// Buffers are limited to what the block's 32-bit size field can state; a
// larger request is memory exhaustion, as the system heap would refuse it.
constexpr int64_t kMaxBufferBytes = INT32_MAX;

int32_t BufferBytes(int64_t slots, int32_t elementSize) {
    const int64_t bytes = slots * elementSize;
    // For example, 300,000,000 slots of 8 bytes need 2.4e9 bytes, which is more than INT32_MAX, so
    // the request counts as memory exhaustion.
    if (bytes > kMaxBufferBytes) RuntimeOutOfMemory(SIZE_MAX);
    return int32_t(bytes);
}

// Moves the vector to a buffer of `capacity` slots, keeping its elements.
void Reallocate(ArrayVector& v, int64_t capacity, int32_t elementSize) {
    const int32_t bytes = BufferBytes(capacity, elementSize);
    uint8_t* buffer = static_cast<uint8_t*>(RuntimeHeapAllocateOrDie(size_t(bytes)));
    if (!v.storage) v.storage = static_cast<ArrayBlock*>(RuntimeAllocateRecord(sizeof(ArrayBlock)));
    const int32_t kept = v.count * elementSize;
    if (kept > 0) std::memcpy(buffer, v.storage->buffer, size_t(kept));
    RuntimeHeapRelease(v.storage->buffer, size_t(v.storage->size));
    v.storage->buffer = buffer;
    v.storage->size = bytes;
    v.capacity = int32_t(capacity);
    v.elementSize = elementSize;
}

}  // namespace

void RaiseOutOfBounds() { RaiseNewException(kOutOfBoundsClass); }

bool VectorGrow(ArrayVector& v, int32_t n, int32_t elementSize, int line, int32_t minCapacity) {
    if (!SlotWidthFits(v, elementSize)) {
        RuntimeAssert(kAssertInternal, kArrayModule, line);
        return false;
    }
    if (n <= v.count) return true;
    // For example, with count 4, capacity 4, n 5 and minCapacity 6, the buffer moves to 6 slots;
    // the memset then zeroes only slot 4, and count becomes 5.
    if (!v.storage || n > v.capacity) Reallocate(v, n > minCapacity ? n : minCapacity, elementSize);
    std::memset(v.storage->buffer + size_t(v.count) * size_t(elementSize), 0,
                size_t(n - v.count) * size_t(elementSize));
    v.count = n;
    return true;
}

bool VectorOpen(ArrayVector& v, int32_t i, int32_t elementSize, int line) {
    if (i < 0 || i > v.count || !SlotWidthFits(v, elementSize)) {
        RuntimeAssert(kAssertInternal, kArrayModule, line);
        return false;
    }
    // A full buffer of 16 slots grows to 32.
    if (!v.storage || v.count == v.capacity) {
        Reallocate(v, int64_t(v.capacity) + kInsertGrowth, elementSize);
    }
    uint8_t* slot = v.storage->buffer + size_t(i) * size_t(elementSize);
    // The source and destination overlap, so memmove is required here rather than memcpy.
    std::memmove(slot + elementSize, slot, size_t(v.count - i) * size_t(elementSize));
    std::memset(slot, 0, size_t(elementSize));
    ++v.count;
    return true;
}

bool VectorClose(ArrayVector& v, int32_t i) {
    if (i < 0 || i >= v.count) {
        RuntimeAssert(kAssertInternal, kArrayModule, kLineRemove);
        return false;
    }
    uint8_t* slot = v.storage->buffer + size_t(i) * size_t(v.elementSize);
    // The bytes of the old last slot stay beyond count; VectorGrow zero-fills them before they are
    // used again.
    std::memmove(slot, slot + v.elementSize, size_t(v.count - i - 1) * size_t(v.elementSize));
    --v.count;
    return true;
}

void VectorFreeStorage(ArrayVector& v) {
    if (v.storage) {
        RuntimeHeapRelease(v.storage->buffer, size_t(v.storage->size));
        RuntimeReleaseRecord(v.storage);
    }
    v.storage = nullptr;
    v.count = 0;
    v.capacity = 0;
}

ArrayVector* NewVector() { return static_cast<ArrayVector*>(RuntimeAllocateRecord(sizeof(ArrayVector))); }

void ReleaseVector(ArrayVector* v) {
    VectorFreeStorage(*v);
    RuntimeReleaseRecord(v);
}

}  // namespace vx::arrays
