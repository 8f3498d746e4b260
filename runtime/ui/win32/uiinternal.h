// Calls between the units of the user interface (windows, controls, panes,
// graphics, menus); not an interface for the rest of the runtime.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "runtime/ui/shortcuttext.h"

#include "runtime/ui/win32/foreignpanes.h"
#include "runtime/ui/win32/uiobjects.h"

namespace vx::ui {

// A control's native child window and its own copy of what it draws.
struct Pane {
    HWND hwnd;
    ControlObject* control;
    std::string caption, fontName;
    int32_t fontSize;
    uint8_t style;
    int32_t align;
    int32_t color;
    bool visible, enabled;
};

// Applies a description's property pair by the property's type; pairs whose
// name no class on the chain declares are ignored. Returns the converted
// value of a Boolean property through `boolValue` when it is not null.
void ApplyProperty(ObjectHandle object, const std::string& name, const std::string& value, bool* boolValue);

// Generic accessors of stored fields (parameter = the field's offset).
void StoreInt32Setter(ObjectHandle object, int32_t offset, int32_t value);
int32_t StoreInt32Getter(ObjectHandle object, int32_t offset);
void StoreInt16Setter(ObjectHandle object, int32_t offset, int32_t value);
int32_t StoreInt16Getter(ObjectHandle object, int32_t offset);
void StoreByteSetter(ObjectHandle object, int32_t offset, int32_t value);
int32_t StoreByteGetter(ObjectHandle object, int32_t offset);

// Controls and panes.
// Panes of controls that are neither canvases nor static texts (plug-in
// controls) are made by the foreign pane host (foreignpanes.h), if any.
void CreateControlPane(ControlObject* control);
void DestroyControlPane(ControlObject* control);
void MovePaneToRect(ControlObject* control);
void ApplyLockRule(WindowObject* window, int32_t dW, int32_t dH);
void RegisterPaneClasses(HINSTANCE instance);
WindowObject* WindowOf(ControlObject* control);

// Graphics: a graphics object drawing into a device context that the
// caller owns for the object's life, or into a pane's window.
// A paint's Graphics draws into an off-screen copy of the pane that reaches
// the screen in one transfer; unbuffered, straight into `dc` (plug-in
// panes, which draw with GDI themselves: the copy would cost more than
// their drawing).
ObjectHandle NewGraphicsForDC(HDC dc, HWND hwnd, WindowObject* window, int32_t originX, int32_t originY,
                              bool buffered = true);
// EndPaintGraphics (foreignpanes.h) ends one made for a paint.
ObjectHandle NewGraphicsForPane(ControlObject* control);
// The device context a plug-in draws into through `g`, its origin at the
// window's client origin (so the control's bounds are where it lies) and
// its clip in pane coordinates; null when the Graphics draws nowhere. A
// Graphics made outside a paint gets a context of its own, released with it.
HDC PluginGraphicsDC(ObjectHandle g);
// A font for a port or pane: name, size in points, style bits.
HFONT CreatePortFont(HDC dc, const std::string& name, int32_t size, uint8_t style);
// Fills with BackColor when HasBackColor is true, else the button-face colour.
void FillWindowBackground(HDC dc, const RECT& rect, WindowObject* window);

// Windows.
WindowObject* FrontWindow();
bool IsRuntimeWindowClosing(WindowObject* window);

// Mouse messages (presses, releases, moves, leaving, capture changes) of a window
// or canvas pane, raised as the target's mouse events in the coordinates
// of the message.
bool IsMouseMessage(UINT message);
void HandleMouseMessage(HWND hwnd, ObjectHandle target, UINT message, LPARAM lParam);
// The window's timer that re-checks a doubtful leave; false for other timers.
bool HandleMouseTimer(HWND hwnd, ObjectHandle target, WPARAM id);

// Keyboard shortcuts of panes (kind 4: a StaticText mnemonic).
void RegisterPaneShortcut(HWND pane, const std::string& text);

}  // namespace vx::ui
