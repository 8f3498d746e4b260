// The runtime's case-insensitive string map: string keys to 32-bit values,
// with 256 hash bucket chains and a list of all entries in insertion order
// (iteration walks that list). Keys compare with the fold table: equal
// length and equal folded bytes. The hash of a key starts at 0 and takes
// each folded byte as a signed 8-bit value: hash = (hash << 2) XOR c; the
// bucket is the low 8 bits. Entries keep the full hash, and lookups compare
// hashes before keys. Inserting a present key replaces its value in place.
// The map locks each key it stores and unlocks it when the entry goes.
// Nodes come from the runtime heap. Not synchronised: callers that share a
// map between threads lock around it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/text/string.h"

namespace vx {

constexpr int kStringMapBuckets = 256;

struct StringMapEntry {
    StringMapEntry* bucketNext;
    StringMapEntry* orderNext;
    StringMapEntry* orderPrev;
    uint32_t hash;
    StringHandle key;
    uintptr_t value;
};

struct StringMap {
    StringMapEntry* buckets[kStringMapBuckets];
    StringMapEntry* first;
    StringMapEntry* last;
    int32_t count;
};

#if defined(__i386__)
static_assert(sizeof(StringMapEntry) == 24, "string map entry layout");
static_assert(offsetof(StringMapEntry, hash) == 12, "string map entry layout");
static_assert(offsetof(StringMapEntry, value) == 20, "string map entry layout");
static_assert(sizeof(StringMap) == kStringMapBuckets * 4 + 12, "string map layout");
static_assert(offsetof(StringMap, count) == kStringMapBuckets * 4 + 8, "string map layout");
#endif

uint32_t StringMapHash(const char* bytes, int32_t length);

StringMap* StringMapCreate();
// Unlocks every key and releases the entries and the map; null is ignored.
void StringMapDestroy(StringMap* map);

// Adds key -> value at the end of the order, or replaces the value of the
// entry whose key folds equal (that entry keeps its key and place).
void StringMapInsert(StringMap* map, StringHandle key, uintptr_t value);
// The entry for a key, or null.
const StringMapEntry* StringMapFind(const StringMap* map, StringHandle key);
const StringMapEntry* StringMapFindBytes(const StringMap* map, const char* bytes, int32_t length);
// Removes the entry for a key; false when there is none.
bool StringMapRemove(StringMap* map, StringHandle key);
inline int32_t StringMapCount(const StringMap* map) { return map->count; }

// Insertion-order iteration: for (e = StringMapFirst(m); e; e = e->orderNext).
inline const StringMapEntry* StringMapFirst(const StringMap* map) { return map->first; }

}  // namespace vx
