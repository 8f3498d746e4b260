// The system draws a window's caption buttons (minimise, maximise, close)
// as glyphs of the Marlett font; without it they show as letters. The
// machine that runs the windows of these tests must have it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

int CALLBACK Found(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

TEST(CaptionFont, MarlettDrawsTheCaptionButtons) {
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    LOGFONTA wanted = {};
    wanted.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(wanted.lfFaceName, "Marlett");
    bool found = false;
    EnumFontFamiliesExA(dc, &wanted, Found, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    EXPECT_TRUE(found) << "install the Wine fonts (scripts/setup.sh does)";
}

}  // namespace
