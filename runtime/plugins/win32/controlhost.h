// Plug-in controls in the user interface. Their classes derive from the
// runtime's standard control class "RectControl"; each instance gets a pane,
// a child window of the class "VX_Pane" (none with flag 0x4), whose
// messages go to the control's behaviour table: paint with a Graphics
// object for the call, mouse presses (true takes the mouse: drags and the
// release follow), focus, keys, the pane's opening and closing, the mouse
// entering, moving over and leaving. Flag 0x1 lets a click focus the pane,
// flag 0x20 leaves the mouse cursor to the control. A supplied setter with
// the redraw flag refreshes the pane.
#pragma once

#include "runtime/core/objects/objects.h"
#include "runtime/plugins/pluginrecords.h"

namespace vx::plugins {

ClassObject* ControlBaseClass();
// Joins the user interface's pane making (once).
void PrepareControlClass(ClassObject* cls, const PluginControlDefinition* definition);
void InvalidateControl(ObjectHandle control);

}  // namespace vx::plugins
