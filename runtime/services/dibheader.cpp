/*
 * Validates a bitmap block's header and computes where its masks, colour table and pixel rows lie,
 * comparing each offset with the block size before the caller reads anything there. Fields are
 * read as little-endian numbers from the header whose size the first four bytes give.
 */
#include "runtime/services/dibheader.h"

namespace vx {
namespace {

constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSizes[] = {40, 52, 56, 108, 124};
constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;

// Offsets of the info header's fields.
constexpr size_t kWidthAt = 4, kHeightAt = 8, kPlanesAt = 12, kBitCountAt = 14, kCompressionAt = 16, kColorsUsedAt = 32;
// The core header's 16-bit fields.
constexpr size_t kCoreWidthAt = 4, kCoreHeightAt = 6, kCorePlanesAt = 8, kCoreBitCountAt = 10;
// Headers of 52 bytes and more hold the masks themselves.
constexpr uint32_t kHeaderWithMasks = 52;
constexpr uint32_t kMaskBytes = 12;

// Little-endian reads; the callers below stay within bytes already checked against the block size.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool KnownInfoHeader(uint32_t size) {
    for (uint32_t known : kInfoHeaderSizes)
        if (size == known) return true;
    return false;
}

}  // namespace

DibError ReadDibLayout(const uint8_t* block, size_t size, DibLayout* out) {
    if (!block || size < 4) return DibError::kTruncated;
    DibLayout l = {};
    l.headerSize = U32(block);
    const bool core = l.headerSize == kCoreHeaderSize;
    if (!core && !KnownInfoHeader(l.headerSize)) return DibError::kUnknownHeader;
    // From here every field read lies inside the header: the smallest accepted size, 12, covers
    // the core fields, and 40 covers the info fields up to colorsUsed.
    if (size < l.headerSize) return DibError::kTruncated;

    int64_t width, height;
    uint16_t planes;
    uint32_t compression = kRgb, colorsUsed = 0;
    if (core) {
        width = U16(block + kCoreWidthAt);
        height = U16(block + kCoreHeightAt);
        planes = U16(block + kCorePlanesAt);
        l.bitCount = U16(block + kCoreBitCountAt);
        l.colorEntrySize = 3;
    } else {
        // Info headers hold signed 32-bit sides, while a core header's 16-bit sides are unsigned,
        // so core rows never run top-down.
        width = int32_t(U32(block + kWidthAt));
        height = int32_t(U32(block + kHeightAt));
        planes = U16(block + kPlanesAt);
        l.bitCount = U16(block + kBitCountAt);
        compression = U32(block + kCompressionAt);
        colorsUsed = U32(block + kColorsUsedAt);
        l.colorEntrySize = 4;
    }
    l.topDown = height < 0;
    // The negation happens in 64 bits, so even the most negative 32-bit height turns positive
    // before the limit check.
    if (height < 0) height = -height;
    if (width <= 0 || height == 0 || width > kDibMaxSide || height > kDibMaxSide) return DibError::kBadDimensions;
    if (planes != 1) return DibError::kBadPlanes;
    switch (l.bitCount) {
        case 1:
        case 4:
        case 8:
        case 24:
            break;
        case 16:
        case 32:
            if (core) return DibError::kBadBitCount;
            break;
        default:
            return DibError::kBadBitCount;
    }
    if (compression == kBitFields) {
        if (l.bitCount != 16 && l.bitCount != 32) return DibError::kBadCompression;
        l.hasMasks = true;
    } else if (compression != kRgb) {
        return DibError::kBadCompression;
    }

    uint64_t offset = l.headerSize;
    if (l.hasMasks) {
        // A 40-byte header is followed by the masks; longer ones hold them.
        l.maskOffset = l.headerSize < kHeaderWithMasks ? l.headerSize : 40;
        if (l.headerSize < kHeaderWithMasks) offset += kMaskBytes;
    }
    // Example: 4 bits allow 16 entries, and a count of 0 means all 16; 24 bits allow up to 256
    // listed entries and default to none.
    const uint32_t paletteLimit = l.bitCount <= 8 ? 1u << l.bitCount : 256u;
    if (colorsUsed > paletteLimit) return DibError::kBadColorTable;
    l.colorCount = colorsUsed ? colorsUsed : (l.bitCount <= 8 ? paletteLimit : 0);
    l.colorOffset = uint32_t(offset);
    offset += uint64_t(l.colorCount) * l.colorEntrySize;

    // Rows are rounded up to whole 32-bit words: width 3 at 24 bits is 72 bits, which is 3 words
    // or 12 bytes.
    const uint64_t stride = (uint64_t(width) * l.bitCount + 31) / 32 * 4;
    const uint64_t pixels = stride * uint64_t(height);
    // The sizes are summed in 64 bits, so even the largest accepted width and height cannot wrap
    // before the comparison with the block size.
    if (offset + pixels > size) return DibError::kTruncated;
    l.width = int32_t(width);
    l.height = int32_t(height);
    l.stride = uint32_t(stride);
    l.pixelOffset = uint32_t(offset);
    l.pixelBytes = uint32_t(pixels);
    *out = l;
    return DibError::kNone;
}

}  // namespace vx
