// Array creation, bounds, and element reads and writes: direct access to
// one-dimensional arrays and the index walk of multi-dimensional ones.
#include <cstdint>

#include "runtime/core/objects/array.h"
#include "runtime/core/objects/arrayvector.h"
#include "runtime/core/base/heap.h"

using namespace vx;
using namespace vx::arrays;

namespace {

// RuntimeUBound2Param's dimension that asks for the dimension count.
constexpr int32_t kDimensionCountQuery = -1;

void EndWalk(ArrayRecord* a) {
    a->accessLevel = 0;
    a->accessVector = nullptr;
}

template <class Kind>
typename Kind::Value DirectRead(ArrayHandle a, int32_t index) {
    if (!ArrayUsable(a) || !OneDimensionalIndex(a, index)) return typename Kind::Value{};
    return ReadSlot<Kind>(&a->top, index);
}

// A write past the end makes 16 elements present, never more than the
// bound allows, before it stores. The buffer grows by half again at least,
// so that filling an array in order copies each element a bounded number
// of times. Out of line: one write in 16 of an array filled in order comes
// here, and the path of the others stays free of calls.
template <class Kind>
__attribute__((noinline)) void DirectWriteGrowing(ArrayHandle a, int32_t index, typename Kind::Value value) {
    ArrayVector& v = a->top;
    const int64_t limit = int64_t(a->upperBounds[0]) + 1;
    const int64_t wanted = int64_t(index) + kWriteGrowth;
    const int64_t reserve = int64_t(v.capacity) + v.capacity / 2;
    if (!VectorGrow(v, int32_t(wanted < limit ? wanted : limit), kSlotSize<Kind>, kSetLine<Kind>,
                    int32_t(reserve < limit ? reserve : limit))) {
        return;
    }
    ReplaceSlot<Kind>(v, index, value);
}

template <class Kind>
void DirectWrite(ArrayHandle a, int32_t index, typename Kind::Value value) {
    if (!ArrayUsable(a) || !OneDimensionalIndex(a, index)) return;
    if (index >= a->top.count) {
        DirectWriteGrowing<Kind>(a, index, value);
        return;
    }
    ReplaceSlot<Kind>(a->top, index, value);
}

// The slot of vector v that holds the vector of the next dimension, or null.
ArrayVector* ChildVector(const ArrayVector* v, int32_t index) {
    if (!v || index >= v->count) return nullptr;
    if (!SlotUsable<VectorSlot>(*v, index, kLineGet)) return nullptr;
    return LoadSlot<VectorSlot>(*v, index);
}

// The vector of the next dimension at v's slot index, created (and v grown
// to index + 1 slots) when missing. Null only after an assertion.
ArrayVector* EnsureChildVector(ArrayVector& v, int32_t index) {
    if (index >= v.count && !VectorGrow(v, index + 1, kVectorSlotSize, kLineSet)) return nullptr;
    if (!SlotUsable<VectorSlot>(v, index, kLineSet)) return nullptr;
    ArrayVector* child = LoadSlot<VectorSlot>(v, index);
    if (!child) {
        child = NewVector();
        StoreSlot<VectorSlot>(v, index, child);
    }
    return child;
}

// A walk may start only on an array of two or more dimensions.
bool CanStartWalk(ArrayRecord* a) {
    if (!ArrayUsable(a)) return false;
    EndWalk(a);
    if (a->dimensionCount >= 2) return true;
    RuntimeAssert(kAssertInternal, kCommonModule, kLineArrayArgument);
    return false;
}

// A further index is allowed while the walk has not reached the last
// dimension; the final read or write needs exactly that dimension.
bool WalkAt(ArrayRecord* a, bool last) {
    if (!ArrayUsable(a)) return false;
    const bool ok = a->accessLevel >= 1 &&
                    (last ? a->accessLevel == a->dimensionCount - 1 : a->accessLevel < a->dimensionCount - 1);
    if (ok) return true;
    RuntimeAssert(kAssertInternal, kCommonModule, kLineArrayArgument);
    EndWalk(a);
    return false;
}

// Index check of a walk step. An index out of bounds raises; should the code
// resume, the walk goes on with no vector, so that the remaining steps read
// the empty value and write nothing.
bool WalkIndexInBounds(ArrayRecord* a, int32_t index) {
    if (InBounds(a, a->accessLevel, index)) return true;
    a->accessVector = nullptr;
    ++a->accessLevel;
    RaiseOutOfBounds();
    return false;
}

template <class Kind>
typename Kind::Value WalkRead(ArrayHandle a, int32_t index) {
    if (!WalkAt(a, true)) return typename Kind::Value{};
    const ArrayVector* v = a->accessVector;
    if (!InBounds(a, a->accessLevel, index)) {
        EndWalk(a);
        RaiseOutOfBounds();
        return typename Kind::Value{};
    }
    EndWalk(a);
    return ReadSlot<Kind>(v, index);
}

template <class Kind>
void WalkWrite(ArrayHandle a, int32_t index, typename Kind::Value value) {
    if (!WalkAt(a, true)) return;
    ArrayVector* v = a->accessVector;
    if (!InBounds(a, a->accessLevel, index)) {
        EndWalk(a);
        RaiseOutOfBounds();
        return;
    }
    EndWalk(a);
    if (!v) return;
    if (index >= v->count && !VectorGrow(*v, index + 1, kSlotSize<Kind>, kSetLine<Kind>)) return;
    ReplaceSlot<Kind>(*v, index, value);
}

}  // namespace

extern "C" {

ArrayHandle RuntimeCreateArray(void) { return static_cast<ArrayHandle>(RuntimeAllocateRecord(sizeof(ArrayRecord))); }

ArrayHandle RuntimeArrayCreateAddIndex(ArrayHandle a, int32_t lower, int32_t upper) {
    if (!ArrayUsable(a, kLineAddIndex)) return a;
    // Once elements exist the top vector's slots are fixed as values or as
    // vectors of the next dimension, so dimensions are only added before.
    if (a->dimensionCount >= kArrayMaxDimensions || a->top.count > 0) {
        RuntimeAssert(kAssertInternal, kCommonModule, kLineAddIndex);
        return a;
    }
    const int64_t bound = int64_t(upper) - lower;
    if (bound < INT32_MIN || bound > INT32_MAX) {
        a->upperBounds[a->dimensionCount++] = -1;
        RaiseOutOfBounds();
        return a;
    }
    a->upperBounds[a->dimensionCount++] = int32_t(bound);
    return a;
}

int32_t RuntimeUBound2Param(ArrayHandle a, int32_t dimension) {
    if (!ArrayUsable(a)) return -1;
    if (dimension == kDimensionCountQuery) return a->dimensionCount;
    if (dimension < 1 || dimension > a->dimensionCount) {
        RaiseOutOfBounds();
        return -1;
    }
    return a->upperBounds[dimension - 1];
}

int32_t RuntimeUBound(ArrayHandle a) { return RuntimeUBound2Param(a, 1); }

int32_t RuntimeDirectReadIntArray(ArrayHandle a, int32_t index) { return DirectRead<IntKind>(a, index); }
double RuntimeDirectReadSingleArray(ArrayHandle a, int32_t index) { return DirectRead<SingleKind>(a, index); }
double RuntimeDirectReadDoubleArray(ArrayHandle a, int32_t index) { return DirectRead<DoubleKind>(a, index); }
StringHandle RuntimeDirectReadStringArray(ArrayHandle a, int32_t index) { return DirectRead<StringKind>(a, index); }
ObjectHandle RuntimeDirectReadObjectArray(ArrayHandle a, int32_t index) { return DirectRead<ObjectKind>(a, index); }

void RuntimeDirectWriteIntArray(ArrayHandle a, int32_t index, int32_t value) { DirectWrite<IntKind>(a, index, value); }
void RuntimeDirectWriteSingleArray(ArrayHandle a, int32_t index, double value) {
    DirectWrite<SingleKind>(a, index, value);
}
void RuntimeDirectWriteDoubleArray(ArrayHandle a, int32_t index, double value) {
    DirectWrite<DoubleKind>(a, index, value);
}
void RuntimeDirectWriteStringArray(ArrayHandle a, int32_t index, StringHandle value) {
    DirectWrite<StringKind>(a, index, value);
}
void RuntimeDirectWriteObjectArray(ArrayHandle a, int32_t index, ObjectHandle value) {
    DirectWrite<ObjectKind>(a, index, value);
}

void RuntimeArrayStartReadAccess(ArrayHandle a, int32_t index) {
    if (!CanStartWalk(a) || !WalkIndexInBounds(a, index)) return;
    a->accessVector = ChildVector(&a->top, index);
    a->accessLevel = 1;
}

void RuntimeArrayAddReadIndex(ArrayHandle a, int32_t index) {
    if (!WalkAt(a, false) || !WalkIndexInBounds(a, index)) return;
    a->accessVector = ChildVector(a->accessVector, index);
    ++a->accessLevel;
}

void RuntimeArrayStartWriteAccess(ArrayHandle a, int32_t index) {
    if (!CanStartWalk(a) || !WalkIndexInBounds(a, index)) return;
    a->accessVector = EnsureChildVector(a->top, index);
    a->accessLevel = 1;
}

void RuntimeArrayAddWriteIndex(ArrayHandle a, int32_t index) {
    if (!WalkAt(a, false) || !WalkIndexInBounds(a, index)) return;
    if (a->accessVector) a->accessVector = EnsureChildVector(*a->accessVector, index);
    ++a->accessLevel;
}

int32_t RuntimeReadIntArray(ArrayHandle a, int32_t index) { return WalkRead<IntKind>(a, index); }
double RuntimeReadSingleArray(ArrayHandle a, int32_t index) { return WalkRead<SingleKind>(a, index); }
double RuntimeReadDoubleArray(ArrayHandle a, int32_t index) { return WalkRead<DoubleKind>(a, index); }
StringHandle RuntimeReadStringArray(ArrayHandle a, int32_t index) { return WalkRead<StringKind>(a, index); }
ObjectHandle RuntimeReadObjectArray(ArrayHandle a, int32_t index) { return WalkRead<ObjectKind>(a, index); }

void RuntimeWriteIntArray(ArrayHandle a, int32_t index, int32_t value) { WalkWrite<IntKind>(a, index, value); }
void RuntimeWriteSingleArray(ArrayHandle a, int32_t index, double value) { WalkWrite<SingleKind>(a, index, value); }
void RuntimeWriteDoubleArray(ArrayHandle a, int32_t index, double value) { WalkWrite<DoubleKind>(a, index, value); }
void RuntimeWriteStringArray(ArrayHandle a, int32_t index, StringHandle value) {
    WalkWrite<StringKind>(a, index, value);
}
void RuntimeWriteObjectArray(ArrayHandle a, int32_t index, ObjectHandle value) {
    WalkWrite<ObjectKind>(a, index, value);
}

}  // extern "C"
