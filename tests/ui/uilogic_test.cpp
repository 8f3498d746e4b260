// Platform-free rules of the user interface: colours, shortcut texts,
// placement, the lock rule on resize, control positions, drawing rectangles,
// StaticText lines and alignment, property value texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/ui/colors.h"
#include "runtime/ui/fontnames.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/shortcuttext.h"

namespace {

using vx::ui::Rect16;

// Each case sets the packed 0xRRGGBB a constructor returned beside the one wanted. Out-of-range
// parts are limited, so RGB(300, -5, 0) gives 0xFF0000, and grey of value 0.5 gives 0.5 * 255 =
// 127.5, truncated to 0x7F per channel.
TEST(Colors, ConstructorsLimitComponents) {
    struct Case {
        const char* what;
        int32_t got, want;
    } cases[] = {
        {"RGB blue", RuntimeRGB(0, 0, 255), 0x0000FF},
        {"RGB limits", RuntimeRGB(300, -5, 0), 0xFF0000},
        {"HSV red", RuntimeHSV(0, 1, 1), 0xFF0000},
        {"HSV cyan", RuntimeHSV(0.5, 1, 1), 0x00FFFF},
        {"HSV grey truncates", RuntimeHSV(0.3, 0, 0.5), 0x7F7F7F},
        {"HSV hue 1 wraps to 0", RuntimeHSV(1.0, 1, 1), 0xFF0000},
        {"HSV negative hue is 0", RuntimeHSV(-0.2, 1, 1), 0xFF0000},
        {"HSV value above 1 limits", RuntimeHSV(0, 0, 2.0), 0xFFFFFF},
        {"HSV blue sector", RuntimeHSV(4.0 / 6.0, 1, 1), 0x0000FF},
        {"CMY cyan", RuntimeCMY(1, 0, 0), 0x00FFFF},
        {"CMY nothing is white", RuntimeCMY(0, 0, 0), 0xFFFFFF},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Each channel reader takes its 8 bits of 0xRRGGBB. The CMY readers give 1 where the matching RGB
// channel is 0, and 0 where it is 255.
TEST(Colors, ReadersTakeColoursApart) {
    EXPECT_EQ(readColorRed(0x123456), 0x12);
    EXPECT_EQ(readColorGreen(0x123456), 0x34);
    EXPECT_EQ(readColorBlue(0x123456), 0x56);
    EXPECT_EQ(readColorRed(0x01123456), 0x112);  // bits above 23 show in red
    EXPECT_DOUBLE_EQ(readColorCyan(0x00FFFF), 1.0);
    EXPECT_DOUBLE_EQ(readColorMagenta(0xFF00FF), 1.0);
    EXPECT_DOUBLE_EQ(readColorYellow(0xFFFFFF), 0.0);
    EXPECT_DOUBLE_EQ(readColorHue(0xFF0000), 0.0);
    EXPECT_DOUBLE_EQ(readColorHue(0x00FFFF), 0.5);
    // Magenta's raw hue of -1/6 wraps to -1/6 + 1 = 5/6.
    EXPECT_NEAR(readColorHue(0xFF00FF), 5.0 / 6.0, 1e-12);  // negative raw hue wraps
    EXPECT_DOUBLE_EQ(readColorSaturation(0x808080), 0.0);
    EXPECT_DOUBLE_EQ(readColorSaturation(0x000000), 0.0);
    EXPECT_DOUBLE_EQ(readColorValue(0x00FF00), 1.0);
    // Round trip through HSV for a saturated colour.
    int32_t c = 0x00FF00;
    // The three readers' values for pure green must rebuild exactly 0x00FF00, so rounding may not
    // lose a step either way.
    EXPECT_EQ(RuntimeHSV(readColorHue(c), readColorSaturation(c), readColorValue(c)), c);
}

// Names compare without regard to case, and an empty name counts as the system face. A name that
// matches no classic name, even one as close as Systems, comes back as given.
TEST(FontNames, ClassicNamesMapToPlatformFaces) {
    const struct {
        const char* name;
        const char* platform;
    } cases[] = {
        {"System", "MS Sans Serif"},    {"system", "MS Sans Serif"},
        {"", "MS Sans Serif"},          {"Application", "MS Sans Serif"},
        {"GENEVA", "MS Sans Serif"},    {"Helvetica", "Arial"},
        {"Times", "Times New Roman"},   {"courier", "Courier New"},
        {"Courier New", "Courier New"}, {"Times New Roman", "Times New Roman"},
        {"Systems", "Systems"},         {"Tahoma", "Tahoma"},
    };
    for (const auto& c : cases) EXPECT_EQ(vx::ui::PlatformFontName(c.name), c.platform) << c.name;
}

// A bare key gains Ctrl, and prefixes read without regard to case, with Shift written as Shft.
// Option and Control add nothing beyond that Ctrl. Alt before F4 leaves Ctrl out, but after Shift
// it keeps it.
TEST(ShortcutText, CommandKeys) {
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"O", "Ctrl+O"},
        {"Shift-Z", "Ctrl+Shft+Z"},
        {"Alt-F4", "Alt+F4"},
        {"", ""},
        {"shift-alt-X", "Ctrl+Shft+Alt+X"},
        {"Option-Q", "Ctrl+Q"},
        {"Control-F5", "Ctrl+F5"},
        {"-", "Ctrl+-"},
        {"Shift--", "Ctrl+Shft+-"},
        {"Bogus-F2", "F2"},
    };
    // A hyphen with no key after a prefix is itself the key, as in Shift--. An unknown prefix such
    // as Bogus gives the bare key with no Ctrl, and an empty key gives an empty text.
    for (const Case& c : cases) EXPECT_EQ(vx::ui::ShortcutTextForCommandKey(c.key), c.text) << c.key;
}

// The flags are Ctrl, Shift and Alt in that order, and key codes become names such as F4, Del and
// Enter.
TEST(ShortcutText, KeyPressesMatchCommandKeys) {
    EXPECT_EQ(vx::ui::KeyPressText('O', true, false, false), "Ctrl+O");
    EXPECT_EQ(vx::ui::KeyPressText('Z', true, true, false), "Ctrl+Shft+Z");
    EXPECT_EQ(vx::ui::KeyPressText(0x73, false, false, true), "Alt+F4");
    EXPECT_EQ(vx::ui::KeyPressText(0x2E, false, false, false), "Del");
    EXPECT_EQ(vx::ui::KeyPressText(0x0D, true, false, false), "Ctrl+Enter");
    EXPECT_TRUE(vx::ui::ShortcutTextsEqual("ctrl+o", "Ctrl+O"));
    EXPECT_FALSE(vx::ui::ShortcutTextsEqual("Ctrl+O", "Ctrl+OO"));
}

// The mark is the letter after a single ampersand, made upper case, or 0 for none. A doubled
// ampersand is literal and marks nothing, and so does one at the end. With several marks the last
// wins, so in &&&x the pair is literal and the third marks X.
TEST(ShortcutText, CaptionMnemonics) {
    struct Case {
        const char* caption;
        char mark;
    } cases[] = {{"&Min:", 'M'}, {"Min:", 0}, {"a&b &c", 'C'}, {"Fish && Chips", 0}, {"end&", 0}, {"&&&x", 'X'}};
    for (const Case& c : cases) {
        EXPECT_EQ(vx::ui::CaptionMnemonic(c.caption, int32_t(std::strlen(c.caption))), c.mark) << c.caption;
    }
}

// Kinds 0, 3 and 7 are in the table, and kind 0 also gives 4 as its default placement. Kinds 8 and
// -1 are not in the table, so their known is false.
TEST(Layout, FramesAndPlacement) {
    vx::ui::FrameStyle f0 = vx::ui::FrameStyleFor(0);
    EXPECT_EQ(f0.styleCode, 8);
    EXPECT_EQ(f0.defaultPlacement, 4);
    EXPECT_EQ(vx::ui::FrameStyleFor(3).styleCode, 1);
    EXPECT_EQ(vx::ui::FrameStyleFor(7).styleCode, 9);
    EXPECT_FALSE(vx::ui::FrameStyleFor(8).known);
    EXPECT_FALSE(vx::ui::FrameStyleFor(-1).known);

    struct Case {
        int32_t placement;
        Rect16 want;
    } cases[] = {
        {0, {100, 4, 486, 655}},
        {4, {50, 10, 436, 661}},
        {2, {(768 - 386) / 4, (1024 - 651) / 2, (768 - 386) / 4 + 386, (1024 - 651) / 2 + 651}},
        {7, {0, 0, 386, 651}},
    };
    // Each case places a window 386 high and 651 wide on a screen 1024 wide and 768 high.
    // Placements 0 and 4 move it to fixed points and keep its size. Placement 2 centres it across,
    // (1024 - 651) / 2 = 186, and a quarter of the free height down, (768 - 386) / 4 = 95.
    // Placement 7 leaves it where it is.
    for (const Case& c : cases) {
        Rect16 r{0, 0, 386, 651};
        vx::ui::PlaceRect(&r, c.placement, 1024, 768);
        EXPECT_EQ(r.top, c.want.top) << c.placement;
        EXPECT_EQ(r.left, c.want.left) << c.placement;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.placement;
        EXPECT_EQ(r.right, c.want.right) << c.placement;
    }
}

// Coordinate 2 reads the width, 133 - 69 = 64. Setting coordinate 0 moves the whole rectangle, so
// right becomes 10 + 64 = 74.
TEST(Layout, ControlPositions) {
    Rect16 r{337, 69, 357, 133};
    EXPECT_EQ(vx::ui::RectCoordinate(r, 2), 64);
    EXPECT_EQ(vx::ui::RectCoordinate(r, 4), 0);
    EXPECT_TRUE(vx::ui::SetRectCoordinate(&r, 0, 10));  // Left moves, keeps width
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 74);
    EXPECT_TRUE(vx::ui::SetRectCoordinate(&r, 2, 0));
    EXPECT_EQ(r.right, r.left);
    // Height may go below zero: -5 puts bottom above top and reads back as -5.
    EXPECT_TRUE(vx::ui::SetRectCoordinate(&r, 3, -5));
    EXPECT_EQ(r.bottom, r.top - 5);
    EXPECT_EQ(vx::ui::RectCoordinate(r, 3), -5);
    Rect16 before = r;
    EXPECT_FALSE(vx::ui::SetRectCoordinate(&r, 9, 100));
    EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
}

// The lock flags read left, top, right, bottom, and the deltas are width then height. Locked all
// round, the canvas grows to 650 + 100 = 750 wide and 305 + 50 = 355 high. Locked left and bottom,
// the field keeps its columns and moves down 50. Locked left and top, a control stays put and the
// call returns false.
TEST(Layout, LockRuleOfTheHistogramWindowOnResize) {
    Rect16 canvas{0, 0, 305, 650};
    Rect16 field{337, 69, 357, 133};
    Rect16 topLeft{5, 5, 25, 25};
    EXPECT_TRUE(vx::ui::ApplyLockResize(&canvas, {true, true, true, true}, 100, 50));
    EXPECT_TRUE(vx::ui::ApplyLockResize(&field, {true, false, false, true}, 100, 50));
    EXPECT_FALSE(vx::ui::ApplyLockResize(&topLeft, {true, true, false, false}, 100, 50));
    EXPECT_EQ(canvas.right - canvas.left, 750);
    EXPECT_EQ(canvas.bottom - canvas.top, 355);
    EXPECT_EQ(field.top, 387);
    EXPECT_EQ(field.bottom, 407);
    EXPECT_EQ(field.left, 69);
    EXPECT_EQ(field.right, 133);
    EXPECT_EQ(topLeft.top, 5);
    // Locked right without left: moves with the right edge.
    Rect16 button{10, 600, 30, 640};
    vx::ui::ApplyLockResize(&button, {false, true, true, false}, -20, 0);
    EXPECT_EQ(button.left, 580);
    EXPECT_EQ(button.right, 620);
}

// The rectangle spans from the point to point plus size with no reordering, so a height of -100 at
// 275 puts bottom at 175. The origin (10, 20) is added to the point, and 32767 + 10 stored in 16
// bits becomes -32759.
TEST(Layout, OperationRectangles) {
    Rect16 r = vx::ui::OperationRect(60, 275, 10, -100, 0, 0);
    EXPECT_EQ(r.left, 60);
    EXPECT_EQ(r.right, 70);
    EXPECT_EQ(r.top, 275);
    EXPECT_EQ(r.bottom, 175);  // not normalised
    r = vx::ui::OperationRect(32767, 0, 1, 1, 10, 20);
    EXPECT_EQ(r.left, int16_t(32777));  // wraps in 16 bits
    EXPECT_EQ(r.top, 20);
}

// CR, LF and CRLF each end one line, with CRLF counting once. Empty text gives no lines, while a
// break at the end gives a last empty line.
TEST(Layout, StaticTextLinesAndAlignment) {
    const char text[] = "a\rb\nc\r\nd";
    std::vector<std::string> lines = vx::ui::SplitCaptionLines(text, int32_t(sizeof text - 1));
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(vx::ui::SplitCaptionLines("Min:", 4), std::vector<std::string>{"Min:"});
    EXPECT_TRUE(vx::ui::SplitCaptionLines("", 0).empty());
    EXPECT_EQ(vx::ui::SplitCaptionLines("x\n", 2), (std::vector<std::string>{"x", ""}));

    // The box runs from 30 to 62 and is 32 wide. Alignment 0 keeps the left edge. Alignment 1
    // centres the line, 30 + (32 - 20) / 2 = 36. Alignment 2 ends it at the box's end, 62 - 20 =
    // 42.
    EXPECT_EQ(vx::ui::AlignedLineLeft(30, 62, 20, 0), 30);
    EXPECT_EQ(vx::ui::AlignedLineLeft(30, 62, 20, 1), 36);
    EXPECT_EQ(vx::ui::AlignedLineLeft(30, 62, 20, 2), 42);
    EXPECT_EQ(vx::ui::AlignedLineLeft(30, 62, 45, 1), 24);  // (32 - 45) / 2 = -6, toward zero
    EXPECT_EQ(vx::ui::AlignedLineLeft(30, 62, 45, 2), 17);
}

TEST(Layout, DisabledTextColour) {
    EXPECT_EQ(vx::ui::DisabledTextColor(0x000000), 0x5F5F5F);
    EXPECT_EQ(vx::ui::DisabledTextColor(0xFFFFFF), 0x9F9F9F);
    EXPECT_EQ(vx::ui::DisabledTextColor(0xFF0000), 0x9F5F5F);
}

TEST(Layout, PropertyValueTexts) {
    EXPECT_TRUE(vx::ui::BooleanFromText("True"));
    EXPECT_TRUE(vx::ui::BooleanFromText("tRUE"));
    EXPECT_FALSE(vx::ui::BooleanFromText("False"));
    EXPECT_FALSE(vx::ui::BooleanFromText("1"));
    EXPECT_FALSE(vx::ui::BooleanFromText(""));
    // Text must be a whole 32-bit decimal number. Both limits pass and one past the top fails, as
    // do empty text, a lone sign and trailing letters.
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {{"651", true, 651},
                 {"-2147483648", true, int32_t(0x80000000u)},
                 {"2147483647", true, 0x7FFFFFFF},
                 {"2147483648", false, 0},
                 {"", false, 0},
                 {"-", false, 0},
                 {"12a", false, 0},
                 {"16777215", true, 0xFFFFFF}};
    for (const Case& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(vx::ui::IntegerFromText(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

}  // namespace
