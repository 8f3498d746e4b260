// Reader of i386 COFF object files as the mingw toolchain writes them.
// Parses the file header, section table, symbol table with its string
// table, and each section's relocations, checking every offset and count
// against the file size: malformed input throws BuildError naming the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::imagebuilder::coff {

constexpr uint16_t kMachineI386 = 0x014C;
constexpr size_t kFileHeaderSize = 20;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kSymbolSize = 18;
constexpr size_t kRelocationSize = 10;
constexpr size_t kShortNameSize = 8;

// Section characteristics.
constexpr uint32_t kScnCntCode = 0x00000020;
constexpr uint32_t kScnCntUninitializedData = 0x00000080;
constexpr uint32_t kScnLnkInfo = 0x00000200;
constexpr uint32_t kScnLnkRemove = 0x00000800;
constexpr uint32_t kScnAlignShift = 20;
constexpr uint32_t kScnAlignMask = 0x00F00000;

// Symbol section numbers and storage classes.
constexpr int16_t kSymUndefined = 0;
constexpr int16_t kSymAbsolute = -1;
constexpr int16_t kSymDebug = -2;
constexpr uint8_t kClassExternal = 2;
constexpr uint8_t kClassStatic = 3;
constexpr uint8_t kClassLabel = 6;

// i386 relocation types.
constexpr uint16_t kRelAbsolute = 0x0000;
constexpr uint16_t kRelDir16 = 0x0001;
constexpr uint16_t kRelRel16 = 0x0002;
constexpr uint16_t kRelDir32 = 0x0006;
constexpr uint16_t kRelDir32Nb = 0x0007;
constexpr uint16_t kRelSeg12 = 0x0009;
constexpr uint16_t kRelSection = 0x000A;
constexpr uint16_t kRelSecRel = 0x000B;
constexpr uint16_t kRelToken = 0x000C;
constexpr uint16_t kRelSecRel7 = 0x000D;
constexpr uint16_t kRelRel32 = 0x0014;

// Name of a relocation type for messages ("REL32", "SECREL", ...).
std::string RelocationTypeName(uint16_t type);

struct Relocation {
    uint32_t offset = 0;       // within the section
    uint32_t symbolIndex = 0;  // index into Object::symbols (aux slots counted)
    uint16_t type = 0;
};

struct Section {
    std::string name;
    uint32_t characteristics = 0;
    uint32_t alignment = 1;
    uint32_t size = 0;
    std::vector<uint8_t> bytes;  // empty for uninitialised data
    std::vector<Relocation> relocations;
};

struct Symbol {
    std::string name;
    uint32_t value = 0;
    int16_t section = 0;  // 1-based section number, or one of kSym*
    uint8_t storageClass = 0;
    bool isAux = false;  // an auxiliary slot: not a symbol of its own
};

struct Object {
    std::string path;
    std::vector<Section> sections;
    std::vector<Symbol> symbols;
};

// Parses bytes as an i386 COFF object; path is only used in messages.
Object ParseObject(const std::vector<uint8_t>& bytes, const std::string& path);
Object ReadObjectFile(const std::string& path);

}  // namespace vx::imagebuilder::coff
