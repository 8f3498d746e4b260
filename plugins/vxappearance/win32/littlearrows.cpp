// LittleArrows: an up/down spinner of 13 x 23 pixels at the control's
// corner whose pressed button fires Up or Down at once and again while
// held, drawn classic or with the "Spin" visual style.
#include "plugins/vxappearance/smallcontrols.h"
#include "plugins/vxappearance/win32/gdi.h"
#include "plugins/vxappearance/win32/plugin.h"
#include "plugins/vxappearance/win32/visualstyles.h"

namespace vxappearance {
namespace {

using namespace vx::appearance;

// pressedPart is the button held since MouseDown, or kNoArrow. drawnPart is the part last drawn
// pressed, so drags redraw only on change. clock keeps the press time. hotPart is the button under
// the pointer, used only when themed.
struct ArrowsData {
    int32_t pressedPart;
    int32_t drawnPart;
    RepeatClock clock;  // the press time
    int32_t hotPart;
};

PluginControlDefinition g_definition;
// When handle() is null, DrawPart falls back to classic drawing and the pointer routines do
// nothing.
ThemeSlot g_spin(L"Spin");
PluginEventRecord g_events[] = {{"Up", 0}, {"Down", 0}};
// The last repeat of each button, process-wide.
uint32_t g_lastRepeat[3];

ArrowsData* Data(ObjectHandle self) {
    return reinterpret_cast<ArrowsData*>(reinterpret_cast<char*>(self) + g_definition.dataOffset);
}

// The face is filled first, then a light top-left edge and a dark bottom-right edge. Disabled
// flattens both edges to the face colour. Pressed uses shadow top-left and face bottom-right, and
// shifts the arrow one pixel down and right. x0 and y0 are the control's corner, so the up arrow
// spans y0+4 to y0+7 and the down arrow y0+15 to y0+18.
void DrawClassicButton(HDC dc, bool enabled, bool pressed, const RECT& fill, bool up, int32_t x0, int32_t y0) {
    FillRect(dc, &fill, GetSysColorBrush(COLOR_BTNFACE));
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    if (!enabled)
        light = dark = GetSysColor(COLOR_BTNFACE);
    else if (pressed)
        light = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_BTNFACE);
    const RECT e = Inset(fill, 1);
    Lines(dc, light, {{e.left, e.bottom - 1}, {e.left, e.top}, {e.right, e.top}});
    Lines(dc, dark, {{e.left, e.bottom - 1}, {e.right - 1, e.bottom - 1}, {e.right - 1, e.top - 1}});
    const int32_t shift = pressed ? 1 : 0;
    HBRUSH arrow = static_cast<HBRUSH>(GetStockObject(enabled ? BLACK_BRUSH : LTGRAY_BRUSH));
    const int32_t x = x0 + shift, y = y0 + shift;
    if (up)
        FillShape(dc, arrow, {{x + 3, y + 7}, {x + 6, y + 4}, {x + 9, y + 7}});
    else
        FillShape(dc, arrow, {{x + 3, y + 15}, {x + 6, y + 18}, {x + 9, y + 15}});
}

// Draws with `part` pressed and records it as the part drawn.
void DrawPart(ObjectHandle self, ObjectHandle given, int32_t part) {
    ArrowsData* d = Data(self);
    // drawnPart is recorded before the context check, so it changes even when nothing is drawn.
    d->drawnPart = part;
    DrawingGraphics graphics(self, given);
    HDC dc = static_cast<HDC>(graphics.dc());
    if (!dc) return;
    const RECT r = BoundsOf(self);
    const int32_t x0 = r.left, y0 = r.top;
    const bool enabled = controlEnabledGetter(self, 0) != 0;
    // Themed: when disabled, both buttons are drawn. When a part is pressed, only that button is
    // drawn. Otherwise both are drawn, each in a different state depending on whether it is
    // hotPart.
    if (HANDLE theme = g_spin.handle()) {
        // The up button covers rows 0 to 10 and the down button rows 12 to 22, leaving row 11
        // between them.
        const RECT up = {x0, y0, x0 + 13, y0 + 11}, down = {x0, y0 + 12, x0 + 13, y0 + 23};
        if (!enabled) {
            DrawThemeBackground(theme, dc, 1, 4, &up, nullptr);
            DrawThemeBackground(theme, dc, 2, 4, &down, nullptr);
        } else if (part == kUpArrow) {
            DrawThemeBackground(theme, dc, 1, 3, &up, nullptr);
        } else if (part == kDownArrow) {
            DrawThemeBackground(theme, dc, 2, 3, &down, nullptr);
        } else {
            DrawThemeBackground(theme, dc, 1, d->hotPart == kUpArrow ? 2 : 1, &up, nullptr);
            DrawThemeBackground(theme, dc, 2, d->hotPart == kDownArrow ? 2 : 1, &down, nullptr);
        }
        return;
    }
    // Classic: a 13 by 23 frame, a black divider on row 11, and the two buttons filling the inside
    // above and below it.
    const RECT frame = {x0, y0, x0 + 13, y0 + 23};
    FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(enabled ? BLACK_BRUSH : DKGRAY_BRUSH)));
    Lines(dc, RGB(0, 0, 0), {{x0, y0 + 11}, {x0 + 12, y0 + 11}});
    DrawClassicButton(dc, enabled, part == kUpArrow, {x0 + 1, y0 + 1, x0 + 12, y0 + 11}, true, x0, y0);
    DrawClassicButton(dc, enabled, part == kDownArrow, {x0 + 1, y0 + 12, x0 + 12, y0 + 22}, false, x0, y0);
}

void Draw(ObjectHandle self, ObjectHandle given) { DrawPart(self, given, Data(self)->pressedPart); }

// Up fires event 0, and any other part fires Down.
void Fire(ObjectHandle self, int32_t part) {
    if (auto handler = EventHandler<void (*)(ObjectHandle)>(self, g_events[part == kUpArrow ? 0 : 1])) handler(self);
}

// Disabled, or outside both buttons, answers 0. Otherwise the press time is recorded, the event
// fires once immediately, and the pressed button is drawn.
uint8_t MouseDown(ObjectHandle self, int32_t x, int32_t y) {
    if (!controlEnabledGetter(self, 0)) return 0;
    const ArrowPart part = LittleArrowsPart(x, y);
    if (part == kNoArrow) return 0;
    KeepAlive alive(self);
    ArrowsData* d = Data(self);
    d->clock.Press(GetTickCount());
    d->pressedPart = part;
    Fire(self, part);
    DrawPart(self, nullptr, d->pressedPart);
    return 1;
}

void MouseDrag(ObjectHandle self, int32_t x, int32_t y) {
    ArrowsData* d = Data(self);
    // While the pointer is on the held button, it is redrawn pressed if needed and fires again
    // whenever the clock allows. Off it, the button is drawn raised once, but pressedPart is kept
    // so returning resumes the press.
    if (d->pressedPart != kNoArrow && LittleArrowsPart(x, y) == d->pressedPart) {
        if (d->drawnPart != d->pressedPart) DrawPart(self, nullptr, d->pressedPart);
        // The last-repeat value is indexed by part and shared by every LittleArrows control.
        if (d->clock.Repeat(GetTickCount(), g_lastRepeat[d->pressedPart])) {
            KeepAlive alive(self);
            Fire(self, d->pressedPart);
        }
    } else if (d->drawnPart != kNoArrow) {
        DrawPart(self, nullptr, kNoArrow);
    }
}

// A release anywhere ends the press and redraws both buttons raised, without firing an event.
void MouseUp(ObjectHandle self, int32_t, int32_t) {
    Data(self)->pressedPart = kNoArrow;
    DrawPart(self, nullptr, kNoArrow);
}

// Each move updates the hot part and invalidates, but only when a theme is open.
void PointerMoved(ObjectHandle self, int32_t x, int32_t y) {
    if (!g_spin.handle()) return;
    Data(self)->hotPart = LittleArrowsPart(x, y);
    VEXAInvalidateControl(self);
}

void PointerLeft(ObjectHandle self) {
    if (!g_spin.handle()) return;
    Data(self)->hotPart = kNoArrow;
    VEXAInvalidateControl(self);
}

// Data is zeroed, and each control takes the Spin theme slot and gives it back in Destruct.
void Construct(ObjectHandle self) {
    *Data(self) = ArrowsData{};
    g_spin.Take();
}

void Destruct(ObjectHandle) { g_spin.Give(); }

void* g_behaviour[kBehaviourEntryCount];

}  // namespace

// Slots 17 and 18 receive pointer-left and pointer-moved, which drive the themed hot look.
void RegisterLittleArrows() {
    g_behaviour[0] = Routine(Construct);
    g_behaviour[1] = Routine(Destruct);
    g_behaviour[2] = Routine(Draw);
    g_behaviour[3] = Routine(MouseDown);
    g_behaviour[4] = Routine(MouseDrag);
    g_behaviour[5] = Routine(MouseUp);
    g_behaviour[10] = Routine(AnswerTrue);
    g_behaviour[12] = Routine(Draw);
    g_behaviour[17] = Routine(PointerLeft);
    g_behaviour[18] = Routine(PointerMoved);
    ControlRecord("LittleArrows", int32_t(sizeof(ArrowsData)), 0x10, 176, 13, 23, g_behaviour)
        .Events(g_events)
        .Register(g_definition);
}

}  // namespace vxappearance
