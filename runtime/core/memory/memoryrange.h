// The bounds rule of memory blocks, and the typed byte codecs their readers
// and writers use. A block of size 0 has no known extent (it wraps an address
// found elsewhere): every access with a non-negative width passes. A sized
// block passes an access of `width` bytes at `offset` when offset >= 0,
// width >= 0 and offset + width <= size, summed in 64 bits so that no
// 32-bit overflow lets a far offset or a negative width through.
// Values are stored in the processor's order (little-endian), unaligned.
#pragma once

#include <cstdint>
#include <cstring>

namespace vx {

inline bool RangeFits(int32_t size, int64_t offset, int64_t width) {
    if (width < 0) return false;
    if (size == 0) return true;
    return offset >= 0 && offset + width <= int64_t(size);
}

template <typename T>
T LoadValue(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void StoreValue(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

// The length of the zero-terminated text at `at`: bytes up to the first zero
// byte, or up to `limit` bytes when none comes first (limit < 0: no limit,
// for a block of unknown extent).
int64_t TerminatedLength(const uint8_t* at, int64_t limit);

// Packed colours 0x00RRGGBB in the stored forms of 16, 24 and 32 bits.
// 16 bits: red in bits 10-14, green 5-9, blue 0-4, each the top five bits of
// its component; unpacking leaves the low three bits of a component 0.
uint16_t PackColor16(int32_t color);
int32_t UnpackColor16(uint16_t word);
// The stored width of a colour of `bits` bits (16, 24 or 32), else 0.
int32_t ColorWidth(int32_t bits);
// Writes the colour in the form of `bits` at `at` (ColorWidth(bits) bytes).
void StoreColor(uint8_t* at, int32_t bits, int32_t color);
// Reads a colour of `bits` bits at `at` (ColorWidth(bits) bytes).
int32_t LoadColor(const uint8_t* at, int32_t bits);

}  // namespace vx
