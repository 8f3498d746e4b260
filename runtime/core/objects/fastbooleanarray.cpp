// Fast Boolean arrays: one-dimensional Boolean arrays in one block, a 32-bit
// element count followed by one byte (0 or 1) per element. Compiled code
// holds the block record. Every size change reallocates the block to exactly
// the count plus the count word.
#include <cstdint>
#include <cstring>

#include "runtime/core/objects/array.h"
#include "runtime/core/objects/arrayvector.h"
#include "runtime/core/base/heap.h"

using namespace vx;
using namespace vx::arrays;

namespace {

constexpr int32_t kCountBytes = 4;
constexpr int32_t kDimensionCountQuery = -1;
constexpr int32_t kOnlyDimension = 1;

int32_t Count(const ArrayBlock* b) {
    int32_t count;
    std::memcpy(&count, b->buffer, sizeof(count));
    return count;
}

void SetCount(ArrayBlock* b, int32_t count) { std::memcpy(b->buffer, &count, sizeof(count)); }

uint8_t* Elements(ArrayBlock* b) { return b->buffer + kCountBytes; }

// Resizes the block to hold `count` elements, keeping the leading ones and
// zero-filling growth.
void Resize(ArrayBlock* b, int64_t count) {
    const int64_t bytes64 = count + kCountBytes;
    if (bytes64 > INT32_MAX) RuntimeOutOfMemory(SIZE_MAX);
    const int32_t bytes = int32_t(bytes64);
    uint8_t* buffer = static_cast<uint8_t*>(RuntimeHeapAllocateOrDie(size_t(bytes)));
    std::memset(buffer, 0, size_t(bytes));
    if (b->buffer) {
        const int32_t kept = b->size < bytes ? b->size : bytes;
        std::memcpy(buffer, b->buffer, size_t(kept));
        RuntimeHeapRelease(b->buffer, size_t(b->size));
    }
    b->buffer = buffer;
    b->size = bytes;
    SetCount(b, int32_t(count));
}

bool Usable(FastBooleanArray b) { return ArrayUsable(reinterpret_cast<ArrayHandle>(b)); }

bool InRange(FastBooleanArray b, int32_t index, int32_t count) {
    if (index >= 0 && index < count) return true;
    RaiseOutOfBounds();
    return false;
}

uint8_t AsBoolean(int32_t value) { return value != 0 ? 1 : 0; }

}  // namespace

extern "C" {

FastBooleanArray RuntimeCreateFastBooleanArray(int32_t upper) {
    // The raise comes before anything is allocated: it does not return to
    // this frame unless compiled code resumes, which then gets an empty array.
    if (upper < -1) {
        RaiseOutOfBounds();
        upper = -1;
    }
    auto* b = static_cast<ArrayBlock*>(RuntimeAllocateRecord(sizeof(ArrayBlock)));
    Resize(b, int64_t(upper) + 1);
    return b;
}

void RuntimeDisposeFastBooleanArray(FastBooleanArray b) {
    if (!b) return;
    RuntimeHeapRelease(b->buffer, size_t(b->size));
    RuntimeReleaseRecord(b);
}

int32_t RuntimeFastReadBoolArray(FastBooleanArray b, int32_t index) {
    if (!Usable(b) || !InRange(b, index, Count(b))) return 0;
    return Elements(b)[index];
}

void RuntimeFastWriteBoolArray(FastBooleanArray b, int32_t index, int32_t value) {
    if (!Usable(b) || !InRange(b, index, Count(b))) return;
    Elements(b)[index] = AsBoolean(value);
}

void RuntimeRedimFastBoolArray(FastBooleanArray b, int32_t upper) {
    if (!Usable(b)) return;
    if (upper < -1) {
        RaiseOutOfBounds();
        return;
    }
    Resize(b, int64_t(upper) + 1);
}

void RuntimeFastBooleanArrayAppend(FastBooleanArray b, int32_t value) {
    if (Usable(b)) RuntimeFastBooleanArrayInsert(b, Count(b), value);
}

void RuntimeFastBooleanArrayInsert(FastBooleanArray b, int32_t index, int32_t value) {
    if (!Usable(b)) return;
    const int32_t count = Count(b);
    if (index < 0 || index > count) {
        RaiseOutOfBounds();
        return;
    }
    Resize(b, int64_t(count) + 1);
    uint8_t* e = Elements(b);
    std::memmove(e + index + 1, e + index, size_t(count - index));
    e[index] = AsBoolean(value);
}

void RuntimeFastBooleanArrayRemove(FastBooleanArray b, int32_t index) {
    if (!Usable(b)) return;
    const int32_t count = Count(b);
    if (!InRange(b, index, count)) return;
    uint8_t* e = Elements(b);
    std::memmove(e + index, e + index + 1, size_t(count - index - 1));
    Resize(b, count - 1);
}

int32_t RuntimeFastArrayUBound(FastBooleanArray b) { return RuntimeFastArrayUBound2Param(b, kOnlyDimension); }

int32_t RuntimeFastArrayUBound2Param(FastBooleanArray b, int32_t dimension) {
    if (!Usable(b)) return -1;
    if (dimension == kDimensionCountQuery) return 1;
    if (dimension != kOnlyDimension) {
        RaiseOutOfBounds();
        return -1;
    }
    return Count(b) - 1;
}

}  // extern "C"
