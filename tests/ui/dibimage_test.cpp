// Device-independent bitmaps read into 32-bit pixels: every depth and header
// the reader understands, both row orders, and damaged or hostile bytes,
// which give an error without reading outside the bytes.
#include "runtime/ui/dibimage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using vx::ui::DibImage;
using vx::ui::ReadDib;

// Put16 and Put32 append little-endian values to the end of b.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A 3 x 2 image: top row red, green, blue; bottom row white, black, grey.
const uint32_t kPixels[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};

// The bytes of a DIB with the 40-byte header in the given depth (palette
// depths index kPixels), rows bottom-up unless topDown, optionally behind a
// file header.
std::vector<uint8_t> MakeDib(int depth, bool topDown, bool file, bool bitFields = false) {
    std::vector<uint8_t> b;
    const int width = 3, height = 2;
    std::vector<uint8_t> table;
    // A 1-bit image gets two table entries. 4- and 8-bit images get six, one per pixel, so pixel i
    // uses entry i and reads back kPixels. Deeper images get no table.
    const int entries = depth > 8 ? 0 : depth == 1 ? 2 : 6;
    for (int i = 0; i < entries; ++i) Put32(table, kPixels[i]);
    std::vector<uint8_t> masks;
    // Masks come before the colour table: 5-6-5 at 16 bits and 8-8-8 at 32.
    if (bitFields) {
        if (depth == 16)
            Put32(masks, 0xF800), Put32(masks, 0x07E0), Put32(masks, 0x001F);
        else
            Put32(masks, 0xFF0000), Put32(masks, 0x00FF00), Put32(masks, 0x0000FF);
    }
    // Three pixels fill 4 bytes per row at 1, 4 and 8 bits, 8 bytes at 16 bits, and 12 bytes at 24
    // or 32.
    const uint32_t rowBytes = (width * depth + 31) / 32 * 4;
    // For example, 8 bits behind a file header puts the pixels at 14 + 40 + 24 = 78.
    const uint32_t pixelsAt = (file ? 14 : 0) + 40 + uint32_t(masks.size() + table.size());
    if (file) {
        b.push_back('B');
        b.push_back('M');
        Put32(b, pixelsAt + rowBytes * height);
        // The two 16-bit reserved fields are written as one zero word.
        Put32(b, 0);
        Put32(b, pixelsAt);
    }
    Put32(b, 40);
    Put32(b, width);
    // A negative height marks rows stored top-down.
    Put32(b, uint32_t(topDown ? -height : height));
    Put16(b, 1);
    Put16(b, uint32_t(depth));
    // Compression 3 selects the masks; 0 means plain rows.
    Put32(b, bitFields ? 3 : 0);
    Put32(b, rowBytes * height);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, uint32_t(entries));
    Put32(b, 0);
    b.insert(b.end(), masks.begin(), masks.end());
    b.insert(b.end(), table.begin(), table.end());
    for (int r = 0; r < height; ++r) {
        // Rows go out in storage order, so bottom-up storage starts with the image's bottom row.
        const int row = topDown ? r : height - 1 - r;
        std::vector<uint8_t> bits(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            const int index = row * width + x;
            const uint32_t p = kPixels[index];
            switch (depth) {
                case 1:
                    // The leftmost pixel takes the highest bit. index & 1 alternates between
                    // entries 0 and 1.
                    bits[x / 8] |= uint8_t((index & 1) << (7 - x % 8));
                    break;
                case 4:
                    // The first pixel of each byte takes the high nibble. Indices up to 5 fit in
                    // one nibble.
                    bits[x / 2] |= uint8_t(index << (x % 2 ? 0 : 4));
                    break;
                case 8:
                    bits[x] = uint8_t(index);
                    break;
                case 16: {
                    // Each channel keeps its top five bits, or six for green when masks are used.
                    // Grey 0x80 becomes 16 in five bits and 32 in six.
                    const uint32_t v = bitFields ? ((p >> 19) << 11 | ((p >> 10) & 0x3F) << 5 | ((p >> 3) & 0x1F))
                                                 : ((p >> 19) << 10 | ((p >> 11) & 0x1F) << 5 | ((p >> 3) & 0x1F));
                    bits[2 * x] = uint8_t(v), bits[2 * x + 1] = uint8_t(v >> 8);
                    break;
                }
                case 24:
                    // Bytes go out in blue, green, red order.
                    bits[3 * x] = uint8_t(p), bits[3 * x + 1] = uint8_t(p >> 8), bits[3 * x + 2] = uint8_t(p >> 16);
                    break;
                case 32:
                    for (int k = 0; k < 4; ++k) bits[4 * x + k] = uint8_t(p >> (8 * k));
                    break;
            }
        }
        b.insert(b.end(), bits.begin(), bits.end());
    }
    return b;
}

TEST(DibImage, EveryDepthRowOrderAndHeader) {
    // 1 bit: indices alternate 0 and 1 (red, green); 5-bit channels lose
    // their low bits and scale back up.
    const uint32_t oneBit[6] = {0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00};
    // In five bits, 16 is expected back as 0x84, which is 16<<3 | 16>>2. In sixGreen, 0x82 is
    // 32<<2 | 32>>4.
    const uint32_t fiveBits[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x848484};
    const uint32_t sixGreen[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x848284};
    const struct {
        int depth;
        bool bitFields;
        const uint32_t* want;
    } cases[] = {
        {1, false, oneBit},   {4, false, kPixels},  {8, false, kPixels},  {16, false, fiveBits},
        {16, true, sixGreen}, {24, false, kPixels}, {32, false, kPixels}, {32, true, kPixels},
    };
    for (const auto& c : cases) {
        // Each depth is checked in all four layouts: either row order, with or without a file
        // header.
        for (bool topDown : {false, true}) {
            for (bool file : {false, true}) {
                const std::vector<uint8_t> bytes = MakeDib(c.depth, topDown, file, c.bitFields);
                DibImage image;
                std::string error;
                ASSERT_TRUE(ReadDib(bytes.data(), bytes.size(), &image, &error)) << c.depth << " bits: " << error;
                EXPECT_EQ(image.width, 3);
                EXPECT_EQ(image.height, 2);
                EXPECT_EQ(image.depth, c.depth);
                EXPECT_EQ(image.pixels, std::vector<uint32_t>(c.want, c.want + 6))
                    << c.depth << " bits" << (topDown ? ", top-down" : "") << (file ? ", file" : "");
            }
        }
    }
}

TEST(DibImage, CoreHeaderWithThreeByteColourTable) {
    std::vector<uint8_t> b;
    // A 12-byte core header follows: 16-bit width 2, height 1, one plane and 1 bit per pixel.
    Put32(b, 12);
    Put16(b, 2);
    Put16(b, 1);
    Put16(b, 1);
    Put16(b, 1);
    // Core table entries are three bytes each, in blue, green, red order.
    b.insert(b.end(), {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00});  // red, blue
    // 0x40 sets the second-highest bit, so pixel 0 uses entry 0 and pixel 1 uses entry 1. The row
    // pads to four bytes.
    b.insert(b.end(), {0x40, 0, 0, 0});                       // 0 then 1
    DibImage image;
    std::string error;
    ASSERT_TRUE(ReadDib(b.data(), b.size(), &image, &error)) << error;
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xFF0000, 0x0000FF}));
}

void SetWord(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
}

TEST(DibImage, DamagedBytesAreErrors) {
    // This is an 8-bit image behind a file header, with fields at offsets 10 (pixel offset), 14
    // (header size), 18 (width), 22 (height), 28 (bit count), 30 (compression) and 46 (colours
    // used).
    const std::vector<uint8_t> good = MakeDib(8, false, true);
    // Errors are compared as exact strings. A header size of 5000 is expected as truncated rather
    // than unknown. 256 table entries are expected as truncated, while 257 exceeds what 8 bits can
    // index.
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        const char* error;
    } cases[] = {
        {"pixel offset past the end", 10, 100000, "truncated pixels"},
        {"unknown header size", 14, 20, "unknown information header"},
        {"header longer than the bytes", 14, 5000, "truncated information header"},
        {"zero width", 18, 0, "unsupported size"},
        {"huge width", 18, 0x7FFFFFFF, "unsupported size"},
        {"most negative height", 22, 0x80000000u, "unsupported size"},
        {"image larger than allowed", 18, 30000, "unsupported size"},
        {"bit count 7", 28, 7 | 1u << 16, "unsupported bit count"},
        {"run-length compression", 30, 1, "unsupported compression"},
        {"colour table longer than the depth", 46, 257, "colour table too long"},
        {"colour table past the end", 46, 256, "truncated colour table"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        // The bit count is a 16-bit field. Writing only two bytes keeps compression at 30 zero, so
        // the bit count alone is at fault.
        if (c.at == 28) {
            bytes[28] = uint8_t(c.value), bytes[29] = 0;
        } else {
            SetWord(bytes, c.at, c.value);
        }
        // This case also sets the height to 30000, which makes the image 30000 by 30000.
        if (std::string(c.what) == "image larger than allowed") SetWord(bytes, 22, 30000);
        DibImage image;
        std::string error;
        EXPECT_FALSE(ReadDib(bytes.data(), bytes.size(), &image, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    // Every cut of a good file fails cleanly.
    for (size_t n = 0; n < good.size(); ++n) {
        // Every prefix down to empty must fail, each with a non-empty message.
        DibImage image;
        std::string error;
        EXPECT_FALSE(ReadDib(good.data(), n, &image, &error)) << n << " bytes";
        EXPECT_FALSE(error.empty());
    }
}

// Random changes to good images: an answer every time, never a read outside
// the bytes (the sanitizer build checks that).
TEST(DibImage, RandomDamageNeverReadsOutside) {
    // The fixed seed 5 repeats the same damage on every run.
    std::mt19937 random(5);
    for (int depth : {1, 4, 8, 16, 24, 32}) {
        // Only 24 bits is stored top-down. Every even depth, which is all but 1, gets a file
        // header.
        const std::vector<uint8_t> good = MakeDib(depth, depth % 3 == 0, depth % 2 == 0);
        for (int i = 0; i < 3000; ++i) {
            std::vector<uint8_t> bytes = good;
            // Three random bytes are overwritten, then up to 7 bytes are cut from the end. Each
            // image is longer than 8 bytes, so the size stays positive.
            for (int k = 0; k < 3; ++k) bytes[random() % bytes.size()] = uint8_t(random());
            bytes.resize(bytes.size() - random() % 8);
            DibImage image;
            std::string error;
            // Either outcome is allowed. Success must give exactly width*height pixels, and
            // failure must give a message.
            if (ReadDib(bytes.data(), bytes.size(), &image, &error))
                EXPECT_EQ(image.pixels.size(), size_t(image.width) * size_t(image.height));
            else
                EXPECT_FALSE(error.empty());
        }
    }
}

}  // namespace
