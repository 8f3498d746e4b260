// The platform-free rules of the small appearance controls: the little
// arrows' parts and press repetition, the chasing arrows' frames, the
// pop-up arrow's shapes, the separator's orientation and the image well's
// picture placement. Coordinates are relative to the control's origin
// (x0, y0) unless a routine takes the origin.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "plugins/vxappearance/geometry.h"

namespace vx::appearance {

// LittleArrows: 13 x 23 pixels from the origin whatever the control's size;
// the up button is rows 0 to 11, the down button 12 to 22.
enum ArrowPart : int32_t { kNoArrow = 0, kUpArrow = 1, kDownArrow = 2 };
ArrowPart LittleArrowsPart(int32_t x, int32_t y);

// Press repetition on the tick time base (milliseconds / 16): the first
// event fires at the press; repeats start once more than 25 ticks have
// passed and come at most once every 15 ms per button. Times are compared
// by unsigned differences, so the tick count's wrap changes nothing.
class RepeatClock {
public:
    static uint32_t Ticks(uint32_t milliseconds) { return milliseconds / 16; }
    void Press(uint32_t nowMs) { pressTicks_ = Ticks(nowMs); }
    // Whether a drag at `nowMs` repeats; `lastRepeatMs` is the button's
    // last repeat time (process-wide, 0 at first) and is updated.
    bool Repeat(uint32_t nowMs, uint32_t& lastRepeatMs) const;

private:
    uint32_t pressTicks_ = 0;
};

// ChasingArrows: one arrow of a frame (0 to 7), a filled triangle and a
// polyline, offset by the origin; `turned` gives the second arrow, each
// coordinate c of the table becoming 15 - c.
struct ArrowShape {
    std::vector<Point> triangle;
    std::vector<Point> polyline;
};
ArrowShape ChasingArrow(int32_t frame, Point origin, bool turned);
inline int32_t NextChasingFrame(int32_t frame) { return ((frame % 8) + 8 + 1) % 8; }

// PopupArrow: the triangle of a facing (0 to 7) at the origin; none for any
// other facing.
std::optional<std::vector<Point>> PopupArrowShape(int32_t facing, Point origin);

// Separator: vertical when the height is at least the width.
inline bool SeparatorVertical(const Rect& r) { return r.Height() >= r.Width(); }
struct SeparatorLines {
    Point darkFrom, darkTo, lightFrom, lightTo;
};
SeparatorLines SeparatorClassicLines(const Rect& r);
// The rectangle the themed separator draws into.
Rect SeparatorThemedRect(const Rect& r);

// ImageWell: the picture's rectangle inside the well (R inset by 2):
// centred along each axis where it fits, else from the inner edge.
Rect ImageWellPicture(const Rect& bounds, int32_t width, int32_t height);

}  // namespace vx::appearance
