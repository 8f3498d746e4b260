// Copies and comparisons between blocks and raw addresses. Every block
// involved passes the bounds rule for the whole range (so a copy never
// reads or writes outside a sized block), counts must not be negative, and
// nil blocks, null addresses and null handles are refused. A refused copy
// copies nothing and answers false. Copies between overlapping ranges give
// the bytes the source held before the copy.
#pragma once

#include <cstdint>

#include "plugins/memblockplus/blockview.h"

namespace memblockplus {

bool CopyBytes(BlockView src, int32_t srcOfs, int32_t numBytes, BlockView dest, int32_t destOfs);
bool CopyBytesToAddress(BlockView src, int32_t srcOfs, int32_t numBytes, uint8_t* dest);
bool CopyBytesFromAddress(const uint8_t* src, int32_t numBytes, BlockView dest, int32_t destOfs);

// The address a handle holds (one level of indirection); null for a null
// handle.
uint8_t* HandleTarget(uintptr_t handle);

// Answers as callers of the method expect: false when the numBytes bytes at
// srcOfs and destOfs are identical (also when numBytes is 0), true when they
// differ. Arguments that fail the checks answer true: the ranges are not
// known to be identical.
bool BytesEqual(BlockView src, int32_t srcOfs, int32_t numBytes, BlockView dest, int32_t destOfs);

}  // namespace memblockplus
