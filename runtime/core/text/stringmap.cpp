/*
 * Keeps each entry on two lists at once: a singly linked bucket chain for lookups, and a doubly
 * linked insertion-order list for iteration and teardown. FindEntry is the one lookup path for
 * insertion, both finds and removal, so all of them agree on which keys are equal. An entry holds
 * a reference on its key from insertion until ReleaseEntry unlocks the key and frees the node.
 */
#include "runtime/core/text/stringmap.h"

#include "runtime/core/text/foldtable.h"
#include "runtime/core/base/heap.h"

namespace vx {
namespace {

// A plain mask works because the bucket count is a power of two: the bucket is the hash's low 8
// bits.
constexpr uint32_t kBucketMask = kStringMapBuckets - 1;
constexpr int kHashShift = 2;

StringMapEntry** BucketOf(StringMap* map, uint32_t hash) { return &map->buckets[hash & kBucketMask]; }

StringMapEntry* FindEntry(const StringMap* map, const char* bytes, int32_t length) {
    const uint32_t hash = StringMapHash(bytes, length);
    for (StringMapEntry* entry = map->buckets[hash & kBucketMask]; entry; entry = entry->bucketNext) {
        if (entry->hash == hash && FoldEqual(StringBytes(entry->key), StringLength(entry->key), bytes, length)) {
            return entry;
        }
    }
    return nullptr;
}

void ReleaseEntry(StringMapEntry* entry) {
    RuntimeUnlockString(entry->key);
    RuntimeReleaseRecord(entry);
}

}  // namespace

// Folding with the same table as the key comparison keeps keys that compare
// equal in one bucket, the non-ASCII pairs included.
uint32_t StringMapHash(const char* bytes, int32_t length) {
    uint32_t hash = 0;
    for (int32_t i = 0; i < length; ++i) {
        // Folded bytes of 0x80 and above become negative and sign-extend, so they set the upper 24
        // bits of the XOR term.
        const int8_t c = int8_t(FoldByte(uint8_t(bytes[i])));
        hash = (hash << kHashShift) ^ uint32_t(int32_t(c));
    }
    return hash;
}

StringMap* StringMapCreate() { return static_cast<StringMap*>(RuntimeAllocateRecord(sizeof(StringMap))); }

void StringMapDestroy(StringMap* map) {
    if (!map) return;
    for (StringMapEntry* entry = map->first; entry;) {
        // The next link is read before the entry is freed.
        StringMapEntry* next = entry->orderNext;
        ReleaseEntry(entry);
        entry = next;
    }
    RuntimeReleaseRecord(map);
}

void StringMapInsert(StringMap* map, StringHandle key, uintptr_t value) {
    if (StringMapEntry* present = FindEntry(map, StringBytes(key), StringLength(key))) {
        // A replaced value keeps the stored key, and the new key is not locked.
        present->value = value;
        return;
    }
    auto* entry = static_cast<StringMapEntry*>(RuntimeAllocateRecord(sizeof(StringMapEntry)));
    entry->hash = StringMapHash(StringBytes(key), StringLength(key));
    RuntimeLockString(key);
    entry->key = key;
    entry->value = value;
    StringMapEntry** bucket = BucketOf(map, entry->hash);
    // A new entry goes to the front of its bucket chain and to the end of the order list.
    entry->bucketNext = *bucket;
    *bucket = entry;
    entry->orderPrev = map->last;
    if (map->last) {
        map->last->orderNext = entry;
    } else {
        map->first = entry;
    }
    map->last = entry;
    ++map->count;
}

const StringMapEntry* StringMapFind(const StringMap* map, StringHandle key) {
    return FindEntry(map, StringBytes(key), StringLength(key));
}

const StringMapEntry* StringMapFindBytes(const StringMap* map, const char* bytes, int32_t length) {
    // A negative length counts as an empty key.
    return FindEntry(map, bytes, length < 0 ? 0 : length);
}

bool StringMapRemove(StringMap* map, StringHandle key) {
    StringMapEntry* entry = FindEntry(map, StringBytes(key), StringLength(key));
    if (!entry) return false;
    for (StringMapEntry** link = BucketOf(map, entry->hash); *link; link = &(*link)->bucketNext) {
        if (*link == entry) {
            *link = entry->bucketNext;
            break;
        }
    }
    (entry->orderPrev ? entry->orderPrev->orderNext : map->first) = entry->orderNext;
    (entry->orderNext ? entry->orderNext->orderPrev : map->last) = entry->orderPrev;
    --map->count;
    ReleaseEntry(entry);
    return true;
}

}  // namespace vx
