/*
 * Reads and builds the resource store: a big-endian entry count, one offset per entry, then each
 * entry as a big-endian length followed by its bytes. Offsets count from the end of the offset
 * table. BuildResourceStore writes the layout that FindStoreEntry reads by 1-based index.
 */
#include "runtime/core/image/resourcestore.h"

namespace vx::image {
namespace {

uint32_t ReadBE32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void AppendBE32(std::vector<uint8_t>* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(value >> shift));
}

}  // namespace

bool FindStoreEntry(const uint8_t* store, size_t size, int32_t index, StoreEntry* entry) {
    // Indices are 1-based, so 0 and negatives fail.
    if (!store || size < kStoreCountSize || index < 1) return false;
    const uint64_t count = ReadBE32(store);
    // 64-bit sums: a count or offset near 2^32 cannot wrap past the checks.
    const uint64_t tableEnd = kStoreCountSize + count * kStoreOffsetSize;
    // The whole offset table must fit before any offset is read.
    if (uint64_t(index) > count || tableEnd > size) return false;
    const uint64_t start = tableEnd + ReadBE32(store + kStoreCountSize + size_t(index - 1) * kStoreOffsetSize);
    // The entry's length word must lie inside the store before it is read.
    if (start + kStoreEntryLengthSize > size) return false;
    const uint64_t length = ReadBE32(store + start);
    // The entry bytes must also fit, or the lookup fails.
    if (start + kStoreEntryLengthSize + length > size) return false;
    entry->bytes = store + start + kStoreEntryLengthSize;
    entry->size = uint32_t(length);
    return true;
}

std::vector<uint8_t> BuildResourceStore(const std::vector<std::vector<uint8_t>>& entries) {
    std::vector<uint8_t> store;
    AppendBE32(&store, uint32_t(entries.size()));
    // Offsets are relative to the end of the table. Entries of 3 and 5 bytes get offsets 0 and 3
    // plus one length word.
    uint32_t offset = 0;
    for (const auto& e : entries) {
        AppendBE32(&store, offset);
        offset += uint32_t(kStoreEntryLengthSize + e.size());
    }
    for (const auto& e : entries) {
        // Entries follow the table in the same order as their offsets.
        AppendBE32(&store, uint32_t(e.size()));
        store.insert(store.end(), e.begin(), e.end());
    }
    return store;
}

}  // namespace vx::image
