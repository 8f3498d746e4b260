// DisclosureTriangle: a triangle pointing right or left (collapsed) or down
// (expanded) that flips Value when a press is released on it.
#include "plugins/vxappearance/geometry.h"
#include "plugins/vxappearance/win32/gdi.h"
#include "plugins/vxappearance/win32/plugin.h"

namespace vxappearance {
namespace {

using vx::appearance::Point;

// The property records use the offsets of value and facing, so the framework reads and writes
// those fields in place. pad keeps facing at offset 4. A nonzero value means expanded. pressed is
// set only while a press stays over the triangle.
struct TriangleData {
    uint8_t value;
    uint8_t pad[3];
    int32_t facing;  // 0 points right, 1 left
    uint8_t pressed;
};

PluginControlDefinition g_definition;
// The only event is Action, which MouseUp fires after Value flips.
PluginEventRecord g_events[] = {{"Action", 0}};

TriangleData* Data(ObjectHandle self) {
    return reinterpret_cast<TriangleData*>(reinterpret_cast<char*>(self) + g_definition.dataOffset);
}

void Draw(ObjectHandle self, ObjectHandle given) {
    TriangleData* d = Data(self);
    DrawingGraphics graphics(self, given);
    HDC dc = static_cast<HDC>(graphics.dc());
    if (!dc) return;
    const RECT r = BoundsOf(self);
    const int32_t x0 = r.left, y0 = r.top;
    const bool enabled = controlEnabledGetter(self, 0) != 0;
    // Disabled or pressed triangles are filled with the shadow colour, and all others with the
    // face colour.
    HBRUSH fill = GetSysColorBrush(!enabled || d->pressed ? COLOR_BTNSHADOW : COLOR_BTNFACE);
    // Expanded overrides facing. The triangle points left only when collapsed with facing 1, and
    // any other facing value points right.
    const bool down = d->value != 0, left = !down && d->facing == 1;
    // The down triangle is 10 pixels wide with its base at y0+2 and its apex at (x0+5, y0+7). The
    // side triangles span y0 to y0+10.
    if (down)
        FillShape(dc, fill, {{x0, y0 + 2}, {x0 + 10, y0 + 2}, {x0 + 5, y0 + 7}});
    else if (left)
        FillShape(dc, fill, {{x0 + 7, y0}, {x0 + 2, y0 + 5}, {x0 + 7, y0 + 10}});
    else
        FillShape(dc, fill, {{x0 + 2, y0}, {x0 + 7, y0 + 5}, {x0 + 2, y0 + 10}});
    // Disabled or pressed triangles stay flat. Only the normal state gets the light and dark edges
    // that make it look raised.
    if (!enabled || d->pressed) return;
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    if (down) {
        Lines(dc, light, {{x0 + 2, y0 + 3}, {x0 + 9, y0 + 3}});
        Lines(dc, dark, {{x0 + 8, y0 + 3}, {x0 + 5, y0 + 6}});
    } else if (left) {
        Lines(dc, light, {{x0 + 6, y0 + 2}, {x0 + 6, y0 + 9}});
        Lines(dc, dark, {{x0 + 3, y0 + 5}, {x0 + 7, y0 + 9}});
    } else {
        Lines(dc, light, {{x0 + 3, y0 + 2}, {x0 + 3, y0 + 9}});
        Lines(dc, dark, {{x0 + 6, y0 + 5}, {x0 + 3, y0 + 8}});
    }
}

// Only the control's width and height are passed, so x and y are tested against its size and not
// its position.
bool Inside(ObjectHandle self, int32_t x, int32_t y) {
    const RECT r = BoundsOf(self);
    return vx::appearance::InsideControl(r.right - r.left, r.bottom - r.top, x, y);
}

// Redraws immediately rather than invalidating, so the look follows the pointer during a drag.
void SetPressed(ObjectHandle self, bool pressed) {
    Data(self)->pressed = pressed ? 1 : 0;
    Draw(self, nullptr);
}

// A disabled control answers 1 with no change. A press outside answers 0, and a press inside shows
// the pressed look and answers 1.
uint8_t MouseDown(ObjectHandle self, int32_t x, int32_t y) {
    if (!controlEnabledGetter(self, 0)) return 1;
    if (!Inside(self, x, y)) return 0;
    SetPressed(self, true);
    return 1;
}

void MouseDrag(ObjectHandle self, int32_t x, int32_t y) {
    if (!controlEnabledGetter(self, 0)) return;
    const bool inside = Inside(self, x, y);
    // Redraws only when inside-ness changes. Dragging out clears pressed, and dragging back in
    // sets it again.
    if (inside != (Data(self)->pressed != 0)) SetPressed(self, inside);
}

// A release off the triangle (without a drag that left it) changes nothing.
void MouseUp(ObjectHandle self, int32_t x, int32_t y) {
    TriangleData* d = Data(self);
    // A disabled control, or a release with no press still held (for example after dragging out),
    // returns without invalidating.
    if (!controlEnabledGetter(self, 0) || !d->pressed) return;
    // KeepAlive holds the object from here through the invalidation and the Action handler.
    KeepAlive alive(self);
    d->pressed = 0;
    if (!Inside(self, x, y)) {
        VEXAInvalidateControl(self);
        return;
    }
    // Value toggles between 0 and 1 and is stored before Action runs, so the handler sees the new
    // state.
    d->value = !d->value;
    VEXAInvalidateControl(self);
    if (auto action = EventHandler<void (*)(ObjectHandle)>(self, g_events[0])) action(self);
}

// A null-terminated list of two choices handed to the Facing property.
const char* const kFacingChoices[] = {"=#497", "=#498", nullptr};
PluginPropertyRecord g_properties[2];
void* g_behaviour[kBehaviourEntryCount];

}  // namespace

void RegisterDisclosureTriangle() {
    // Value passes kRedraws, while Facing passes 0 in the same position.
    g_properties[0] = PropertyRecord("Initial State", "Value", "Boolean", kRedraws, kSupplied, kSupplied,
                                     int32_t(offsetof(TriangleData, value)));
    g_properties[1] = PropertyRecord("Appearance", "Facing", "Integer", 0, kSupplied, kSupplied,
                                     int32_t(offsetof(TriangleData, facing)), kFacingChoices);
    // Slots 0 and 1 stay empty, so there is no Construct or Destruct routine for this control.
    g_behaviour[2] = Routine(Draw);
    g_behaviour[3] = Routine(MouseDown);
    g_behaviour[4] = Routine(MouseDrag);
    g_behaviour[5] = Routine(MouseUp);
    g_behaviour[10] = Routine(AnswerTrue);
    g_behaviour[12] = Routine(Draw);
    ControlRecord("DisclosureTriangle", int32_t(sizeof(TriangleData)), 0x10, 174, 12, 12, g_behaviour)
        .Properties(g_properties, 2)
        .Events(g_events)
        .Register(g_definition);
}

}  // namespace vxappearance
