/*
 * Implements the text-length scan and the colour codecs that MemoryBlock readers and writers call
 * once a range has passed RangeFits. Colours are kept as 0x00RRGGBB.
 */
#include "runtime/core/memory/memoryrange.h"

namespace vx {

// For example, "ab" followed by a zero with limit 6 gives 2, and six bytes with no zero give 6.
int64_t TerminatedLength(const uint8_t* at, int64_t limit) {
    if (limit < 0) return int64_t(std::strlen(reinterpret_cast<const char*>(at)));
    const void* zero = std::memchr(at, 0, size_t(limit));
    return zero ? static_cast<const uint8_t*>(zero) - at : limit;
}

uint16_t PackColor16(int32_t color) {
    const uint32_t red = (uint32_t(color) >> 16) & 0xFF, green = (uint32_t(color) >> 8) & 0xFF,
                   blue = uint32_t(color) & 0xFF;
    // For example, 0x00FF8040 packs to 0x7E08 (31, 16 and 8 in their fields). It unpacks to
    // 0x00F88040, since the low three bits of red become 0.
    return uint16_t(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
}

int32_t UnpackColor16(uint16_t word) {
    const uint32_t red = (word >> 10) & 0x1F, green = (word >> 5) & 0x1F, blue = word & 0x1F;
    return int32_t((red << 19) | (green << 11) | (blue << 3));
}

int32_t ColorWidth(int32_t bits) {
    switch (bits) {
        case 16:
            return 2;
        case 24:
            return 3;
        case 32:
            return 4;
        default:
            return 0;
    }
}

void StoreColor(uint8_t* at, int32_t bits, int32_t color) {
    switch (bits) {
        case 16:
            StoreValue<uint16_t>(at, PackColor16(color));
            break;
        case 24:
            // The 24-bit form is written red first (RR GG BB), regardless of the processor's byte
            // order.
            at[0] = uint8_t(color >> 16);
            at[1] = uint8_t(color >> 8);
            at[2] = uint8_t(color);
            break;
        case 32:
            // The top byte is cleared, so only the three colour components are stored.
            StoreValue<uint32_t>(at, uint32_t(color) & 0x00FFFFFFu);
            break;
    }
}

int32_t LoadColor(const uint8_t* at, int32_t bits) {
    switch (bits) {
        case 16:
            return UnpackColor16(LoadValue<uint16_t>(at));
        case 24:
            return int32_t((uint32_t(at[0]) << 16) | (uint32_t(at[1]) << 8) | at[2]);
        case 32:
            // Masking drops the top byte, so whatever was stored there does not reach the colour.
            return int32_t(LoadValue<uint32_t>(at) & 0x00FFFFFFu);
        default:
            return 0;
    }
}

}  // namespace vx
