// Platform-free geometry of the appearance controls: rectangles and points
// in the control's drawing coordinates, and the hit test every control
// makes against its own rectangle (the host hands presses relative to the
// control's top-left corner, whatever its place in the window).
#pragma once

#include <cstdint>

namespace vx::appearance {

struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    Rect Inset(int32_t by) const { return {left + by, top + by, right - by, bottom - by}; }
    bool operator==(const Rect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// Whether a control-relative point lies on a control of that size.
inline bool InsideControl(int32_t width, int32_t height, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < width && y < height;
}

}  // namespace vx::appearance
