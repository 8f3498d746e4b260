// Searching a block for a byte pattern (the bytes of a text, or a range of
// another block). The search covers maxBytes bytes from srcOfs (0: the whole
// block), never past the end of a sized block; a block of unknown size is
// searched over [srcOfs, srcOfs + maxBytes) only. Answers the offset of the
// first match from the start of the block, -1 when there is none, and -2
// for arguments that fail: a nil block, an empty pattern, maxBytes <= 0
// after the default, srcOfs < 0 or srcOfs at or past the end.
// FindBytes takes the pattern from target at targOfs; targLen <= 0 means the
// rest of the target from targOfs. A pattern range that leaves a sized
// target, starts below 0, or is empty answers -2 as well.
#pragma once

#include <cstdint>

#include "plugins/memblockplus/blockview.h"

namespace memblockplus {

int32_t FindPattern(BlockView b, int32_t srcOfs, int32_t maxBytes, const uint8_t* pattern, int32_t n);
int32_t FindString(BlockView b, int32_t srcOfs, int32_t maxBytes, const char* text, int32_t n);
int32_t FindBytes(BlockView b, int32_t srcOfs, int32_t maxBytes, BlockView target, int32_t targOfs, int32_t targLen);

}  // namespace memblockplus
