// Plug-in controls in the user interface. Their classes derive from the
// runtime's standard control class "RectControl"; each instance gets a pane,
// a child window of the class "VX_Pane" (none with flag 0x4), whose
// messages go to the control's behaviour table: paint with a Graphics
// object for the call, mouse presses (true takes the mouse: drags and the
// release follow), focus, keys, the pane's opening and closing, the mouse
// entering, moving over and leaving. Flag 0x1 lets a click focus the pane,
// flag 0x20 leaves the mouse cursor to the control. The pane covers the
// control's whole rectangle for the pointer with flag 0x8; without it, a
// control with a request entry (13) is asked at each hit test whether it
// takes the pointer, and the pointer passes to what lies beneath when it
// answers false. With flag 0x2 a press the control declines goes on to
// another pane of the window that takes the same point (the pane notes
// whether there is one at each press). A control placed without a size
// gets the definition's default size. A supplied setter with the redraw flag refreshes the pane.
#pragma once

#include "runtime/core/objects/objects.h"
#include "runtime/plugins/pluginrecords.h"

namespace vx::plugins {

ClassObject* ControlBaseClass();
// Joins the user interface's pane making (once).
void PrepareControlClass(ClassObject* cls, const PluginControlDefinition* definition);
void InvalidateControl(ObjectHandle control);
// A new instance before its open entry: the default size when it has none.
void InitControl(ObjectHandle control, const PluginControlDefinition* definition);

}  // namespace vx::plugins

extern "C" {
// The control's rectangle (top, left, bottom, right) in its window's client
// coordinates; zero for nil.
void PluginGetControlBounds(ObjectHandle control, PluginControlBounds* bounds);
}
