#include "runtime/plugins/pluginlist.h"

#include <set>

namespace vx::plugins {
namespace {

uint32_t ReadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The bytes at [address, address + size) when one region holds them all.
const uint8_t* Locate(const std::vector<MemoryRegion>& regions, uint32_t address, uint64_t size) {
    for (const MemoryRegion& r : regions) {
        if (address < r.address) continue;
        uint64_t start = uint64_t(address) - r.address;
        if (start + size <= r.size) return r.bytes + start;
    }
    return nullptr;
}

std::string Hex(uint32_t v) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) s += kDigits[(v >> shift) & 0xF];
    return s;
}

}  // namespace

bool ReadPluginList(uint32_t head, const std::vector<MemoryRegion>& regions, std::vector<EmbeddedPlugin>* out,
                    std::string* error) {
    out->clear();
    std::set<uint32_t> seen;
    for (uint32_t at = head; at != 0;) {
        if (!seen.insert(at).second) {
            *error = "the plug-in list comes back to the element at " + Hex(at);
            return false;
        }
        const uint8_t* element = Locate(regions, at, kListNameOffset);
        if (!element) {
            *error = "a plug-in list element at " + Hex(at) + " lies outside the image";
            return false;
        }
        uint32_t size = ReadLE32(element + kListSizeOffset);
        int8_t nameLength = int8_t(element[kListNameLengthOffset]);
        if (nameLength < 0) {
            *error = "a plug-in list element at " + Hex(at) + " has a negative name length";
            return false;
        }
        if (size < kListPayloadHeader + uint32_t(nameLength)) {
            *error = "a plug-in list element at " + Hex(at) + " is smaller than its name";
            return false;
        }
        if (!Locate(regions, at, uint64_t(kListPayloadOffset) + size)) {
            *error = "the library of the plug-in list element at " + Hex(at) + " reaches beyond the image";
            return false;
        }
        EmbeddedPlugin plugin;
        plugin.fileName.assign(reinterpret_cast<const char*>(element + kListNameOffset), size_t(nameLength));
        plugin.bytes = element + kListNameOffset + nameLength;
        plugin.size = size - kListPayloadHeader - uint32_t(nameLength);
        out->insert(out->begin(), plugin);
        at = ReadLE32(element + kListNextOffset);
    }
    return true;
}

}  // namespace vx::plugins
