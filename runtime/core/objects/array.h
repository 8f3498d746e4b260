// The language's arrays. An array record holds up to 20 dimensions, each
// with lower bound 0 and a signed upper bound, and stores its elements in
// element vectors that grow lazily: an element that was never written reads
// as 0, 0.0, the empty string or nil, and nothing is allocated until a write
// needs it. For one dimension the top vector holds the elements; for more,
// every vector above the last dimension holds pointers to the vectors of the
// next dimension (null until a write needs one).
//
// Element slots are 32-bit integers (also Booleans and colours), singles
// (their 32-bit float pattern), doubles (64 bits), or string and object
// handles. Stored strings and objects hold one reference each; reads hand a
// new reference to the caller.
//
// Every out-of-range index raises OutOfBoundsException; when compiled code
// handles it and resumes, a read yields the empty value and a write stores
// nothing. Misuse that compiled code cannot produce (a null array, a walk
// with the wrong number of indices, an element width that does not match the
// routine) is an internal assertion in "array" or "commonruntime".
//
// Arrays are not reference counted: compiled code owns an array through one
// variable or field and disposes it with the routine of its element kind.
// Array records are not locked; one thread uses an array at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/objects/objects.h"
#include "runtime/core/text/string.h"

extern "C" {

// The buffer of an element vector or of a fast Boolean array.
struct ArrayBlock {
    uint8_t* buffer;
    int32_t size;  // bytes
};

// The storage of one dimension level.
struct ArrayVector {
    ArrayBlock* storage;  // null until the first growth
    int32_t count;        // elements present
    int32_t capacity;     // elements the buffer holds
    int32_t elementSize;  // bytes per slot; 0 until the first growth
};

constexpr int32_t kArrayMaxDimensions = 20;

struct ArrayRecord {
    ArrayVector top;
    int32_t dimensionCount;
    int32_t upperBounds[kArrayMaxDimensions];
    int32_t accessLevel;        // dimensions walked by the current access
    ArrayVector* accessVector;  // vector selected by the current access
};

typedef ArrayRecord* ArrayHandle;
// A fast Boolean array: its buffer holds the element count, then one byte
// (0 or 1) per element.
typedef ArrayBlock* FastBooleanArray;

ArrayHandle RuntimeCreateArray(void);
ArrayHandle RuntimeArrayCreateAddIndex(ArrayHandle a, int32_t lower, int32_t upper);
int32_t RuntimeUBound(ArrayHandle a);
int32_t RuntimeUBound2Param(ArrayHandle a, int32_t dimension);

int32_t RuntimeDirectReadIntArray(ArrayHandle a, int32_t index);
double RuntimeDirectReadSingleArray(ArrayHandle a, int32_t index);
double RuntimeDirectReadDoubleArray(ArrayHandle a, int32_t index);
StringHandle RuntimeDirectReadStringArray(ArrayHandle a, int32_t index);
ObjectHandle RuntimeDirectReadObjectArray(ArrayHandle a, int32_t index);
void RuntimeDirectWriteIntArray(ArrayHandle a, int32_t index, int32_t value);
void RuntimeDirectWriteSingleArray(ArrayHandle a, int32_t index, double value);
void RuntimeDirectWriteDoubleArray(ArrayHandle a, int32_t index, double value);
void RuntimeDirectWriteStringArray(ArrayHandle a, int32_t index, StringHandle value);
void RuntimeDirectWriteObjectArray(ArrayHandle a, int32_t index, ObjectHandle value);

// Multi-dimensional access: Start with the first index, Add each further
// index except the last, then read or write with the last one.
void RuntimeArrayStartReadAccess(ArrayHandle a, int32_t index);
void RuntimeArrayAddReadIndex(ArrayHandle a, int32_t index);
int32_t RuntimeReadIntArray(ArrayHandle a, int32_t index);
double RuntimeReadSingleArray(ArrayHandle a, int32_t index);
double RuntimeReadDoubleArray(ArrayHandle a, int32_t index);
StringHandle RuntimeReadStringArray(ArrayHandle a, int32_t index);
ObjectHandle RuntimeReadObjectArray(ArrayHandle a, int32_t index);
void RuntimeArrayStartWriteAccess(ArrayHandle a, int32_t index);
void RuntimeArrayAddWriteIndex(ArrayHandle a, int32_t index);
void RuntimeWriteIntArray(ArrayHandle a, int32_t index, int32_t value);
void RuntimeWriteSingleArray(ArrayHandle a, int32_t index, double value);
void RuntimeWriteDoubleArray(ArrayHandle a, int32_t index, double value);
void RuntimeWriteStringArray(ArrayHandle a, int32_t index, StringHandle value);
void RuntimeWriteObjectArray(ArrayHandle a, int32_t index, ObjectHandle value);

void RuntimeIntArrayAppend(ArrayHandle a, int32_t value);
void RuntimeSingleArrayAppend(ArrayHandle a, double value);
void RuntimeDoubleArrayAppend(ArrayHandle a, double value);
void RuntimeStringArrayAppend(ArrayHandle a, StringHandle value);
void RuntimeObjectArrayAppend(ArrayHandle a, ObjectHandle value);
void RuntimeIntArrayInsert(ArrayHandle a, int32_t index, int32_t value);
void RuntimeSingleArrayInsert(ArrayHandle a, int32_t index, double value);
void RuntimeDoubleArrayInsert(ArrayHandle a, int32_t index, double value);
void RuntimeStringArrayInsert(ArrayHandle a, int32_t index, StringHandle value);
void RuntimeObjectArrayInsert(ArrayHandle a, int32_t index, ObjectHandle value);
// The integer routine also removes from single and double arrays.
void RuntimeIntArrayRemove(ArrayHandle a, int32_t index);
void RuntimeStringArrayRemove(ArrayHandle a, int32_t index);
void RuntimeObjectArrayRemove(ArrayHandle a, int32_t index);

void RuntimeIntArraySort(ArrayHandle a);
void RuntimeSingleArraySort(ArrayHandle a);
void RuntimeDoubleArraySort(ArrayHandle a);
void RuntimeStringArraySort(ArrayHandle a);

// dimension is 0-based. The integer routines also serve single and double
// arrays.
void RuntimeRedimIntArrayLevel(ArrayHandle a, int32_t dimension, int32_t upper);
void RuntimeRedimStringArrayLevel(ArrayHandle a, int32_t dimension, int32_t upper);
void RuntimeRedimObjectArrayLevel(ArrayHandle a, int32_t dimension, int32_t upper);
void RuntimeDisposeIntArray(ArrayHandle a);
void RuntimeDisposeStringArray(ArrayHandle a);
void RuntimeDisposeObjectArray(ArrayHandle a);

FastBooleanArray RuntimeCreateFastBooleanArray(int32_t upper);
void RuntimeDisposeFastBooleanArray(FastBooleanArray b);
int32_t RuntimeFastReadBoolArray(FastBooleanArray b, int32_t index);
void RuntimeFastWriteBoolArray(FastBooleanArray b, int32_t index, int32_t value);
void RuntimeRedimFastBoolArray(FastBooleanArray b, int32_t upper);
void RuntimeFastBooleanArrayAppend(FastBooleanArray b, int32_t value);
void RuntimeFastBooleanArrayInsert(FastBooleanArray b, int32_t index, int32_t value);
void RuntimeFastBooleanArrayRemove(FastBooleanArray b, int32_t index);
int32_t RuntimeFastArrayUBound(FastBooleanArray b);
int32_t RuntimeFastArrayUBound2Param(FastBooleanArray b, int32_t dimension);

}  // extern "C"

#if defined(__i386__)
static_assert(sizeof(ArrayBlock) == 8, "array block layout");
static_assert(sizeof(ArrayVector) == 16, "element vector layout");
static_assert(offsetof(ArrayVector, count) == 4, "element vector layout");
static_assert(offsetof(ArrayVector, capacity) == 8, "element vector layout");
static_assert(offsetof(ArrayVector, elementSize) == 12, "element vector layout");
static_assert(offsetof(ArrayRecord, dimensionCount) == 16, "array record layout");
static_assert(offsetof(ArrayRecord, upperBounds) == 20, "array record layout");
static_assert(offsetof(ArrayRecord, accessLevel) == 100, "array record layout");
static_assert(offsetof(ArrayRecord, accessVector) == 104, "array record layout");
static_assert(sizeof(ArrayRecord) == 108, "array record layout");
#endif
