// Mouse events of windows and canvases. A press raises MouseDown on the
// canvas under the mouse, in canvas coordinates, or on the window, in
// window coordinates; a handler that returns True captures the mouse, so
// that moves raise MouseDrag and the release of that button raises MouseUp
// on the same object, wherever the mouse is. A press whose handler returns
// False (or that has no handler) gets neither. Moves without a captured
// press raise the window's MouseMove; the first one after the mouse came
// over the window's client area (panes included) raises MouseEnter, and
// leaving that area raises MouseExit.
#include <windowsx.h>

#include <unordered_map>

#include "runtime/ui/win32/uiinternal.h"

namespace vx::ui {
namespace {

// The press being dragged: one at a time, since the mouse has one capture.
struct Drag {
    ObjectHandle target;  // holds a reference until the release
    HWND hwnd;
    UINT upMessage;
};
Drag g_drag = {nullptr, nullptr, 0};

using PointEvent = void (*)(ObjectHandle, int32_t, int32_t);
using PointQuery = uint8_t (*)(ObjectHandle, int32_t, int32_t);

// Event calls hold nothing that needs unwinding: a language exception raised
// in a handler passes through these frames.
void RaisePoint(ObjectHandle target, const char* event, int32_t x, int32_t y) {
    if (auto routine = reinterpret_cast<PointEvent>(EventHandler(target, event))) routine(target, x, y);
}

void RaiseSimple(ObjectHandle target, const char* event) {
    if (auto routine = reinterpret_cast<void (*)(ObjectHandle)>(EventHandler(target, event))) routine(target);
}

// The window's client area or the pane under the mouse, null when the mouse
// is elsewhere.
HWND UnderMouse(HWND window) {
    POINT p;
    if (!GetCursorPos(&p)) return nullptr;
    HWND under = WindowFromPoint(p);
    return under && (under == window || IsChild(window, under)) ? under : nullptr;
}

// Asks for WM_MOUSELEAVE from the native window under the mouse: panes
// forward theirs to the window. When the mouse is already elsewhere the
// message comes at once.
void TrackLeave(HWND window) {
    HWND under = UnderMouse(window);
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = under ? under : window;
    TrackMouseEvent(&track);
}

// A leave notice is only a hint: under load the system's cursor position
// can lag behind the pointer, both ways. A notice arms a timer on the window
// that reads where the pointer is; MouseExit is raised once two readings in
// a row find it outside the window, and the timer stops with it, or after
// the pointer has read inside for a few seconds. So a leave noticed while
// the position still read inside is not lost, and one stale reading outside
// raises no exit and enter pair.
constexpr UINT_PTR kLeaveCheckTimer = 0x5658;
constexpr UINT kLeaveCheckMs = 150;
constexpr int kOutsideReadings = 2;
constexpr int kInsideReadings = 20;

struct Readings {
    int outside = 0, inside = 0;
};
std::unordered_map<HWND, Readings> g_outsideReadings;

void StopLeaveChecks(HWND hwnd) {
    KillTimer(hwnd, kLeaveCheckTimer);
    g_outsideReadings.erase(hwnd);
}

// Forgets the drag; its reference goes to the caller.
ObjectHandle TakeDrag() {
    ObjectHandle target = g_drag.target;
    g_drag = {nullptr, nullptr, 0};
    return target;
}

}  // namespace

void HandleMouseMessage(HWND hwnd, ObjectHandle target, UINT message, LPARAM lParam) {
    int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: {
            // A drag whose window lost the capture without a release (closed, or
            // taken by another window) is over.
            if (g_drag.target && GetCapture() != g_drag.hwnd) RuntimeUnlockObject(TakeDrag());
            if (g_drag.target) return;
            auto routine = reinterpret_cast<PointQuery>(EventHandler(target, "MouseDown"));
            if (!routine || !routine(target, x, y)) return;
            g_drag = {RuntimeLockObject(target), hwnd,
                      message == WM_LBUTTONDOWN ? UINT(WM_LBUTTONUP) : UINT(WM_RBUTTONUP)};
            SetCapture(hwnd);
            return;
        }
        case WM_MOUSEMOVE:
            if (g_drag.target == target && g_drag.hwnd == hwnd)
                RaisePoint(target, "MouseDrag", x, y);
            else if (!g_drag.target && IsA(target, Classes().window)) {
                auto* w = reinterpret_cast<WindowObject*>(target);
                TrackLeave(hwnd);
                if (!w->mouseInside) {
                    w->mouseInside = 1;
                    RaiseSimple(target, "MouseEnter");
                }
                RaisePoint(target, "MouseMove", x, y);
            }
            return;
        case WM_MOUSELEAVE: {
            if (!IsA(target, Classes().window)) return;
            auto* w = reinterpret_cast<WindowObject*>(target);
            if (!w->mouseInside) return;
            // Passing between the client area and a pane is no exit: the
            // pane's own leave is asked for.
            if (UnderMouse(hwnd)) TrackLeave(hwnd);
            g_outsideReadings[hwnd] = Readings();
            SetTimer(hwnd, kLeaveCheckTimer, kLeaveCheckMs, nullptr);
            return;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            if (g_drag.target == target && g_drag.hwnd == hwnd && g_drag.upMessage == message) {
                // The drag's reference keeps the object through MouseUp even when
                // its window closed meanwhile; a language exception raised in
                // MouseUp leaves that one reference unreleased.
                ObjectHandle held = TakeDrag();
                ReleaseCapture();
                RaisePoint(held, "MouseUp", x, y);
                RuntimeUnlockObject(held);
            }
            return;
        case WM_CAPTURECHANGED:
            if (g_drag.hwnd == hwnd && reinterpret_cast<HWND>(lParam) != hwnd) RuntimeUnlockObject(TakeDrag());
            return;
        default:
            return;
    }
}

bool HandleMouseTimer(HWND hwnd, ObjectHandle target, WPARAM id) {
    if (id != kLeaveCheckTimer) return false;
    auto* w = reinterpret_cast<WindowObject*>(target);
    Readings& r = g_outsideReadings[hwnd];
    if (!IsA(target, Classes().window) || !w->mouseInside) {
        StopLeaveChecks(hwnd);
    } else if (UnderMouse(hwnd)) {
        r.outside = 0;
        if (++r.inside >= kInsideReadings) StopLeaveChecks(hwnd);
    } else if (++r.outside >= kOutsideReadings) {
        StopLeaveChecks(hwnd);
        w->mouseInside = 0;
        RaiseSimple(target, "MouseExit");
    }
    return true;
}

bool IsMouseMessage(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MOUSEMOVE:
        case WM_MOUSELEAVE:
        case WM_CAPTURECHANGED:
            return true;
        default:
            return false;
    }
}

}  // namespace vx::ui
