// Reading the header of a device-independent bitmap block (the clipboard's
// bitmap format): the info header, optional colour masks and colour table,
// then the pixel rows. Every field is checked against the block's real size
// before anything is read or allocated, so a damaged or hostile block gives
// an error instead of a read beyond it.
//
// Accepted: the 12-byte core header and the 40/52/56/108/124-byte info
// headers; uncompressed rows (or 16- and 32-bit rows with colour masks);
// 1, 4, 8, 16, 24 and 32 bits per pixel; widths and heights up to
// kDibMaxSide. Rows are padded to 4 bytes; a negative height means rows run
// top-down.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx {

constexpr int32_t kDibMaxSide = 32768;

enum class DibError {
    kNone,
    kTruncated,       // the block ends before the header, table or rows
    kUnknownHeader,   // header size not one of the known ones
    kBadDimensions,   // width or height 0, negative width, too large
    kBadPlanes,       // planes other than 1
    kBadBitCount,     // bits per pixel not supported
    kBadCompression,  // run-length and other compressed rows
    kBadColorTable,   // more colours than the bit count allows
};

struct DibLayout {
    uint32_t headerSize;
    int32_t width;
    int32_t height;  // rows, positive
    bool topDown;
    uint16_t bitCount;
    bool hasMasks;            // three 32-bit colour masks follow the header
    uint32_t maskOffset;      // where the masks are (valid when hasMasks)
    uint32_t colorCount;      // colour table entries
    uint32_t colorEntrySize;  // 3 for the core header, 4 otherwise
    uint32_t colorOffset;
    uint32_t stride;       // bytes per row
    uint32_t pixelOffset;  // first row from the block's start
    uint32_t pixelBytes;   // stride * height
};

// Reads the layout of the `size`-byte block at `block`.
DibError ReadDibLayout(const uint8_t* block, size_t size, DibLayout* layout);

}  // namespace vx
