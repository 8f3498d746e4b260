// Small GDI helpers the appearance controls draw with: lines in a system
// or fixed colour (a pen made and deleted per call), filled triangles and
// the pop-up arrow shapes, and a clip that is restored when it ends.
#pragma once

#include <windows.h>

#include <vector>

#include "plugins/vxappearance/geometry.h"

namespace vxappearance {

// A polyline through `points` with a solid one-pixel pen of `colour`.
void Lines(HDC dc, COLORREF colour, std::initializer_list<vx::appearance::Point> points);
void Lines(HDC dc, COLORREF colour, const std::vector<vx::appearance::Point>& points);
// A triangle filled with `brush`, outlined with the context's current pen.
void FillShape(HDC dc, HBRUSH brush, const std::vector<vx::appearance::Point>& points);
// The pop-up arrow of a facing (0 to 7) with its top-left at `at`; nothing
// for other facings.
void DrawPopupArrow(HDC dc, int facing, vx::appearance::Point at);

// Clips drawing to `rect` given relative to the control's top-left corner
// (device coordinates of the pane) for its lifetime.
class ScopedClip {
public:
    ScopedClip(HDC dc, const RECT& paneRect);
    ~ScopedClip();
    ScopedClip(const ScopedClip&) = delete;
    ScopedClip& operator=(const ScopedClip&) = delete;

private:
    HDC dc_;
    HRGN previous_;
    bool hadClip_;
};

inline COLORREF FromColour(int32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace vxappearance
