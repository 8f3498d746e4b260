#include "runtime/plugins/win32/controlhost.h"

#include <windows.h>
#include <windowsx.h>

#include <unordered_map>

#include "runtime/core/win32/eventloop.h"
#include "runtime/plugins/pluginhost.h"
#include "runtime/ui/win32/foreignpanes.h"
#include "runtime/ui/win32/uientries.h"

namespace vx::plugins {
namespace {

// What a hosted pane remembers between messages.
struct Hosted {
    const PluginControlDefinition* definition = nullptr;
    ObjectHandle instance = nullptr;
    WNDPROC paneProcedure = nullptr;  // the class's own procedure
    bool pressed = false;             // the control took the mouse
    bool inside = false;              // the pointer is over the pane
    PeriodicTask idle = {};           // only when the control has an idle entry
};

// The hosted panes (UI thread only). Looked up for every message a pane
// gets: a window property would cost a trip to the window server each time,
// and a paint takes three messages per pane. Never destroyed, so that a pane
// closing during the process's exit still finds its entry.
std::unordered_map<HWND, Hosted*>& HostedPanes() {
    static auto* panes = new std::unordered_map<HWND, Hosted*>();
    return *panes;
}

Hosted* HostedOf(HWND hwnd) {
    auto it = HostedPanes().find(hwnd);
    return it == HostedPanes().end() ? nullptr : it->second;
}

const PluginControlDefinition* DefinitionFor(const ClassObject* cls) {
    for (; cls; cls = cls->superclass)
        if (const PluginControlDefinition* d = ControlDefinitionOf(cls)) return d;
    return nullptr;
}

void* Entry(const Hosted* h, int entry) { return h->definition->behaviour ? h->definition->behaviour[entry] : nullptr; }

void Call(const Hosted* h, int entry) {
    if (auto routine = reinterpret_cast<void (*)(ObjectHandle)>(Entry(h, entry))) routine(h->instance);
}

void CallAt(const Hosted* h, int entry, LPARAM at) {
    if (auto routine = reinterpret_cast<void (*)(ObjectHandle, int32_t, int32_t)>(Entry(h, entry)))
        routine(h->instance, GET_X_LPARAM(at), GET_Y_LPARAM(at));
}

uint8_t Ask(const Hosted* h, int entry, LPARAM at) {
    auto routine = reinterpret_cast<uint8_t (*)(ObjectHandle, int32_t, int32_t)>(Entry(h, entry));
    return routine ? routine(h->instance, GET_X_LPARAM(at), GET_Y_LPARAM(at)) : 0;
}

// Which area the control covers: its whole rectangle, unless its request
// entry says it does not take the pointer now.
LRESULT HitTest(const Hosted* h) {
    if (!(h->definition->flags & kControlWholeRect) && Entry(h, kBehaviourRequest) &&
        !reinterpret_cast<uint8_t (*)(ObjectHandle)>(Entry(h, kBehaviourRequest))(h->instance))
        return HTTRANSPARENT;
    return HTCLIENT;
}

// The topmost other pane of the same window that takes the pointer at
// `screen`, or null.
HWND OtherPaneAt(HWND pane, POINT screen) {
    for (HWND w = GetWindow(GetParent(pane), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        RECT r;
        if (w == pane || !IsWindowVisible(w) || !GetPropA(w, ui::kInstanceProp) || !GetWindowRect(w, &r) ||
            !PtInRect(&r, screen))
            continue;
        LRESULT hit = SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        if (hit != HTTRANSPARENT && hit != HTNOWHERE) return w;
    }
    return nullptr;
}

int32_t Modifiers() {
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
           (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

void Paint(HWND hwnd, Hosted* h) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    auto* c = reinterpret_cast<ui::ControlObject*>(h->instance);
    auto routine = reinterpret_cast<void (*)(ObjectHandle, ObjectHandle)>(Entry(h, kBehaviourPaint));
    if (routine && c->visible) {
        ObjectHandle g = ui::NewPaneGraphics(c, hwnd, dc, false);
        routine(h->instance, g);
        ui::EndPaintGraphics(g);
        RuntimeUnlockObject(g);
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK HostedProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Hosted* h = HostedOf(hwnd);
    if (!h) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_PAINT:
            Paint(hwnd, h);
            return 0;
        case WM_LBUTTONDOWN: {
            auto* c = reinterpret_cast<ui::ControlObject*>(h->instance);
            // Flag 0x2: a press this control takes the point of notes whether
            // another pane of the window takes it too, and one the control
            // declines goes on to that pane.
            POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(hwnd, &screen);
            HWND other = (h->definition->flags & kControlMarkOverlap) && HitTest(h) == HTCLIENT
                             ? OtherPaneAt(hwnd, screen)
                             : nullptr;
            if ((h->definition->flags & kControlTakesFocus) && c->visible && c->enabled) SetFocus(hwnd);
            h->pressed = Ask(h, kBehaviourMouseDown, lParam) != 0;
            if (h->pressed) {
                SetCapture(hwnd);
            } else if (other && IsWindow(other)) {
                POINT at = screen;
                ScreenToClient(other, &at);
                SendMessageA(other, WM_LBUTTONDOWN, wParam, MAKELPARAM(at.x, at.y));
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (h->pressed) {
                CallAt(h, kBehaviourMouseDrag, lParam);
                return 0;
            }
            if (!h->inside) {
                h->inside = true;
                TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, hwnd, 0};
                TrackMouseEvent(&track);
                Call(h, kBehaviourMouseEnter);
            }
            CallAt(h, kBehaviourMouseMove, lParam);
            return 0;
        case WM_MOUSELEAVE:
            h->inside = false;
            Call(h, kBehaviourMouseExit);
            return 0;
        case WM_LBUTTONUP:
            if (h->pressed) {
                h->pressed = false;
                ReleaseCapture();
                CallAt(h, kBehaviourMouseUp, lParam);
            }
            return 0;
        case ui::kPaneActivateMessage:
            // The control's keyboard shortcut: a press and a release at its
            // corner, with the shortcut's keys still down.
            if (Ask(h, kBehaviourMouseDown, 0)) CallAt(h, kBehaviourMouseUp, 0);
            return 1;
        case WM_CAPTURECHANGED:
            h->pressed = false;
            return 0;
        case WM_SETFOCUS:
            Call(h, kBehaviourGotFocus);
            return 0;
        case WM_KILLFOCUS:
            Call(h, kBehaviourLostFocus);
            return 0;
        case WM_CHAR: {
            auto routine =
                reinterpret_cast<uint8_t (*)(ObjectHandle, int32_t, int32_t, int32_t)>(Entry(h, kBehaviourKeyDown));
            if (routine && routine(h->instance, int32_t(wParam & 0xFF), int32_t((lParam >> 16) & 0xFF), Modifiers()))
                return 0;
            break;
        }
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_WANTARROWS;
        case WM_SETCURSOR:
            if (h->definition->flags & kControlOwnCursor) return TRUE;
            break;
        case WM_NCHITTEST:
            return HitTest(h);
        case WM_DESTROY: {
            if (h->idle.run) RemovePeriodicTask(&h->idle);
            Call(h, kBehaviourPaneClose);
            WNDPROC pane = h->paneProcedure;
            HostedPanes().erase(hwnd);
            delete h;
            return CallWindowProcA(pane, hwnd, message, wParam, lParam);
        }
        default:
            break;
    }
    return CallWindowProcA(h->paneProcedure, hwnd, message, wParam, lParam);
}

// Makes the pane of a plug-in control: a "VX_Pane" window the user
// interface moves, shows and destroys with the control, its messages taken
// here first; a control with an idle entry gets an idle task for its pane.
void HostPane(ui::ControlObject* c, ui::WindowObject* w) {
    const PluginControlDefinition* d = DefinitionFor(c->header.cls);
    if (!d || (d->flags & kControlNoPane)) return;
    HWND pane = ui::CreateForeignPane(c, w);
    if (!pane) return;
    auto* h = new Hosted;
    h->definition = d;
    h->instance = &c->header;
    HostedPanes()[pane] = h;
    h->paneProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HostedProcedure)));
    Call(h, kBehaviourPaneOpen);
    if (Entry(h, kBehaviourIdle)) {
        h->idle.run = [](void* hosted) { Call(static_cast<Hosted*>(hosted), kBehaviourIdle); };
        h->idle.context = h;
        AddPeriodicTask(&h->idle);
    }
    InvalidateRect(pane, nullptr, TRUE);
}

}  // namespace

ClassObject* ControlBaseClass() { return FindBuiltinClass("RectControl"); }

void InitControl(ObjectHandle control, const PluginControlDefinition* d) {
    // A control placed without a size gets the definition's default size.
    auto* c = reinterpret_cast<ui::ControlObject*>(control);
    if (c->rect.right != c->rect.left || c->rect.bottom != c->rect.top) return;
    auto clamp = [](int32_t v) { return int16_t(v < 0 ? 0 : (v > 0x7FFF ? 0x7FFF : v)); };
    c->rect.right = int16_t(c->rect.left + clamp(d->defaultWidth));
    c->rect.bottom = int16_t(c->rect.top + clamp(d->defaultHeight));
}

void PrepareControlClass(ClassObject*, const PluginControlDefinition*) { ui::SetForeignPaneHost(HostPane); }

void InvalidateControl(ObjectHandle control) { RuntimeControlRefresh(control); }

}  // namespace vx::plugins

extern "C" void PluginGetControlBounds(ObjectHandle control, PluginControlBounds* bounds) {
    if (!bounds) return;
    *bounds = PluginControlBounds{};
    if (!control) return;
    const vx::ui::Rect16& r = reinterpret_cast<const vx::ui::ControlObject*>(control)->rect;
    *bounds = PluginControlBounds{r.top, r.left, r.bottom, r.right};
}
