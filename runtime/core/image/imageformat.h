// Application image container format, shared by the runtime loader and the
// host-side image builder. Pure data definitions: no platform headers.
//
// Locator resource (type "PICKLE", id 101), two little-endian words:
//   offset 0  size 4  file offset of the image in the executable
//   offset 4  size 4  file offset of the resource store, 0xFFFFFFFF = none
// An unfilled locator starts with the bytes 'P' 'I' 'C' 'K'.
//
// Image container at the image offset: four blocks back to back, each a
// little-endian 32-bit byte length followed by that many bytes:
//   code block, link block, data block, fixup block.
//
// Link block: records introduced by one type byte.
//   1  chain head (u32 LE), name length L (u8), L bytes of name
//   2  code offset (u32 LE): add the data base to the code word there
//   other values: a one-byte no-op
//
// Fixup block: 16-bit LE words applied with a cursor over the data block.
//   1000 xxxx xxxx xxxx   skip (w & 0x0FFF) + 1 bytes
//   0100 000x xxxx xxxx   add code base to (w & 0x1FF) + 1 words
//   0100 001x xxxx xxxx   add data base to (w & 0x1FF) + 1 words
//   0100 011x xxxx xxxx   add code base (same effect as 0100 000x)
//   anything else         ignored; the cursor stays
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx::image {

constexpr int kLocatorResourceId = 101;
constexpr const char kLocatorResourceType[] = "PICKLE";
constexpr const char kLocatorPlaceholder[4] = {'P', 'I', 'C', 'K'};
constexpr uint32_t kNoResourceStore = 0xFFFFFFFFu;
constexpr size_t kLocatorSize = 8;

enum BlockIndex : int { kCodeBlock = 0, kLinkBlock = 1, kDataBlock = 2, kFixupBlock = 3, kBlockCount = 4 };

// Loose files, in container order, and the resource store's file.
constexpr const char* kLooseFileNames[kBlockCount] = {"code1.dat", "code2.dat", "data1.dat", "data2.dat"};
constexpr const char kLooseResourceStoreName[] = "data3.dat";

// Link records.
constexpr uint8_t kLinkRecordChain = 1;
constexpr uint8_t kLinkRecordDataRef = 2;
constexpr size_t kMaxLinkNameLength = 255;

// Link names with a meaning of their own.
constexpr char kLinkNamePrefix = '!';
constexpr char kExternalRoutineKind = 'X';  // "!Xlibrary!routine"

// Fixup words.
constexpr uint16_t kFixupSkipMask = 0xF000;
constexpr uint16_t kFixupSkip = 0x8000;
constexpr uint16_t kFixupSkipCountMask = 0x0FFF;
constexpr uint16_t kFixupRunMask = 0xFE00;
constexpr uint16_t kFixupRunCode = 0x4000;
constexpr uint16_t kFixupRunData = 0x4200;
constexpr uint16_t kFixupRunCodeAlt = 0x4600;
constexpr uint16_t kFixupRunCountMask = 0x01FF;
constexpr uint32_t kFixupMaxSkip = kFixupSkipCountMask + 1;  // bytes per skip word
constexpr uint32_t kFixupMaxRun = kFixupRunCountMask + 1;    // words per run word

// The data block opens with a code reference to the entry routine and a data
// reference to the application record.
constexpr size_t kDataEntryRoutineOffset = 0;
constexpr size_t kDataApplicationRecordOffset = 4;
constexpr size_t kDataHeaderSize = 8;

inline uint32_t ReadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t ReadLE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void WriteLE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void WriteLE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

}  // namespace vx::image
