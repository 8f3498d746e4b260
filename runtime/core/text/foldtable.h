// The runtime's fixed case fold for names (class, member, entry, menu and
// table names): ASCII a-z to A-Z and 30 further fixed byte pairs of the
// upper-case mapping of the 8-bit names. Independent of the locale.
#pragma once

#include <cstdint>

namespace vx {

extern const uint8_t kFoldTable[256];

inline uint8_t FoldByte(uint8_t c) { return kFoldTable[c]; }

// Compares folded bytes as unsigned values, then lengths (shorter first).
// Returns <0, 0 or >0.
int FoldCompare(const char* a, int32_t na, const char* b, int32_t nb);
// True when equal length and equal folded bytes.
bool FoldEqual(const char* a, int32_t na, const char* b, int32_t nb);

}  // namespace vx
