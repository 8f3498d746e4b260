// Panes the user interface does not draw itself (plug-in controls): the
// host that makes them, the "VX_Pane" window it makes for one (moved, shown
// and destroyed by the user interface with its control), and the Graphics
// a paint of such a pane draws with. The rest of the user interface's
// calls between its units stay in uiinternal.h.
#pragma once

#include <windows.h>

#include "runtime/ui/win32/uiobjects.h"

namespace vx::ui {

// Makes the pane of a control that is neither a canvas nor a static text,
// when its window makes its panes; with no host such controls get none.
using ForeignPaneHost = void (*)(ControlObject* control, WindowObject* window);
void SetForeignPaneHost(ForeignPaneHost host);

// Gives the control a "VX_Pane" child of `window`, visible and enabled as the
// control is, and returns its window (null when the system made none).
HWND CreateForeignPane(ControlObject* control, WindowObject* window);

// A Graphics drawing into the paint context `dc` of the control's pane in
// the window's coordinates; unbuffered, straight into `dc` (plug-in panes
// draw with GDI themselves: an off-screen copy would cost more than their
// drawing). EndPaintGraphics is called before the context is released: the
// context gets its own font back, and a Graphics the handler kept draws
// through a context of its own from then on.
ObjectHandle NewPaneGraphics(ControlObject* control, HWND pane, HDC dc, bool buffered = true);
void EndPaintGraphics(ObjectHandle g);

}  // namespace vx::ui
