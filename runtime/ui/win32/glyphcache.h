// The glyphs of one font for number labels the runtime draws into a paint
// buffer itself: each character of a number is drawn once by the platform,
// white on black, and its ink kept, so that a chart drawing thousands of
// labels makes a few platform calls instead of one per label. The copy is
// exact only for glyphs drawn without smoothed edges (whose blending the
// platform tunes to the colours) and for characters the platform places at
// their measured advances, which holds for the characters of numbers: other
// text, and any font with smoothed glyphs, is left to the platform.
#pragma once

#include <windows.h>

#include <cstdint>

#include "runtime/ui/win32/paintbuffer.h"

namespace vx::ui {

class GlyphCache {
public:
    // The font must stay alive as long as the cache.
    explicit GlyphCache(HFONT font) : font_(font) {}
    ~GlyphCache();
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    // Draws text with its pen starting at (x, top), the top of the line, as
    // the platform's transparent text-out would. False, with nothing drawn,
    // when the text has a character other than those of numbers, or the
    // font's glyphs cannot be copied exactly.
    bool Draw(PaintBuffer& target, const char* text, int32_t length, int32_t x, int32_t top, COLORREF color);

private:
    static constexpr unsigned char kFirst = 0x20, kLast = 0x7E;
    static bool IsNumberCharacter(unsigned char c);
    const GlyphImage* Glyph(unsigned char c);
    bool MakeGlyph(unsigned char c, GlyphImage* out);
    bool OpenCanvas();

    HFONT font_;
    GlyphImage glyphs_[kLast - kFirst + 1];
    bool made_[kLast - kFirst + 1] = {};
    bool failed_ = false;
    // Where glyphs are drawn to be read: a 32-bit bitmap of a few line heights.
    HDC canvasDc_ = nullptr;
    HBITMAP canvas_ = nullptr;
    HGDIOBJ oldCanvas_ = nullptr, oldFont_ = nullptr;
    uint32_t* canvasPixels_ = nullptr;
    int32_t canvasWidth_ = 0, canvasHeight_ = 0, originX_ = 0, originY_ = 0;
    int32_t overhang_ = 0;
};

}  // namespace vx::ui
