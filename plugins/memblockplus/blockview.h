// What the memory block plug-in sees of a block: the address of its first
// byte and its size (0: unknown, a block made from a bare address). A nil
// block has no address. The bounds rule: Fits(offset, n) holds when
// offset >= 0, n >= 0 and, for a sized block, offset + n <= size, summed in
// 64 bits; a block of unknown size makes only the sign tests.
#pragma once

#include <cstdint>

namespace memblockplus {

struct BlockView {
    uint8_t* data = nullptr;  // null: a nil block
    int32_t size = 0;

    bool IsNil() const { return data == nullptr; }
    bool Fits(int64_t offset, int64_t n) const {
        if (IsNil() || offset < 0 || n < 0) return false;
        return size == 0 || offset + n <= int64_t(size);
    }
    // Bytes from offset to the end, or -1 when the size is unknown.
    int64_t RoomFrom(int64_t offset) const { return size == 0 ? -1 : int64_t(size) - offset; }
};

}  // namespace memblockplus
