// Panes: the native child windows of controls ("VX_Pane" for runtime-drawn
// controls such as StaticText, "VX_CanvasPane" for canvases), their
// creation from a control, and their drawing. A pane's window text mirrors
// the caption it shows, so that other programs can read it.
#include <windowsx.h>

#include "runtime/core/win32/process.h"
#include "runtime/ui/win32/picture.h"
#include "runtime/ui/win32/uiinternal.h"

namespace vx::ui {

namespace {

// Set by SetForeignPaneHost and called by CreateControlPane for each control that is neither a
// canvas nor a StaticText; while it is null such controls get no pane.
ForeignPaneHost g_foreignPaneHost = nullptr;

// Reads the Pane pointer kept in the window's one extra slot; it is null for messages sent during
// CreateWindowExA, before the pointer is stored, and again once DestroyControlPane clears the
// slot.
Pane* PaneOf(HWND hwnd) { return reinterpret_cast<Pane*>(GetWindowLongPtrA(hwnd, 0)); }

// The runtime keeps colours as 0xRRGGBB and GDI as 0x00BBGGRR, so the bytes are swapped: 0x112233
// becomes RGB(0x11, 0x22, 0x33).
COLORREF ToColorRef(int32_t color) { return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF); }

// Draws the caption with a font made for this paint only; the colour, background mode and font it
// selects are put back afterwards, and the font is deleted once it is no longer selected.
void DrawStaticText(Pane* p, HDC dc) {
    if (!p->visible) return;
    RECT client;
    GetClientRect(p->hwnd, &client);
    HFONT font = CreatePortFont(dc, p->fontName, p->fontSize, p->style);
    HGDIOBJ oldFont = SelectObject(dc, font);
    int32_t color = p->enabled ? p->color : DisabledTextColor(p->color);
    COLORREF oldColor = SetTextColor(dc, ToColorRef(color));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    // Multi-line text is wrapped by DrawTextA at word breaks; an align value of 1 centres, 2 sets
    // right, and any other value sets left.
    if (p->control && reinterpret_cast<StaticTextObject*>(p->control)->multiLine) {
        UINT align = p->align == 1 ? DT_CENTER : (p->align == 2 ? DT_RIGHT : DT_LEFT);
        DrawTextA(dc, p->caption.c_str(), int(p->caption.size()), &client, DT_WORDBREAK | align);
    } else {
        // Otherwise each line of the caption is measured, placed horizontally by the alignment,
        // and centred vertically in the client area.
        std::vector<std::string> lines = SplitCaptionLines(p->caption.data(), int32_t(p->caption.size()));
        TEXTMETRICA tm;
        GetTextMetricsA(dc, &tm);
        int32_t n = int32_t(lines.size());
        for (int32_t i = 0; i < n; ++i) {
            const std::string& line = lines[i];
            RECT measure{0, 0, 0, 0};
            // DT_CALCRECT only measures the line into measure and draws nothing.
            DrawTextA(dc, line.c_str(), int(line.size()), &measure, DT_SINGLELINE | DT_CALCRECT);
            int32_t x = AlignedLineLeft(client.left, client.right, measure.right - measure.left, p->align);
            // Lines after the first stack below it, the block centred as a whole.
            int32_t shift = tm.tmHeight * (2 * i - (n - 1)) / 2;
            RECT r{x, client.top + shift, client.right, client.bottom + shift};
            // DT_VCENTER centres the line in the shifted rectangle, and DT_NOCLIP lets lines that
            // are pushed past the client edges still draw.
            DrawTextA(dc, line.c_str(), int(line.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
        }
    }
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColor);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

// Calls the canvas's Paint handler; holds nothing that needs unwinding.
void RaisePaint(ControlObject* c, HDC dc) {
    // The handler is looked up by name and called with the control and a Graphics for this paint;
    // the Graphics is ended and released after the call returns.
    auto routine = reinterpret_cast<void (*)(ObjectHandle, ObjectHandle)>(EventHandler(&c->header, "Paint"));
    if (!routine) return;
    ObjectHandle g = NewPaneGraphics(c, c->pane->hwnd, dc);
    routine(&c->header, g);
    EndPaintGraphics(g);
    RuntimeUnlockObject(g);
}

LRESULT CALLBACK PaneProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Pane* p = PaneOf(hwnd);
    // Messages that arrive before the pane pointer is stored, or after it is cleared, get default
    // handling.
    if (!p || !p->control) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_ERASEBKGND: {
            // Panes show the window's background under what they draw.
            RECT r;
            GetClientRect(hwnd, &r);
            FillWindowBackground(reinterpret_cast<HDC>(wParam), r, WindowOf(p->control));
            // Returning nonzero tells the system the background is erased.
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (IsA(&p->control->header, Classes().canvas)) {
                // Canvas text is placed by its baseline, as the Paint handler's coordinates
                // expect.
                SetTextAlign(dc, TA_BASELINE | TA_LEFT);
                ObjectHandle backdrop = reinterpret_cast<CanvasObject*>(p->control)->backdrop;
                if (p->visible && backdrop) {
                    RECT client;
                    GetClientRect(hwnd, &client);
                    // The backdrop goes down before the Paint handler runs, so the handler draws
                    // over it.
                    DrawBackdrop(dc, backdrop, client.right, client.bottom);
                }
                if (p->visible) RaisePaint(p->control, dc);
            } else {
                DrawStaticText(p, dc);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        default:
            break;
    }
    if (IsMouseMessage(message)) {
        // A canvas takes its own presses and the drags they start, in canvas
        // coordinates; everything else reaches the window in its coordinates.
        bool canvas = IsA(&p->control->header, Classes().canvas);
        // A pane owns presses, and it owns moves only while it holds the capture; leave messages
        // and uncaptured moves go to the parent instead.
        bool own = message != WM_MOUSELEAVE && (message != WM_MOUSEMOVE || GetCapture() == hwnd);
        if (canvas && own) {
            HandleMouseMessage(hwnd, &p->control->header, message, lParam);
        } else if (message != WM_CAPTURECHANGED) {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // The point is converted from pane coordinates to the parent's coordinates before it
            // is forwarded.
            MapWindowPoints(hwnd, GetParent(hwnd), &pt, 1);
            SendMessageA(GetParent(hwnd), message, wParam, MAKELPARAM(pt.x, pt.y));
        }
        // Every mouse message stops here, so DefWindowProcA never sees one.
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

// Both classes share one procedure, and each keeps room for one pointer, the Pane. CS_HREDRAW and
// CS_VREDRAW repaint the whole pane on resize, because centred and right-aligned text moves when
// the size changes.
void RegisterPaneClasses(HINSTANCE instance) {
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = PaneProcedure;
    wc.cbWndExtra = sizeof(void*);
    wc.hInstance = instance;
    wc.lpszClassName = kPaneClass;
    RegisterClassA(&wc);
    wc.lpszClassName = kCanvasPaneClass;
    RegisterClassA(&wc);
}

void SetForeignPaneHost(ForeignPaneHost host) { g_foreignPaneHost = host; }

// Gives a control from the foreign host a plain pane at its rectangle. The Pane is linked to the
// control before the window exists, and the returned handle is null if the window cannot be made.
HWND CreateForeignPane(ControlObject* c, WindowObject* w) {
    auto* p = new Pane();
    p->control = c;
    p->visible = c->visible != 0;
    p->enabled = c->enabled != 0;
    c->pane = p;
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (p->visible ? WS_VISIBLE : 0) | (p->enabled ? 0 : WS_DISABLED);
    p->hwnd = CreateWindowExA(0, kPaneClass, "", style, c->rect.left, c->rect.top, c->rect.right - c->rect.left,
                              c->rect.bottom - c->rect.top, w->hwnd, nullptr, Process().instance, nullptr);
    if (!p->hwnd) return nullptr;
    SetWindowLongPtrA(p->hwnd, 0, reinterpret_cast<LONG_PTR>(p));
    SetPropA(p->hwnd, kInstanceProp, p);
    return p->hwnd;
}

ObjectHandle NewPaneGraphics(ControlObject* c, HWND pane, HDC dc, bool buffered) {
    // The control's top-left corner within its window is passed along with the pane's context.
    return NewGraphicsForDC(dc, pane, WindowOf(c), c->rect.left, c->rect.top, buffered);
}

void CreateControlPane(ControlObject* c) {
    WindowObject* w = WindowOf(c);
    bool canvas = IsA(&c->header, Classes().canvas);
    bool text = IsA(&c->header, Classes().staticText);
    // Nothing is done when the control already has a pane or its window has no native window yet,
    // so a second call never makes a duplicate.
    if (c->pane || !w || !w->hwnd) return;
    if (!canvas && !text) {
        if (g_foreignPaneHost) g_foreignPaneHost(c, w);
        return;
    }
    auto* p = new Pane();
    p->control = c;
    p->visible = c->visible != 0;
    p->enabled = c->enabled != 0;
    c->pane = p;
    DWORD exStyle = 0;
    if (text) {
        auto* s = reinterpret_cast<StaticTextObject*>(c);
        p->caption = StringToText(s->caption);
        p->fontName = StringToText(s->textFont);
        p->fontSize = s->textSize;
        p->style = s->style;
        p->align = s->textAlign;
        p->color = s->textColor;
    } else if (!EventHandler(&c->header, "Paint")) {
        // A canvas with no Paint handler is marked WS_EX_TRANSPARENT, which has the system paint
        // the siblings beneath it first.
        exStyle = WS_EX_TRANSPARENT;
    }
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (p->visible ? WS_VISIBLE : 0) | (p->enabled ? 0 : WS_DISABLED);
    // The window text is the caption, which stays empty for a canvas.
    p->hwnd = CreateWindowExA(exStyle, canvas ? kCanvasPaneClass : kPaneClass, p->caption.c_str(), style, c->rect.left,
                              c->rect.top, c->rect.right - c->rect.left, c->rect.bottom - c->rect.top, w->hwnd, nullptr,
                              Process().instance, nullptr);
    if (!p->hwnd) return;
    SetWindowLongPtrA(p->hwnd, 0, reinterpret_cast<LONG_PTR>(p));
    SetPropA(p->hwnd, kInstanceProp, p);
    if (text) {
        char mark = CaptionMnemonic(p->caption.data(), int32_t(p->caption.size()));
        // A caption mark such as the F in "&File" is registered as Alt plus that character.
        if (mark) RegisterPaneShortcut(p->hwnd, std::string(kAltPrefix) + mark);
    }
    // Invalidating with erase asks for the first background erase and paint.
    InvalidateRect(p->hwnd, nullptr, TRUE);
}

void DestroyControlPane(ControlObject* c) {
    Pane* p = c->pane;
    if (!p) return;
    // The control's link and the window's pointer are cleared before DestroyWindow, so the
    // messages sent while the window is destroyed reach DefWindowProcA and never see a Pane that
    // is about to be deleted.
    c->pane = nullptr;
    if (p->hwnd) {
        SetWindowLongPtrA(p->hwnd, 0, 0);
        RemovePropA(p->hwnd, kInstanceProp);
        DestroyWindow(p->hwnd);
    }
    delete p;
}

}  // namespace vx::ui
