// Entry points of the user interface that compiled code reaches by name
// (listed with their signatures in runtime/ui/ui.entries).
// Property accessors take (object, parameter word[, value]); a nil object
// reads as 0 or nil and writes nothing.
#pragma once

#include <cstdint>

#include "runtime/core/objects/objects.h"

extern "C" {

// Windows.
ObjectHandle RuntimeCreateWindow(const uint8_t* description, ObjectHandle* instanceSlot);
ObjectHandle RuntimeControlFetch(ObjectHandle window, StringHandle name);
ObjectHandle RuntimeControlReference(ObjectHandle window, StringHandle name);
// The control of a control array by its index, locked; nil when absent.
ObjectHandle RuntimeControlArrayItemReference(ObjectHandle window, StringHandle name, int32_t index);
// The system's handle of the window, 0 while it has none.
int32_t windowHWNDGetter(ObjectHandle window, int32_t parameter);
// Each call returns a new cursor object for the system's arrow, built by
// NewStandardCursor(IDC_ARROW).
ObjectHandle getArrowCursor(void);
// Each call returns a new cursor object for the system's I-beam (IDC_IBEAM).
ObjectHandle getIBeamCursor(void);
// Each call returns a new cursor object for the system's wait cursor (IDC_WAIT).
ObjectHandle getWatchCursor(void);
int32_t windowPosGetter(ObjectHandle window, int32_t index);
void windowPosSetter(ObjectHandle window, int32_t index, int32_t value);
StringHandle windowTitleGetter(ObjectHandle window, int32_t parameter);
void windowTitleSetter(ObjectHandle window, int32_t parameter, StringHandle title);
void windowFullScreenSetter(ObjectHandle window, int32_t parameter, int32_t value);
void windowBackdropSetter(ObjectHandle window, int32_t parameter, ObjectHandle picture);
void windowBalloonHelpSetter(ObjectHandle window, int32_t parameter, StringHandle text);
void formMouseCursorSetter(ObjectHandle window, int32_t parameter, ObjectHandle cursor);
int32_t windowControlCountGetter(ObjectHandle window, int32_t parameter);

// Controls.
int32_t ctlPosGetter(ObjectHandle control, int32_t index);
// `index` 0 Left, 1 Top, 2 Width, 3 Height. Moving Left or Top also shifts every rect control that
// lay wholly inside the old rect, but only once the control's pane has a window.
void ctlPosSetter(ObjectHandle control, int32_t index, int32_t value);
// Any nonzero value shows; the pane is shown without being activated.
void ControlVisibleSetter(ObjectHandle control, int32_t parameter, int32_t value);
// Any nonzero value enables; the pane window is enabled and repainted.
void controlEnabledSetter(ObjectHandle control, int32_t parameter, int32_t value);
// Focus moves only when the control is visible, enabled and has a pane window; otherwise nothing
// happens.
void RuntimeSetFocus(ObjectHandle control);
// Takes the focus back to the window only when it sits inside one of the window's descendants.
void clearFocus(ObjectHandle window);
// Keeps a locked reference to the text; the pane is not touched.
void controlHelpTagSetter(ObjectHandle control, int32_t parameter, StringHandle text);
void controlBalloonHelpSetter(ObjectHandle control, int32_t parameter, StringHandle text);
void controlDisabledBalloonHelpSetter(ObjectHandle control, int32_t parameter, StringHandle text);
void ControlTabPanelIndexSetter(ObjectHandle control, int32_t parameter, int32_t value);
// The cursor is stored with its own lock, releasing the one held before.
void controlMouseCursorSetter(ObjectHandle control, int32_t parameter, ObjectHandle cursor);
// The window comes back locked; the caller must release it.
ObjectHandle controlWindowGetter(ObjectHandle control, int32_t parameter);
// With a pane window, this also sets the window text, registers an Alt shortcut for the caption's
// mnemonic and repaints at once.
void staticCaptionSetter(ObjectHandle control, int32_t parameter, StringHandle text);
// Alignment and size keep only their low 16 bits; each of these four setters repaints the pane.
void staticTextAlignSetter(ObjectHandle control, int32_t parameter, int32_t value);
void staticTextColorSetter(ObjectHandle control, int32_t parameter, int32_t value);
void staticTextFontSetter(ObjectHandle control, int32_t parameter, StringHandle font);
void staticTextSizeSetter(ObjectHandle control, int32_t parameter, int32_t value);
// `parameter` is the style bit to set (nonzero value) or clear (zero).
void staticAttributeSetter(ObjectHandle control, int32_t parameter, int32_t value);
void StaticTextDataSourceSetter(ObjectHandle control, int32_t parameter, ObjectHandle source);
// The source comes back locked; the caller must release it.
ObjectHandle StaticTextDataSourceGetter(ObjectHandle control, int32_t parameter);
void StaticTextDataFieldSetter(ObjectHandle control, int32_t parameter, StringHandle field);
// Nil until the canvas's pane has a window; the result is locked for the caller.
ObjectHandle canvasGraphicsGetter(ObjectHandle canvas, int32_t parameter);
void canvasBackdropSetter(ObjectHandle canvas, int32_t parameter, ObjectHandle picture);
// Hidden controls are skipped; the window area and the pane are painted at once.
void RuntimeControlRefresh(ObjectHandle control);
// x, y, width and height are in the control's coordinates; visibility is not checked.
void RuntimeControlRefreshRect(ObjectHandle control, int32_t x, int32_t y, int32_t width, int32_t height);

// Graphics.
int32_t graphicsForeColorGetter(ObjectHandle g, int32_t parameter);
void graphicsForeColorSetter(ObjectHandle g, int32_t parameter, int32_t color);
int32_t graphicsWidthGetter(ObjectHandle g, int32_t parameter);
int32_t graphicsHeightGetter(ObjectHandle g, int32_t parameter);
StringHandle graphicsTextFontGetter(ObjectHandle g, int32_t parameter);
void graphicsTextFontSetter(ObjectHandle g, int32_t parameter, StringHandle font);
int32_t graphicsTextSizeGetter(ObjectHandle g, int32_t parameter);
void graphicsTextSizeSetter(ObjectHandle g, int32_t parameter, int32_t size);
void RuntimeGraphicsFillRect(ObjectHandle g, int32_t x, int32_t y, int32_t width, int32_t height);
void RuntimeGraphicsDrawRect(ObjectHandle g, int32_t x, int32_t y, int32_t width, int32_t height);
void RuntimeGraphicsClearRect(ObjectHandle g, int32_t x, int32_t y, int32_t width, int32_t height);
void RuntimeGraphicsDrawOval(ObjectHandle g, int32_t x, int32_t y, int32_t width, int32_t height);
void RuntimeGraphicsFillOval(ObjectHandle g, int32_t x, int32_t y, int32_t width, int32_t height);
void RuntimeGraphicsDrawRoundRect(ObjectHandle g, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t ovalWidth, int32_t ovalHeight);
void RuntimeGraphicsFillRoundRect(ObjectHandle g, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t ovalWidth, int32_t ovalHeight);
void RuntimeGraphicsDrawLine(ObjectHandle g, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void RuntimeGraphicsDrawString(ObjectHandle g, StringHandle text, int32_t x, int32_t y, int32_t wrapWidth);
int32_t RuntimeGraphicsStringWidth(ObjectHandle g, StringHandle text);
int32_t RuntimeGraphicsStringHeight(ObjectHandle g, StringHandle text, int32_t wrapWidth);
int32_t RuntimeGraphicsTextHeight(ObjectHandle g);
int32_t RuntimeGraphicsTextAscent(ObjectHandle g);
// Ends the page of a printer's port and starts the next; other ports have
// no pages and are left as they are.
void RuntimeGraphicsNextPage(ObjectHandle g);

// Menus.
ObjectHandle RuntimeMenuReference(StringHandle name);
// The item of a menu array by its index, locked; nil when absent.
ObjectHandle RuntimeMenuArrayReference(StringHandle name, int32_t index);
void RuntimeEnableMenu(ObjectHandle item);
StringHandle menuItemTextGetter(ObjectHandle item, int32_t parameter);
void menuItemTextSetter(ObjectHandle item, int32_t parameter, StringHandle text);
void menuItemCommandKeySetter(ObjectHandle item, int32_t parameter, StringHandle key);

}  // extern "C"
