/*
 * Copies number text into a paint buffer from ink captured once per character: the platform draws
 * the character white on black onto a private canvas, and the lit pixels are kept as a
 * one-byte-per-pixel mask. Draw checks every character through Glyph, which makes glyphs on first
 * use with MakeGlyph, and the first MakeGlyph opens the canvas. Any failure sets failed_, after
 * which every draw is refused.
 */
#include "runtime/ui/win32/glyphcache.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vx::ui {

namespace {

// Canvas pixels are masked with kWhite, dropping the top byte, so only the colour channels are
// compared.
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

}  // namespace

// The original font and bitmap go back into the context before it is deleted, and the canvas is
// deleted only once no context holds it.
GlyphCache::~GlyphCache() {
    if (canvasDc_) {
        SelectObject(canvasDc_, oldFont_);
        SelectObject(canvasDc_, oldCanvas_);
        DeleteDC(canvasDc_);
    }
    if (canvas_) DeleteObject(canvas_);
}

bool GlyphCache::IsNumberCharacter(unsigned char c) {
    // Space and e/E are accepted so that exponents such as "1.5e+3" pass.
    return (c >= '0' && c <= '9') || std::strchr("+-.,eE ", c) != nullptr;
}

bool GlyphCache::Draw(PaintBuffer& target, const char* text, int32_t length, int32_t x, int32_t top, COLORREF color) {
    if (failed_) return false;
    for (int32_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // strchr finds the terminator for a zero byte, so 0 is rejected here explicitly. All
        // glyphs are made in this first pass, so a failure returns before anything is drawn.
        if (c == 0 || !IsNumberCharacter(c) || !Glyph(c)) return false;
    }
    for (int32_t i = 0; i < length; ++i) {
        const GlyphImage& glyph = *Glyph(static_cast<unsigned char>(text[i]));
        if (glyph.width > 0) target.DrawGlyph(glyph, x, top, color);
        x += glyph.advance;
    }
    return true;
}

const GlyphImage* GlyphCache::Glyph(unsigned char c) {
    // Only number characters reach here, all within kFirst to kLast: '+' (0x2B) gives index 11.
    const int index = c - kFirst;
    if (!made_[index]) {
        if (failed_ || !MakeGlyph(c, &glyphs_[index])) {
            failed_ = true;
            return nullptr;
        }
        made_[index] = true;
    }
    return &glyphs_[index];
}

// The canvas leaves a glyph a line height of room on every side of its cell
// for overhangs (italics, wide accents of a symbol font).
bool GlyphCache::OpenCanvas() {
    HDC screen = GetDC(nullptr);
    if (!screen) return false;
    canvasDc_ = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!canvasDc_) return false;
    oldFont_ = SelectObject(canvasDc_, font_);
    TEXTMETRICA metrics;
    if (!oldFont_ || !GetTextMetricsA(canvasDc_, &metrics) || metrics.tmHeight <= 0) return false;
    overhang_ = metrics.tmOverhang;
    originX_ = metrics.tmHeight;
    originY_ = metrics.tmHeight;
    // With tmHeight 16 and tmMaxCharWidth 10, the canvas is 42 by 48 pixels, with the pen at (16,
    // 16).
    canvasWidth_ = metrics.tmMaxCharWidth + 2 * metrics.tmHeight;
    canvasHeight_ = 3 * metrics.tmHeight;

    canvas_ = CreatePixelBitmap(canvasDc_, canvasWidth_, canvasHeight_, &canvasPixels_);
    if (!canvas_) return false;
    oldCanvas_ = SelectObject(canvasDc_, canvas_);
    SetTextAlign(canvasDc_, TA_TOP | TA_LEFT);
    SetBkMode(canvasDc_, TRANSPARENT);
    SetTextColor(canvasDc_, RGB(0xFF, 0xFF, 0xFF));
    return true;
}

bool GlyphCache::MakeGlyph(unsigned char c, GlyphImage* out) {
    if (!canvasDc_ && !OpenCanvas()) return false;
    const char text = static_cast<char>(c);
    SIZE extent;
    if (!GetTextExtentPoint32A(canvasDc_, &text, 1, &extent)) return false;
    std::fill(canvasPixels_, canvasPixels_ + canvasWidth_ * canvasHeight_, kBlack);
    if (!TextOutA(canvasDc_, originX_, originY_, &text, 1)) return false;
    // Pending drawing must reach the bitmap's memory before its pixels are read.
    GdiFlush();

    int32_t left = canvasWidth_, top = canvasHeight_, right = -1, bottom = -1;
    for (int32_t y = 0; y < canvasHeight_; ++y) {
        for (int32_t x = 0; x < canvasWidth_; ++x) {
            const uint32_t pixel = canvasPixels_[y * canvasWidth_ + x] & kWhite;
            if (pixel == kBlack) continue;
            if (pixel != kWhite) return false;  // a smoothed edge
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // The extent of one character counts the overhang of a synthesized
    // style, which a string has once, at its end.
    out->advance = extent.cx - overhang_;
    if (right < 0) return true;  // no ink: a space
    // Ink against the canvas edge may have been cut off: the platform draws it.
    if (left == 0 || top == 0 || right == canvasWidth_ - 1 || bottom == canvasHeight_ - 1) return false;
    // Offsets are from the pen's origin: ink starting at canvas column 17 with originX_ 16 gives
    // left 1.
    out->left = left - originX_;
    out->top = top - originY_;
    out->width = right - left + 1;
    out->height = bottom - top + 1;
    out->ink.reset(new (std::nothrow) uint8_t[size_t(out->width) * out->height]);
    if (!out->ink) return false;
    uint8_t* ink = out->ink.get();
    for (int32_t y = top; y <= bottom; ++y) {
        for (int32_t x = left; x <= right; ++x) *ink++ = (canvasPixels_[y * canvasWidth_ + x] & kWhite) == kWhite;
    }
    return true;
}

}  // namespace vx::ui
