// Encodes the data block's relocation list as fixup words: skip words of at
// most 4096 bytes, runs of at most 512 words of one kind, in data-block
// order, with a cursor that only moves forward.
#pragma once

#include <cstdint>
#include <vector>

namespace vx::imagebuilder {

enum class FixupKind { kCode, kData };

struct DataFixup {
    uint32_t offset = 0;  // of the 32-bit word in the data block
    FixupKind kind = FixupKind::kCode;
};

// Sorts the fixups and encodes them as the fixup block's bytes. Two fixups
// whose words overlap throw BuildError.
std::vector<uint8_t> EncodeFixups(std::vector<DataFixup> fixups);

}  // namespace vx::imagebuilder
