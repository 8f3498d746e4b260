// Reading a cursor file (the form cursor resources are stored in): a
// directory of images, each with its hot spot, then the images. All numbers
// are little-endian:
//   directory  offset 0 reserved (0), 2 type (2 = cursor), 4 image count
//   entry i    at 6 + 16*i: 0 width, 1 height (0 = 256), 2 colours,
//              3 reserved, 4 hot spot x, 6 hot spot y, 8 byte count,
//              12 offset of the image in the file
// An image is an information header (40 bytes), its colour table, the
// colour rows and the 1-bit mask rows (the header's height counts both).
// The reader picks the image nearest 32 pixels wide and checks that its
// header, table and rows lie inside the file; compressed images are refused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx::ui {

constexpr uint16_t kCursorFileType = 2;
constexpr size_t kCursorDirectorySize = 6;
constexpr size_t kCursorEntrySize = 16;
constexpr uint32_t kCursorImageHeaderSize = 40;

struct CursorImage {
    const uint8_t* bytes = nullptr;  // the image: header, table, rows
    uint32_t size = 0;
    uint16_t hotX = 0, hotY = 0;
    int32_t width = 0, height = 0;  // height of the picture, mask excluded
};

// False for bytes that are no cursor file or hold no readable image.
bool ReadCursorFile(const uint8_t* bytes, size_t size, CursorImage* image);

}  // namespace vx::ui
