// Reading the resource table of the application record and the streams its
// records carry, over a relocated data block. Platform-free, so that the
// walk can be tested and fuzzed natively; the runtime's start-up turns the
// entries into settings, module instances and menu bars.
//
// The table follows the class references in the application record: a
// count, then one data reference per resource (0 = an empty slot). A
// resource record starts with its kind word; a settings record holds a list
// reference, the stream length and the stream; a menu-bar record the stream
// length and the stream.
#pragma once

#include <cstdint>
#include <vector>

namespace vx {

// A data block after relocation: references hold base + offset (mod 2^32).
struct RelocatedData {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    uint32_t base = 0;
};

enum class ResourceSlot {
    kEmpty,    // a 0 reference
    kOutside,  // the reference or the record's kind word lies outside the block
    kBadKind,  // a kind outside 1 to 10
    kRecord,   // kind and offset are valid
};

struct ResourceEntry {
    ResourceSlot slot = ResourceSlot::kEmpty;
    uint32_t kind = 0;
    uint32_t offset = 0;  // of the record in the data block
};

// Offsets of the length word in the records that carry a stream; the
// stream follows it.
constexpr uint32_t kMenuBarLengthOffset = 4;
constexpr uint32_t kSettingsLengthOffset = 8;

// Reads the table of the application record at `applicationAddress`: false
// when the class count, the resource count or the table lies outside the
// block (there is then no table at all); otherwise one entry per slot.
bool ReadResourceTable(const RelocatedData& data, uint32_t applicationAddress, std::vector<ResourceEntry>* entries);

// The stream behind the length word at `recordOffset + lengthOffset`: false
// when the word or the stream it announces does not lie inside the block.
bool ResourceStream(const RelocatedData& data, uint32_t recordOffset, uint32_t lengthOffset, const uint8_t** stream,
                    uint32_t* length);

// Whether [offset, offset + size) lies inside the block.
inline bool InsideData(const RelocatedData& data, uint64_t offset, uint64_t size) {
    return offset <= data.size && size <= data.size - offset;
}

}  // namespace vx
