// Dictionary: a hash map from variant keys to variant values, reachable by
// key and by position. Two keys are one key when their VariantHash values
// are equal and VariantEqual holds (so texts that the fold table folds alike
// beyond a to z stay two keys). A key's bin comes from VariantHash, except
// for string keys: VariantHash keeps only the last 16 bytes of a text and
// gives numbered keys such as "Key0000001" few distinct values, so texts
// are binned by DictionaryTextHash, a hash of every folded byte.
//
// Bins are singly linked chains; bin counts come from a table of primes
// (61 at first) and grow after an insertion leaves more than three quarters
// of the bin count in use, unless the program set the bin count (setting
// a count below 1 sizes the table from Count and hands sizing back).
// Growth stops at 65,521 bins; a program may set a larger count. The entry
// list keeps positions: a removal moves the last entry into the gap.
//
// Every operation holds the busy flag while it changes or reads the
// structure and lets go of it before it releases replaced or removed keys
// and values, so a destructor may use the same dictionary. Missing keys
// raise KeyNotFoundException, positions outside the list
// OutOfBoundsException, a failed allocation OutOfMemoryException; a raise
// leaves the dictionary as it was.
#pragma once

#include <cstdint>

#include "runtime/core/base/lock.h"
#include "runtime/core/objects/objects.h"

namespace vx {

struct DictionaryEntry {
    ObjectHandle key;    // a reference held
    ObjectHandle value;  // a reference held; may be nil
    uint32_t hash;       // DictionaryKeyHash of the key
    uint32_t variantHash;  // VariantHash of the key
    int32_t position;
    DictionaryEntry* next;
    // A string key's text, kept here so that a lookup compares texts
    // without going through the variant (-1: the key is not a string).
    const char* keyText;
    int32_t keyLength;
};

struct DictionaryObject {
    ObjectHeader header;
    DictionaryEntry** bins;
    int32_t binCount;
    DictionaryEntry** entries;
    int32_t count;
    int32_t capacity;
    int32_t growthStep;
    uint8_t binsSetByProgram;
    RuntimeLock busy;
};

constexpr int32_t kDictionaryInitialBins = 61;

// The built-in class "Dictionary" (defined on first use).
ClassObject* DictionaryClass();

// The hash of a text that string keys are binned by: FNV-1a over the bytes
// folded with the runtime's fold table.
uint32_t DictionaryTextHash(const char* text, int32_t n);
// The hash a key is binned by: DictionaryTextHash for strings, VariantHash
// for every other key.
uint32_t DictionaryKeyHash(ObjectHandle key);

// The bin count growth picks for `count` entries: the first of the first
// table primes not below count * 4 / 3, else 65,521.
int32_t DictionaryBinsFor(int32_t count);
// The entry list's growth step for a bin count: a quarter of it (at least
// 1), 1024 above 4099 bins.
int32_t DictionaryGrowthStep(int32_t binCount);

}  // namespace vx

extern "C" {
int32_t dictionaryCount(ObjectHandle dictionary, int32_t parameter);
int32_t dictionaryGetBins(ObjectHandle dictionary, int32_t parameter);
void dictionarySetBins(ObjectHandle dictionary, int32_t parameter, int32_t bins);
uint8_t dictionaryHasKey(ObjectHandle dictionary, ObjectHandle key);
ObjectHandle dictionaryKey(ObjectHandle dictionary, int32_t index);
void dictionaryRemove(ObjectHandle dictionary, ObjectHandle key);
void dictionaryRemoveAll(ObjectHandle dictionary);
ObjectHandle dictionaryValueGetter(ObjectHandle dictionary, ObjectHandle key);
void dictionaryValueSetter(ObjectHandle dictionary, ObjectHandle key, ObjectHandle value);
}
