/*
 * Moves and compares byte ranges between BlockViews and raw addresses. Each function checks every
 * block range with Fits before it touches memory and returns at once when a check fails.
 */
#include "plugins/memblockplus/blocktransfer.h"

#include <cstring>

namespace memblockplus {

bool CopyBytes(BlockView src, int32_t srcOfs, int32_t numBytes, BlockView dest, int32_t destOfs) {
    // Fits rejects a negative numBytes, so the size_t conversion below never sees a negative
    // count; memmove keeps overlapping ranges correct when src and dest are the same block.
    if (!src.Fits(srcOfs, numBytes) || !dest.Fits(destOfs, numBytes)) return false;
    std::memmove(dest.data + destOfs, src.data + srcOfs, size_t(numBytes));
    return true;
}

bool CopyBytesToAddress(BlockView src, int32_t srcOfs, int32_t numBytes, uint8_t* dest) {
    if (!dest || !src.Fits(srcOfs, numBytes)) return false;
    std::memmove(dest, src.data + srcOfs, size_t(numBytes));
    return true;
}

bool CopyBytesFromAddress(const uint8_t* src, int32_t numBytes, BlockView dest, int32_t destOfs) {
    if (!src || !dest.Fits(destOfs, numBytes)) return false;
    std::memmove(dest.data + destOfs, src, size_t(numBytes));
    return true;
}

// Reads the pointer-sized value stored at the handle's address; memcpy avoids any alignment
// requirement on that address.
uint8_t* HandleTarget(uintptr_t handle) {
    if (!handle) return nullptr;
    uint8_t* target;
    std::memcpy(&target, reinterpret_cast<const void*>(handle), sizeof target);
    return target;
}

bool BytesEqual(BlockView src, int32_t srcOfs, int32_t numBytes, BlockView dest, int32_t destOfs) {
    // Answers memcmp != 0, so a numBytes of 0 compares nothing and answers false.
    if (!src.Fits(srcOfs, numBytes) || !dest.Fits(destOfs, numBytes)) return true;
    return std::memcmp(src.data + srcOfs, dest.data + destOfs, size_t(numBytes)) != 0;
}

}  // namespace memblockplus
