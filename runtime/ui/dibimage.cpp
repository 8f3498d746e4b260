/*
 * Parses a bitmap in stages, each checked against the byte count before use: optional file header,
 * information header, optional colour masks, colour table, then rows. The rows are expanded to
 * 0x00RRGGBB through the palette or the per-channel masks. On failure it returns false with the
 * text in error and leaves image untouched.
 */
#include "runtime/ui/dibimage.h"

namespace vx::ui {
namespace {

// The file header: "BM", file size, two reserved words, pixel offset.
constexpr size_t kFileHeaderSize = 14;
// This offset is counted from the start of the file.
constexpr size_t kFilePixelOffset = 10;
// Information headers by size.
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
// Offsets inside the 40-byte header (and its successors).
constexpr size_t kInfoWidth = 4, kInfoHeight = 8, kInfoBitCount = 14, kInfoCompression = 16, kInfoColorsUsed = 32;
// Offsets inside the core header.
constexpr size_t kCoreWidth = 4, kCoreHeight = 6, kCoreBitCount = 10;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;
// Colour masks follow a 40-byte header with bit fields, or sit at 40 in longer ones.
constexpr size_t kMaskBytes = 12;

uint32_t Read16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Read32(const uint8_t* p) { return Read16(p) | Read16(p + 2) << 16; }

// Sets the error text and returns false, so each check ends in one return.
bool Fail(std::string* error, const char* text) {
    *error = text;
    return false;
}

// One channel of a masked pixel scaled to 8 bits.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
    // Without this guard the shift search would never end.
    if (mask == 0) return 0;
    int shift = 0;
    while (!(mask & 1u << shift)) ++shift;
    uint32_t bits = 0;
    while (shift + bits < 32 && (mask & 1u << (shift + bits))) ++bits;
    const uint64_t value = (pixel & mask) >> shift;
    const uint64_t top = (uint64_t(1) << bits) - 1;
    // Scales to 0..255 with rounding; mask 0x7C00 has shift 10 and 5 bits (top 31), so 31 gives
    // 255 and 16 gives (4080 + 15) / 31 = 132.
    return uint32_t((value * 255 + top / 2) / top);
}

}  // namespace

bool ReadDib(const uint8_t* bytes, size_t size, DibImage* image, std::string* error) {
    size_t header = 0;
    size_t pixelOffset = 0;  // 0: right after the header and the colour table
    // Without "BM", the bytes start at the information header and the pixels follow the table.
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        if (size < kFileHeaderSize) return Fail(error, "truncated file header");
        pixelOffset = Read32(bytes + kFilePixelOffset);
        header = kFileHeaderSize;
    }
    // header is 0 or 14, and size is at least 14 in the latter case, so the subtraction cannot
    // wrap.
    if (size - header < 4) return Fail(error, "truncated information header");
    const uint8_t* info = bytes + header;
    const uint32_t infoSize = Read32(info);
    // Sizes 13 to 39 are refused; 40 and longer are read as the 40-byte layout.
    if (infoSize != kCoreHeaderSize && infoSize < kInfoHeaderSize) return Fail(error, "unknown information header");
    if (infoSize > size - header) return Fail(error, "truncated information header");
    int64_t width, height;
    uint32_t bitCount, compression = kCompressionNone, colorsUsed = 0;
    size_t entryBytes;
    if (infoSize == kCoreHeaderSize) {
        // Core fields are unsigned 16-bit, so core images are never top-down.
        width = Read16(info + kCoreWidth);
        height = Read16(info + kCoreHeight);
        bitCount = Read16(info + kCoreBitCount);
        entryBytes = 3;
    } else {
        // These are signed 32-bit, so a negative height marks top-down rows.
        width = int32_t(Read32(info + kInfoWidth));
        height = int32_t(Read32(info + kInfoHeight));
        bitCount = Read16(info + kInfoBitCount);
        compression = Read32(info + kInfoCompression);
        colorsUsed = Read32(info + kInfoColorsUsed);
        entryBytes = 4;
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    // Both sides are at most 32768 by this point, so the 64-bit product cannot overflow before the
    // 2^26 limit.
    if (width <= 0 || height <= 0 || width > kMaxDibSide || height > kMaxDibSide || width * height > kMaxDibPixels)
        return Fail(error, "unsupported size");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return Fail(error, "unsupported bit count");
    if (compression != kCompressionNone &&
        !(compression == kCompressionBitFields && (bitCount == 16 || bitCount == 32)))
        return Fail(error, "unsupported compression");

    size_t tableAt = header + infoSize;
    // The defaults without masks are 5-5-5 for 16 bits and 8-8-8 for 32.
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bitCount == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (compression == kCompressionBitFields) {
        // After a 40-byte header the masks sit where the table would start, so the table moves
        // past them.
        const size_t maskAt = infoSize == kInfoHeaderSize ? tableAt : header + kInfoHeaderSize;
        if (maskAt + kMaskBytes > size) return Fail(error, "truncated colour masks");
        for (int i = 0; i < 3; ++i) masks[i] = Read32(bytes + maskAt + 4 * size_t(i));
        if (infoSize == kInfoHeaderSize) tableAt += kMaskBytes;
    }
    std::vector<uint32_t> palette;
    if (bitCount <= 8) {
        const uint32_t entries = colorsUsed ? colorsUsed : 1u << bitCount;
        if (entries > 1u << bitCount) return Fail(error, "colour table too long");
        // tableAt is checked first so the subtraction cannot wrap; entries is at most 256 here.
        if (tableAt > size || entries * entryBytes > size - tableAt) return Fail(error, "truncated colour table");
        // A full-size palette keeps any stored index in range; unlisted entries stay black.
        palette.resize(size_t(1) << bitCount, 0);
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t* e = bytes + tableAt + i * entryBytes;
            // Entries are stored blue, green, red.
            palette[i] = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
        tableAt += entries * entryBytes;
    }
    if (pixelOffset == 0) pixelOffset = tableAt;
    // E.g. width 3 at 24 bits: (72 + 31) / 32 * 4 = 12 bytes, 3 of them padding.
    const uint64_t rowBytes = (uint64_t(width) * bitCount + 31) / 32 * 4;
    if (pixelOffset > size || rowBytes * uint64_t(height) > size - pixelOffset) return Fail(error, "truncated pixels");

    image->width = int32_t(width);
    image->height = int32_t(height);
    image->depth = int32_t(bitCount);
    image->pixels.assign(size_t(width * height), 0);
    for (int64_t row = 0; row < height; ++row) {
        // Output row 0 is the top row; bottom-up data stores it last.
        const uint8_t* src = bytes + pixelOffset + size_t(rowBytes) * size_t(topDown ? row : height - 1 - row);
        uint32_t* out = image->pixels.data() + size_t(row * width);
        for (int64_t x = 0; x < width; ++x) {
            uint32_t value;
            switch (bitCount) {
                case 1:
                    // The leftmost pixel is in the highest bit.
                    value = palette[(src[x / 8] >> (7 - x % 8)) & 1];
                    break;
                case 4:
                    // The high nibble comes first.
                    value = palette[(src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF];
                    break;
                case 8:
                    value = palette[src[x]];
                    break;
                case 24:
                    value = uint32_t(src[3 * x + 2]) << 16 | uint32_t(src[3 * x + 1]) << 8 | src[3 * x];
                    break;
                default: {
                    const uint32_t raw = bitCount == 16 ? Read16(src + 2 * x) : Read32(src + 4 * x);
                    value = Channel(raw, masks[0]) << 16 | Channel(raw, masks[1]) << 8 | Channel(raw, masks[2]);
                }
            }
            out[x] = value;
        }
    }
    return true;
}

}  // namespace vx::ui
