// The off-screen picture of one Paint event. The event draws into a 32-bit
// bitmap that starts as a copy of what the paint's device context shows (the
// erased background), and the picture reaches the screen in one transfer
// when the event ends, clipped as the paint context is. Solid fills and
// blended glyphs are stores into the bitmap's pixels rather than platform
// calls: a chart of many thin bars and labels is thousands of them.
// Everything else is drawn by the platform through dc().
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

namespace vx::ui {

// The ink of one glyph without smoothed edges: a mask (1: ink) of a width x
// height box whose top-left corner is (left, top) from the pen position,
// the pen at the top of the text line.
struct GlyphImage {
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t advance = 0;
    std::unique_ptr<uint8_t[]> ink;
};

// A 32-bit bitmap of top-down rows of 0x00RRGGBB pixels, which *pixels
// points at; null when the platform cannot make one.
HBITMAP CreatePixelBitmap(HDC dc, int32_t width, int32_t height, uint32_t** pixels);

class PaintBuffer {
public:
    // A buffer for the client area of a window painted through paintDc, or
    // null when the platform cannot make one (drawing then goes straight to
    // the paint context).
    static std::unique_ptr<PaintBuffer> Create(HDC paintDc, HWND hwnd);
    ~PaintBuffer();
    PaintBuffer(const PaintBuffer&) = delete;
    PaintBuffer& operator=(const PaintBuffer&) = delete;

    // The buffer's device context, in the paint context's coordinates.
    // Pixel stores made after platform drawing wait for it to finish.
    HDC dc() {
        platformDrew_ = true;
        return dc_;
    }
    // Fills [left, right) x [top, bottom), cut to the buffer.
    void FillSolid(RECT rect, COLORREF color);
    // Draws a glyph's ink in color with its pen at (x, top).
    void DrawGlyph(const GlyphImage& glyph, int32_t x, int32_t top, COLORREF color);
    // Copies the picture to the paint context, within its clip box.
    void Present();

private:
    PaintBuffer() = default;
    void WaitForPlatform();

    HDC paintDc_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    uint32_t* pixels_ = nullptr;  // top-down rows of 0x00RRGGBB
    int32_t width_ = 0, height_ = 0;
    RECT area_{0, 0, 0, 0};  // the part of the buffer the paint can change
    bool platformDrew_ = false;
};

}  // namespace vx::ui
