// BevelButton: a push, toggle or sticky button with a caption, an optional
// icon, a bevel of 1 to 3 pixels, an optional pop-up menu and action
// notification receivers; drawn classic or with the "Toolbar" visual style.
#include <windows.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "plugins/vxappearance/buttonlayout.h"
#include "plugins/vxappearance/geometry.h"
#include "plugins/vxappearance/menurows.h"
#include "plugins/vxappearance/win32/gdi.h"
#include "plugins/vxappearance/win32/plugin.h"
#include "plugins/vxappearance/win32/visualstyles.h"

namespace vxappearance {
namespace {

using namespace vx::appearance;

// Only MouseUp reads this: toggle flips Value on each completed click, sticky sets it to 1 and
// nothing here clears it, push leaves it alone.
enum ButtonType : int32_t { kPush = 0, kToggle = 1, kSticky = 2 };
// Any value but kNoMenu makes a press run the pop-up menu, which opens at the bottom-left corner
// for kMenuBelow and at the top-right otherwise.
enum HasMenu : int32_t { kNoMenu = 0, kMenuBelow = 1, kMenuRight = 2 };

// The button's data, in the order of its properties' fields.
struct BevelData {
    StringHandle caption;
    int32_t hasMenu;
    int32_t iconAlign;
    int32_t captionAlign;
    int32_t captionPlacement;
    int32_t menuValue;  // a signed 16-bit number
    uint8_t value;
    // hot is set only while a theme is open; mouseDownHandled records that a MouseDown handler
    // answered true, so MouseUp fires MouseUp before deciding on Action.
    uint8_t pressed, hot, mouseDownHandled;
    // Allocated in Construct and deleted in Destruct; each row's text holds a lock released when
    // the row leaves.
    MenuRows* rows;
    StringHandle textFont;
    int32_t textSize;
    uint8_t bold, italic, underline;
    uint8_t acceleratorShown;  // the caption's accelerator reached the pane
    // Locked from icon by IconSetter and unlocked before it; its width and height size the drawn
    // icon.
    PictureDescription iconDescription;
    ObjectHandle icon;
    int32_t iconDX, iconDY;
    int32_t captionDelta;
    int32_t bevel;
    int32_t buttonType;
    std::vector<ObjectHandle>* receivers;  // locked, newest first
};

// Filled by Register; its dataOffset is where each instance's BevelData starts.
PluginControlDefinition g_definition;
// A null handle means no visual style: drawing and hover fall back to the classic look.
ThemeSlot g_toolbar(L"Toolbar");

BevelData* Data(ObjectHandle self) {
    // Valid only after RegisterBevelButton has filled g_definition.
    return reinterpret_cast<BevelData*>(reinterpret_cast<char*>(self) + g_definition.dataOffset);
}

constexpr int kSysFace = 15, kSysShadow = 16, kSysText = 18, kSysHighlight = 20;
constexpr COLORREF kPressedEdge = RGB(0x55, 0x55, 0x55);
// DrawTextA: single line, no clipping.
constexpr UINT kTextFlags = DT_SINGLELINE | DT_NOCLIP;

PluginEventRecord g_events[] = {
    {"MouseUp(X As Integer, Y As Integer) As Boolean", 0},
    {"MouseDown(X As Integer, Y As Integer) As Boolean", 0},
    {"Action", 0},
};
enum { kEventMouseUp, kEventMouseDown, kEventAction };

// Queues a redraw, unlike DrawNow, which paints before returning.
void Invalidate(ObjectHandle self) { VEXAInvalidateControl(self); }

// The rows' texts are locked strings the button owns.
void ReleaseRow(const MenuRow& row) { VEXAUnlockString(static_cast<StringHandle>(row.text)); }

void FireAction(ObjectHandle self) {
    if (auto action = EventHandler<void (*)(ObjectHandle)>(self, g_events[kEventAction])) action(self);
}

bool FirePoint(ObjectHandle self, int event, int32_t x, int32_t y) {
    auto handler = EventHandler<uint8_t (*)(ObjectHandle, int32_t, int32_t)>(self, g_events[event]);
    // No handler counts as false, so an unhandled MouseDown still ends in Action on MouseUp.
    return handler && handler(self, x, y);
}

// Every receiver registered when the walk starts is told once, newest first,
// even when one removes itself or another during the call.
void NotifyReceivers(ObjectHandle self) {
    // Copying lets a receiver edit the list mid-walk without disturbing the loop; the extra locks
    // keep a receiver removed during the walk alive until the end.
    std::vector<ObjectHandle> snapshot = *Data(self)->receivers;
    for (ObjectHandle r : snapshot) VEXALockObject(r);
    StringHandle interfaceName = MakeString("actionNotificationReceiver");
    StringHandle methodName = MakeString("PerformAction");
    for (ObjectHandle r : snapshot) {
        if (auto perform = reinterpret_cast<void (*)(ObjectHandle)>(GetInterfaceRoutine(r, interfaceName, methodName)))
            perform(r);
    }
    VEXAUnlockString(interfaceName);
    VEXAUnlockString(methodName);
    for (ObjectHandle r : snapshot) VEXAUnlockObject(r);
}

// ---- drawing ----

struct Bounds {
    RECT r;
    int32_t width() const { return r.right - r.left; }
    int32_t height() const { return r.bottom - r.top; }
};

Bounds ControlBounds(ObjectHandle self) { return {BoundsOf(self)}; }

// The "SysTabControl32" ancestor of the control's pane, if any.
HWND TabControlAncestor(HWND pane) {
    // The walk starts at the pane's parent, so the pane itself never matches; a null pane finds
    // none.
    for (HWND w = pane ? GetParent(pane) : nullptr; w; w = GetParent(w)) {
        char name[32] = {};
        GetClassNameA(w, name, sizeof name);
        if (lstrcmpiA(name, "SysTabControl32") == 0) return w;
    }
    return nullptr;
}

void DrawThemedFace(ObjectHandle self, BevelData* d, HDC dc, const Bounds& b, const RECT& inner) {
    // State by priority: pressed, then Value (split by hot), then hot, then resting.
    int state;
    if (d->pressed)
        state = 3;
    else if (d->value)
        state = d->hot ? 6 : 5;
    else if (d->hot)
        state = 2;
    else {
        // Only the resting state paints the parent's background behind the face.
        HWND pane = static_cast<HWND>(VEXAGetControlHandle(self));
        if (HWND tab = TabControlAncestor(pane)) {
            POINT corner = {0, 0};
            // Inside a tab control the background rectangle is the control's size placed at the
            // tab control's origin, as the control's window sees it.
            MapWindowPoints(tab, static_cast<HWND>(GetControlHWND(self)), &corner, 1);
            RECT at = {corner.x, corner.y, corner.x + b.width(), corner.y + b.height()};
            DrawThemeParentBackground(pane, dc, &at);
        } else {
            DrawThemeParentBackground(pane, dc, nullptr);
        }
        state = 1;
    }
    DrawThemeBackground(g_toolbar.handle(), dc, 1, state, &inner, nullptr);
}

// The bevel's rings, each drawn on `inner`, which ends inside the last.
void DrawRings(HDC dc, bool down, int rings, RECT& inner) {
    // Pressed swaps the palette: the top-left edge takes the shadow colour and the bottom-right
    // the face colour.
    const COLORREF light = GetSysColor(down ? kSysShadow : kSysHighlight);
    const COLORREF dark = GetSysColor(down ? kSysFace : kSysShadow);
    for (int i = 0; i < rings; ++i) {
        const RECT& I = inner;
        // For inner {1,1,59,21} the light line runs (1,20)-(1,1)-(59,1) and the dark one
        // (2,20)-(58,20)-(58,1).
        Lines(dc, light, {{I.left, I.bottom - 1}, {I.left, I.top}, {I.right, I.top}});
        Lines(dc, dark, {{I.left + 1, I.bottom - 1}, {I.right - 1, I.bottom - 1}, {I.right - 1, I.top}});
        if (down) Lines(dc, kPressedEdge, {{I.left, I.bottom}, {I.left, I.top}, {I.right, I.top}});
        // Each ring shrinks inner by 1, so Bevel 2 draws 3 rings and leaves inner 4 pixels inside
        // the bounds.
        inner = Inset(inner, 1);
    }
}

void DrawMenuArrow(HDC dc, int32_t hasMenu, bool themed, const RECT& I) {
    const int32_t mid = I.top + (I.bottom - I.top) / 2;
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    if (hasMenu == kMenuBelow) {
        if (themed)
            FillShape(dc, black, {{I.right - 10, mid - 1}, {I.right - 6, mid - 1}, {I.right - 8, mid + 1}});
        else
            DrawPopupArrow(dc, 3, {I.right - 10, I.bottom - 6});
    } else if (hasMenu == kMenuRight) {
        if (themed)
            FillShape(dc, black, {{I.right - 8, mid - 2}, {I.right - 6, mid}, {I.right - 8, mid + 2}});
        else
            DrawPopupArrow(dc, 0, {I.right - 6, I.bottom - 10});
    }
}

// Fills both drawing slots; given is the host's graphics, or null from DrawNow.
void Draw(ObjectHandle self, ObjectHandle given) {
    BevelData* d = Data(self);
    DrawingGraphics graphics(self, given);
    HDC dc = static_cast<HDC>(graphics.dc());
    // Without a device context nothing is drawn and the accelerator waits for a later draw.
    if (!dc) return;
    // The pane exists now: its accelerator can be registered.
    if (!d->acceleratorShown) {
        VEXASetAccelerator(self, d->caption);
        d->acceleratorShown = 1;
    }
    const Bounds b = ControlBounds(self);
    const RECT& R = b.r;
    const bool enabled = controlEnabledGetter(self, 0) != 0;
    const bool themed = g_toolbar.handle() != nullptr;
    // A toggle or sticky button that is on draws sunken like a held one.
    const bool down = d->pressed || d->value;
    // Unlocked at the end; text keeps its marks, which DrawTextA turns into the underline.
    StringHandle caption = PluginInterpretConstantValue(d->caption);
    const std::string text = Text(caption);
    HBRUSH background = GetSysColorBrush(down ? kSysShadow : kSysFace);
    RECT I = Inset(R, 1);

    // A disabled themed button draws no face, frame or fill; a disabled classic one gets a dark
    // grey frame and no rings.
    if (enabled && themed) {
        DrawThemedFace(self, d, dc, b, I);
    } else if (enabled) {
        FrameRect(dc, &R, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        DrawRings(dc, down, BevelRings(d->bevel), I);
    } else if (!themed) {
        FrameRect(dc, &R, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
    }
    if (!themed) FillRect(dc, &I, background);

    {
        // Given relative to the bounds' top-left, the clip keeps icon and caption inside the
        // rings.
        ScopedClip clip(dc, {I.left - R.left, I.top - R.top, I.right - R.left, I.bottom - R.top});
        // Size 0 means 12; a negative height asks CreateFontA for the character height rather than
        // the cell height.
        const int32_t size = d->textSize ? d->textSize : 12;
        HFONT font = CreateFontA(-size, 0, 0, 0, d->bold ? FW_BOLD : FW_NORMAL, d->italic, d->underline, 0,
                                 BYTE(VEXAGetWin32Charset()), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, DEFAULT_PITCH, Text(d->textFont).c_str());
        HGDIOBJ oldFont = SelectObject(dc, font);
        // Measured without marks because DrawTextA, lacking DT_NOPREFIX, drops a single '&' and
        // shows '&&' as '&', so the width matches what is drawn.
        const std::string shown = CaptionWithoutMarks(text);
        SIZE extent = {};
        GetTextExtentPoint32A(dc, shown.c_str(), int(shown.size()), &extent);
        TEXTMETRICA metrics = {};
        GetTextMetricsA(dc, &metrics);
        const Size textSize{extent.cx, metrics.tmAscent + metrics.tmDescent + metrics.tmExternalLeading};
        const Rect inner{I.left, I.top, I.right, I.bottom};

        std::optional<Rect> iconRect;
        if (d->icon) {
            const Size iconSize{d->iconDescription.width, d->iconDescription.height};
            // The icon rectangle, pressed shift included, is what the caption is placed against.
            Point at = IconOrigin(inner, iconSize, d->iconAlign, d->iconDX, d->iconDY, d->pressed);
            iconRect = Rect{at.x, at.y, at.x + iconSize.width, at.y + iconSize.height};
            // Pictures of this runtime have no Transparent property: drawn opaque.
            drawPicturePrimitive(dc, d->icon, iconRect->left, iconRect->top, iconRect->right, iconRect->bottom, 0);
        }
        Point at = CaptionOrigin(inner, textSize, iconRect, d->captionPlacement, d->captionAlign, d->captionDelta);

        // Mode, alignment and colour are saved and restored below, leaving the host's context as
        // it was.
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const UINT oldAlign = SetTextAlign(dc, 0);
        const COLORREF oldColour = GetTextColor(dc);
        // The rectangle runs to the bounds' corner; with DT_NOCLIP only the clip above limits the
        // text.
        RECT textRect = {at.x, at.y, R.right, R.bottom};
        if (d->pressed) OffsetRect(&textRect, 1, 1);
        if (enabled) {
            // Classic pressed text is white against the shadow-coloured fill.
            SetTextColor(dc, d->pressed && !themed ? RGB(255, 255, 255) : GetSysColor(kSysText));
            DrawTextA(dc, text.c_str(), int(text.size()), &textRect, kTextFlags);
        } else {
            // Disabled text is drawn twice, a highlight copy one pixel right and down beneath the
            // shadow-coloured text.
            RECT shadow = textRect;
            OffsetRect(&shadow, 1, 1);
            SetTextColor(dc, GetSysColor(kSysHighlight));
            DrawTextA(dc, text.c_str(), int(text.size()), &shadow, kTextFlags);
            SetTextColor(dc, GetSysColor(kSysShadow));
            DrawTextA(dc, text.c_str(), int(text.size()), &textRect, kTextFlags);
        }
        SetTextColor(dc, oldColour);
        SetTextAlign(dc, oldAlign);
        SetBkMode(dc, oldMode);
        // The font is selected out before DeleteObject, which cannot free a font still selected.
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    DrawMenuArrow(dc, d->hasMenu, themed, I);
    VEXAUnlockString(caption);
}

void DrawNow(ObjectHandle self) { Draw(self, nullptr); }

// ---- mouse ----

bool InsideButton(ObjectHandle self, int32_t x, int32_t y) {
    const Bounds b = ControlBounds(self);
    return InsideControl(b.width(), b.height(), x, y);
}

// Alt and the accelerator must both be held; GetKeyState's sign bit marks a held key, and an
// upper-case letter or digit equals its virtual-key code.
bool AcceleratorDown(const BevelData* d) {
    const char key = AcceleratorKey(Text(d->caption));
    return key && GetKeyState(VK_MENU) < 0 && GetKeyState(static_cast<unsigned char>(key)) < 0;
}

// The menu's answer: the chosen row's command, or 0.
UINT RunMenu(ObjectHandle self, BevelData* d) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return 0;
    const std::vector<MenuRow>& rows = d->rows->Rows();
    // Only the first 32,768 rows are appended, so every command fits MenuValue.
    const size_t shown = MenuRowsShown(rows.size());
    for (size_t i = 0; i < shown; ++i) {
        const UINT id = UINT(kFirstRowCommand + i);
        if (rows[i].separator) {
            AppendMenuA(menu, MF_SEPARATOR, id, nullptr);
            continue;
        }
        // A negative MenuValue checks no row.
        const UINT checked = int32_t(i) == int16_t(d->menuValue) ? MF_CHECKED : MF_UNCHECKED;
        AppendMenuA(menu, MF_STRING | checked, id, Text(static_cast<StringHandle>(rows[i].text)).c_str());
    }
    const Bounds b = ControlBounds(self);
    POINT at = d->hasMenu == kMenuBelow ? POINT{b.r.left, b.r.bottom} : POINT{b.r.right, b.r.top};
    HWND window = static_cast<HWND>(GetControlHWND(self));
    // The corner is in client coordinates; TrackPopupMenu wants screen ones.
    ClientToScreen(window, &at);
    // TPM_RETURNCMD answers the chosen command or 0, and TPM_NONOTIFY sends no command messages,
    // so the choice is handled only below.
    const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, window, nullptr));
    DestroyMenu(menu);
    return chosen;
}

uint8_t MouseDown(ObjectHandle self, int32_t x, int32_t y) {
    if (!controlEnabledGetter(self, 0)) return 1;
    KeepAlive alive(self);
    BevelData* d = Data(self);
    d->pressed = 1;
    // Painted now so the press shows before handlers or the modal menu run.
    DrawNow(self);
    // With the accelerator held the MouseDown event is skipped; without a menu Action fires at
    // once and pressed is cleared, so MouseUp returns early and Action fires once.
    if (AcceleratorDown(d)) {
        d->mouseDownHandled = 0;
        if (d->hasMenu == kNoMenu) {
            FireAction(self);
            d->pressed = 0;
            Invalidate(self);
        }
    } else {
        d->mouseDownHandled = FirePoint(self, kEventMouseDown, x, y) ? 1 : 0;
    }
    // A button without a menu answers 1 here; a menu button answers 0 after its menu.
    if (d->hasMenu == kNoMenu) return 1;
    // Blocks until the menu closes, with the button drawn pressed.
    const UINT chosen = RunMenu(self, d);
    d->pressed = 0;
    DrawNow(self);
    // A dismissed menu (command 0) or an unshown row changes nothing; otherwise MenuValue is set
    // before Action, so a handler reads the new row.
    if (std::optional<int16_t> row = ChosenRow(chosen, d->rows->Count())) {
        d->menuValue = *row;
        FireAction(self);
    }
    return 0;
}

void MouseDrag(ObjectHandle self, int32_t x, int32_t y) {
    BevelData* d = Data(self);
    if (d->hasMenu != kNoMenu || !controlEnabledGetter(self, 0)) return;
    const bool inside = InsideButton(self, x, y);
    // Redrawn only when the pointer crosses the edge.
    if (inside != (d->pressed != 0)) {
        d->pressed = inside ? 1 : 0;
        DrawNow(self);
    }
}

void MouseUp(ObjectHandle self, int32_t x, int32_t y) {
    if (!controlEnabledGetter(self, 0)) return;
    KeepAlive alive(self);
    BevelData* d = Data(self);
    // Clearing pressed here means the check below always returns for a menu button: it never fires
    // Action or receivers on release.
    if (d->hasMenu != kNoMenu) {
        d->pressed = 0;
        DrawNow(self);
    }
    // Released outside the button, where MouseDrag cleared pressed, is no click.
    if (!d->pressed) return;
    d->pressed = 0;
    if (d->buttonType == kToggle) d->value = !d->value;
    if (d->buttonType == kSticky) d->value = 1;
    DrawNow(self);
    // A MouseDown handler that answered true gets MouseUp, and a true answer there suppresses
    // Action.
    if (d->mouseDownHandled) d->mouseDownHandled = FirePoint(self, kEventMouseUp, x, y) ? 1 : 0;
    if (!d->mouseDownHandled) FireAction(self);
    d->mouseDownHandled = 0;
    // Receivers hear every completed click, whatever the handlers answered.
    NotifyReceivers(self);
}

void PointerEntered(ObjectHandle self) {
    // hot is read only by the themed face, so without a theme hovering changes nothing.
    if (!g_toolbar.handle()) return;
    Data(self)->hot = 1;
    Invalidate(self);
}

void PointerLeft(ObjectHandle self) {
    if (!g_toolbar.handle()) return;
    Data(self)->hot = 0;
    Invalidate(self);
}

// ---- life ----

void Construct(ObjectHandle self) {
    BevelData* d = Data(self);
    *d = BevelData{};
    d->caption = PluginDefaultControlCaption();
    d->textFont = PluginDefaultControlFont();
    d->textSize = PluginDefaultControlFontSize();
    // Placement 1 and alignment 3 leave the caption centred in CaptionOrigin.
    d->captionPlacement = 1;
    d->captionAlign = 3;
    d->rows = new MenuRows();
    d->receivers = new std::vector<ObjectHandle>();
    // Paired with Give in Destruct, once per instance.
    g_toolbar.Take();
}

void Destruct(ObjectHandle self) {
    BevelData* d = Data(self);
    VEXAUnlockString(d->caption);
    VEXAUnlockString(d->textFont);
    d->caption = d->textFont = nullptr;
    if (d->rows) {
        // Every row's text lock is released before the list is deleted.
        for (const MenuRow& row : d->rows->TakeAll()) ReleaseRow(row);
        delete d->rows;
        d->rows = nullptr;
    }
    if (d->icon) {
        // The description is released before the picture it was locked from.
        unlockPictureDescription(&d->iconDescription);
        VEXAUnlockObject(d->icon);
        d->icon = nullptr;
    }
    if (d->receivers) {
        // Each receiver holds one lock from AddReceiver, released here.
        for (ObjectHandle r : *d->receivers) VEXAUnlockObject(r);
        delete d->receivers;
        d->receivers = nullptr;
    }
    g_toolbar.Give();
}

void ApplyDefaultFont(ObjectHandle self) {
    BevelData* d = Data(self);
    VEXAUnlockString(d->textFont);
    d->textFont = PluginDefaultControlFont();
    d->textSize = PluginDefaultControlFontSize();
}

// ---- properties ----

void CaptionSetter(ObjectHandle self, int32_t, StringHandle caption) {
    BevelData* d = Data(self);
    // Locking the new string before unlocking the old keeps it alive when the same handle is set
    // again.
    VEXALockString(caption);
    VEXAUnlockString(d->caption);
    d->caption = caption;
    Invalidate(self);
    // Later caption changes re-register here; Draw registers only the first.
    VEXASetAccelerator(self, caption);
}

void TextFontSetter(ObjectHandle self, int32_t, StringHandle font) {
    BevelData* d = Data(self);
    VEXAUnlockString(d->textFont);
    // "helvetica" becomes a new string "Arial"; an unknown name is kept and locked.
    const std::string_view replacement = ReplacementFont(Text(font));
    if (!replacement.empty()) {
        d->textFont = VEXABuildString(replacement.data(), int32_t(replacement.size()));
    } else {
        VEXALockString(font);
        d->textFont = font;
    }
    Invalidate(self);
}

void IconSetter(ObjectHandle self, int32_t, ObjectHandle picture) {
    BevelData* d = Data(self);
    // Locked before the old picture is released, as in CaptionSetter.
    VEXALockObject(picture);
    if (d->icon) {
        unlockPictureDescription(&d->iconDescription);
        VEXAUnlockObject(d->icon);
    }
    d->icon = picture;
    d->iconDescription = PictureDescription{};
    // A failed lock leaves a zeroed description, so the icon is placed and drawn with width and
    // height 0.
    if (picture && !lockPictureDescription(picture, &d->iconDescription)) d->iconDescription = PictureDescription{};
    Invalidate(self);
}

// Narrowed on both sides: setting 40000 keeps -25536 on two's-complement targets.
int32_t MenuValueGetter(ObjectHandle self, int32_t) { return int16_t(Data(self)->menuValue); }
// Kept as a signed 16-bit number, as the menu sets it.
void MenuValueSetter(ObjectHandle self, int32_t, int32_t value) { Data(self)->menuValue = int16_t(value); }

// ---- methods ----

void DeleteAllRows(ObjectHandle self) {
    for (const MenuRow& row : Data(self)->rows->TakeAll()) ReleaseRow(row);
}

void AddRow(ObjectHandle self, StringHandle text) {
    // The row holds this lock until it is removed or replaced, or the rows are emptied.
    VEXALockString(text);
    Data(self)->rows->Append({text, false});
}

void AddSeparator(ObjectHandle self) { Data(self)->rows->Append({nullptr, true}); }

void RemoveRow(ObjectHandle self, int32_t row) {
    if (auto removed = Data(self)->rows->Remove(row)) ReleaseRow(*removed);
}

void InsertRow(ObjectHandle self, int32_t row, StringHandle text) {
    VEXALockString(text);
    Data(self)->rows->Insert(row, {text, false});
}

StringHandle ListGetter(ObjectHandle self, int32_t row) {
    const MenuRow* r = Data(self)->rows->At(row);
    // None for a bad index, a separator or a row without text; otherwise the caller gets its own
    // lock.
    if (!r || !r->text) return nullptr;
    VEXALockString(static_cast<StringHandle>(r->text));
    return static_cast<StringHandle>(r->text);
}

void ListSetter(ObjectHandle self, int32_t row, StringHandle text) {
    BevelData* d = Data(self);
    // Checked before locking, so a bad index takes no lock.
    if (!d->rows->At(row)) return;
    VEXALockString(text);
    if (auto old = d->rows->Replace(row, text)) VEXAUnlockString(static_cast<StringHandle>(*old));
}

void AddReceiver(ObjectHandle self, ObjectHandle receiver) {
    if (!receiver) return;
    std::vector<ObjectHandle>& list = *Data(self)->receivers;
    // The front keeps newest-first order; the same receiver may be added twice, each with its own
    // lock.
    list.insert(list.begin(), VEXALockObject(receiver));
}

void RemoveReceiver(ObjectHandle self, ObjectHandle receiver) {
    std::vector<ObjectHandle>& list = *Data(self)->receivers;
    // Only the first match is removed and unlocked.
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it != receiver) continue;
        list.erase(it);
        VEXAUnlockObject(receiver);
        return;
    }
}

// ---- registration ----

#define FIELD(name) int32_t(offsetof(BevelData, name))

// Null-terminated lists; the menu, icon alignment, caption alignment and placement lists have one
// entry per value (3, 10, 4 and 6) their code handles.
const char* const kHasMenuChoices[] = {"=#494", "=#495", "=#496", nullptr};
const char* const kIconAlignChoices[] = {"=#474", "=#475", "=#476", "=#477", "=#478", "=#479",
                                         "=#480", "=#481", "=#482", "=#483", nullptr};
const char* const kCaptionAlignChoices[] = {"=#484", "=#485", "=#486", "=#487", nullptr};
const char* const kPlacementChoices[] = {"=#488", "=#489", "=#490", "=#491", "=#492", "=#493", nullptr};
const char* const kBevelChoices[] = {"=#468", "=#469", "=#470", nullptr};
const char* const kButtonTypeChoices[] = {"=#471", "=#472", "=#473", nullptr};

PluginPropertyRecord g_properties[18];
PluginMethodRecord g_methods[] = {
    {Routine(DeleteAllRows), nullptr, "DeleteAllRows"},
    {Routine(AddRow), nullptr, "AddRow(text As String)"},
    {Routine(AddSeparator), nullptr, "AddSeparator"},
    {Routine(RemoveRow), nullptr, "RemoveRow(row As Integer)"},
    {Routine(InsertRow), nullptr, "InsertRow(row As Integer, text As String)"},
    {Routine(ListGetter), Routine(ListSetter), "List(row As Integer) As String"},
    {Routine(AddReceiver), nullptr, "addActionNotificationReceiver(receiver As actionNotificationReceiver)"},
    {Routine(RemoveReceiver), nullptr, "removeActionNotificationReceiver(receiver As actionNotificationReceiver)"},
};

// The design environment's action sources: the interface and the text it
// shows for the event; not read at run time.
struct ActionSourceEntry {
    const char* interfaceName;
    const char* text;
};
const ActionSourceEntry kActionSources[] = {{"ActionSource", "%1 pressed"}};

void* g_behaviour[kBehaviourEntryCount];

}  // namespace

// Must run before any instance is constructed, since Data reads the dataOffset that Register
// fills.
void RegisterBevelButton() {
    static_assert(sizeof(BevelData) <= 256, "button data");
    int n = 0;
    PluginPropertyRecord* p = g_properties;
    // Each FIELD offset ties a property to its BevelData member; Caption has its own setter so
    // locks and the accelerator stay right.
    p[n++] = PropertyRecord("Appearance", "Caption", "String", 0, kSupplied, Routine(CaptionSetter), FIELD(caption));
    p[n++] = PropertyRecord("Appearance", "CaptionAlign", "Integer", kRedraws, kSupplied, kSupplied, FIELD(captionAlign),
                      kCaptionAlignChoices);
    p[n++] = PropertyRecord("Appearance", "CaptionPlacement", "Integer", kRedraws, kSupplied, kSupplied,
                      FIELD(captionPlacement), kPlacementChoices);
    p[n++] = PropertyRecord("Appearance", "CaptionDelta", "Integer", kRedraws, kSupplied, kSupplied, FIELD(captionDelta));
    p[n++] = PropertyRecord("Appearance", "Icon", "Picture", 0, kSupplied, Routine(IconSetter), FIELD(icon));
    p[n++] = PropertyRecord("Appearance", "IconAlign", "Integer", kRedraws, kSupplied, kSupplied, FIELD(iconAlign),
                      kIconAlignChoices);
    p[n++] = PropertyRecord("Appearance", "IconDX", "Integer", kRedraws, kSupplied, kSupplied, FIELD(iconDX));
    p[n++] = PropertyRecord("Appearance", "IconDY", "Integer", kRedraws, kSupplied, kSupplied, FIELD(iconDY));
    p[n++] = PropertyRecord("Appearance", "Bevel", "Integer", 0, kSupplied, kSupplied, FIELD(bevel), kBevelChoices);
    p[n++] = PropertyRecord("Appearance", "HasMenu", "Integer", 0, kSupplied, kSupplied, FIELD(hasMenu), kHasMenuChoices);
    p[n++] = PropertyRecord("Initial State", "Value", "Boolean", kRedraws, kSupplied, kSupplied, FIELD(value));
    p[n++] = PropertyRecord("Initial State", "MenuValue", "Integer", 0, Routine(MenuValueGetter), Routine(MenuValueSetter),
                      FIELD(menuValue));
    p[n++] = PropertyRecord("Behavior", "ButtonType", "Integer", 0, kSupplied, kSupplied, FIELD(buttonType),
                      kButtonTypeChoices);
    p[n++] = PropertyRecord("Font", "TextFont", "String", 0, kSupplied, Routine(TextFontSetter), FIELD(textFont));
    p[n++] = PropertyRecord("Font", "TextSize", "Integer", 0, kSupplied, kSupplied, FIELD(textSize));
    p[n++] = PropertyRecord("Font", "Bold", "Boolean", 0, kSupplied, kSupplied, FIELD(bold));
    p[n++] = PropertyRecord("Font", "Italic", "Boolean", 0, kSupplied, kSupplied, FIELD(italic));
    p[n++] = PropertyRecord("Font", "Underline", "Boolean", 0, kSupplied, kSupplied, FIELD(underline));

    g_behaviour[0] = Routine(Construct);
    g_behaviour[1] = Routine(Destruct);
    g_behaviour[2] = Routine(Draw);
    g_behaviour[3] = Routine(MouseDown);
    g_behaviour[4] = Routine(MouseDrag);
    g_behaviour[5] = Routine(MouseUp);
    g_behaviour[10] = Routine(AnswerTrue);
    g_behaviour[12] = Routine(Draw);
    g_behaviour[14] = Routine(Invalidate);
    g_behaviour[15] = Routine(ApplyDefaultFont);
    g_behaviour[16] = Routine(PointerEntered);
    g_behaviour[17] = Routine(PointerLeft);

    ControlRecord("BevelButton", int32_t(sizeof(BevelData)), 0x18, 172, 60, 22, g_behaviour)
        .Properties(g_properties, n)
        .Methods(g_methods)
        .Events(g_events)
        .Interfaces("ActionSource", kActionSources, 1)
        .Register(g_definition);
}

}  // namespace vxappearance
