// Windows built from window descriptions: the Window class and its
// properties, RuntimeCreateWindow with the content-building order, the
// native window class "VXWindow" and its message handling, the runtime's
// list of windows and the control lookup by name.
#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/objects/classkit.h"
#include "runtime/core/win32/process.h"
#include "runtime/core/base/assertion.h"
#include "runtime/core/image/streamcodec.h"
#include "runtime/core/image/datarecords.h"
#include "runtime/core/text/foldtable.h"
#include "runtime/core/text/string.h"
#include "runtime/ui/win32/uientries.h"
#include "runtime/ui/win32/picture.h"
#include "runtime/ui/win32/uiinternal.h"
#include "runtime/ui/win32/uisystem.h"
#include "runtime/core/win32/imagelink.h"
#include "runtime/ui/windowstream.h"

using vx::ui::WindowObject;

namespace vx::ui {
namespace {

// Resource identifier of the icon that RegisterWindowClasses loads from the instance for every
// "VXWindow".
constexpr int kApplicationIconResource = 102;
constexpr DWORD kClearHideFocus = 0x10002;  // UIS_CLEAR, UISF_HIDEFOCUS
// Passed to RuntimeAssert as its line argument when CreateNativeWindow meets a style code at or
// beyond kStyleCodeLimit.
constexpr int kAssertLineStyleCode = 1;

// Open windows, oldest first; the list holds one reference to each.
std::vector<WindowObject*> g_windows;
// Set when a document window takes the menu bar. Nothing here clears it, so each later document
// window is created without a menu.
bool g_mainWindowTaken = false;

// Reads the pointer that WindowProcedure stores in the window's extra bytes at WM_NCCREATE. It is
// null for messages that arrive before that.
WindowObject* FromHwnd(HWND hwnd) { return reinterpret_cast<WindowObject*>(GetWindowLongPtrA(hwnd, 0)); }

// Event calls. They hold nothing that needs unwinding: a language exception
// raised in the handler passes through these frames.
void RaiseSimple(ObjectHandle object, const char* event) {
    // A missing handler is not an error: the event is simply not raised.
    if (auto routine = reinterpret_cast<void (*)(ObjectHandle)>(EventHandler(object, event))) routine(object);
}

// False when the object has no handler, so a window without CancelClose always closes.
bool RaiseBoolean(ObjectHandle object, const char* event) {
    auto routine = reinterpret_cast<uint8_t (*)(ObjectHandle)>(EventHandler(object, event));
    return routine && routine(object) != 0;
}

// The styles of a style code, with the three boxes.
struct NativeStyle {
    DWORD style, exStyle;
};

// Builds the frame bits per style code, then adds the boxes. A floating window with CloseBox and
// GrowIcon gets WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN | WS_SYSMENU | WS_THICKFRAME with topmost,
// tool-window extended styles. An unmatched code keeps no frame bits of its own and only gets the
// box bits.
NativeStyle StyleFor(const WindowObject* w) {
    NativeStyle s{0, 0};
    // Gates only the thick frame: GrowIcon on a modal, box or fixed style leaves the window
    // unresizable.
    bool resizable = true;
    switch (w->styleCode) {
        case kStyleDocument:
        case kStyleDocumentDefault:
            s.style = WS_CAPTION;
            break;
        case kStyleFloating:
            s = {WS_POPUP | WS_CAPTION, WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE};
            break;
        case kStyleModal:
        case kStyleModalAlt:
            s.style = WS_POPUP | WS_DLGFRAME;
            resizable = false;
            break;
        case kStyleMovableModal:
            s = {WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME};
            resizable = false;
            break;
        case kStylePlainBox:
            s.style = WS_POPUP | WS_BORDER;
            resizable = false;
            break;
        case kStyleShadowedBox:
            s = {WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE};
            resizable = false;
            break;
        case kStyleFixedDocument:
            s.style = WS_CAPTION;
            resizable = false;
            break;
        case kStyleToolBox:
            s = {WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE};
            resizable = false;
            break;
        case kStyleGlobalFloating:
            s = {WS_POPUP | WS_CAPTION, WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE};
            break;
        default:
            break;
    }
    // Panes erase and draw themselves; the window's erasing must not paint over them.
    s.style |= WS_CLIPCHILDREN;
    if (w->closeBox) s.style |= WS_SYSMENU;
    if (w->growIcon && resizable) s.style |= WS_THICKFRAME;
    // The minimize and maximize boxes are shown only with a system menu, so ZoomIcon adds
    // WS_SYSMENU even when CloseBox is off.
    if (w->zoomIcon) s.style |= WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    return s;
}

// Grows the stored client rectangle, which is in screen coordinates, by the frame of these styles.
// With `menu` set it also adds a menu-bar row, giving the outer rectangle that CreateWindowExA and
// MoveWindow expect.
RECT OuterRect(const WindowObject* w, const NativeStyle& s, bool menu) {
    RECT r{w->rect.left, w->rect.top, w->rect.right, w->rect.bottom};
    AdjustWindowRectEx(&r, s.style, menu ? TRUE : FALSE, s.exStyle);
    return r;
}

// The style code is checked before StyleFor runs. On success the window is shown in no way yet:
// RuntimeCreateWindow builds its controls and panes first. A false return leaves the window out of
// g_windows and unlocked.
bool CreateNativeWindow(WindowObject* w) {
    if (w->styleCode >= kStyleCodeLimit) {
        RuntimeAssert(kAssertInternal, "window", kAssertLineStyleCode);
        return false;
    }
    NativeStyle s = StyleFor(w);
    bool document = w->styleCode == kStyleDocument || w->styleCode == kStyleDocumentDefault;
    HMENU menu = nullptr;
    // Only the first document window made while a menu bar exists owns it. hasMenu is set even
    // when MenuBarVisible is 0, so WindowMenuBarVisibleSetter can attach the menu later.
    if (document && !g_mainWindowTaken && MenuBarHandle()) {
        menu = MenuBarHandle();
        g_mainWindowTaken = true;
        w->hasMenu = 1;
    }
    RECT outer = OuterRect(w, s, menu != nullptr);
    // Recorded before CreateWindowExA because the WM_SIZE sent during creation computes its deltas
    // against these values. With them, the first resize gives zero deltas instead of the full
    // size.
    w->clientWidth = w->rect.right - w->rect.left;
    w->clientHeight = w->rect.bottom - w->rect.top;
    std::string title = StringToText(w->title);
    // `w` travels as the creation parameter; WM_NCCREATE stores it in the window and fills w->hwnd
    // before this call returns.
    HWND hwnd = CreateWindowExA(s.exStyle, kWindowClass, title.c_str(), s.style, outer.left, outer.top,
                                outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                w->menuBarVisible ? menu : nullptr, Process().instance, w);
    if (!hwnd) return false;
    // Marks the window as a runtime window, so FrontWindow can tell it from other top-level
    // windows in the z-order.
    SetPropA(hwnd, kViewWindowProp, reinterpret_cast<HANDLE>(1));
    // The list's own reference, released by CloseWindowNow when it removes the window.
    RuntimeLockObject(&w->header);
    g_windows.push_back(w);
    return true;
}

// Keeps two maps. controlNames gets one entry per distinct name. controls maps "name", or
// "name$index" for array elements, to the control, and takes over the caller's reference. For
// example, control "Button" with index 2 is stored as "Button$2" and adds "Button" to the name
// list once.
void RegisterControl(WindowObject* w, ControlObject* c) {
    std::string name = StringToText(c->name);
    StringHandle nameKey = NewString(name.data(), int32_t(name.size()));
    if (!StringMapFind(w->controlNames, nameKey)) StringMapInsert(w->controlNames, nameKey, 0);
    std::string key = name;
    if (c->index != records::kNoControlIndex) key += "$" + std::to_string(c->index);
    StringHandle mapKey = NewString(key.data(), int32_t(key.size()));
    const StringMapEntry* old = StringMapFind(w->controls, mapKey);
    // A second control with the same key replaces the first; the first loses the map's reference
    // and can no longer be looked up.
    if (old) RuntimeUnlockObject(reinterpret_cast<ObjectHandle>(old->value));
    StringMapInsert(w->controls, mapKey, reinterpret_cast<uintptr_t>(c));
    RuntimeUnlockString(mapKey);
    RuntimeUnlockString(nameKey);
}

// The map value is the control pointer that RegisterControl stored.
ControlObject* ControlAt(const StringMapEntry* e) { return reinterpret_cast<ControlObject*>(e->value); }

// Creates the controls in description order. An object whose class is not a control is released
// and skipped. Panes are not made here: RuntimeCreateWindow creates them only after every control
// is registered.
void BuildControls(WindowObject* w, const std::vector<WindowStreamControl>& controls) {
    for (const WindowStreamControl& control : controls) {
        ObjectHandle object = RuntimeNewObject(control.classIndex);
        if (!IsA(object, Classes().control)) {
            RuntimeUnlockObject(object);
            continue;
        }
        auto* c = reinterpret_cast<ControlObject*>(object);
        c->window = &w->header;
        // The default is set before the property pairs run, so an Index pair in the description
        // can override it and the registration key uses the final value.
        c->index = records::kNoControlIndex;
        c->pane = nullptr;
        for (const auto& pair : control.properties) ApplyProperty(object, pair.first, pair.second, nullptr);
        RegisterControl(w, c);
    }
}

// Returns at once for a window already closed. The closing flag goes up first, so WM_SIZE messages
// from the teardown raise no Resized. Close events run for each control in map order, then for the
// window, while the panes still exist. The panes and the native window are destroyed only after
// that.
void CloseWindowNow(WindowObject* w) {
    if (w->closed) return;
    w->closing = 1;
    for (const StringMapEntry* e = StringMapFirst(w->controls); e; e = e->orderNext) {
        ControlObject* c = ControlAt(e);
        // Focus leaves a pane before its control's Close event and before the pane is destroyed.
        if (c->pane && GetFocus() == c->pane->hwnd) SetFocus(nullptr);
        RaiseSimple(&c->header, "Close");
    }
    RaiseSimple(&w->header, "Close");
    // From here on WindowProcedure passes every message to DefWindowProcA, so messages sent while
    // destroying raise no events.
    w->closed = 1;
    for (const StringMapEntry* e = StringMapFirst(w->controls); e; e = e->orderNext) DestroyControlPane(ControlAt(e));
    HWND hwnd = w->hwnd;
    // Cleared before DestroyWindow so setters that run meanwhile skip native calls and
    // WindowDestructor does not destroy the window a second time.
    w->hwnd = nullptr;
    if (hwnd) {
        if (w->hasMenu) SetMenu(hwnd, nullptr);  // the menu bar outlives its window
        RemovePropA(hwnd, kViewWindowProp);
        DestroyWindow(hwnd);
    }
    // Only a listed window gives back the list's reference. This unlock may drop the last
    // reference, so `w` must not be used after it.
    auto it = std::find(g_windows.begin(), g_windows.end(), w);
    if (it != g_windows.end()) {
        g_windows.erase(it);
        RuntimeUnlockObject(&w->header);
    }
}

// A CancelClose handler that returns true vetoes the close and leaves the window untouched;
// otherwise the window closes at once.
bool CloseRequest(WindowObject* w) {
    if (RaiseBoolean(&w->header, "CancelClose")) return false;
    CloseWindowNow(w);
    return true;
}

// Null for a null cursor object; callers then fall back to the system arrow.
HCURSOR CursorOf(ObjectHandle cursor) {
    return cursor ? reinterpret_cast<MouseCursorObject*>(cursor)->cursor : nullptr;
}

// WM_ERASEBKGND has already filled the background, so the backdrop picture is drawn over that and
// the Paint event draws over both. The Graphics is buffered, so EndPaintGraphics must run before
// the object is released and before EndPaint ends the paint.
LRESULT PaintWindow(WindowObject* w, HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (w->backdrop) {
        RECT client;
        GetClientRect(hwnd, &client);
        DrawBackdrop(dc, w->backdrop, client.right, client.bottom);
    }
    if (EventHandler(&w->header, "Paint")) {
        ObjectHandle g = NewGraphicsForDC(dc, hwnd, w, 0, 0);
        auto routine = reinterpret_cast<void (*)(ObjectHandle, ObjectHandle)>(EventHandler(&w->header, "Paint"));
        routine(&w->header, g);
        EndPaintGraphics(g);
        RuntimeUnlockObject(g);
    }
    EndPaint(hwnd, &ps);
    return 0;
}

// Until WM_NCCREATE stores the object, and again once the window is closed, messages get default
// handling only. In between, menu commands, moves, sizes, activation, painting, close requests,
// cursor choice, sizing limits, mouse timers and mouse messages are routed to the runtime.
LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* w = static_cast<WindowObject*>(create->lpCreateParams);
        SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(w));
        w->hwnd = hwnd;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    WindowObject* w = FromHwnd(hwnd);
    if (!w || w->closed) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_COMMAND:
            // A zero lParam means a menu item or accelerator rather than a control notification;
            // the low word of wParam is the command identifier.
            if (lParam == 0) {
                DispatchMenuCommand(LOWORD(wParam));
                return 0;
            }
            break;
        case WM_MOVE:
            RaiseSimple(&w->header, "Moved");
            return 0;
        // A minimize is skipped, so its zero client size does not shift locked controls. Otherwise
        // the deltas are taken from the last recorded size: going from 400×300 to 450×280 gives dW
        // = 50 and dH = -20 for ApplyLockRule. The stored rectangle is then refreshed in screen
        // coordinates.
        case WM_SIZE: {
            int32_t width = LOWORD(lParam), height = HIWORD(lParam);
            if (wParam == SIZE_MINIMIZED) return 0;
            int32_t dW = width - w->clientWidth, dH = height - w->clientHeight;
            w->clientWidth = width;
            w->clientHeight = height;
            POINT origin{0, 0};
            ClientToScreen(hwnd, &origin);
            // Rect16 takes top, left, bottom, right, each truncated to 16 bits.
            w->rect =
                Rect16{int16_t(origin.y), int16_t(origin.x), int16_t(origin.y + height), int16_t(origin.x + width)};
            ApplyLockRule(w, dW, dH);
            if (!w->closing) RaiseSimple(&w->header, "Resized");
            return 0;
        }
        case WM_ACTIVATE:
            w->active = LOWORD(wParam) != WA_INACTIVE;
            RaiseSimple(&w->header, w->active ? "Activate" : "Deactivate");
            RunMenuEnablingCycle();
            return 0;
        case WM_INITMENU:
            RunMenuEnablingCycle();
            return 0;
        case WM_PAINT:
            return PaintWindow(w, hwnd);
        case WM_CLOSE:
            CloseRequest(w);
            return 0;
        // Returning 1 tells Windows the background is erased, so the class needs no background
        // brush.
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(hwnd, &r);
            FillWindowBackground(reinterpret_cast<HDC>(wParam), r, w);
            return 1;
        }
        // Only for the client area; other hit tests fall through to DefWindowProcA so borders keep
        // their sizing cursors. A pane under the pointer whose control has its own MouseCursor
        // overrides the window's cursor, and the arrow is the fallback when neither is set.
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                HCURSOR cursor = CursorOf(w->mouseCursor);
                HWND over = reinterpret_cast<HWND>(wParam);
                if (over != hwnd) {
                    if (auto* p = reinterpret_cast<Pane*>(GetPropA(over, kInstanceProp)))
                        if (p->control && p->control->mouseCursor) cursor = CursorOf(p->control->mouseCursor);
                }
                SetCursor(cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW));
                return TRUE;
            }
            break;
        // Clamps the client size that the drag would give to [min, max(min, max)]; using max(min,
        // max) keeps the clamp range valid when MaxWidth is below MinWidth. With the defaults, a
        // drag to a 40-pixel-wide client becomes 64. The edge being dragged is moved and the
        // opposite edge stays put.
        case WM_SIZING: {
            auto* r = reinterpret_cast<RECT*>(lParam);
            NativeStyle s = StyleFor(w);
            RECT frame{0, 0, 0, 0};
            AdjustWindowRectEx(&frame, s.style, w->hasMenu, s.exStyle);
            int32_t extraW = frame.right - frame.left, extraH = frame.bottom - frame.top;
            int32_t width =
                std::clamp<int32_t>(r->right - r->left - extraW, w->minWidth, std::max(w->minWidth, w->maxWidth));
            int32_t height =
                std::clamp<int32_t>(r->bottom - r->top - extraH, w->minHeight, std::max(w->minHeight, w->maxHeight));
            if (wParam == WMSZ_LEFT || wParam == WMSZ_TOPLEFT || wParam == WMSZ_BOTTOMLEFT)
                r->left = r->right - width - extraW;
            else
                r->right = r->left + width + extraW;
            if (wParam == WMSZ_TOP || wParam == WMSZ_TOPLEFT || wParam == WMSZ_TOPRIGHT)
                r->top = r->bottom - height - extraH;
            else
                r->bottom = r->top + height + extraH;
            // TRUE reports that the proposed rectangle was changed.
            return TRUE;
        }
        case WM_TIMER:
            // Other timers fall through to default handling.
            if (HandleMouseTimer(hwnd, &w->header, wParam)) return 0;
            break;
        default:
            if (IsMouseMessage(message)) {
                HandleMouseMessage(hwnd, &w->header, message, lParam);
                return 0;
            }
            break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Window properties.
void ShowNative(WindowObject* w) {
    // Without a native window only the Visible field changes; ShowDueWindows or creation applies
    // it later.
    if (w->hwnd) ShowWindow(w->hwnd, w->visible ? SW_SHOW : SW_HIDE);
}

void WindowVisibleSetter(ObjectHandle o, int32_t, int32_t value) {
    auto* w = reinterpret_cast<WindowObject*>(o);
    w->visible = value ? 1 : 0;
    ShowNative(w);
}

// The menu row is counted only while the menu is actually attached, unlike CreateNativeWindow,
// which counts it whenever the window takes the bar.
void MoveNative(WindowObject* w) {
    if (!w->hwnd) return;
    RECT outer = OuterRect(w, StyleFor(w), w->hasMenu && GetMenu(w->hwnd));
    MoveWindow(w->hwnd, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top, TRUE);
}

// Serves both HasBackColor and BackColor and tells them apart by the offset parameter.
// Invalidating with erase repaints the client through WM_ERASEBKGND with the new colour.
void WindowColorSetter(ObjectHandle o, int32_t offset, int32_t value) {
    auto* w = reinterpret_cast<WindowObject*>(o);
    if (offset == int32_t(offsetof(WindowObject, hasBackColor)))
        w->hasBackColor = value ? 1 : 0;
    else
        w->backColor = value;
    if (w->hwnd) InvalidateRect(w->hwnd, nullptr, TRUE);
}

// Only the window that owns the menu bar attaches or detaches it; on others the flag is stored
// with no visible effect.
void WindowMenuBarVisibleSetter(ObjectHandle o, int32_t, int32_t value) {
    auto* w = reinterpret_cast<WindowObject*>(o);
    w->menuBarVisible = value ? 1 : 0;
    if (w->hwnd && w->hasMenu) SetMenu(w->hwnd, w->menuBarVisible ? MenuBarHandle() : nullptr);
}

// The property parameter selects the axis: 0 gives x, and 1 (MouseY) gives y, in client
// coordinates. The result is 0 when there is no native window or the cursor position cannot be
// read.
int32_t MouseGetter(ObjectHandle o, int32_t which) {
    auto* w = reinterpret_cast<WindowObject*>(o);
    POINT p;
    if (!w->hwnd || !GetCursorPos(&p)) return 0;
    ScreenToClient(w->hwnd, &p);
    return which == 0 ? p.x : p.y;
}

// The handle is returned as a 32-bit integer. It reads 0 after CloseWindowNow, which clears hwnd.
int32_t HandleGetter(ObjectHandle o, int32_t) {
    return int32_t(reinterpret_cast<intptr_t>(reinterpret_cast<WindowObject*>(o)->hwnd));
}

// Destroys a native window that was never closed through CloseWindowNow, then drops the map's
// reference to each control and the references held by the string and object fields.
void WindowDestructor(ObjectHandle o, ClassObject*) {
    auto* w = reinterpret_cast<WindowObject*>(o);
    if (w->hwnd) DestroyWindow(w->hwnd);
    if (w->controls) {
        for (const StringMapEntry* e = StringMapFirst(w->controls); e; e = e->orderNext)
            RuntimeUnlockObject(reinterpret_cast<ObjectHandle>(e->value));
        StringMapDestroy(w->controls);
    }
    StringMapDestroy(w->controlNames);
    RuntimeUnlockString(w->title);
    RuntimeUnlockString(w->balloonHelp);
    RuntimeUnlockString(w->floaterProcess);
    RuntimeUnlockObject(w->backdrop);
    RuntimeUnlockObject(w->mouseCursor);
}

// These limits bound WM_SIZING. Visible and MenuBarVisible start on, so a description must turn
// them off explicitly.
void WindowConstructor(ObjectHandle o, ClassObject*) {
    auto* w = reinterpret_cast<WindowObject*>(o);
    w->visible = 1;
    w->menuBarVisible = 1;
    w->backColor = 0xFFFFFF;
    w->minWidth = 64;
    w->minHeight = 64;
    w->maxWidth = 32000;
    w->maxHeight = 32000;
}

}  // namespace

// Walks the top-level z-order from the top and returns the first marked window that is listed and
// not closed. When none is found it returns the newest listed window, or null when no window is
// open.
WindowObject* FrontWindow() {
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (!GetPropA(h, kViewWindowProp)) continue;
        WindowObject* w = FromHwnd(h);
        if (w && !w->closed && std::find(g_windows.begin(), g_windows.end(), w) != g_windows.end()) return w;
    }
    return g_windows.empty() ? nullptr : g_windows.back();
}

bool IsRuntimeWindowClosing(WindowObject* w) { return w->closing != 0; }

// CS_OWNDC gives each window a device context of its own. The extra bytes hold the object pointer
// that FromHwnd reads. The pane classes are registered together with the window class.
void RegisterWindowClasses(HINSTANCE instance) {
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = WindowProcedure;
    wc.cbWndExtra = sizeof(void*);
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kApplicationIconResource));
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);
    RegisterPaneClasses(instance);
}

// Only shows windows and never hides them: a window whose Visible is set but whose native window
// is still hidden is shown.
void ShowDueWindows() {
    for (WindowObject* w : g_windows)
        if (w->visible && w->hwnd && !IsWindowVisible(w->hwnd)) ShowWindow(w->hwnd, SW_SHOW);
}

bool AnyWindowOpen() { return !g_windows.empty(); }

// Iterates over a copy because each accepted close erases the window from g_windows. The loop
// stops at the first veto, and windows earlier in the list stay closed.
bool RequestCloseAll() {
    std::vector<WindowObject*> windows = g_windows;
    for (WindowObject* w : windows)
        if (!CloseRequest(w)) return false;
    return true;
}

// Raises no CancelClose; each call closes and unlists the oldest remaining window.
void CloseAllWindows() {
    while (!g_windows.empty()) CloseWindowNow(g_windows.front());
}

// The property parameters are stored-field offsets for the generic accessors. For Left, Top, Width
// and Height they are the coordinate index 0–3 that RectCoordinate uses, and for MouseX and MouseY
// they are the axis.
void DefineWindowClass(UiClasses* classes) {
    using W = WindowObject;
    const BuiltinPropertyDefinition properties[] = {
        PropertyOfType("Visible", kPropertyBoolean, StoreByteGetter, WindowVisibleSetter,
                       int32_t(offsetof(W, visible))),
        Property("Left", windowPosGetter, windowPosSetter),
        Property("Top", windowPosGetter, windowPosSetter, 1),
        Property("Width", windowPosGetter, windowPosSetter, 2),
        Property("Height", windowPosGetter, windowPosSetter, 3),
        Property("Placement", StoreInt32Getter, StoreInt32Setter, int32_t(offsetof(W, placement))),
        Property("Title", windowTitleGetter, windowTitleSetter),
        PropertyOfType("FullScreen", kPropertyBoolean, StoreByteGetter, windowFullScreenSetter,
                       int32_t(offsetof(W, fullScreen))),
        PropertyOfType("MenuBarVisible", kPropertyBoolean, StoreByteGetter, WindowMenuBarVisibleSetter,
                       int32_t(offsetof(W, menuBarVisible))),
        PropertyOfType("CloseBox", kPropertyBoolean, StoreByteGetter, StoreByteSetter, int32_t(offsetof(W, closeBox))),
        PropertyOfType("GrowIcon", kPropertyBoolean, StoreByteGetter, StoreByteSetter, int32_t(offsetof(W, growIcon))),
        PropertyOfType("ZoomIcon", kPropertyBoolean, StoreByteGetter, StoreByteSetter, int32_t(offsetof(W, zoomIcon))),
        Property("Frame", StoreInt32Getter, StoreInt32Setter, int32_t(offsetof(W, frame))),
        PropertyOfType("Backdrop", kPropertyObject, nullptr, windowBackdropSetter, int32_t(offsetof(W, backdrop)),
                       "Picture"),
        PropertyOfType("HasBackColor", kPropertyBoolean, StoreByteGetter, WindowColorSetter,
                       int32_t(offsetof(W, hasBackColor))),
        PropertyOfType("BackColor", kPropertyColor, StoreInt32Getter, WindowColorSetter,
                       int32_t(offsetof(W, backColor))),
        Property("BalloonHelp", StringFieldGetter, windowBalloonHelpSetter, int32_t(offsetof(W, balloonHelp))),
        Property("MinWidth", StoreInt16Getter, StoreInt16Setter, int32_t(offsetof(W, minWidth))),
        Property("MinHeight", StoreInt16Getter, StoreInt16Setter, int32_t(offsetof(W, minHeight))),
        Property("MaxWidth", StoreInt16Getter, StoreInt16Setter, int32_t(offsetof(W, maxWidth))),
        Property("MaxHeight", StoreInt16Getter, StoreInt16Setter, int32_t(offsetof(W, maxHeight))),
        Property("MacProcId", StoreInt32Getter, StoreInt32Setter, int32_t(offsetof(W, macProcId))),
        PropertyOfType("MouseCursor", kPropertyObject, nullptr, formMouseCursorSetter,
                       int32_t(offsetof(W, mouseCursor)), "MouseCursor"),
        ReadOnlyProperty("ControlCount", windowControlCountGetter),
        Property("FloaterProcess", StringFieldGetter, StringFieldSetter, int32_t(offsetof(W, floaterProcess))),
        ReadOnlyProperty("MouseX", MouseGetter),
        ReadOnlyProperty("MouseY", MouseGetter, 1),
        ReadOnlyProperty("MacWindowPtr", HandleGetter),
        ReadOnlyProperty("WinHWND", HandleGetter),
    };
    // Each event pairs a name with its parameter list; the handlers are found by name through
    // EventHandler.
    const BuiltinEventDefinition events[] = {
        {"Open", ""},
        {"Close", ""},
        {"CancelClose", ""},
        {"KeyDown", "Key As String"},
        {"MouseMove", "X As Integer, Y As Integer"},
        {"MouseEnter", ""},
        {"MouseExit", ""},
        {"Paint", "g As Graphics"},
        {"MouseDown", "X As Integer, Y As Integer"},
        {"MouseDrag", "X As Integer, Y As Integer"},
        {"MouseUp", "X As Integer, Y As Integer"},
        {"EnableMenuItems", ""},
        {"Resized", ""},
        {"Moved", ""},
        {"DropObject", "obj As DragItem"},
        {"Activate", ""},
        {"Deactivate", ""},
    };
    classes->window = ClassKit("Window")
                          .InstanceSize(sizeof(WindowObject))
                          .Constructor(WindowConstructor)
                          .Destructor(WindowDestructor)
                          .Properties(properties)
                          .Events(events)
                          .Define();
}

}  // namespace vx::ui

using namespace vx::ui;

extern "C" {

// While a native window exists the live client rectangle is read, so user moves and sizes are
// seen. Before creation or after closing, the stored rectangle answers. A null object reads 0.
int32_t windowPosGetter(ObjectHandle o, int32_t index) {
    if (!o) return 0;
    auto* w = reinterpret_cast<WindowObject*>(o);
    if (w->hwnd) {
        RECT r;
        GetClientRect(w->hwnd, &r);
        POINT origin{0, 0};
        ClientToScreen(w->hwnd, &origin);
        Rect16 now{int16_t(origin.y), int16_t(origin.x), int16_t(origin.y + r.bottom), int16_t(origin.x + r.right)};
        return RectCoordinate(now, index);
    }
    return RectCoordinate(w->rect, index);
}

// The native window is moved only when SetRectCoordinate reports that the stored rectangle
// changed.
void windowPosSetter(ObjectHandle o, int32_t index, int32_t value) {
    if (!o) return;
    auto* w = reinterpret_cast<WindowObject*>(o);
    if (SetRectCoordinate(&w->rect, index, value)) MoveNative(w);
}

// Returns the title locked; the caller owns that reference.
StringHandle windowTitleGetter(ObjectHandle o, int32_t) {
    if (!o) return nullptr;
    StringHandle t = reinterpret_cast<WindowObject*>(o)->title;
    RuntimeLockString(t);
    return t;
}

// The stored title is replaced first, so a window created later also picks it up.
void windowTitleSetter(ObjectHandle o, int32_t, StringHandle title) {
    if (!o) return;
    auto* w = reinterpret_cast<WindowObject*>(o);
    StoreString(&w->title, title);
    if (w->hwnd) SetWindowTextA(w->hwnd, vx::StringToText(title).c_str());
}

// Maps FullScreen onto maximizing and restoring the native window.
void windowFullScreenSetter(ObjectHandle o, int32_t, int32_t value) {
    if (!o) return;
    auto* w = reinterpret_cast<WindowObject*>(o);
    w->fullScreen = value ? 1 : 0;
    if (w->hwnd) ShowWindow(w->hwnd, w->fullScreen ? SW_MAXIMIZE : SW_RESTORE);
}

// The invalidation repaints the client, so PaintWindow draws the new picture.
void windowBackdropSetter(ObjectHandle o, int32_t, ObjectHandle picture) {
    if (!o) return;
    auto* w = reinterpret_cast<WindowObject*>(o);
    StoreObject(&w->backdrop, picture);
    if (w->hwnd) InvalidateRect(w->hwnd, nullptr, TRUE);
}

void windowBalloonHelpSetter(ObjectHandle o, int32_t, StringHandle text) {
    if (o) StoreString(&reinterpret_cast<WindowObject*>(o)->balloonHelp, text);
}

// Stores the cursor, then shows it at once when the pointer is over the window or any of its child
// panes. Otherwise the next WM_SETCURSOR picks it up.
void formMouseCursorSetter(ObjectHandle o, int32_t, ObjectHandle cursor) {
    if (!o) return;
    auto* w = reinterpret_cast<WindowObject*>(o);
    StoreObject(&w->mouseCursor, cursor);
    if (!w->hwnd) return;
    POINT p;
    // Show the new cursor at once when the mouse is over the window.
    if (GetCursorPos(&p) && WindowFromPoint(p) &&
        (WindowFromPoint(p) == w->hwnd || IsChild(w->hwnd, WindowFromPoint(p))))
        SetCursor(CursorOf(cursor) ? CursorOf(cursor) : LoadCursorA(nullptr, IDC_ARROW));
}

// Counts entries of the control map, so each element of a control array counts separately; null
// objects and windows without a map read 0.
int32_t windowControlCountGetter(ObjectHandle o, int32_t) {
    auto* w = reinterpret_cast<WindowObject*>(o);
    return w && w->controls ? StringMapCount(w->controls) : 0;
}

// Builds a window from its description in a fixed order. The properties are applied, then the
// style and placement are resolved, then the native window is created. After that come the
// controls, then their panes, then the window is shown. The controls' Open events run before the
// window's. On any failure before the native window exists, the object is released, the slot is
// cleared and null is returned.
ObjectHandle RuntimeCreateWindow(const uint8_t* description, ObjectHandle* instanceSlot) {
    // The description and the stream its length word announces must lie in
    // the data block; the stream is read whole before anything is built.
    vx::RelocatedData data;
    data.bytes = vx::g_image.data;
    data.size = vx::g_image.dataSize;
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    vx::ui::WindowStream stream;
    if (!vx::ui::WindowDescriptionStream(data, description, &bytes, &length) ||
        !vx::ui::ParseWindowStream(bytes, length, &stream))
        return nullptr;
    ObjectHandle object = RuntimeNewObject(stream.classIndex);
    if (!IsA(object, Classes().window)) {
        RuntimeUnlockObject(object);
        return nullptr;
    }
    auto* w = reinterpret_cast<WindowObject*>(object);
    // Filled before any event runs, so Open handlers can already reach the window through its
    // instance.
    if (instanceSlot) *instanceSlot = object;

    bool fullScreen = false;
    for (const auto& [name, value] : stream.properties) {
        bool converted = false;
        ApplyProperty(object, name, value, &converted);
        // Keeps the converted value of the last FullScreen pair; it is applied only after the Open
        // events.
        if (vx::FoldEqual(name.data(), int32_t(name.size()), "FullScreen", 10)) fullScreen = converted;
    }

    FrameStyle frame = FrameStyleFor(w->frame);
    // An unknown frame falls back to the document style.
    w->styleCode = frame.known ? frame.styleCode : kStyleDocument;
    // A Placement of 0 takes the frame's default placement.
    int32_t placement = w->placement ? w->placement : frame.defaultPlacement;
    PlaceRect(&w->rect, placement, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    w->saved1 = w->rect;
    w->saved2 = w->rect;

    w->controls = vx::StringMapCreate();
    w->controlNames = vx::StringMapCreate();
    if (CreateNativeWindow(w)) {
        BuildControls(w, stream.controls);
        for (const vx::StringMapEntry* e = vx::StringMapFirst(w->controls); e; e = e->orderNext) {
            ControlObject* c = ControlAt(e);
            CreateControlPane(c);
        }
        // Forces the first paint to use the back colour set by the description.
        if (w->hasBackColor) InvalidateRect(w->hwnd, nullptr, TRUE);
        ShowNative(w);
        for (const vx::StringMapEntry* e = vx::StringMapFirst(w->controls); e; e = e->orderNext)
            RaiseSimple(&ControlAt(e)->header, "Open");
        RaiseSimple(object, "Open");
        if (w->hwnd) {
            // Makes focus cues visible from the start.
            SendMessageA(w->hwnd, WM_CHANGEUISTATE, kClearHideFocus, 0);
            if (w->visible) InvalidateRect(w->hwnd, nullptr, TRUE);
        }
    }
    if (fullScreen) windowFullScreenSetter(object, 0, 1);
    // A window closed during an Open handler has no hwnd but is still returned, because its object
    // is valid.
    if (w->hwnd || w->closed) return object;
    if (instanceSlot) *instanceSlot = nullptr;
    RuntimeUnlockObject(object);
    return nullptr;
}

// Looks up the exact key and returns a borrowed pointer without a lock. An array element is stored
// as "name$index", so the plain name does not find it.
ObjectHandle RuntimeControlFetch(ObjectHandle window, StringHandle name) {
    auto* w = reinterpret_cast<WindowObject*>(window);
    if (!w || !w->controls) return nullptr;
    const vx::StringMapEntry* e = vx::StringMapFindBytes(w->controls, vx::StringBytes(name), vx::StringLength(name));
    return e ? reinterpret_cast<ObjectHandle>(e->value) : nullptr;
}

// Builds the "name$index" key that RegisterControl uses and returns the control locked. The
// no-index value is rejected because no array key is built from it.
ObjectHandle RuntimeControlArrayItemReference(ObjectHandle window, StringHandle name, int32_t index) {
    auto* w = reinterpret_cast<WindowObject*>(window);
    if (!w || !w->controls || index == vx::records::kNoControlIndex) return nullptr;
    const std::string key = vx::StringToText(name) + "$" + std::to_string(index);
    const vx::StringMapEntry* e = vx::StringMapFindBytes(w->controls, key.data(), int32_t(key.size()));
    return e ? RuntimeLockObject(reinterpret_cast<ObjectHandle>(e->value)) : nullptr;
}

// Reads 0 for a null object and for a window without a native window.
int32_t windowHWNDGetter(ObjectHandle window, int32_t) {
    auto* w = reinterpret_cast<WindowObject*>(window);
    return w && w->hwnd ? int32_t(reinterpret_cast<intptr_t>(w->hwnd)) : 0;
}

// The same lookup as RuntimeControlFetch, returned with a lock that the caller owns.
ObjectHandle RuntimeControlReference(ObjectHandle window, StringHandle name) {
    return RuntimeLockObject(RuntimeControlFetch(window, name));
}

}  // extern "C"
