// Cursor files: the image nearest 32 pixels is picked with its hot spot;
// directories, headers, tables and rows that do not fit the bytes, and
// images of kinds the runtime does not draw, are refused.
#include "runtime/ui/cursorfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using vx::ui::CursorImage;
using vx::ui::ReadCursorFile;

// Put16 and Put32 overwrite little-endian fields in place, so the buffer must already be large
// enough.
void Put16(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    (*b)[at] = uint8_t(v);
    (*b)[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Each shape is one square image: its side, its bits per pixel and the hot spot that goes into its
// directory entry.
struct ImageShape {
    int32_t width;
    uint16_t bits;
    uint16_t hotX, hotY;
};

// A cursor file with one square image per ImageShape, colour rows and masks zero.
std::vector<uint8_t> MakeCursor(const std::vector<ImageShape>& shapes) {
    // The 6-byte header and every 16-byte entry are allocated first, so each image's offset is
    // just the file size before that image is appended.
    std::vector<uint8_t> file(6 + 16 * shapes.size());
    // Type 2 marks a cursor. The refusal cases show that type 1, an icon, is rejected.
    Put16(&file, 2, 2);
    Put16(&file, 4, uint32_t(shapes.size()));
    for (size_t i = 0; i < shapes.size(); ++i) {
        const ImageShape& s = shapes[i];
        const uint32_t colors = s.bits <= 8 ? 1u << s.bits : 0;
        // Rows pad to 4 bytes. A side of 32 at 1 bit gives 4*32 = 128 colour bytes, plus a
        // 128-byte mask and 8 palette bytes, so 304 bytes with the 40-byte header.
        const uint32_t rows = uint32_t((s.width * s.bits + 31) / 32 * 4) * uint32_t(s.width);
        const uint32_t mask = uint32_t((s.width + 31) / 32 * 4) * uint32_t(s.width);
        std::vector<uint8_t> image(40 + colors * 4 + rows + mask);
        Put32(&image, 0, 40);
        Put32(&image, 4, uint32_t(s.width));
        // The header height counts colour rows and mask rows together, which is why it is twice
        // the side.
        Put32(&image, 8, uint32_t(2 * s.width));
        Put16(&image, 12, 1);
        Put16(&image, 14, s.bits);
        const size_t entry = 6 + 16 * i;
        // Directory sides are single bytes, so the shapes used here must stay below 256.
        file[entry] = uint8_t(s.width);
        file[entry + 1] = uint8_t(s.width);
        Put16(&file, entry + 4, s.hotX);
        Put16(&file, entry + 6, s.hotY);
        Put32(&file, entry + 8, uint32_t(image.size()));
        Put32(&file, entry + 12, uint32_t(file.size()));
        file.insert(file.end(), image.begin(), image.end());
    }
    return file;
}

// For 48 and 24, the 24 is chosen because it is 8 away from 32 while 48 is 16 away. The hot spot
// read back comes from the chosen entry.
TEST(CursorFile, PicksTheImageNearestThirtyTwoPixels) {
    const struct {
        const char* what;
        std::vector<ImageShape> images;
        int32_t width;
        uint16_t hotX;
    } cases[] = {
        {"one 1-bit image", {{32, 1, 5, 6}}, 32, 5},
        {"16, 32 and 48: the 32", {{16, 4, 1, 1}, {32, 8, 9, 9}, {48, 32, 2, 2}}, 32, 9},
        {"48 and 24: the 24", {{48, 24, 3, 3}, {24, 32, 4, 4}}, 24, 4},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> file = MakeCursor(c.images);
        CursorImage image;
        ASSERT_TRUE(ReadCursorFile(file.data(), file.size(), &image)) << c.what;
        EXPECT_EQ(image.width, c.width) << c.what;
        EXPECT_EQ(image.height, c.width) << c.what;
        EXPECT_EQ(image.hotX, c.hotX) << c.what;
        // The result must point inside the caller's buffer, with its whole size ending no later
        // than the buffer does.
        EXPECT_GE(image.bytes, file.data());
        EXPECT_LE(image.bytes + image.size, file.data() + file.size());
    }
}

TEST(CursorFile, RefusesWhatDoesNotFit) {
    const std::vector<uint8_t> good = MakeCursor({{32, 1, 0, 0}});
    // Offset 22 is where the only image header begins, after the 6-byte header and one 16-byte
    // entry.
    const size_t image = 6 + 16;
    // Each case overwrites one field: 6+8 is the entry's image byte size, 6+12 its offset
    // (0xFFFFFFF0 plus the size wraps 32 bits), and image+32 the colours-used field, where 3
    // exceeds the 2 a 1-bit image can index. An odd height of 63 cannot split evenly into colour
    // and mask rows.
    const struct {
        const char* what;
        size_t at;
        int width;  // 2 or 4 bytes
        uint32_t value;
    } cases[] = {
        {"an icon, not a cursor", 2, 2, 1},
        {"more entries than the directory holds", 4, 2, 200},
        {"image count past the file", 6 + 8, 4, 100000},
        {"image offset that wraps", 6 + 12, 4, 0xFFFFFFF0u},
        {"header of another size", image, 4, 12},
        {"zero width", image + 4, 4, 0},
        {"negative width", image + 4, 4, 0xFFFFFFF0u},
        {"odd doubled height", image + 8, 4, 63},
        {"height taller than the rows", image + 8, 4, 2000},
        {"two planes", image + 12, 2, 2},
        {"three bits a pixel", image + 14, 2, 3},
        {"compressed rows", image + 16, 4, 1},
        {"more colours than the bits allow", image + 32, 4, 3},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> file = good;
        if (c.width == 2)
            Put16(&file, c.at, c.value);
        else
            Put32(&file, c.at, c.value);
        CursorImage out;
        EXPECT_FALSE(ReadCursorFile(file.data(), file.size(), &out)) << c.what;
    }
    // Every shorter prefix of a valid file must be refused, down to zero bytes.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        CursorImage out;
        EXPECT_FALSE(ReadCursorFile(good.data(), cut, &out)) << "cut at " << cut;
    }
    CursorImage out;
    EXPECT_FALSE(ReadCursorFile(nullptr, 0, &out));
}

}  // namespace
