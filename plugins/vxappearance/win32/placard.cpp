// Placard: a raised panel, or a pressed one when Value is true.
#include "plugins/vxappearance/win32/gdi.h"
#include "plugins/vxappearance/win32/plugin.h"

namespace vxappearance {
namespace {

// Filled by Register in RegisterPlacard; Value reads its dataOffset, so no drawing or mouse entry
// may run before registration.
PluginControlDefinition g_definition;

// The pressed flag is the first byte of the control's data, which starts at dataOffset inside the
// object; any nonzero byte counts as pressed.
uint8_t* Value(ObjectHandle self) { return reinterpret_cast<uint8_t*>(self) + g_definition.dataOffset; }

void Draw(ObjectHandle self, ObjectHandle given) {
    DrawingGraphics graphics(self, given);
    HDC dc = static_cast<HDC>(graphics.dc());
    if (!dc) return;
    const RECT R = BoundsOf(self), I = Inset(R, 1);
    // A disabled placard ignores Value and draws a grey frame and fill; both brushes are created
    // and deleted on every call.
    if (!controlEnabledGetter(self, 0)) {
        HBRUSH frame = CreateSolidBrush(RGB(0x99, 0x99, 0x99)), fill = CreateSolidBrush(RGB(0xEE, 0xEE, 0xEE));
        FrameRect(dc, &R, frame);
        FillRect(dc, &I, fill);
        DeleteObject(frame);
        DeleteObject(fill);
        return;
    }
    const bool on = *Value(self) != 0;
    FrameRect(dc, &R, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The pressed state fills with the shadow colour instead of the face colour.
    FillRect(dc, &I, GetSysColorBrush(on ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    // The highlight runs up the left edge and along the top; with I {1,1,63,63} it goes from
    // (1,61) to (1,1) to (62,1).
    Lines(dc, GetSysColor(COLOR_BTNHIGHLIGHT), {{I.left, I.bottom - 2}, {I.left, I.top}, {I.right - 1, I.top}});
    Lines(dc, GetSysColor(on ? COLOR_3DLIGHT : COLOR_BTNSHADOW),
          {{I.right - 1, I.top + 1}, {I.right - 1, I.bottom - 1}, {I.left, I.bottom - 1}});
}

uint8_t MouseDown(ObjectHandle self, int32_t x, int32_t y) {
    // The lock outlives the handler, which may close the window holding the control.
    KeepAlive alive(self);
    // Answers 1 only when a MouseDown handler exists and returns true.
    return PointMouseDown(self, g_pointEventsPlacard, x, y);
}
void MouseDrag(ObjectHandle self, int32_t x, int32_t y) {
    KeepAlive alive(self);
    PointMouse(self, g_pointEventsPlacard[1], x, y);
}
void MouseUp(ObjectHandle self, int32_t x, int32_t y) {
    KeepAlive alive(self);
    PointMouse(self, g_pointEventsPlacard[2], x, y);
}

PluginPropertyRecord g_properties[1];
void* g_behaviour[kBehaviourEntryCount];

}  // namespace

void RegisterPlacard() {
    g_properties[0] = PropertyRecord("Initial State", "Value", "Boolean", 0, kSupplied, kSupplied, 0);
    g_behaviour[2] = Routine(Draw);
    g_behaviour[3] = Routine(MouseDown);
    g_behaviour[4] = Routine(MouseDrag);
    g_behaviour[5] = Routine(MouseUp);
    g_behaviour[10] = Routine(AnswerTrue);
    g_behaviour[12] = Routine(Draw);
    // Entries 2 and 12 both draw and entry 10 answers true; four bytes of data cover the Value
    // byte.
    ControlRecord("Placard", 4, 0x18, 186, 64, 64, g_behaviour)
        .Properties(g_properties, 1)
        .Events(g_pointEventsPlacard)
        .Register(g_definition);
}

}  // namespace vxappearance
