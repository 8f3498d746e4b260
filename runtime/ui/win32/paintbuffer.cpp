/*
 * Double-buffers one paint pass. Create sizes a 32-bit top-down DIB to the client area, selects it
 * into a memory DC and copies in the screen's pixels for the part of the client area inside the
 * clip box. FillSolid and DrawGlyph then write straight into the pixel memory, clipped to that
 * area. Present copies only that area back to the paint DC. A pending GDI copy is flushed before
 * the first direct pixel write.
 */
#include "runtime/ui/win32/paintbuffer.h"

#include <algorithm>
#include <new>

namespace vx::ui {

namespace {

constexpr WORD kBitsPerPixel = 32;

// The DIB stores blue in the low byte, so RGB(255, 128, 0) becomes 0x00FF8000.
uint32_t PixelOf(COLORREF color) {
    return (uint32_t(GetRValue(color)) << 16) | (uint32_t(GetGValue(color)) << 8) | GetBValue(color);
}

}  // namespace

HBITMAP CreatePixelBitmap(HDC dc, int32_t width, int32_t height, uint32_t** pixels) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // With a negative height, row y starts at pixels + y * width.
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = kBitsPerPixel;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // A bitmap without pixel memory is no use here, so it counts as a failure.
    if (bitmap && !bits) {
        DeleteObject(bitmap);
        bitmap = nullptr;
    }
    *pixels = static_cast<uint32_t*>(bits);
    return bitmap;
}

std::unique_ptr<PaintBuffer> PaintBuffer::Create(HDC paintDc, HWND hwnd) {
    RECT client;
    if (!paintDc || !GetClientRect(hwnd, &client) || client.right <= 0 || client.bottom <= 0) return nullptr;
    RECT box;
    if (GetClipBox(paintDc, &box) == ERROR) return nullptr;
    // On any failure after this point, the destructor frees whatever was already made, since it
    // checks dc_ and bitmap_.
    std::unique_ptr<PaintBuffer> b(new (std::nothrow) PaintBuffer());
    if (!b) return nullptr;
    b->paintDc_ = paintDc;
    b->width_ = client.right;
    b->height_ = client.bottom;
    // A clip box outside the client area leaves nothing to paint.
    if (!IntersectRect(&b->area_, &box, &client)) return nullptr;

    b->bitmap_ = CreatePixelBitmap(paintDc, b->width_, b->height_, &b->pixels_);
    if (!b->bitmap_) return nullptr;
    b->dc_ = CreateCompatibleDC(paintDc);
    if (!b->dc_) return nullptr;
    b->oldBitmap_ = SelectObject(b->dc_, b->bitmap_);
    SetTextAlign(b->dc_, GetTextAlign(paintDc));
    const RECT& a = b->area_;
    // Seeding the buffer with the screen leaves pixels that are not drawn unchanged when Present
    // copies them back.
    if (!BitBlt(b->dc_, a.left, a.top, a.right - a.left, a.bottom - a.top, paintDc, a.left, a.top, SRCCOPY))
        return nullptr;
    // GDI may batch the copy above, so it must finish before the pixels are touched directly.
    b->platformDrew_ = true;
    return b;
}

PaintBuffer::~PaintBuffer() {
    if (dc_) {
        SelectObject(dc_, oldBitmap_);
        DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
}

void PaintBuffer::WaitForPlatform() {
    if (!platformDrew_) return;
    GdiFlush();
    platformDrew_ = false;
}

void PaintBuffer::FillSolid(RECT rect, COLORREF color) {
    RECT r;
    if (!IntersectRect(&r, &rect, &area_)) return;
    WaitForPlatform();
    const uint32_t pixel = PixelOf(color);
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::fill(pixels_ + y * width_ + r.left, pixels_ + y * width_ + r.right, pixel);
}

void PaintBuffer::DrawGlyph(const GlyphImage& glyph, int32_t x, int32_t top, COLORREF color) {
    const RECT box{x + glyph.left, top + glyph.top, x + glyph.left + glyph.width, top + glyph.top + glyph.height};
    RECT r;
    if (!IntersectRect(&r, &box, &area_)) return;
    WaitForPlatform();
    const uint32_t pixel = PixelOf(color);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        // Glyph ink is one byte per pixel in rows of glyph.width; e.g. with box.top 10, y 12,
        // width 8 and r.left 3 past box.left, the row's ink starts at byte 2 * 8 + 3 = 19.
        const uint8_t* ink = glyph.ink.get() + (y - box.top) * glyph.width + (r.left - box.left);
        uint32_t* row = pixels_ + y * width_;
        for (int32_t px = r.left; px < r.right; ++px, ++ink) {
            // Any nonzero ink sets the whole pixel, with no blending by ink strength.
            if (*ink) row[px] = pixel;
        }
    }
}

// Only the clipped area is copied back, the same rectangle Create filled from the screen.
void PaintBuffer::Present() {
    const RECT& a = area_;
    BitBlt(paintDc_, a.left, a.top, a.right - a.left, a.bottom - a.top, dc_, a.left, a.top, SRCCOPY);
}

}  // namespace vx::ui
