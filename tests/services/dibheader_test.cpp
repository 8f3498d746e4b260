// Bitmap block headers: good layouts and every kind of damaged header.
#include "runtime/services/dibheader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using namespace vx;

// Writes a 16-bit value little-endian, the low byte first.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A 40-byte info header block with room for `extra` bytes after it.
std::vector<uint8_t> Info(int32_t width, int32_t height, uint16_t bits, size_t extra, uint32_t compression = 0) {
    // Lays out the platform's 40-byte BITMAPINFOHEADER: size at 0, width at 4, height at 8, planes
    // = 1 at 12, bit count at 14 and compression at 16. The colours-used count at 32 stays 0,
    // which means a full palette.
    std::vector<uint8_t> b(40 + extra, 0);
    Put32(b, 0, 40);
    Put32(b, 4, uint32_t(width));
    Put32(b, 8, uint32_t(height));
    Put16(b, 12, 1);
    Put16(b, 14, bits);
    Put32(b, 16, compression);
    return b;
}

// Worked layouts: 24 bits at width 1 is 3 bytes, padded to a 4-byte stride, and 3 rows make 12
// bytes. An 8-bit image with a count of 0 gets 256 × 4 = 1024 palette bytes, so the pixels start
// at 40 + 1024 = 1064. Compression 3 puts three 4-byte masks at 40, so the pixels start at 52.
TEST(DibHeaderTest, GoodLayouts) {
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        DibLayout expect;  // the fields compared below
    };
    // The 12-byte core header holds 16-bit width, height, planes and bit count at 4, 6, 8 and 10.
    // Its two colours take 3 bytes each, so the pixels start at 12 + 6 = 18.
    std::vector<uint8_t> core(12 + 2 * 3 + 4, 0);  // 2x1 at 1 bit: two colours, one 4-byte row
    Put32(core, 0, 12);
    Put16(core, 4, 2);
    Put16(core, 6, 1);
    Put16(core, 8, 1);
    Put16(core, 10, 1);
    // The 24 extra bytes are 4 colours × 4 bytes plus 2 rows of 3 pixels, each row padded to 4
    // bytes.
    std::vector<uint8_t> used = Info(3, 2, 8, 16 + 8);
    Put32(used, 32, 4);  // four colours in the table
    const Case cases[] = {
        {"32-bit bottom-up", Info(2, 2, 32, 16), {40, 2, 2, false, 32, false, 0, 0, 4, 40, 8, 40, 16}},
        {"24-bit rows padded", Info(1, 3, 24, 12), {40, 1, 3, false, 24, false, 0, 0, 4, 40, 4, 40, 12}},
        {"top-down", Info(1, -2, 32, 8), {40, 1, 2, true, 32, false, 0, 0, 4, 40, 4, 40, 8}},
        {"8-bit full palette", Info(1, 1, 8, 1024 + 4), {40, 1, 1, false, 8, false, 0, 256, 4, 40, 4, 1064, 4}},
        {"8-bit four colours used", used, {40, 3, 2, false, 8, false, 0, 4, 4, 40, 4, 56, 8}},
        {"masks after a 40-byte header",
         Info(1, 1, 16, 12 + 4, 3),
         {40, 1, 1, false, 16, true, 40, 0, 4, 52, 4, 52, 4}},
        {"core header", core, {12, 2, 1, false, 1, false, 0, 2, 3, 12, 4, 18, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DibLayout l = {};
        ASSERT_EQ(ReadDibLayout(c.block.data(), c.block.size(), &l), DibError::kNone);
        EXPECT_EQ(l.headerSize, c.expect.headerSize);
        EXPECT_EQ(l.width, c.expect.width);
        EXPECT_EQ(l.height, c.expect.height);
        EXPECT_EQ(l.topDown, c.expect.topDown);
        EXPECT_EQ(l.bitCount, c.expect.bitCount);
        EXPECT_EQ(l.hasMasks, c.expect.hasMasks);
        if (l.hasMasks) {
            EXPECT_EQ(l.maskOffset, c.expect.maskOffset);
        }
        EXPECT_EQ(l.colorCount, c.expect.colorCount);
        EXPECT_EQ(l.colorEntrySize, c.expect.colorEntrySize);
        EXPECT_EQ(l.stride, c.expect.stride);
        EXPECT_EQ(l.pixelOffset, c.expect.pixelOffset);
        EXPECT_EQ(l.pixelBytes, c.expect.pixelBytes);
        // A good layout's pixel data always ends within the block it was read from.
        EXPECT_LE(size_t(l.pixelOffset) + l.pixelBytes, c.block.size());
    }
}

TEST(DibHeaderTest, DamagedHeadersAreRefused) {
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> block;
        DibError error;
    };
    // The worked sizes: 4×4 at 32 bits needs 64 bytes, but 63 are given. 8 bits needs a 1024-byte
    // palette, but 100 are given. Compression 3 needs 12 mask bytes, but 4 are given. Negating
    // INT32_MIN does not fit in 32 bits, and 0x7FFFFFFF squared overflows the pixel size.
    const Case cases[] = {
        {"empty", [] { return std::vector<uint8_t>(); }, DibError::kTruncated},
        {"three bytes", [] { return std::vector<uint8_t>(3, 40); }, DibError::kTruncated},
        {"header cut short",
         [] {
             auto b = Info(1, 1, 32, 4);
             // The block is cut to 30 bytes, inside the 40-byte header it declares.
             b.resize(30);
             return b;
         },
         DibError::kTruncated},
        {"unknown header size",
         [] {
             auto b = Info(1, 1, 32, 4);
             Put32(b, 0, 41);
             return b;
         },
         DibError::kUnknownHeader},
        {"header size beyond the block",
         [] {
             auto b = Info(1, 1, 32, 4);
             // 124 is a known header size, but it exceeds the 44-byte block.
             Put32(b, 0, 124);
             return b;
         },
         DibError::kTruncated},
        {"rows missing", [] { return Info(4, 4, 32, 63); }, DibError::kTruncated},
        {"palette missing", [] { return Info(1, 1, 8, 100); }, DibError::kTruncated},
        {"masks missing", [] { return Info(1, 1, 32, 4, 3); }, DibError::kTruncated},
        {"zero width", [] { return Info(0, 1, 32, 4); }, DibError::kBadDimensions},
        {"negative width", [] { return Info(-1, 1, 32, 4); }, DibError::kBadDimensions},
        {"zero height", [] { return Info(1, 0, 32, 4); }, DibError::kBadDimensions},
        {"most negative height", [] { return Info(1, INT32_MIN, 32, 4); }, DibError::kBadDimensions},
        {"huge sides", [] { return Info(0x7FFFFFFF, 0x7FFFFFFF, 32, 4); }, DibError::kBadDimensions},
        {"two planes",
         [] {
             auto b = Info(1, 1, 32, 4);
             Put16(b, 12, 2);
             return b;
         },
         DibError::kBadPlanes},
        {"7 bits", [] { return Info(1, 1, 7, 4); }, DibError::kBadBitCount},
        {"run-length rows", [] { return Info(1, 1, 8, 1028, 1); }, DibError::kBadCompression},
        {"masks for 8 bits", [] { return Info(1, 1, 8, 1040, 3); }, DibError::kBadCompression},
        {"more colours than 4 bits allow",
         [] {
             // 4 bits allow at most 16 colours, so a count of 17 is refused even though the block
             // has room for it.
             auto b = Info(1, 1, 4, 200);
             Put32(b, 32, 17);
             return b;
         },
         DibError::kBadColorTable},
        {"colour count near the 32-bit limit",
         [] {
             auto b = Info(1, 1, 32, 4);
             Put32(b, 32, 0xFFFFFFFF);
             return b;
         },
         DibError::kBadColorTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each lambda builds its block only here, one case at a time.
        const std::vector<uint8_t> block = c.block();
        DibLayout l = {};
        EXPECT_EQ(ReadDibLayout(block.data(), block.size(), &l), c.error);
    }
}

}  // namespace
