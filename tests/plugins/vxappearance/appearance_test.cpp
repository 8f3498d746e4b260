// The appearance controls' platform-free rules: icon and caption placement,
// accelerator marks, font names, the pop-up menu's rows and choices, the
// little arrows' parts and repetition across the tick count's wrap, the
// chasing arrows' frames, the pop-up arrow's shapes, the separator's
// orientation and the image well's picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/vxappearance/buttonlayout.h"
#include "plugins/vxappearance/menurows.h"
#include "plugins/vxappearance/smallcontrols.h"

namespace {

using namespace vx::appearance;

// A 60 x 22 button at (10, 20) of its window: inner rectangle inset by 1.
const Rect kInner = Rect{10, 20, 70, 42}.Inset(1);

// The inner rectangle runs from (11, 21) to (69, 41), which is 58 by 20. Alignments 1, 4 and 5
// centre x at 11 + (58 - 16) / 2 = 32, while 0 to 3 centre y at 21 + (20 - 10) / 2 = 26. The
// arguments 3 and 2 are the horizontal and vertical margins from the inner edges. An unknown
// alignment such as 42 falls back to the centre.
TEST(BevelButtonLayout, IconByAlignment) {
    const Size icon{16, 10};
    struct Case {
        int32_t align;
        Point at;
    } cases[] = {
        {0, {11 + 3, 26}},   {1, {32, 26}}, {2, {11 + 3, 26}},  {3, {69 - 16 - 3, 26}},
        {4, {11 + 21, 21 + 2}},  {5, {11 + 21, 41 - 10 - 2}}, {6, {14, 23}},     {7, {14, 41 - 10 - 2}},
        {8, {69 - 16 - 3, 23}},  {9, {69 - 16 - 3, 41 - 10 - 2}}, {42, {32, 26}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IconOrigin(kInner, icon, c.align, 3, 2, false), c.at) << "align " << c.align;
        // For every alignment, a pressed button shifts the icon one pixel right and one down.
        Point pressed = IconOrigin(kInner, icon, c.align, 3, 2, true);
        EXPECT_EQ(pressed, (Point{c.at.x + 1, c.at.y + 1})) << "align " << c.align;
    }
}

// Without an icon, alignments 0 and 2 place the caption 4 pixels from the left edge, 1 places it 4
// from the right, and 3 centres it. With an icon, placement 2 starts 4 past the icon and placement
// 3 ends 4 before it, both keeping y. Placements 4 and 5 sit 2 below or above the icon and keep
// the alignment. Placement 0 ignores the icon.
TEST(BevelButtonLayout, CaptionByPlacementAndAlignment) {
    const Size text{20, 13};
    const Rect icon{14, 27, 30, 37};  // 16 x 10
    struct Case {
        const char* what;
        bool withIcon;
        int32_t placement, align;
        Point at;
    } cases[] = {
        // centred; halves round toward zero: (58 - 20) / 2 = 19, (20 - 13) / 2 = 3
        {"centred", false, 1, 3, {11 + 19, 21 + 3}},
        {"placement ignored without icon", false, 2, 3, {30, 24}},
        {"left", false, 1, 0, {11 + 4, 24}},
        {"left (2)", false, 1, 2, {15, 24}},
        {"right", false, 1, 1, {69 - 20 - 4, 24}},
        {"right of icon keeps x", true, 2, 0, {30 + 4, 24}},
        {"left of icon keeps x", true, 3, 1, {14 - 20 - 4, 24}},
        {"below icon, aligned left", true, 4, 0, {15, 37 + 2}},
        {"above icon, centred", true, 5, 3, {30, 27 - 13 - 2}},
        {"normal with icon", true, 0, 3, {30, 24}},
    };
    for (const Case& c : cases) {
        std::optional<Rect> i;
        if (c.withIcon) i = icon;
        EXPECT_EQ(CaptionOrigin(kInner, text, i, c.placement, c.align, 4), c.at) << c.what;
    }
    // A caption wider than the button starts left of it.
    EXPECT_EQ(CaptionOrigin(kInner, {61, 13}, std::nullopt, 1, 3, 0).x, 11 + (58 - 61) / 2);
}

// A doubled && shows one ampersand and marks nothing. A single & is dropped and marks the next
// character, upper-cased, and the last mark wins, so "&a and &b" gives B. A trailing & vanishes
// without setting a key.
TEST(BevelButtonLayout, AcceleratorMarks) {
    struct Case {
        const char* caption;
        const char* shown;
        char key;
    } cases[] = {
        {"Save && &Quit", "Save & Quit", 'Q'},
        {"&Open", "Open", 'O'},
        {"&a and &b", "a and b", 'B'},
        {"R&&D", "R&D", 0},
        {"Trailing&", "Trailing", 0},
        {"&&&x", "&x", 'X'},
        {"", "", 0},
        {"plain", "plain", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaptionWithoutMarks(c.caption), c.shown) << c.caption;
        EXPECT_EQ(AcceleratorKey(c.caption), c.key) << c.caption;
    }
}

// Names match whole and without regard to case, so "Helvetica Neue" is not taken for Helvetica. An
// empty result means the name is stored unchanged.
TEST(BevelButtonLayout, FontNames) {
    struct Case {
        const char* name;
        const char* stored;  // empty: unchanged
    } cases[] = {
        {"helvetica", "Arial"},      {"Helvetica Neue", ""},          {"SYSTEM", "MS Sans Serif"},
        {"Application", "MS Sans Serif"}, {"geneva", "MS Sans Serif"}, {"Courier", "Courier New"},
        {"Courier New", ""},         {"times", "Times New Roman"},     {"Osaka", "MS UI Gothic"},
        {"Tahoma", ""},              {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(ReplacementFont(c.name)), c.stored) << c.name;
}

// These pointer-sized numbers only tell the rows apart; no text is read through them.
void* Text(int i) { return reinterpret_cast<void*>(intptr_t(i)); }

std::vector<intptr_t> Texts(const MenuRows& rows) {
    std::vector<intptr_t> out;
    for (const MenuRow& r : rows.Rows()) out.push_back(r.separator ? -1 : reinterpret_cast<intptr_t>(r.text));
    return out;
}

TEST(BevelButtonMenu, RowsInsertRemoveReplace) {
    MenuRows rows;
    rows.Insert(3, {Text(1)});  // an empty menu inserts at the front
    rows.Append({Text(2)});
    EXPECT_EQ(Texts(rows), (std::vector<intptr_t>{1, 2}));
    // Indexes are clamped: -5 inserts at the front and 99 appends. The separator at 2 goes before
    // the row that was at index 2.
    rows.Insert(-5, {Text(3)});
    rows.Insert(99, {Text(4)});
    rows.Insert(2, {nullptr, true});
    EXPECT_EQ(Texts(rows), (std::vector<intptr_t>{3, 1, -1, 2, 4}));

    // Removals past the end or at a negative index return false and change nothing.
    EXPECT_FALSE(rows.Remove(5));
    EXPECT_FALSE(rows.Remove(-1));
    ASSERT_TRUE(rows.Remove(0));
    EXPECT_EQ(Texts(rows), (std::vector<intptr_t>{1, -1, 2, 4}));

    EXPECT_EQ(rows.At(4), nullptr);
    EXPECT_FALSE(rows.Replace(4, Text(9)));
    // Replace answers the previous text, or an empty optional when the index is out of range.
    auto old = rows.Replace(2, Text(7));
    ASSERT_TRUE(old);
    EXPECT_EQ(*old, Text(2));
    EXPECT_EQ(rows.At(2)->text, Text(7));

    EXPECT_EQ(rows.TakeAll().size(), 4u);
    EXPECT_EQ(rows.Count(), 0u);
}

// A command is 1000 plus the row index. Anything below 1000, at or beyond the row count, or beyond
// the largest int16_t row gives no choice, so 0xFFFFFFFF cannot wrap round to a row.
TEST(BevelButtonMenu, ChoosingARow) {
    struct Case {
        uint32_t command;
        size_t rows;
        std::optional<int16_t> chosen;
    } cases[] = {
        {0, 3, std::nullopt},        // dismissed
        {999, 3, std::nullopt},
        {1000, 3, int16_t(0)},
        {1002, 3, int16_t(2)},       // the third row
        {1003, 3, std::nullopt},     // not a row
        {1000 + 32767, 40000, int16_t(32767)},
        {1000 + 32768, 40000, std::nullopt},  // never shown, never negative
        {0xFFFFFFFFu, 40000, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ChosenRow(c.command, c.rows), c.chosen) << c.command;
    // A menu shows at most 32768 rows, indexes 0 to 32767, so a chosen row always fits in int16_t.
    EXPECT_EQ(MenuRowsShown(40000), 32768u);
    EXPECT_EQ(MenuRowsShown(5), 5u);
}

// Only the top-left 13 by 23 pixels count: y 0 to 11 is the up arrow and 12 to 22 the down arrow.
// Negative coordinates and the rest of a taller control give no arrow.
TEST(LittleArrows, PartsStayInTheTopThirteenByTwentyThree) {
    struct Case {
        int32_t x, y;
        ArrowPart part;
    } cases[] = {
        {0, 0, kUpArrow},    {12, 11, kUpArrow}, {0, 12, kDownArrow}, {12, 22, kDownArrow},
        {13, 5, kNoArrow},   {5, 23, kNoArrow},  {5, 39, kNoArrow},   // a 40-pixel-high control
        {-1, 5, kNoArrow},   {5, -1, kNoArrow},
    };
    for (const Case& c : cases) EXPECT_EQ(LittleArrowsPart(c.x, c.y), c.part) << c.x << "," << c.y;
}

// The second start lies 200 ms before the 32-bit wrap, so press + t wraps during the loop. The
// expected firings are the same either way.
TEST(LittleArrows, RepeatTiming) {
    struct Case {
        const char* what;
        uint32_t press;
    } starts[] = {{"ordinary", 100000}, {"across the tick count's wrap", 0xFFFFFFFFu - 200}};
    for (const Case& s : starts) {
        RepeatClock clock;
        clock.Press(s.press);
        uint32_t last = 0;
        // Nothing within the first 25 ticks (400 ms), whatever the drags.
        for (uint32_t t = 0; t <= 400; t += 5) EXPECT_FALSE(clock.Repeat(s.press + t, last)) << s.what << " " << t;
        // Then at most once every 15 ms: drags every 5 ms repeat every 20 ms.
        std::vector<uint32_t> fired;
        for (uint32_t t = 420; t <= 500; t += 5)
            if (clock.Repeat(s.press + t, last)) fired.push_back(t);
        // With drags every 5 ms, 425, 430 and 435 still come too soon after 420, so firings fall
        // 20 ms apart.
        EXPECT_EQ(fired, (std::vector<uint32_t>{420, 440, 460, 480, 500})) << s.what;
    }
}

// The turned arrow gives a different triangle from the same frame. The polyline has 6 points at
// frame 0 and 7 at frame 7, and frame 8 repeats frame 0's triangle.
TEST(ChasingArrows, FramesAndTheTurnedArrow) {
    ArrowShape a = ChasingArrow(0, {10, 20}, false);
    EXPECT_EQ(a.triangle, (std::vector<Point>{{21, 27}, {24, 29}, {25, 27}}));
    EXPECT_EQ(a.polyline.size(), 6u);
    EXPECT_EQ(a.polyline.front(), (Point{15, 23}));
    ArrowShape b = ChasingArrow(0, {10, 20}, true);
    EXPECT_EQ(b.triangle, (std::vector<Point>{{14, 28}, {11, 26}, {10, 28}}));
    EXPECT_EQ(ChasingArrow(7, {0, 0}, false).polyline.size(), 7u);
    EXPECT_EQ(ChasingArrow(8, {0, 0}, false).triangle, ChasingArrow(0, {0, 0}, false).triangle);
    int32_t frame = 0;
    std::vector<int32_t> seen;
    for (int i = 0; i < 9; ++i) seen.push_back(frame = NextChasingFrame(frame));
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
}

// Facing 3 is an 8-wide, 4-high triangle pointing down from its origin, and facing 4 is a 2-wide,
// 4-high one pointing right. Facings 8 and -1 give no shape.
TEST(PopupArrow, FacingsAndOutOfRange) {
    EXPECT_EQ(*PopupArrowShape(3, {5, 5}), (std::vector<Point>{{5, 5}, {13, 5}, {9, 9}}));
    EXPECT_EQ(*PopupArrowShape(4, {0, 0}), (std::vector<Point>{{0, 0}, {2, 2}, {0, 4}}));
    EXPECT_FALSE(PopupArrowShape(8, {0, 0}));
    EXPECT_FALSE(PopupArrowShape(-1, {0, 0}));
}

TEST(Separator, OrientationAndLines) {
    struct Case {
        Rect r;
        bool vertical;
    } cases[] = {{{0, 0, 10, 40}, true}, {{0, 0, 40, 10}, false}, {{0, 0, 10, 10}, true}};
    for (const Case& c : cases) EXPECT_EQ(SeparatorVertical(c.r), c.vertical);
    // The classic dark line sits at the middle, (5 + 16) / 2 = 10, and the light line one pixel
    // past it; for a height of 9 they are at 4 and 5. The themed rectangle spans from the middle
    // minus 1 to the middle plus 2.
    SeparatorLines v = SeparatorClassicLines({5, 0, 16, 40});  // mid (5 + 16) / 2 = 10
    EXPECT_EQ(v.darkFrom, (Point{10, 0}));
    EXPECT_EQ(v.lightTo, (Point{11, 40}));
    SeparatorLines h = SeparatorClassicLines({0, 0, 40, 9});
    EXPECT_EQ(h.darkFrom, (Point{0, 4}));
    EXPECT_EQ(h.lightFrom, (Point{0, 5}));
    EXPECT_EQ(SeparatorThemedRect({0, 0, 40, 9}), (Rect{0, 3, 40, 6}));
    EXPECT_EQ(SeparatorThemedRect({0, 0, 10, 40}), (Rect{4, 0, 7, 40}));
}

// The inner area is the well inset by 2. An axis that fits is centred, as in 12 + (28 - 8) / 2 =
// 22. An axis that does not fit starts at the inner corner and overflows, and each axis is decided
// on its own.
TEST(ImageWell, PictureCentredOrFromTheInnerCorner) {
    const Rect well{10, 10, 42, 42};  // inner 28 x 28 from (12, 12)
    EXPECT_EQ(ImageWellPicture(well, 8, 4), (Rect{22, 24, 30, 28}));
    EXPECT_EQ(ImageWellPicture(well, 100, 4), (Rect{12, 24, 112, 28}));
    EXPECT_EQ(ImageWellPicture(well, 100, 50), (Rect{12, 12, 112, 62}));
    EXPECT_EQ(ImageWellPicture(well, 28, 28), (Rect{12, 12, 40, 40}));
}

// Hits are half-open in control coordinates: 0 <= x < width and 0 <= y < height.
TEST(Geometry, ControlRelativeHits) {
    EXPECT_TRUE(InsideControl(60, 22, 0, 0));
    EXPECT_TRUE(InsideControl(60, 22, 59, 21));
    EXPECT_FALSE(InsideControl(60, 22, 60, 5));
    EXPECT_FALSE(InsideControl(60, 22, -1, 5));
    EXPECT_FALSE(InsideControl(60, 22, 5, 22));
}

}  // namespace
