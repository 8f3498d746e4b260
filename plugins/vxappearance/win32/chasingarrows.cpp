// ChasingArrows: an eight-frame busy indicator that advances one frame per
// idle call while it and its tab panel are visible.
#include "plugins/vxappearance/smallcontrols.h"
#include "plugins/vxappearance/win32/gdi.h"
#include "plugins/vxappearance/win32/plugin.h"
#include "plugins/vxappearance/win32/visualstyles.h"

namespace vxappearance {
namespace {

using namespace vx::appearance;

// Per-control state stored inside the framework object: frame is the animation step handed to
// ChasingArrow and advanced by NextChasingFrame, and hidden is 1 when the last idle call found the
// control or its tab panel hidden.
struct ChasingData {
    int32_t frame;
    uint8_t hidden;
};

PluginControlDefinition g_definition;
constexpr int kSide = 16;

// The struct sits inside the object at g_definition.dataOffset, and g_definition is the record
// passed to Register.
ChasingData* Data(ObjectHandle self) {
    return reinterpret_cast<ChasingData*>(reinterpret_cast<char*>(self) + g_definition.dataOffset);
}

// A frame is composed off screen and reaches the control in one transfer:
// drawn in place, the cleared square would show between frames.
void Draw(ObjectHandle self, ObjectHandle given) {
    DrawingGraphics graphics(self, given);
    HDC dc = static_cast<HDC>(graphics.dc());
    if (!dc) return;
    const RECT r = BoundsOf(self);
    HDC frame = CreateCompatibleDC(dc);
    HBITMAP pixels = CreateCompatibleBitmap(dc, kSide, kSide);
    // If either allocation fails, whichever one succeeded is released and nothing is drawn, so the
    // previous frame stays on screen.
    if (!frame || !pixels) {
        if (pixels) DeleteObject(pixels);
        if (frame) DeleteDC(frame);
        return;
    }
    HGDIOBJ oldPixels = SelectObject(frame, pixels);
    // Shifting the viewport by the control's corner lets all later drawing use the control's
    // coordinates while landing at the bitmap's origin. For example, with r at (40,20), the point
    // (40,20) maps to bitmap pixel (0,0).
    SetViewportOrgEx(frame, -r.left, -r.top, nullptr);
    const RECT square = {r.left, r.top, r.left + kSide, r.top + kSide};
    HBRUSH background = CreateSolidBrush(FromColour(VEXASetSpecialBackground(self)));
    FillRect(frame, &square, background);
    DeleteObject(background);
    // With visual styles on, the parent's themed background is painted over the solid fill so the
    // square blends with what lies behind it.
    if (VisualStylesWanted())
        DrawThemeParentBackground(static_cast<HWND>(VEXAGetControlHandle(self)), frame, &square);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (bool turned : {false, true}) {
        ArrowShape arrow = ChasingArrow(Data(self)->frame, {r.left, r.top}, turned);
        FillShape(frame, black, arrow.triangle);
        Lines(frame, RGB(0, 0, 0), arrow.polyline);
    }
    // The origin is reset so that source (0,0) in BitBlt is the bitmap's corner again.
    SetViewportOrgEx(frame, 0, 0, nullptr);
    BitBlt(dc, r.left, r.top, kSide, kSide, frame, 0, 0, SRCCOPY);
    // The bitmap is deselected before it is deleted, because GDI objects should not be deleted
    // while selected into a context.
    SelectObject(frame, oldPixels);
    DeleteObject(pixels);
    DeleteDC(frame);
}

// While hidden the frame is not advanced, so the animation resumes from the step where it stopped.
void Idle(ObjectHandle self) {
    ChasingData* d = Data(self);
    if (!GetControlVisible(self) || !GetTabPanelVisible(self)) {
        d->hidden = 1;
        return;
    }
    d->hidden = 0;
    d->frame = NextChasingFrame(d->frame);
    Draw(self, nullptr);
}

// Each control starts at frame 0 and not hidden. TakeLibrary here pairs with GiveLibrary in
// Destruct, once per control.
void Construct(ObjectHandle self) {
    *Data(self) = ChasingData{};
    TakeLibrary();
}

void Destruct(ObjectHandle) { GiveLibrary(); }

void* g_behaviour[kBehaviourEntryCount];

}  // namespace

// A routine's slot index decides which framework call reaches it. Draw fills both slot 2 and slot
// 12.
void RegisterChasingArrows() {
    g_behaviour[0] = Routine(Construct);
    g_behaviour[1] = Routine(Destruct);
    g_behaviour[2] = Routine(Draw);
    g_behaviour[10] = Routine(AnswerTrue);
    g_behaviour[11] = Routine(Idle);
    g_behaviour[12] = Routine(Draw);
    ControlRecord("ChasingArrows", int32_t(sizeof(ChasingData)), 0x10, 178, 16, 16, g_behaviour).Register(g_definition);
}

}  // namespace vxappearance
