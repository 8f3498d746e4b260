// The typed members the plug-in adds to memory blocks. Every member applies
// the bounds rule of BlockView; a failed check (including a nil block) reads
// as 0, 0.0, false, null or the empty string and writes nothing.
//   Address      offset may be the size (one past the end)
//   DoubleValue  8 bytes, IEEE double
//   Bool         1 byte: non-zero reads true; writes 1 or 0
//   OSType       4 bytes as a 4-character text; writes the first 4 bytes of
//                the text, zero bytes where it is shorter
//   GetString    numBytes from offset, cut at the end of a sized block
//   SetString    the text's bytes at offset (offset < size), cut at the end
//   ULong        4 bytes unsigned, as a double; writing truncates toward
//                zero to 64 bits (NaN gives 0, values outside the range
//                saturate) and stores the low 32 bits
//   Int64Str     8 bytes signed, as decimal text; a text that does not parse
//                (see int64text.h) writes nothing
//   SwapBytes    reverses numBytes bytes at offset (numBytes > 0, offset <
//                size), cut at the end of a sized block
#pragma once

#include <cstdint>
#include <string>

#include "plugins/memblockplus/blockview.h"

namespace memblockplus {

constexpr int32_t kPluginVersion = 67584;

uint8_t* Address(BlockView b, int32_t offset);

double GetDouble(BlockView b, int32_t offset);
void SetDouble(BlockView b, int32_t offset, double value);

bool GetBool(BlockView b, int32_t offset);
void SetBool(BlockView b, int32_t offset, bool value);

std::string GetOSType(BlockView b, int32_t offset);
void SetOSType(BlockView b, int32_t offset, const char* text, int32_t n);

std::string GetString(BlockView b, int32_t offset, int32_t numBytes);
void SetString(BlockView b, const char* text, int32_t n, int32_t offset);

double GetULong(BlockView b, int32_t offset);
void SetULong(BlockView b, int32_t offset, double value);
// The 32 bits SetULong stores for a value.
uint32_t ULongBits(double value);

std::string GetInt64Str(BlockView b, int32_t offset);
void SetInt64Str(BlockView b, int32_t offset, const char* text, int32_t n);

void SwapBytes(BlockView b, int32_t offset, int32_t numBytes);

}  // namespace memblockplus
