#include "runtime/plugins/win32/controlhost.h"

#include "runtime/ui/win32/uientries.h"

namespace vx::plugins {

ClassObject* ControlBaseClass() { return FindBuiltinClass("RectControl"); }

void PrepareControlClass(ClassObject*, const PluginControlDefinition*) {}

void InvalidateControl(ObjectHandle control) { RuntimeControlRefresh(control); }

}  // namespace vx::plugins
