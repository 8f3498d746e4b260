// Byte orders used by the database: the collation table through which text
// key bytes pass (a permutation of the 256 byte values), the case-folding
// comparison of table and column names, and key comparison.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vx {
namespace db {

extern const uint8_t kCollation[256];

// Unsigned byte-wise order; a key that is a prefix of another orders first.
int compareKeys(const uint8_t* a, size_t na, const uint8_t* b, size_t nb);
inline int compareKeys(const std::string& a, const std::string& b) {
    return compareKeys(reinterpret_cast<const uint8_t*>(a.data()), a.size(), reinterpret_cast<const uint8_t*>(b.data()),
                       b.size());
}
// True when key starts with prefix (a search key that is exhausted matches).
bool keyHasPrefix(const std::string& key, const std::string& prefix);

// Names compare with the runtime's fixed fold table (ASCII letters and the
// upper-case pairs of the single-byte character set); true when equal.
bool namesEqual(const std::string& a, const std::string& b);

// Appends text through the collation table, then the 0x00 terminator. The
// two bytes that collate below 0x02 are escaped as 0x01 0x01 and 0x01 0x02,
// so a text holding NUL bytes never encodes like a shorter text followed by
// more key columns; text without those bytes encodes byte for byte.
void appendCollatedText(std::string& out, const uint8_t* p, size_t n);

}  // namespace db
}  // namespace vx
