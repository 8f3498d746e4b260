/*
 * These are the C entries plug-in controls call to reach their host. Each takes a control or
 * window object, finds its pane window, window object or container, and answers with a handle,
 * colour, flag or new reference. Redraws, visibility, graphics and shortcut registration are
 * passed on to the runtime's own control functions, and the caption's mark is worked out here.
 */
#include "runtime/ui/win32/plugincontrols.h"

#include <windows.h>

#include <cctype>
#include <string>

#include "runtime/core/objects/classkit.h"
#include "runtime/ui/win32/uientries.h"
#include "runtime/ui/win32/uiinternal.h"

using namespace vx;
using namespace vx::ui;

namespace {

ControlObject* AsControl(ObjectHandle o) { return reinterpret_cast<ControlObject*>(o); }

// Null for nil and for a control whose pane is not made yet.
HWND PaneOf(ObjectHandle o) { return o && AsControl(o)->pane ? AsControl(o)->pane->hwnd : nullptr; }

// The caption's mark as the shortcut list spells it, or "" for none.
std::string MarkShortcut(const std::string& caption) {
    char mark = 0;
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        mark = char(std::toupper(static_cast<unsigned char>(caption[i + 1])));
    }
    return mark ? std::string("Alt+") + mark : std::string();
}

}  // namespace

extern "C" {

ObjectHandle VEXAGetControlGraphics(ObjectHandle control) {
    return control ? NewGraphicsForPane(AsControl(control)) : nullptr;
}

void* VEXAGraphicsDC(ObjectHandle graphics) { return PluginGraphicsDC(graphics); }

void VEXAInvalidateControl(ObjectHandle control) { RuntimeControlRefresh(control); }

void VEXAInvalidateControlRect(ObjectHandle control, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Edges are turned into a size: (10, 20, 50, 60) becomes left 10, top 20, width 40, height 40.
    RuntimeControlRefreshRect(control, left, top, right - left, bottom - top);
}

int32_t VEXASetSpecialBackground(ObjectHandle control) {
    WindowObject* w = control ? WindowOf(AsControl(control)) : nullptr;
    // Only the colour bytes of the window's BackColor are kept.
    if (w && w->hasBackColor) return w->backColor & 0xFFFFFF;
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    // COLORREF bytes are reordered to 0xRRGGBB.
    return int32_t(GetRValue(face)) << 16 | int32_t(GetGValue(face)) << 8 | GetBValue(face);
}

void* VEXAGetControlHandle(ObjectHandle control) { return PaneOf(control); }

void* GetControlHWND(ObjectHandle control) {
    WindowObject* w = control ? WindowOf(AsControl(control)) : nullptr;
    return w ? w->hwnd : nullptr;
}

ObjectHandle getControlWindow(ObjectHandle control) { return controlWindowGetter(control, 0); }

void* VEXAGetWindowHandle(ObjectHandle window) {
    return window ? reinterpret_cast<WindowObject*>(window)->hwnd : nullptr;
}

ObjectHandle VEXAGetControlParent(ObjectHandle control) {
    return control ? RuntimeLockObject(AsControl(control)->container) : nullptr;
}

uint8_t VEXAGetControlFocus(ObjectHandle control) {
    HWND pane = PaneOf(control);
    return pane && GetFocus() == pane ? 1 : 0;
}

void VEXASetControlFocus(ObjectHandle control) {
    if (HWND pane = PaneOf(control)) SetFocus(pane);
}

int32_t VEXAGetWin32Charset(void) {
    // The code page is fixed for the process's life; controls ask at every paint.
    static const int32_t charset = [] {
        CHARSETINFO info = {};
        if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(GetACP())), &info, TCI_SRCCODEPAGE))
            return int32_t(info.ciCharset);
        return int32_t(DEFAULT_CHARSET);
    }();
    return charset;
}

void VEXASetAccelerator(ObjectHandle control, StringHandle caption) {
    // A caption without a mark gives an empty name, which the header says removes the shortcut.
    if (HWND pane = PaneOf(control)) RegisterPaneShortcut(pane, MarkShortcut(StringToText(caption)));
}

uint8_t GetControlVisible(ObjectHandle control) { return control && AsControl(control)->visible ? 1 : 0; }

void SetControlVisible(ObjectHandle control, uint8_t visible) { ControlVisibleSetter(control, 0, visible); }

uint8_t GetTabPanelVisible(ObjectHandle control) {
    if (!control) return 0;
    // The walk goes up through containers that are rect controls and stops at the first that is
    // not, such as the window; the control's own visibility is not checked.
    for (ObjectHandle c = AsControl(control)->container; c && IsA(c, Classes().rectControl); c = AsControl(c)->container)
        if (!AsControl(c)->visible) return 0;
    return 1;
}

uint8_t controlEnabledGetter(ObjectHandle control, int32_t) { return control && AsControl(control)->enabled ? 1 : 0; }

}  // extern "C"
