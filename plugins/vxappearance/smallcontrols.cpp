/*
 * Holds the geometry and timing rules of the small appearance controls as functions over fixed
 * tables, with no platform calls. Each routine stands alone. The only state is the press time a
 * RepeatClock keeps, which Press must set before Repeat is asked, and the last-repeat time the
 * caller passes in and Repeat updates.
 */
#include "plugins/vxappearance/smallcontrols.h"

namespace vx::appearance {
namespace {

constexpr uint32_t kRepeatDelayTicks = 25;
constexpr uint32_t kRepeatGapMs = 15;
// GetTickCount() / 16 runs through 2^28 values before it wraps.
constexpr uint32_t kTickMask = 0x0FFFFFFF;

struct FrameTable {
    Point triangle[3];
    Point polyline[7];
    // How many leading polyline entries are used; the rest stay zero.
    int count;
};

constexpr FrameTable kFrames[8] = {
    {{{11, 7}, {14, 9}, {15, 7}}, {{5, 3}, {6, 2}, {9, 2}, {11, 3}, {13, 6}, {13, 9}}, 6},
    {{{11, 8}, {12, 11}, {14, 9}}, {{7, 2}, {9, 2}, {11, 3}, {13, 6}, {12, 11}}, 5},
    {{{11, 10}, {10, 12}, {13, 12}}, {{9, 2}, {11, 3}, {13, 6}, {12, 11}, {10, 12}}, 5},
    {{{9, 11}, {8, 13}, {11, 14}}, {{11, 3}, {13, 6}, {12, 11}, {10, 12}, {8, 13}}, 5},
    {{{8, 11}, {6, 13}, {8, 15}}, {{12, 5}, {13, 6}, {12, 11}, {10, 12}, {8, 13}, {6, 13}}, 6},
    {{{6, 14}, {4, 12}, {7, 11}}, {{13, 7}, {12, 11}, {10, 12}, {8, 13}, {6, 13}, {4, 12}}, 6},
    {{{3, 13}, {3, 10}, {5, 11}}, {{12, 11}, {10, 12}, {8, 13}, {6, 13}, {4, 12}, {3, 10}}, 6},
    {{{1, 11}, {2, 8}, {4, 9}}, {{12, 11}, {10, 12}, {8, 13}, {6, 13}, {4, 12}, {3, 10}, {2, 8}}, 7},
};

constexpr Point kPopupShapes[8][3] = {
    {{0, 0}, {4, 4}, {0, 8}}, {{4, 0}, {0, 4}, {4, 8}}, {{0, 4}, {4, 0}, {8, 4}}, {{0, 0}, {8, 0}, {4, 4}},
    {{0, 0}, {2, 2}, {0, 4}}, {{2, 0}, {0, 2}, {2, 4}}, {{0, 2}, {2, 0}, {4, 2}}, {{0, 0}, {4, 0}, {2, 2}},
};

}  // namespace

ArrowPart LittleArrowsPart(int32_t x, int32_t y) {
    // The hit area is 13 x 23 whatever the control's size; row 11 is up, row 12 down.
    if (x < 0 || y < 0 || x >= 13 || y >= 23) return kNoArrow;
    return y < 12 ? kUpArrow : kDownArrow;
}

bool RepeatClock::Repeat(uint32_t nowMs, uint32_t& lastRepeatMs) const {
    // Masking to 28 bits keeps the tick difference right when milliseconds / 16 wraps. A press at
    // 1000 ms is tick 62; at 1400 ms (tick 87) only 25 ticks have passed, so no repeat; at 1420 ms
    // (tick 88) the gap test decides.
    if (((Ticks(nowMs) - pressTicks_) & kTickMask) <= kRepeatDelayTicks) return false;
    // The unsigned difference survives the millisecond counter's wrap; a repeat needs more than 15
    // ms since the last.
    if (nowMs - lastRepeatMs <= kRepeatGapMs) return false;
    lastRepeatMs = nowMs;
    return true;
}

ArrowShape ChasingArrow(int32_t frame, Point origin, bool turned) {
    // Frames wrap both ways: frame 9 uses entry 1 and frame -1 entry 7.
    const FrameTable& t = kFrames[((frame % 8) + 8) % 8];
    auto place = [&](Point p) {
        // Turning mirrors through 15 on both axes: table point (11, 7) at origin (0, 0) becomes
        // (4, 8).
        return turned ? Point{origin.x + 15 - p.x, origin.y + 15 - p.y} : Point{origin.x + p.x, origin.y + p.y};
    };
    ArrowShape shape;
    for (const Point& p : t.triangle) shape.triangle.push_back(place(p));
    for (int i = 0; i < t.count; ++i) shape.polyline.push_back(place(t.polyline[i]));
    return shape;
}

std::optional<std::vector<Point>> PopupArrowShape(int32_t facing, Point origin) {
    if (facing < 0 || facing > 7) return std::nullopt;
    std::vector<Point> points;
    for (const Point& p : kPopupShapes[facing]) points.push_back({origin.x + p.x, origin.y + p.y});
    return points;
}

SeparatorLines SeparatorClassicLines(const Rect& r) {
    if (SeparatorVertical(r)) {
        // Two one-pixel lines side by side at the middle: r {0,0,4,20} is vertical, so x 2 takes
        // the dark line and x 3 the light one.
        int32_t mid = (r.left + r.right) / 2;
        return {{mid, r.top}, {mid, r.bottom}, {mid + 1, r.top}, {mid + 1, r.bottom}};
    }
    int32_t mid = (r.top + r.bottom) / 2;
    return {{r.left, mid}, {r.right, mid}, {r.left, mid + 1}, {r.right, mid + 1}};
}

Rect SeparatorThemedRect(const Rect& r) {
    if (SeparatorVertical(r)) {
        int32_t mid = (r.left + r.right) / 2;
        // A 3-pixel band around the middle; r {0,0,4,20} gives {1,0,4,20}.
        return {mid - 1, r.top, mid + 2, r.bottom};
    }
    int32_t mid = (r.top + r.bottom) / 2;
    return {r.left, mid - 1, r.right, mid + 2};
}

Rect ImageWellPicture(const Rect& bounds, int32_t width, int32_t height) {
    const Rect well = bounds.Inset(2);
    // For bounds {0,0,40,30} the well is {2,2,38,28}; a 20 x 30 picture gets x 2 + 16/2 = 10, but,
    // taller than 26, y 2, so it runs past the well's bottom.
    int32_t x = width <= well.Width() ? well.left + (well.Width() - width) / 2 : well.left;
    int32_t y = height <= well.Height() ? well.top + (well.Height() - height) / 2 : well.top;
    return {x, y, x + width, y + height};
}

}  // namespace vx::appearance
