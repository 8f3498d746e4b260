// PopupArrow: a small black triangle in one of eight shapes.
#include "plugins/vxappearance/win32/gdi.h"
#include "plugins/vxappearance/win32/plugin.h"

namespace vxappearance {
namespace {

// Filled by Register in RegisterPopupArrow; Facing depends on its dataOffset.
PluginControlDefinition g_definition;

// The facing is one int32_t at the start of the control's data, which registration sizes as
// sizeof(int32_t).
int32_t* Facing(ObjectHandle self) {
    return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(self) + g_definition.dataOffset);
}

void Draw(ObjectHandle self, ObjectHandle given) {
    DrawingGraphics graphics(self, given);
    HDC dc = static_cast<HDC>(graphics.dc());
    if (!dc) return;
    const RECT r = BoundsOf(self);
    // The arrow is drawn from the control's top-left corner, so the control's width and height do
    // not scale it.
    DrawPopupArrow(dc, *Facing(self), {r.left, r.top});
}

uint8_t MouseDown(ObjectHandle self, int32_t x, int32_t y) {
    KeepAlive alive(self);
    // The three entries lock the control while handlers run and pass the coordinates through
    // unchanged.
    return PointMouseDown(self, g_pointEventsPopupArrow, x, y);
}
void MouseDrag(ObjectHandle self, int32_t x, int32_t y) {
    KeepAlive alive(self);
    PointMouse(self, g_pointEventsPopupArrow[1], x, y);
}
void MouseUp(ObjectHandle self, int32_t x, int32_t y) {
    KeepAlive alive(self);
    PointMouse(self, g_pointEventsPopupArrow[2], x, y);
}

// One reference per facing, eight in all, ended by a null entry; the list is kept for the design
// environment only.
const char* const kFacingChoices[] = {"=#499", "=#500", "=#501", "=#502", "=#503", "=#504", "=#505", "=#506", nullptr};
PluginPropertyRecord g_properties[1];
void* g_behaviour[kBehaviourEntryCount];

}  // namespace

void RegisterPopupArrow() {
    // The Integer property Facing uses supplied accessors, and the choices list rides in the
    // record's first unused word.
    g_properties[0] = PropertyRecord("Appearance", "Facing", "Integer", 0, kSupplied, kSupplied, 0, kFacingChoices);
    g_behaviour[2] = Routine(Draw);
    g_behaviour[3] = Routine(MouseDown);
    g_behaviour[4] = Routine(MouseDrag);
    g_behaviour[5] = Routine(MouseUp);
    g_behaviour[10] = Routine(AnswerTrue);
    g_behaviour[12] = Routine(Draw);
    // Default size 10 by 10; the same draw routine fills entries 2 and 12.
    ControlRecord("PopupArrow", int32_t(sizeof(int32_t)), 0x10, 184, 10, 10, g_behaviour)
        .Properties(g_properties, 1)
        .Events(g_pointEventsPopupArrow)
        .Register(g_definition);
}

}  // namespace vxappearance
