// Control hosting as plug-in controls reach it. A control's graphics draw
// into its pane; the device context a plug-in gets from a Graphics has its
// origin at the window's client origin, so the control's bounds
// (GetControlBounds) are where the control lies, and its clip region in
// the pane's own coordinates (relative to the control's top-left corner).
// Handles: VEXAGetControlHandle is the control's pane, GetControlHWND the
// window that holds it. Every entry answers 0, nil or false for nil.
#pragma once

#include <cstdint>

#include "runtime/core/objects/objects.h"

extern "C" {
// A Graphics of the control's pane (a reference for the caller), nil
// without a pane.
ObjectHandle VEXAGetControlGraphics(ObjectHandle control);
void* VEXAGraphicsDC(ObjectHandle graphics);
// Redraws the control now (as RuntimeControlRefresh); the rectangle form
// takes control coordinates left, top, right, bottom.
void VEXAInvalidateControl(ObjectHandle control);
void VEXAInvalidateControlRect(ObjectHandle control, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The colour the control's background shows (0xRRGGBB): the window's
// BackColor when it has one, else the button face.
int32_t VEXASetSpecialBackground(ObjectHandle control);
void* VEXAGetControlHandle(ObjectHandle control);
void* GetControlHWND(ObjectHandle control);
// The window that holds the control (a reference for the caller).
ObjectHandle getControlWindow(ObjectHandle control);
void* VEXAGetWindowHandle(ObjectHandle window);
// The control's container (a reference), nil when it lies on the window.
ObjectHandle VEXAGetControlParent(ObjectHandle control);
uint8_t VEXAGetControlFocus(ObjectHandle control);
void VEXASetControlFocus(ObjectHandle control);
// The character set of the system's ANSI code page.
int32_t VEXAGetWin32Charset(void);
// Registers Alt + the caption's mark (the character after the last single
// "&") as the pane's shortcut, or removes the pane's shortcut when the
// caption has none; pressing it sends the pane a press and a release at
// its corner. Nothing before the pane exists.
void VEXASetAccelerator(ObjectHandle control, StringHandle caption);
uint8_t GetControlVisible(ObjectHandle control);
void SetControlVisible(ObjectHandle control, uint8_t visible);
// False when a container of the control (a tab panel's page) is hidden.
uint8_t GetTabPanelVisible(ObjectHandle control);
uint8_t controlEnabledGetter(ObjectHandle control, int32_t parameter);
}
