/*
 * Thin GDI wrappers shared by the controls' Draw routines. Lines and FillShape take points in the
 * context's logical coordinates and restore whatever pen or brush was selected before they return.
 * Lines makes and deletes its own pen on each call, while FillShape leaves its brush to the
 * caller. ScopedClip swaps in a rectangular clip for one scope and puts back the context's earlier
 * clip, or no clip, when it is destroyed.
 */
#include "plugins/vxappearance/win32/gdi.h"

#include "plugins/vxappearance/smallcontrols.h"

namespace vxappearance {

using vx::appearance::Point;

// Copies the list into a vector and forwards it to the overload below.
void Lines(HDC dc, COLORREF colour, std::initializer_list<Point> points) {
    Lines(dc, colour, std::vector<Point>(points));
}

// The first point only moves the pen, and each later point draws a segment to it. An empty list
// draws nothing, and a single point draws nothing. The old pen is reselected before the new one is
// deleted.
void Lines(HDC dc, COLORREF colour, const std::vector<Point>& points) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    bool first = true;
    for (const Point& p : points) {
        if (first)
            MoveToEx(dc, p.x, p.y, nullptr);
        else
            LineTo(dc, p.x, p.y);
        first = false;
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Points are copied into native POINTs for Polygon. The previous brush is reselected afterwards,
// and the brush itself is never deleted here.
void FillShape(HDC dc, HBRUSH brush, const std::vector<Point>& points) {
    std::vector<POINT> native;
    for (const Point& p : points) native.push_back({p.x, p.y});
    HGDIOBJ old = SelectObject(dc, brush);
    Polygon(dc, native.data(), int(native.size()));
    SelectObject(dc, old);
}

// Draws only when PopupArrowShape returns a shape.
void DrawPopupArrow(HDC dc, int facing, Point at) {
    if (auto shape = vx::appearance::PopupArrowShape(facing, at))
        FillShape(dc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), *shape);
}

// previous_ starts as an empty region that GetClipRgn fills in. hadClip_ is true only when
// GetClipRgn returns 1. Any other result, or a failed region, means the destructor removes
// clipping altogether. The new region is deleted right after selection.
ScopedClip::ScopedClip(HDC dc, const RECT& paneRect) : dc_(dc), previous_(CreateRectRgn(0, 0, 0, 0)) {
    hadClip_ = previous_ && GetClipRgn(dc, previous_) == 1;
    HRGN clip = CreateRectRgn(paneRect.left, paneRect.top, paneRect.right, paneRect.bottom);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
}

// Restores the saved clip, or clears clipping when none was saved, then frees the saved region.
ScopedClip::~ScopedClip() {
    SelectClipRgn(dc_, hadClip_ ? previous_ : nullptr);
    if (previous_) DeleteObject(previous_);
}

}  // namespace vxappearance
