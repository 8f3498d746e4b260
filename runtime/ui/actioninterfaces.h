// The interfaces of controls that report presses: `ActionSource`, which a
// control class lists when it raises Action, and
// `actionNotificationReceiver`, whose `PerformAction` such a control calls
// on every receiver registered with it. Compiled classes implement the
// receiver interface; plug-in methods take it as a parameter type.
#pragma once

namespace vx::ui {

void DefineActionInterfaces();

}  // namespace vx::ui
