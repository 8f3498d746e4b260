// The resource store: the pictures, cursors, sounds and movies an
// application embeds, after its image in the executable (or in the loose
// file "data3.dat"). Every number in it is big-endian:
//   offset 0        size 4    entry count N
//   offset 4        size 4*N  entry offsets, relative to the end of this table
//   offset 4+4N+o   size 4    entry byte count L
//                   size L    the entry's bytes
// Entries are numbered from 1. Each entry carries its byte count so that a
// reader never has to guess where one ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::image {

constexpr size_t kStoreCountSize = 4;
constexpr size_t kStoreOffsetSize = 4;
constexpr size_t kStoreEntryLengthSize = 4;

struct StoreEntry {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
};

// Finds entry `index` in the `size`-byte store. False for an index below 1
// or above the count, and for a count, offset or length that does not fit
// inside the store.
bool FindStoreEntry(const uint8_t* store, size_t size, int32_t index, StoreEntry* entry);

// A store holding `entries` in order (the image builder writes it).
std::vector<uint8_t> BuildResourceStore(const std::vector<std::vector<uint8_t>>& entries);

}  // namespace vx::image
