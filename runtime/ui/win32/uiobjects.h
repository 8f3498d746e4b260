// The runtime parts of window, control, graphics, cursor and menu-item
// objects: the fields behind their properties, at the offsets that compiled
// code passes as parameter words (a window's MouseCursor at 0x5C, a static
// text's Text at 0x68). Image classes append their own fields after these.
// Also the native-side records the objects point at (panes, ports, menus)
// and the lookups shared by the units of the user interface.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/core/objects/classkit.h"
#include "runtime/core/objects/objects.h"
#include "runtime/core/text/stringmap.h"
#include "runtime/ui/layout.h"

namespace vx::ui {

struct Pane;
struct Port;
struct Menu;

struct WindowObject {
    ObjectHeader header;
    HWND hwnd;
    StringHandle title;
    Rect16 rect;  // client area in screen coordinates
    Rect16 saved1, saved2;
    int32_t placement;
    int32_t frame;
    int32_t backColor;
    ObjectHandle backdrop;
    StringHandle balloonHelp;
    int16_t minWidth, minHeight, maxWidth, maxHeight;
    int32_t macProcId;
    StringHandle floaterProcess;
    StringMap* controls;       // name or name$index -> control
    StringMap* controlNames;   // the control name list: one entry per name
    ObjectHandle mouseCursor;  // 0x5C
    uint8_t visible, fullScreen, menuBarVisible, closeBox;
    uint8_t growIcon, zoomIcon, hasBackColor, active;
    int32_t styleCode;
    int32_t clientWidth, clientHeight;              // at the last resize
    uint8_t closing, closed, hasMenu, mouseInside;  // mouseInside: MouseEnter raised, MouseExit not yet
};

struct ControlObject {
    ObjectHeader header;
    StringHandle name;
    int32_t index;
    ObjectHandle window;
    StringHandle helpTag, balloonHelp, disabledBalloonHelp;
    int32_t tabPanelIndex;
    ObjectHandle mouseCursor;
    Pane* pane;
    // Rectangle controls from here on.
    Rect16 rect;  // window client coordinates
    uint8_t visible, enabled, autoDeactivate, isRectControl;
    uint8_t lockLeft, lockTop, lockRight, lockBottom;
    ObjectHandle container;
};

struct StaticTextObject {
    ControlObject control;
    StringHandle textFont;
    int32_t textColor;
    int16_t textSize, textAlign;
    uint8_t style, multiLine, reserved[2];
    ObjectHandle dataSource;
    StringHandle dataField;
    uint32_t reserved2[2];
    StringHandle caption;  // 0x68
};

struct CanvasObject {
    ControlObject control;
    ObjectHandle graphics;
    ObjectHandle backdrop;
    uint8_t acceptFocus, acceptTabs, useFocusRing, reserved;
};

struct GraphicsObject {
    ObjectHeader header;
    Port* port;
};

struct MouseCursorObject {
    ObjectHeader header;
    HCURSOR cursor;
    uint8_t owned;  // made from a cursor file: destroyed with the object
};

struct MenuItemObject {
    ObjectHeader header;
    StringHandle name;
    StringHandle text;
    StringHandle extra1, extra2;
    StringHandle commandKey;
    int32_t index;
    Menu* owner;
    int32_t position;
    uint8_t enabled, shownEnabled, marked, shownMarked;
    uint8_t visible, inNativeMenu, reserved[2];
    int32_t commandId;
};

// Style bits of text.
constexpr uint8_t kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4;

constexpr int32_t kCanvasInstanceSize = 108;
// Compiled subclasses of Window place their own fields from here on.
constexpr int32_t kWindowFieldsOffset = 120;

#if defined(__i386__)
static_assert(offsetof(WindowObject, mouseCursor) == 0x5C, "window MouseCursor field");
static_assert(sizeof(WindowObject) <= kWindowFieldsOffset, "window subclasses append their fields");
static_assert(offsetof(ControlObject, rect) == 0x34, "rectangle control layout");
static_assert(sizeof(ControlObject) == 0x48, "rectangle control layout");
static_assert(offsetof(StaticTextObject, caption) == 0x68, "static text Text field");
static_assert(sizeof(StaticTextObject) <= 128, "static text subclasses are 128 bytes");
static_assert(sizeof(CanvasObject) <= kCanvasInstanceSize, "canvas instance size");
static_assert(sizeof(MenuItemObject) == 60, "menu item layout");
#endif

// Native window properties.
constexpr char kInstanceProp[] = "VXInstance";
constexpr char kViewWindowProp[] = "RuntimeViewWindow";
constexpr char kWindowClass[] = "VXWindow";
constexpr char kPaneClass[] = "VX_Pane";
constexpr char kCanvasPaneClass[] = "VX_CanvasPane";
// Sent to a pane whose keyboard shortcut was pressed; a pane that acts on
// it (a plug-in control's: a press and a release at its corner) answers 1.
constexpr UINT kPaneActivateMessage = WM_APP + 0x2F1;

// Built-in classes of this subsystem (null before DefineUiClasses).
struct UiClasses {
    ClassObject *window, *control, *rectControl, *staticText, *canvas, *graphics, *mouseCursor, *menuItem,
        *quitMenuItem;
};
const UiClasses& Classes();

bool IsA(ObjectHandle object, const ClassObject* cls);
// The compiled handler of a built-in event along the object's class chain, or null.
void* EventHandler(ObjectHandle object, const char* eventName);

// Copies of runtime strings as C++ text.
// Replaces a stored string reference: locks the new one, unlocks the old.
void StoreString(StringHandle* field, StringHandle value);
void StoreObject(ObjectHandle* field, ObjectHandle value);

}  // namespace vx::ui
