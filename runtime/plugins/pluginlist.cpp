/*
 * Reads the embedded plug-in list out of the image's memory regions into file names and library
 * byte ranges. ReadPluginList follows the chain from the head. For each element it finds the
 * region that holds it and checks the element's bounds before reading its fields. RegionOf finds
 * the region, ReadLE32 reads little-endian words, and Hex formats addresses for the error text.
 */
#include "runtime/plugins/pluginlist.h"

#include <algorithm>
#include <unordered_set>

namespace vx::plugins {
namespace {

uint32_t ReadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The region that holds [address, address + size) whole, or null.
const MemoryRegion* RegionOf(const std::vector<MemoryRegion>& regions, uint32_t address, uint64_t size) {
    for (const MemoryRegion& r : regions) {
        if (address < r.address) continue;
        // Summing in 64 bits keeps the end from wrapping: a region at 0x1000 of size 0x100 holds
        // 13 bytes at 0x10F0, since 0xF0 + 13 = 0xFD.
        if (uint64_t(address) - r.address + size <= r.size) return &r;
    }
    return nullptr;
}

std::string Hex(uint32_t v) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s = "0x";
    // Always eight digits, so 0x1A becomes "0x0000001A".
    for (int shift = 28; shift >= 0; shift -= 4) s += kDigits[(v >> shift) & 0xF];
    return s;
}

}  // namespace

bool ReadPluginList(uint32_t head, const std::vector<MemoryRegion>& regions, std::vector<EmbeddedPlugin>* out,
                    std::string* error) {
    out->clear();
    std::unordered_set<uint32_t> seen;
    for (uint32_t at = head; at != 0;) {
        // An address seen before means the chain loops, which would otherwise never end.
        if (!seen.insert(at).second) {
            *error = "the plug-in list comes back to the element at " + Hex(at);
            return false;
        }
        // The element's header and its payload lie in the same region.
        const MemoryRegion* region = RegionOf(regions, at, kListNameOffset);
        if (!region) {
            *error = "a plug-in list element at " + Hex(at) + " lies outside the image";
            return false;
        }
        const uint8_t* element = region->bytes + (at - region->address);
        uint32_t size = ReadLE32(element + kListSizeOffset);
        // Read as signed, so a byte above 127 comes out negative and is refused.
        int8_t nameLength = int8_t(element[kListNameLengthOffset]);
        if (nameLength < 0) {
            *error = "a plug-in list element at " + Hex(at) + " has a negative name length";
            return false;
        }
        // A name length of 7 needs a size of at least 12.
        if (size < kListPayloadHeader + uint32_t(nameLength)) {
            *error = "a plug-in list element at " + Hex(at) + " is smaller than its name";
            return false;
        }
        // The payload starts at offset 8 and runs `size` bytes from there.
        if (uint64_t(at - region->address) + kListPayloadOffset + size > region->size) {
            *error = "the library of the plug-in list element at " + Hex(at) + " reaches beyond the image";
            return false;
        }
        EmbeddedPlugin plugin;
        plugin.fileName.assign(reinterpret_cast<const char*>(element + kListNameOffset), size_t(nameLength));
        plugin.bytes = element + kListNameOffset + nameLength;
        // A size of 1005 with a 7-byte name leaves 993 library bytes.
        plugin.size = size - kListPayloadHeader - uint32_t(nameLength);
        out->push_back(plugin);
        at = ReadLE32(element + kListNextOffset);
    }
    std::reverse(out->begin(), out->end());
    return true;
}

}  // namespace vx::plugins
