// Finds the image locator in a 32-bit PE executable: walks the resource
// directory (type by name, then id, then the first language) to the data
// entry of the "PICKLE" resource with id 101 and maps its RVA to a file
// offset through the section table. Every read is bounds-checked; a file
// that is not such an executable throws BuildError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::imagebuilder {

namespace pe {
constexpr uint16_t kDosMagic = 0x5A4D;  // "MZ"
constexpr size_t kDosNewHeaderOffset = 0x3C;
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr size_t kFileHeaderSize = 20;
constexpr uint16_t kOptionalMagicPe32 = 0x010B;
constexpr size_t kOptionalDataDirectories = 96;
constexpr size_t kDataDirectorySize = 8;
constexpr uint32_t kResourceDirectoryIndex = 2;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kResourceDirectoryHeaderSize = 16;
constexpr size_t kResourceEntrySize = 8;
constexpr uint32_t kResourceHighBit = 0x80000000u;
constexpr int kMaxResourceEntries = 4096;
}  // namespace pe

struct LocatorPlace {
    uint32_t fileOffset = 0;
    uint32_t size = 0;
};

LocatorPlace FindLocatorResource(const std::vector<uint8_t>& exe, const std::string& path);

}  // namespace vx::imagebuilder
