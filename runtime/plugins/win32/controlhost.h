// Plug-in controls in the user interface: their classes derive from the
// runtime's standard control class "RectControl"; a supplied setter with
// the redraw flag refreshes the control's pane.
#pragma once

#include "runtime/core/objects/objects.h"
#include "runtime/plugins/pluginrecords.h"

namespace vx::plugins {

ClassObject* ControlBaseClass();
void PrepareControlClass(ClassObject* cls, const PluginControlDefinition* definition);
void InvalidateControl(ObjectHandle control);

}  // namespace vx::plugins
