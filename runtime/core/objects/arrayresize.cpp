// Changing an array's size: append, insert and remove on one-dimensional
// arrays, redimensioning of any dimension, and disposal.
#include <cstdint>

#include "runtime/core/objects/array.h"
#include "runtime/core/objects/arrayvector.h"
#include "runtime/core/base/heap.h"

using namespace vx;
using namespace vx::arrays;

namespace {

// Appends reserve room for about half as many elements again, so that a
// loop of appends copies each element a bounded number of times.
int32_t AppendCapacity(int32_t n) {
    const int64_t wanted = int64_t(n) + n / 2 + kInsertGrowth;
    return wanted > INT32_MAX ? INT32_MAX : int32_t(wanted);
}

// Append and insert raise the upper bound, which must stay representable.
bool CanRaiseBound(const ArrayRecord* a) {
    if (a->dimensionCount == 1 && a->upperBounds[0] < INT32_MAX) return true;
    RaiseOutOfBounds();
    return false;
}

template <class Kind>
void Append(ArrayHandle a, typename Kind::Value value) {
    if (!ArrayUsable(a) || !CanRaiseBound(a)) return;
    ArrayVector& v = a->top;
    const int32_t index = ++a->upperBounds[0];
    if (!VectorGrow(v, index + 1, kSlotSize<Kind>, kSetLine<Kind>, AppendCapacity(index + 1))) return;
    ReplaceSlot<Kind>(v, index, value);
}

template <class Kind>
void Insert(ArrayHandle a, int32_t index, typename Kind::Value value) {
    if (!ArrayUsable(a) || !CanRaiseBound(a)) return;
    if (index < 0 || index > a->upperBounds[0] + 1) {
        RaiseOutOfBounds();
        return;
    }
    ArrayVector& v = a->top;
    ++a->upperBounds[0];
    // Elements between the present ones and the index read as empty: make
    // them present so that the new element lands at its index.
    if (index > v.count && !VectorGrow(v, index, kSlotSize<Kind>, kInsertLine<Kind>)) return;
    if (!VectorOpen(v, index, kSlotSize<Kind>, kInsertLine<Kind>)) return;
    const typename Kind::Slot slot = Kind::ToSlot(value);
    Kind::Retain(slot);
    StoreSlot(v, index, slot);
}

template <class Kind>
void Remove(ArrayHandle a, int32_t index) {
    if (!ArrayUsable(a)) return;
    if (a->dimensionCount != 1 || index < 0 || index > a->upperBounds[0]) {
        RaiseOutOfBounds();
        return;
    }
    --a->upperBounds[0];
    ArrayVector& v = a->top;
    if (index >= v.count) return;
    typename Kind::Slot removed{};
    if (Kind::kCounted) {
        if (!SlotUsable<typename Kind::Slot>(v, index, kLineRemove)) return;
        removed = LoadSlot<typename Kind::Slot>(v, index);
    }
    if (VectorClose(v, index)) Kind::Release(removed);
}

// Releases what slots [from, count) of a vector at 0-based dimension `depth`
// hold: elements at the last dimension, sub-vectors with everything below
// them above it. The slots are cleared before each release, as a release can
// run code.
template <class Kind>
void ReleaseSlots(ArrayVector& v, int32_t from, int32_t depth, int32_t dimensions);

template <class Kind>
void DisposeVector(ArrayVector* v, int32_t depth, int32_t dimensions) {
    ReleaseSlots<Kind>(*v, 0, depth, dimensions);
    ReleaseVector(v);
}

template <class Kind>
void ReleaseSlots(ArrayVector& v, int32_t from, int32_t depth, int32_t dimensions) {
    if (!v.storage) return;
    const bool last = depth >= dimensions - 1;
    if (last && !Kind::kCounted) return;
    const int32_t width = last ? kSlotSize<Kind> : kVectorSlotSize;
    if (v.elementSize != width) {
        RuntimeAssert(kAssertInternal, kArrayModule, kLineRemove);
        return;
    }
    for (int32_t i = from; i < v.count; ++i) {
        if (last) {
            const typename Kind::Slot slot = LoadSlot<typename Kind::Slot>(v, i);
            StoreSlot<typename Kind::Slot>(v, i, {});
            Kind::Release(slot);
        } else if (ArrayVector* child = LoadSlot<VectorSlot>(v, i)) {
            StoreSlot<VectorSlot>(v, i, nullptr);
            DisposeVector<Kind>(child, depth + 1, dimensions);
        }
    }
}

// Cuts every vector of 0-based dimension `target` to `keep` elements.
template <class Kind>
void CutLevel(ArrayVector& v, int32_t depth, int32_t target, int32_t keep, int32_t dimensions) {
    if (depth == target) {
        if (v.count <= keep) return;
        ReleaseSlots<Kind>(v, keep, depth, dimensions);
        v.count = keep;
        return;
    }
    if (!v.storage || v.elementSize != kVectorSlotSize) return;
    for (int32_t i = 0; i < v.count; ++i) {
        if (ArrayVector* child = LoadSlot<VectorSlot>(v, i))
            CutLevel<Kind>(*child, depth + 1, target, keep, dimensions);
    }
}

template <class Kind>
void Redim(ArrayHandle a, int32_t dimension, int32_t upper) {
    if (!ArrayUsable(a)) return;
    if (dimension < 0 || dimension >= a->dimensionCount) {
        RuntimeAssert(kAssertInternal, kCommonModule, kLineArrayArgument);
        return;
    }
    if (upper < -1) {
        RaiseOutOfBounds();
        return;
    }
    a->accessLevel = 0;
    a->accessVector = nullptr;
    a->upperBounds[dimension] = upper;
    CutLevel<Kind>(a->top, 0, dimension, upper + 1, a->dimensionCount);
}

// Disposing nil is nothing to do, as releasing a nil object is.
template <class Kind>
void Dispose(ArrayHandle a) {
    if (!a) return;
    ReleaseSlots<Kind>(a->top, 0, 0, a->dimensionCount);
    VectorFreeStorage(a->top);
    RuntimeReleaseRecord(a);
}

}  // namespace

extern "C" {

void RuntimeIntArrayAppend(ArrayHandle a, int32_t value) { Append<IntKind>(a, value); }
void RuntimeSingleArrayAppend(ArrayHandle a, double value) { Append<SingleKind>(a, value); }
void RuntimeDoubleArrayAppend(ArrayHandle a, double value) { Append<DoubleKind>(a, value); }
void RuntimeStringArrayAppend(ArrayHandle a, StringHandle value) { Append<StringKind>(a, value); }
void RuntimeObjectArrayAppend(ArrayHandle a, ObjectHandle value) { Append<ObjectKind>(a, value); }

void RuntimeIntArrayInsert(ArrayHandle a, int32_t index, int32_t value) { Insert<IntKind>(a, index, value); }
void RuntimeSingleArrayInsert(ArrayHandle a, int32_t index, double value) { Insert<SingleKind>(a, index, value); }
void RuntimeDoubleArrayInsert(ArrayHandle a, int32_t index, double value) { Insert<DoubleKind>(a, index, value); }
void RuntimeStringArrayInsert(ArrayHandle a, int32_t index, StringHandle value) { Insert<StringKind>(a, index, value); }
void RuntimeObjectArrayInsert(ArrayHandle a, int32_t index, ObjectHandle value) { Insert<ObjectKind>(a, index, value); }

void RuntimeIntArrayRemove(ArrayHandle a, int32_t index) { Remove<IntKind>(a, index); }
void RuntimeStringArrayRemove(ArrayHandle a, int32_t index) { Remove<StringKind>(a, index); }
void RuntimeObjectArrayRemove(ArrayHandle a, int32_t index) { Remove<ObjectKind>(a, index); }

void RuntimeRedimIntArrayLevel(ArrayHandle a, int32_t dimension, int32_t upper) { Redim<IntKind>(a, dimension, upper); }
void RuntimeRedimStringArrayLevel(ArrayHandle a, int32_t dimension, int32_t upper) {
    Redim<StringKind>(a, dimension, upper);
}
void RuntimeRedimObjectArrayLevel(ArrayHandle a, int32_t dimension, int32_t upper) {
    Redim<ObjectKind>(a, dimension, upper);
}

void RuntimeDisposeIntArray(ArrayHandle a) { Dispose<IntKind>(a); }
void RuntimeDisposeStringArray(ArrayHandle a) { Dispose<StringKind>(a); }
void RuntimeDisposeObjectArray(ArrayHandle a) { Dispose<ObjectKind>(a); }

}  // extern "C"
