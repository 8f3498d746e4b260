// Records inside pages: walking and validating a page's record list, row
// records (encode/decode), catalog and interior records, and the
// order-preserving keys built from them. Every reader takes untrusted bytes
// and answers a "corrupt database" status instead of reading out of bounds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/database/store/status.h"
#include "runtime/database/store/value.h"

namespace vx {
namespace db {

// Offsets of the records of a page image, validated against the page type
// (lengths, framing, status bytes, catalog name lengths).
Status parsePage(const uint8_t* page, uint32_t pageNo, std::vector<uint16_t>& offsets);

inline bool recordLive(const uint8_t* rec) { return rec[2] == 'A'; }
uint32_t recordGeneration(const uint8_t* rec);
void setRecordStatus(uint8_t* rec, uint8_t status, uint32_t generation);

// Row records. Values of long types carry their sys$blob reference in i.
Status encodeRow(uint32_t rowId, const Row& row, uint32_t generation, std::string& out);
Status decodeRow(const uint8_t* rec, size_t len, size_t columnCount, uint32_t& rowId, Row& out);
// The same checks, reading only the columns marked in `wanted` (the others
// are null).
Status decodeColumns(const uint8_t* rec, size_t len, size_t columnCount, const std::vector<uint8_t>& wanted,
                     uint32_t& rowId, Row& out);
// The checks alone.
Status checkRow(const uint8_t* rec, size_t len, size_t columnCount);

// Keys. keyColumns empty means the table orders rows by row identifier.
Status rowKey(const uint8_t* rec, size_t len, const std::vector<int>& keyColumns, std::string& out);
// Key of a record of any page type (catalog, table leaf, interior).
Status recordKey(uint32_t pageType, const uint8_t* rec, size_t len, const std::vector<int>& keyColumns,
                 std::string& out);
// Encoded key from values, one per leading key column (a prefix when fewer).
Status keyFromValues(const std::vector<Value>& values, std::string& out);
std::string rowIdKey(uint32_t rowId);
std::string catalogKey(const std::string& name);

std::string catalogRecord(uint32_t objectId, uint32_t root, const std::string& name, uint32_t generation);
std::string interiorRecord(uint32_t count, uint32_t child, const std::string& key, uint32_t generation);

}  // namespace db
}  // namespace vx
