// Number labels drawn from cached glyphs into a paint buffer against the
// platform's own transparent text-out on the same white background, for a
// table of fonts, styles, colours and strings: the same pixels where the
// cache draws, and nothing drawn where it leaves the text to the platform.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/ui/win32/glyphcache.h"
#include "runtime/ui/win32/paintbuffer.h"

namespace {

using vx::ui::GlyphCache;
using vx::ui::PaintBuffer;

constexpr int kWidth = 320, kHeight = 64;
constexpr int kTextX = 12, kTextTop = 16;
constexpr COLORREF kWhite = RGB(255, 255, 255);

using Pixels = std::vector<COLORREF>;

Pixels ReadPixels(HDC dc) {
    Pixels pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) pixels.push_back(GetPixel(dc, x, y));
    return pixels;
}

// The platform's drawing into a bitmap of the same format as the buffer's.
Pixels PlatformText(HFONT font, const std::string& text, COLORREF color) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    uint32_t* bits = nullptr;
    HBITMAP bitmap = vx::ui::CreatePixelBitmap(screen, kWidth, kHeight, &bits);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);
    PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    SetTextAlign(dc, TA_TOP | TA_LEFT);
    TextOutA(dc, kTextX, kTextTop, text.data(), int(text.size()));
    GdiFlush();
    Pixels pixels = ReadPixels(dc);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

class GlyphCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        UpdateWindow(window_);
    }
    void TearDown() override { DestroyWindow(window_); }

    // The cache's drawing into a paint buffer of the window, on white; false
    // when the cache left the text to the platform.
    bool CachedText(HFONT font, const std::string& text, COLORREF color, Pixels* pixels) {
        HDC dc = GetDC(window_);
        std::unique_ptr<PaintBuffer> buffer = PaintBuffer::Create(dc, window_);
        EXPECT_NE(buffer, nullptr);
        bool drawn = false;
        if (buffer) {
            buffer->FillSolid(RECT{0, 0, kWidth, kHeight}, kWhite);
            GlyphCache cache(font);
            drawn = cache.Draw(*buffer, text.data(), int32_t(text.size()), kTextX, kTextTop, color);
            *pixels = ReadPixels(buffer->dc());
        }
        ReleaseDC(window_, dc);
        return drawn;
    }

    HWND window_ = nullptr;
};

TEST_F(GlyphCacheTest, NumbersAsThePlatformDrawsThem) {
    const struct {
        const char* face;
        int height;
        int weight;
        bool italic;
        bool cached;  // the font's glyphs have no smoothed edges
    } fonts[] = {
        {"System", 16, FW_NORMAL, false, true},          {"System", 12, FW_NORMAL, false, true},
        {"Tahoma", 14, FW_NORMAL, false, true},          {"Courier New", 13, FW_NORMAL, false, true},
        {"System", 16, FW_BOLD, false, false},           {"Tahoma", 18, FW_NORMAL, true, false},
        {"Times New Roman", 22, FW_NORMAL, true, false},
    };
    const COLORREF colors[] = {RGB(0, 0, 0), RGB(0x80, 0, 0), RGB(0, 0x99, 0x33)};
    const struct {
        const char* text;
        bool number;
    } texts[] = {
        {"0123456789", true},        {"-1.5e+007", true},      {"99,995.25 1E-3", true},
        {"Peak: 3601 at 50", false}, {"Hello, World!", false},
    };
    for (const auto& f : fonts) {
        HFONT font = CreateFontA(-f.height, 0, 0, 0, f.weight, f.italic, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, f.face);
        ASSERT_NE(font, nullptr);
        for (COLORREF color : colors) {
            for (const auto& t : texts) {
                SCOPED_TRACE(std::string(f.face) + " " + std::to_string(f.height) + (f.italic ? " italic" : "") +
                             (f.weight == FW_BOLD ? " bold" : "") + " '" + t.text + "' colour " +
                             std::to_string(color));
                Pixels cached;
                const bool drawn = CachedText(font, t.text, color, &cached);
                EXPECT_EQ(drawn, f.cached && t.number);
                if (!drawn) {
                    EXPECT_TRUE(cached == Pixels(size_t(kWidth) * kHeight, kWhite));
                    continue;
                }
                const Pixels platform = PlatformText(font, t.text, color);
                ASSERT_EQ(cached.size(), platform.size());
                int differ = 0, ink = 0;
                for (size_t i = 0; i < cached.size(); ++i) {
                    ink += platform[i] != kWhite;
                    differ += cached[i] != platform[i];
                }
                EXPECT_GT(ink, 0);
                EXPECT_EQ(differ, 0);
            }
        }
        DeleteObject(font);
    }
}

// Other bytes are the platform's to draw, also after characters the cache
// has: nothing of such a text is drawn by the cache.
TEST_F(GlyphCacheTest, OtherBytesAreLeftToThePlatform) {
    HFONT font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "System");
    const std::string texts[] = {"12\xe9", "1\t2", "3\r\n", std::string("4\0", 2), "5x"};
    for (const std::string& text : texts) {
        Pixels cached;
        EXPECT_FALSE(CachedText(font, text, RGB(0, 0, 0), &cached)) << text;
        EXPECT_TRUE(cached == Pixels(size_t(kWidth) * kHeight, kWhite)) << text;
    }
    DeleteObject(font);
}

}  // namespace
