/*
 * Walks the cursor directory, validates each entry's image with CheckImage and keeps the one whose
 * width is nearest 32. The result points into the caller's buffer, which must outlive it.
 */
#include "runtime/ui/cursorfile.h"

#include <cstdlib>

namespace vx::ui {
namespace {

// Little-endian reads; callers check that the bytes lie in range first.
uint16_t LE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t LE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

constexpr int32_t kPreferredWidth = 32;
constexpr int32_t kMaxSide = 256;

// Information header fields used here.
constexpr size_t kHeaderWidth = 4, kHeaderHeight = 8, kHeaderPlanes = 12, kHeaderBitCount = 14,
                 kHeaderCompression = 16, kHeaderColorsUsed = 32;

// Rows are padded to 4 bytes: width 20 at 24 bits gives 60 bytes, and width 32 at 1 bit gives 4.
uint64_t RowBytes(int64_t width, uint32_t bits) { return uint64_t((width * bits + 31) / 32 * 4); }

// Checks the image's header, colour table and both sets of rows against
// its byte count.
bool CheckImage(const uint8_t* p, uint32_t size, CursorImage* image) {
    if (size < kCursorImageHeaderSize || LE32(p) != kCursorImageHeaderSize) return false;
    const int32_t width = int32_t(LE32(p + kHeaderWidth));
    const int32_t doubled = int32_t(LE32(p + kHeaderHeight));
    const uint16_t bits = LE16(p + kHeaderBitCount);
    // The height counts both colour and mask rows, so it must be even.
    if (width <= 0 || width > kMaxSide || doubled <= 0 || doubled > 2 * kMaxSide || doubled % 2) return false;
    if (LE16(p + kHeaderPlanes) != 1 || LE32(p + kHeaderCompression) != 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    uint64_t colors = LE32(p + kHeaderColorsUsed);
    if (bits <= 8) {
        // A count of 0 means a full table, 2 to the bit count.
        if (colors == 0) colors = uint64_t(1) << bits;
        if (colors > (uint64_t(1) << bits)) return false;
    } else {
        colors = 0;
    }
    const int64_t height = doubled / 2;
    // E.g. width 32, height 64, 1 bit, 2 colours: 40 + 8 + 32 * 4 + 32 * 4 = 304 bytes.
    const uint64_t need =
        kCursorImageHeaderSize + colors * 4 + RowBytes(width, bits) * uint64_t(height) + RowBytes(width, 1) * uint64_t(height);
    if (need > size) return false;
    image->width = width;
    image->height = int32_t(height);
    return true;
}

}  // namespace

bool ReadCursorFile(const uint8_t* bytes, size_t size, CursorImage* image) {
    if (!bytes || size < kCursorDirectorySize || LE16(bytes) != 0 || LE16(bytes + 2) != kCursorFileType) return false;
    const size_t count = LE16(bytes + 4);
    if (kCursorDirectorySize + count * kCursorEntrySize > size) return false;
    bool found = false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + kCursorDirectorySize + i * kCursorEntrySize;
        // Offset and length are 64-bit, so their sum cannot wrap.
        const uint64_t length = LE32(entry + 8), offset = LE32(entry + 12);
        // A bad entry is skipped; only a file with no usable image fails.
        if (offset + length > size) continue;
        CursorImage candidate;
        if (!CheckImage(bytes + offset, uint32_t(length), &candidate)) continue;
        // Only a strictly nearer width replaces the choice, so of widths 48 and 16 (both 16 away)
        // the earlier one stays.
        if (found && std::abs(candidate.width - kPreferredWidth) >= std::abs(image->width - kPreferredWidth)) continue;
        candidate.bytes = bytes + offset;
        candidate.size = uint32_t(length);
        // The hot spot comes from the directory entry, not from the image.
        candidate.hotX = LE16(entry + 4);
        candidate.hotY = LE16(entry + 6);
        *image = candidate;
        found = true;
    }
    return found;
}

}  // namespace vx::ui
