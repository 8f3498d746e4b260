// Named constants of the database file: the 64-byte header, the 8192-byte
// pages with their 18-byte header, and the framing of records inside pages.
// All integers are big-endian (bytes.h).
#pragma once
#include <cstdint>

namespace vx {
namespace db {

// File header at offset 0.
constexpr uint32_t kMagic = 0xFEEDDBDB;
constexpr uint32_t kVersion = 1;
constexpr uint32_t kHeaderSize = 64;
constexpr uint32_t kHdrMagic = 0;
constexpr uint32_t kHdrVersion = 4;
constexpr uint32_t kHdrGeneration = 8;
constexpr uint32_t kHdrTxnOpen = 12;
constexpr uint32_t kHdrNextObject = 16;
constexpr uint32_t kHdrCatalogRoot = 20;

// Pages: page n sits at kHeaderSize + n * kPageSize.
constexpr uint32_t kPageSize = 8192;
constexpr uint32_t kPgType = 0;
constexpr uint32_t kPgNumber = 4;
constexpr uint32_t kPgGeneration = 8;
constexpr uint32_t kPgChain = 12;
constexpr uint32_t kPgUsed = 16;
constexpr uint32_t kPageHeader = 18;
constexpr uint32_t kPageCapacity = kPageSize - kPageHeader;  // 8174 bytes of records
constexpr uint32_t kNoPage = 0xFFFFFFFF;                     // end of the modified-page chain

constexpr uint32_t kCatalogLeaf = 0xBEEF0002;
constexpr uint32_t kTableLeaf = 0xBEEF0003;
constexpr uint32_t kInterior = 0x0001BEEF;

// Record framing, common to all page types.
constexpr uint32_t kRecLength = 0;      // u16 total length
constexpr uint32_t kRecStatus = 2;      // u8 'A' or 'D'
constexpr uint32_t kRecGeneration = 3;  // 24-bit generation
constexpr uint32_t kRecHeader = 6;
constexpr uint8_t kLive = 'A';
constexpr uint8_t kDeleted = 'D';
constexpr uint32_t kGenMask = 0xFFFFFF;

// Catalog record body: object id, root page, name length, name.
constexpr uint32_t kCatObject = 6;
constexpr uint32_t kCatRoot = 10;
constexpr uint32_t kCatNameLength = 14;
constexpr uint32_t kCatName = 18;

// Row record body: row id, then fields (u8 column, u8 type, value).
constexpr uint32_t kRowId = 6;
constexpr uint32_t kRowFields = 10;

// Interior record body: u16 count, u32 child, separator key.
constexpr uint32_t kIntCount = 6;
constexpr uint32_t kIntChild = 8;
constexpr uint32_t kIntKey = 12;

// Limits that keep every tree operation possible: any record fits an empty
// page, and an interior page holds at least three separators of the
// longest key, so a three-way split always has room above it.
constexpr uint32_t kMaxRecord = kPageCapacity;
constexpr uint32_t kMaxKey = 2048;
constexpr uint32_t kMaxColumns = 256;
constexpr uint32_t kMaxDepth = 24;
static_assert(3 * (kIntKey + kMaxKey) <= kPageCapacity, "three separators fit a page");
static_assert(kPageHeader == kPgUsed + 2, "records follow the used length");

}  // namespace db
}  // namespace vx
