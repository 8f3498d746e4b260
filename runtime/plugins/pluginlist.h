// The embedded plug-in list that compiled code hands to Win32InstallPlugins:
// elements chained by address, each
//   offset 0   4   address of the next element, 0 at the end
//   offset 4   4   payload size in bytes (what follows offset 8)
//   offset 8   4   not read
//   offset 12  1   length L of the file name, signed (0 to 127)
//   offset 13  L   file name, no terminator
//   offset 13+L    size - 5 - L bytes of the library file
// The list lives in the image; every element, header and payload, must lie
// inside one of the regions given (the image's blocks), so that a damaged
// list is reported instead of read beyond the image. Reading is linear in
// the number of elements. Addresses are 32-bit words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::plugins {

constexpr uint32_t kListNextOffset = 0;
constexpr uint32_t kListSizeOffset = 4;
constexpr uint32_t kListNameLengthOffset = 12;
constexpr uint32_t kListNameOffset = 13;
constexpr uint32_t kListPayloadOffset = 8;
// The payload's fixed part: the unread word and the name length byte.
constexpr uint32_t kListPayloadHeader = 5;

struct MemoryRegion {
    uint32_t address = 0;  // where `bytes` lies in the address space of the list
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
};

struct EmbeddedPlugin {
    std::string fileName;
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
};

// Reads the list from `head` (0: no list) into `out` in the order the
// plug-ins are handled: the reverse of the list. False with `error` set when
// an element leaves the regions, a name length is negative, a size is
// smaller than its header and name, or the chain comes back to an element.
bool ReadPluginList(uint32_t head, const std::vector<MemoryRegion>& regions, std::vector<EmbeddedPlugin>* out,
                    std::string* error);

}  // namespace vx::plugins
