// Reads a device-independent bitmap, as a BMP file or in the packed form
// that starts at its information header, into 32-bit pixels 0x00RRGGBB, top
// row first. Understood: the 40-byte information header and its longer
// successors, the 12-byte core header; 1, 4 and 8 bits with a colour table,
// 16 bits (5-5-5, or masks), 24 and 32 bits; uncompressed or with masks;
// rows stored bottom-up or top-down. Anything else, and any size or offset
// that does not fit the bytes, is an error with a short text; nothing is
// read outside the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::ui {

struct DibImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;  // bits per pixel as stored
    std::vector<uint32_t> pixels;
};

// Largest side and pixel count read; larger images are an error.
constexpr int32_t kMaxDibSide = 32768;
constexpr int64_t kMaxDibPixels = int64_t(1) << 26;

bool ReadDib(const uint8_t* bytes, size_t size, DibImage* image, std::string* error);

}  // namespace vx::ui
