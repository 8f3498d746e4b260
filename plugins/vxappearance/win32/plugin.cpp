// The appearance controls plug-in: registers its controls in this order.
#include "plugins/vxappearance/win32/plugin.h"

namespace vxappearance {

// Exactly the runtime's length is copied, so embedded zero bytes survive; a null handle gives an
// empty string.
std::string Text(StringHandle s) { return std::string(VxStringText(s), size_t(VxStringLength(s))); }

StringHandle MakeString(const std::string& text) { return VEXABuildString(text.data(), int32_t(text.size())); }

uint8_t AnswerTrue(ObjectHandle) { return 1; }

RECT BoundsOf(ObjectHandle control) {
    PluginControlBounds b;
    GetControlBounds(control, &b);
    return {b.left, b.top, b.right, b.bottom};
}

PluginPropertyRecord PropertyRecord(const char* group, const char* name, const char* type, uint32_t flags,
                                    void* getter, void* setter, int32_t parameter, const char* const* choices) {
    // The three unused words start at zero; the first then carries the choices pointer cast to
    // uint32_t, or zero when there are none.
    PluginPropertyRecord p = {group, name, type, flags, getter, setter, parameter, {0, 0, 0}};
    p.unused[0] = uint32_t(reinterpret_cast<uintptr_t>(choices));
    return p;
}

// Each use builds a fresh three-record list in the fixed order MouseDown, MouseDrag, MouseUp, with
// the second field of every record zero.
#define VX_POINT_EVENTS                                                                        \
    {                                                                                          \
        {"MouseDown(X As Integer, Y As Integer) As Boolean", 0},                               \
            {"MouseDrag(X As Integer, Y As Integer)", 0}, {"MouseUp(X As Integer, Y As Integer)", 0} \
    }
// Each control gets its own array, and the mouse entries index it as [0] down, [1] drag, [2] up.
PluginEventRecord g_pointEventsImageWell[3] = VX_POINT_EVENTS;
PluginEventRecord g_pointEventsPopupArrow[3] = VX_POINT_EVENTS;
PluginEventRecord g_pointEventsPlacard[3] = VX_POINT_EVENTS;

uint8_t PointMouseDown(ObjectHandle self, PluginEventRecord* events, int32_t x, int32_t y) {
    auto down = EventHandler<uint8_t (*)(ObjectHandle, int32_t, int32_t)>(self, events[0]);
    // With no handler the click is not taken and 0 is returned.
    return down && down(self, x, y) ? 1 : 0;
}

void PointMouse(ObjectHandle self, const PluginEventRecord& event, int32_t x, int32_t y) {
    // Nothing happens when the event has no handler.
    if (auto handler = EventHandler<void (*)(ObjectHandle, int32_t, int32_t)>(self, event)) handler(self, x, y);
}

}  // namespace vxappearance

// VEXAPluginMain calls this after registering interface version 5; each call fills its own
// behaviour table and definition.
extern "C" void PluginEntry(void) {
    using namespace vxappearance;
    RegisterBevelButton();
    RegisterChasingArrows();
    RegisterLittleArrows();
    RegisterPlacard();
    RegisterSeparator();
    RegisterPopupArrow();
    RegisterDisclosureTriangle();
    RegisterImageWell();
}
