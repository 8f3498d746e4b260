// Element vectors, the storage of one dimension level of an array, and the
// element kinds the array routines are written over. Internal to the array
// modules.
//
// A vector's buffer holds `capacity` slots of `elementSize` bytes; slots
// [0, count) are elements, and growth zero-fills the new ones. Slot reads and
// writes go through memcpy so that any buffer alignment is fine. An index
// outside the vector, or a slot width that does not match the vector's, is
// an internal assertion in "array" (the operation is then skipped): callers
// check the language's bounds before they get here.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "runtime/core/objects/array.h"
#include "runtime/core/base/assertion.h"
#include "runtime/core/objects/objects.h"
#include "runtime/core/text/string.h"

namespace vx::arrays {

constexpr const char* kArrayModule = "array";
constexpr const char* kCommonModule = "commonruntime";

// Assertion lines of the vector operations in "array".
constexpr int kLineGet = 68;
constexpr int kLineGetDouble = 82;
constexpr int kLineSet = 95;
constexpr int kLineSetDouble = 107;
constexpr int kLineInsert = 132;
constexpr int kLineInsertDouble = 157;
constexpr int kLineRemove = 168;
// Assertion lines in "commonruntime": a null array given to the dimension
// routine, and an unusable array argument anywhere else (null, a walk with
// the wrong number of indices, a dimension that does not exist).
constexpr int kLineAddIndex = 222;
constexpr int kLineArrayArgument = 1126;

// Slots added when an insert finds the vector full.
constexpr int32_t kInsertGrowth = 16;
// Elements a write past the end makes present beyond the written one.
constexpr int32_t kWriteGrowth = 16;

constexpr const char* kOutOfBoundsClass = "OutOfBoundsException";

// Raises OutOfBoundsException; returns only if compiled code resumes.
void RaiseOutOfBounds();

// Makes the vector hold n elements (n > count), zero-filling the new ones.
// The buffer is reallocated to max(n, minCapacity) slots when it is too
// small. A vector whose buffer was made for another slot width asserts at
// `line` and stays as it is; returns whether the vector now holds n.
bool VectorGrow(ArrayVector& v, int32_t n, int32_t elementSize, int line, int32_t minCapacity = 0);
// Opens slot i (0 <= i <= count) by moving the later slots up; a full
// buffer first grows by kInsertGrowth slots. The new slot is zero.
bool VectorOpen(ArrayVector& v, int32_t i, int32_t elementSize, int line);
// Closes slot i (0 <= i < count) by moving the later slots down.
bool VectorClose(ArrayVector& v, int32_t i);
// Releases the buffer; the vector is empty afterwards.
void VectorFreeStorage(ArrayVector& v);

// A zero-filled vector record for a lower dimension, and its release.
ArrayVector* NewVector();
void ReleaseVector(ArrayVector* v);

// Whether the vector's slots may be read as `elementSize` bytes: a vector
// without storage may take any width.
inline bool SlotWidthFits(const ArrayVector& v, int32_t elementSize) {
    return !v.storage || v.elementSize == elementSize;
}

template <typename Slot>
Slot LoadSlot(const ArrayVector& v, int32_t i) {
    Slot s;
    std::memcpy(&s, v.storage->buffer + size_t(i) * sizeof(Slot), sizeof(Slot));
    return s;
}

template <typename Slot>
void StoreSlot(ArrayVector& v, int32_t i, Slot s) {
    std::memcpy(v.storage->buffer + size_t(i) * sizeof(Slot), &s, sizeof(Slot));
}

// Checked slot access: i within [0, count) and a matching slot width.
template <typename Slot>
bool SlotUsable(const ArrayVector& v, int32_t i, int line) {
    if (i >= 0 && i < v.count && v.elementSize == int32_t(sizeof(Slot))) return true;
    RuntimeAssert(kAssertInternal, kArrayModule, line);
    return false;
}

// Element kinds. Slot is what a vector stores, Value what the entry points
// pass; Retain and Release keep the reference a stored string or object
// holds (Retain also makes the reference a read hands out).
struct IntKind {
    using Slot = int32_t;
    using Value = int32_t;
    static constexpr bool kWide = false;
    static constexpr bool kCounted = false;
    static Slot ToSlot(Value v) { return v; }
    static Value FromSlot(Slot s) { return s; }
    static void Retain(Slot) {}
    static void Release(Slot) {}
    static bool Less(Slot a, Slot b) { return a < b; }
};

// Singles arrive as doubles and are stored as their 32-bit float pattern;
// doubles beyond the single range become infinities.
struct SingleKind {
    using Slot = float;
    using Value = double;
    static constexpr bool kWide = false;
    static constexpr bool kCounted = false;
    static Slot ToSlot(Value v) {
        constexpr float kMax = std::numeric_limits<float>::max();
        if (v > kMax) return std::numeric_limits<float>::infinity();
        if (v < -kMax) return -std::numeric_limits<float>::infinity();
        return float(v);
    }
    static Value FromSlot(Slot s) { return s; }
    static void Retain(Slot) {}
    static void Release(Slot) {}
    static bool Less(Slot a, Slot b) { return a < b; }
};

struct DoubleKind {
    using Slot = double;
    using Value = double;
    static constexpr bool kWide = true;
    static constexpr bool kCounted = false;
    static Slot ToSlot(Value v) { return v; }
    static Value FromSlot(Slot s) { return s; }
    static void Retain(Slot) {}
    static void Release(Slot) {}
    static bool Less(Slot a, Slot b) { return a < b; }
};

struct StringKind {
    using Slot = StringHandle;
    using Value = StringHandle;
    static constexpr bool kWide = false;
    static constexpr bool kCounted = true;
    static Slot ToSlot(Value v) { return v; }
    static Value FromSlot(Slot s) { return s; }
    static void Retain(Slot s) { RuntimeLockString(s); }
    static void Release(Slot s) { RuntimeUnlockString(s); }
};

struct ObjectKind {
    using Slot = ObjectHandle;
    using Value = ObjectHandle;
    static constexpr bool kWide = false;
    static constexpr bool kCounted = true;
    static Slot ToSlot(Value v) { return v; }
    static Value FromSlot(Slot s) { return s; }
    static void Retain(Slot o) {
        if (o) RuntimeLockObject(o);
    }
    static void Release(Slot o) {
        if (o) RuntimeUnlockObject(o);
    }
};

template <class Kind>
constexpr int32_t kSlotSize = int32_t(sizeof(typename Kind::Slot));
template <class Kind>
constexpr int kGetLine = Kind::kWide ? kLineGetDouble : kLineGet;
template <class Kind>
constexpr int kSetLine = Kind::kWide ? kLineSetDouble : kLineSet;
template <class Kind>
constexpr int kInsertLine = Kind::kWide ? kLineInsertDouble : kLineInsert;

// Vectors of the dimensions above the last hold pointers to the vectors of
// the next dimension.
using VectorSlot = ArrayVector*;
constexpr int32_t kVectorSlotSize = int32_t(sizeof(VectorSlot));

// The array argument of an entry: a null array is an internal assertion.
inline bool ArrayUsable(ArrayHandle a, int line = kLineArrayArgument) {
    if (a) return true;
    RuntimeAssert(kAssertInternal, kCommonModule, line);
    return false;
}

// Index check against the upper bound of a 0-based dimension.
inline bool InBounds(const ArrayRecord* a, int32_t dimension, int32_t index) {
    return index >= 0 && index <= a->upperBounds[dimension];
}

// One-dimensional entries: the array must have exactly one dimension and the
// index must lie within its bound; otherwise OutOfBoundsException.
inline bool OneDimensionalIndex(const ArrayRecord* a, int32_t index) {
    if (a->dimensionCount == 1 && InBounds(a, 0, index)) return true;
    RaiseOutOfBounds();
    return false;
}

// Stores a value in slot i (present), keeping reference counts: the new value
// is locked before the old one is released, so storing an element into its
// own slot is safe, and the release comes last because it may run code.
template <class Kind>
void ReplaceSlot(ArrayVector& v, int32_t i, typename Kind::Value value) {
    using Slot = typename Kind::Slot;
    if (!SlotUsable<Slot>(v, i, kSetLine<Kind>)) return;
    const Slot old = LoadSlot<Slot>(v, i);
    const Slot slot = Kind::ToSlot(value);
    Kind::Retain(slot);
    StoreSlot<Slot>(v, i, slot);
    Kind::Release(old);
}

// The element at slot i as a read hands it out, or the empty value when the
// slot is not present.
template <class Kind>
typename Kind::Value ReadSlot(const ArrayVector* v, int32_t i) {
    using Slot = typename Kind::Slot;
    if (!v || i >= v->count) return typename Kind::Value{};
    if (!SlotUsable<Slot>(*v, i, kGetLine<Kind>)) return typename Kind::Value{};
    const Slot slot = LoadSlot<Slot>(*v, i);
    Kind::Retain(slot);
    return Kind::FromSlot(slot);
}

}  // namespace vx::arrays
