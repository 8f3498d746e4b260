// Separator: an etched line, vertical when the control is at least as high
// as it is wide, else horizontal.
#include "plugins/vxappearance/smallcontrols.h"
#include "plugins/vxappearance/win32/gdi.h"
#include "plugins/vxappearance/win32/plugin.h"
#include "plugins/vxappearance/win32/visualstyles.h"

namespace vxappearance {
namespace {

using namespace vx::appearance;

// Filled by RegisterSeparator; nothing here reads its data, since the orientation comes from the
// bounds.
PluginControlDefinition g_definition;
// The separators' own "Toolbar" slot.
ThemeSlot g_toolbar(L"Toolbar");

void Draw(ObjectHandle self, ObjectHandle given) {
    DrawingGraphics graphics(self, given);
    HDC dc = static_cast<HDC>(graphics.dc());
    if (!dc) return;
    const RECT b = BoundsOf(self);
    const Rect r{b.left, b.top, b.right, b.bottom};
    // The themed path runs only while the slot holds an open handle; otherwise the classic lines
    // are drawn.
    if (HANDLE theme = g_toolbar.handle()) {
        const Rect t = SeparatorThemedRect(r);
        const RECT native = {t.left, t.top, t.right, t.bottom};
        // Part 5 is used for a vertical line and 6 for a horizontal one, always in state 1, inside
        // the rect SeparatorThemedRect derives.
        DrawThemeBackground(theme, dc, SeparatorVertical(r) ? 5 : 6, 1, &native, nullptr);
        return;
    }
    // Dark line first, then the light one beside it, giving the etched look.
    const SeparatorLines lines = SeparatorClassicLines(r);
    Lines(dc, GetSysColor(COLOR_BTNSHADOW), {lines.darkFrom, lines.darkTo});
    Lines(dc, GetSysColor(COLOR_BTNHIGHLIGHT), {lines.lightFrom, lines.lightTo});
}

// Each separator counts itself as a slot user, so the last one destroyed closes the shared handle.
void Construct(ObjectHandle) { g_toolbar.Take(); }
void Destruct(ObjectHandle) { g_toolbar.Give(); }

void* g_behaviour[kBehaviourEntryCount];

}  // namespace

void RegisterSeparator() {
    g_behaviour[0] = Routine(Construct);
    g_behaviour[1] = Routine(Destruct);
    g_behaviour[2] = Routine(Draw);
    g_behaviour[10] = Routine(AnswerTrue);
    // Unlike the other controls, entry 12 answers true here instead of drawing.
    g_behaviour[12] = Routine(AnswerTrue);
    // The control has no properties and no events.
    ControlRecord("Separator", 4, 0x10, 180, 64, 4, g_behaviour).Register(g_definition);
}

}  // namespace vxappearance
