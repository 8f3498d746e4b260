// Controls: the Control and RectControl bases, StaticText and Canvas with
// their properties, moving controls, the lock rule on window resize, the
// refresh entries, and the application of description properties by type.
#include <cstring>

#include "runtime/core/objects/classkit.h"
#include "runtime/core/text/string.h"
#include "runtime/ui/win32/uientries.h"
#include "runtime/ui/win32/uiinternal.h"

namespace vx::ui {

namespace {

template <typename T>
T& Field(ObjectHandle o, int32_t offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(o) + offset);
}

using Setter = void (*)(ObjectHandle, int32_t, intptr_t);

// No class is checked here; the cast holds only for objects laid out as a ControlObject, which is
// how every Control-derived class in this file begins.
ControlObject* AsControl(ObjectHandle o) { return reinterpret_cast<ControlObject*>(o); }
// No class is checked; StaticTextObject holds its Control part in its `control` member, which the
// static-text setters reach through s->control.
StaticTextObject* AsStatic(ObjectHandle o) { return reinterpret_cast<StaticTextObject*>(o); }

// True only when the control has a pane with a window handle that the system reports visible;
// IsWindowVisible also counts hidden parent windows, so a control inside a hidden window reads as
// not shown.
bool PaneShown(const ControlObject* c) { return c->pane && c->pane->hwnd && IsWindowVisible(c->pane->hwnd); }

// Copies the static text's drawing state into its pane and redraws it.
void SyncStaticPane(StaticTextObject* s) {
    Pane* p = s->control.pane;
    // Without a pane the setters' new values live only on the object.
    if (!p) return;
    p->fontName = StringToText(s->textFont);
    p->fontSize = s->textSize;
    p->style = s->style;
    p->align = s->textAlign;
    p->color = s->textColor;
    // TRUE erases the background, so the next paint starts from a cleared pane.
    if (p->hwnd) InvalidateRect(p->hwnd, nullptr, TRUE);
}

// Releases the locks that StoreString and StoreObject took in the Control setters for the help
// strings and the mouse cursor, and the name's lock the same way, after the pane is gone.
void ControlDestructor(ObjectHandle o, ClassObject*) {
    ControlObject* c = AsControl(o);
    DestroyControlPane(c);
    RuntimeUnlockString(c->name);
    RuntimeUnlockString(c->helpTag);
    RuntimeUnlockString(c->balloonHelp);
    RuntimeUnlockString(c->disabledBalloonHelp);
    RuntimeUnlockObject(c->mouseCursor);
}

// Only objects built through this constructor carry isRectControl, the flag that ApplyLockRule and
// ctlPosSetter use to pick which controls have a rect to move; they also start visible and
// enabled.
void RectControlConstructor(ObjectHandle o, ClassObject*) {
    ControlObject* c = AsControl(o);
    c->isRectControl = 1;
    c->visible = 1;
    c->enabled = 1;
}

void StaticTextConstructor(ObjectHandle o, ClassObject*) {
    StaticTextObject* s = AsStatic(o);
    s->textSize = 12;
    // The new string is held by textFont. StaticTextDestructor unlocks it, and
    // staticTextFontSetter replaces it through StoreString.
    s->textFont = NewStringFromCString("System");
}

void StaticTextDestructor(ObjectHandle o, ClassObject*) {
    StaticTextObject* s = AsStatic(o);
    RuntimeUnlockString(s->caption);
    RuntimeUnlockString(s->textFont);
    RuntimeUnlockString(s->dataField);
    // dataSource was locked by StoreObject in StaticTextDataSourceSetter.
    RuntimeUnlockObject(s->dataSource);
}

// Releases the graphics object that canvasGraphicsGetter creates on first use and the picture
// stored by canvasBackdropSetter.
void CanvasDestructor(ObjectHandle o, ClassObject*) {
    auto* c = reinterpret_cast<CanvasObject*>(o);
    RuntimeUnlockObject(c->graphics);
    RuntimeUnlockObject(c->backdrop);
}

// `which` 0 gives X and anything else gives Y; MouseY registers parameter 1. The cursor's screen
// position is read now and converted to the pane's client coordinates. With the pane's client
// origin at screen (200,150) and the cursor at (230,170), MouseX is 30 and MouseY is 20, and both
// go negative left of or above the pane. It returns 0 with no pane window or when GetCursorPos
// fails.
int32_t ControlMouseGetter(ObjectHandle o, int32_t which) {
    ControlObject* c = AsControl(o);
    POINT p;
    if (!c->pane || !c->pane->hwnd || !GetCursorPos(&p)) return 0;
    ScreenToClient(c->pane->hwnd, &p);
    return which == 0 ? p.x : p.y;
}

// The pane's window handle cut to 32 bits; both a missing pane and a pane with no window yet give
// 0.
int32_t ControlHandleGetter(ObjectHandle o, int32_t) {
    ControlObject* c = AsControl(o);
    return c->pane ? int32_t(reinterpret_cast<intptr_t>(c->pane->hwnd)) : 0;
}

}  // namespace

// Stored fields.
void StoreInt32Setter(ObjectHandle o, int32_t offset, int32_t v) {
    // `offset` is a byte offset taken from the property table (an offsetof value); a nil object
    // writes nothing.
    if (o) Field<int32_t>(o, offset) = v;
}
// A nil object reads as 0.
int32_t StoreInt32Getter(ObjectHandle o, int32_t offset) { return o ? Field<int32_t>(o, offset) : 0; }
void StoreInt16Setter(ObjectHandle o, int32_t offset, int32_t v) {
    // Only the low 16 bits are kept, so 70000 is stored as 4464.
    if (o) Field<int16_t>(o, offset) = int16_t(v);
}
// The stored short is sign-extended, so a stored -1 reads back as -1.
int32_t StoreInt16Getter(ObjectHandle o, int32_t offset) { return o ? Field<int16_t>(o, offset) : 0; }
void StoreByteSetter(ObjectHandle o, int32_t offset, int32_t v) {
    // Any nonzero value stores 1, so both 2 and -1 read back as 1.
    if (o) Field<uint8_t>(o, offset) = v ? 1 : 0;
}
int32_t StoreByteGetter(ObjectHandle o, int32_t offset) { return o ? Field<uint8_t>(o, offset) : 0; }
// Sets one property named in a description, turning the text value into the form its declared type
// needs. `boolValue`, when not null, receives the parsed boolean of a Boolean property.
void ApplyProperty(ObjectHandle object, const std::string& name, const std::string& value, bool* boolValue) {
    const PropertyRecord* p = FindProperty(object->cls, name.data(), int32_t(name.size()));
    // Read-only properties (no setter) are skipped like unknown names.
    if (!p || !p->setter) return;
    // Every setter is reached through this one signature: the property's parameter word, then the
    // value widened to intptr_t as a number, as 0 or 1, or as a handle.
    auto setter = reinterpret_cast<Setter>(p->setter);
    int32_t number = 0;
    switch (p->type) {
        case kPropertyObject:
            // An object property's text is a project object number; text that is not a whole
            // number leaves the property unchanged.
            if (IntegerFromText(value, &number)) {
                ObjectHandle item = RuntimeProjectObject(number);
                setter(object, p->parameter, reinterpret_cast<intptr_t>(item));
                // RuntimeProjectObject's reference is dropped once the setter has run; setters
                // such as controlMouseCursorSetter take their own lock through StoreObject.
                RuntimeUnlockObject(item);
            }
            break;
        case kPropertyBoolean: {
            // BooleanFromText gives a bool for any text, so a Boolean setter is always called.
            bool b = BooleanFromText(value);
            if (boolValue) *boolValue = b;
            setter(object, p->parameter, b ? 1 : 0);
            break;
        }
        case kPropertyInteger:
        // Colours are parsed as plain whole numbers, the packed integer form that StoreInt32Getter
        // reads back from textColor.
        case kPropertyColor:
            if (IntegerFromText(value, &number)) setter(object, p->parameter, number);
            break;
        case kPropertyString: {
            StringHandle s = NewString(value.data(), int32_t(value.size()));
            setter(object, p->parameter, reinterpret_cast<intptr_t>(s));
            // Only the reference NewString returned is released here; string setters take their
            // own lock through StoreString or RuntimeLockString.
            RuntimeUnlockString(s);
            break;
        }
        // Property types not listed above are ignored.
        default:
            break;
    }
}

// May be nil; each caller checks before use.
WindowObject* WindowOf(ControlObject* c) { return reinterpret_cast<WindowObject*>(c->window); }

void MovePaneToRect(ControlObject* c) {
    if (!c->pane || !c->pane->hwnd) return;
    // The right and bottom edges become a width and height: rect (10,20,110,70) puts the pane at
    // 10,20 with size 100×50. TRUE repaints it.
    MoveWindow(c->pane->hwnd, c->rect.left, c->rect.top, c->rect.right - c->rect.left, c->rect.bottom - c->rect.top,
               TRUE);
}

void ApplyLockRule(WindowObject* w, int32_t dW, int32_t dH) {
    // A window with no control map, or a size that did not change, leaves every control where it
    // is.
    if (!w->controls || (dW == 0 && dH == 0)) return;
    for (const StringMapEntry* e = StringMapFirst(w->controls); e; e = e->orderNext) {
        // Checked at each control, so a window that begins closing partway through stops the walk
        // at once.
        if (IsRuntimeWindowClosing(w)) return;
        auto* c = reinterpret_cast<ControlObject*>(e->value);
        // Control's instance size ends at rect, so a plain Control has no rect to resize; only
        // objects carrying the RectControl flag are moved.
        if (!c->isRectControl) continue;
        Locks locks{c->lockLeft != 0, c->lockTop != 0, c->lockRight != 0, c->lockBottom != 0};
        // A pane is moved only when ApplyLockResize reports that the rect changed.
        if (ApplyLockResize(&c->rect, locks, dW, dH)) MovePaneToRect(c);
    }
}

// Control, then RectControl under it, then StaticText and Canvas under RectControl. A parameter
// word is an offsetof for a stored field, the index 0–3 for a position, a style bit for a text
// attribute, or 0/1 for MouseX and MouseY.
void DefineControlClasses(UiClasses* classes) {
    using C = ControlObject;
    const BuiltinPropertyDefinition control[] = {
        Property("Name", StringFieldGetter, StringFieldSetter, int32_t(offsetof(C, name))),
        Property("Index", StoreInt32Getter, StoreInt32Setter, int32_t(offsetof(C, index))),
        Property("HelpTag", StringFieldGetter, controlHelpTagSetter, int32_t(offsetof(C, helpTag))),
        Property("BalloonHelp", StringFieldGetter, controlBalloonHelpSetter, int32_t(offsetof(C, balloonHelp))),
        Property("DisabledBalloonHelp", StringFieldGetter, controlDisabledBalloonHelpSetter,
                 int32_t(offsetof(C, disabledBalloonHelp))),
        Property("TabPanelIndex", StoreInt32Getter, ControlTabPanelIndexSetter, int32_t(offsetof(C, tabPanelIndex))),
        PropertyOfType("MouseCursor", kPropertyObject, nullptr, controlMouseCursorSetter,
                       int32_t(offsetof(C, mouseCursor)), "MouseCursor"),
        ReadOnlyProperty("MouseX", ControlMouseGetter),
        ReadOnlyProperty("MouseY", ControlMouseGetter, 1),
        ReadOnlyProperty("Window", controlWindowGetter, 0, "Window"),
        ReadOnlyProperty("Handle", ControlHandleGetter),
    };
    const BuiltinEventDefinition controlEvents[] = {{"Open", ""}, {"Close", ""}};
    // With its instance size set to offsetof(C, rect), a Control object stops before rect, so
    // every field from rect on exists only in RectControl and its subclasses.
    classes->control = ClassKit("Control")
                           .InstanceSize(offsetof(C, rect))
                           .Destructor(ControlDestructor)
                           .Properties(control)
                           .Events(controlEvents)
                           .Define();

    // Left, Top, Width and Height share ctlPosGetter and ctlPosSetter, told apart by the parameter
    // word 0, 1, 2 and 3.
    const BuiltinPropertyDefinition rect[] = {
        PropertyOfType("Visible", kPropertyBoolean, StoreByteGetter, ControlVisibleSetter,
                       int32_t(offsetof(C, visible))),
        Property("Left", ctlPosGetter, ctlPosSetter),
        Property("Top", ctlPosGetter, ctlPosSetter, 1),
        Property("Width", ctlPosGetter, ctlPosSetter, 2),
        Property("Height", ctlPosGetter, ctlPosSetter, 3),
        PropertyOfType("Enabled", kPropertyBoolean, StoreByteGetter, controlEnabledSetter,
                       int32_t(offsetof(C, enabled))),
        PropertyOfType("AutoDeactivate", kPropertyBoolean, StoreByteGetter, StoreByteSetter,
                       int32_t(offsetof(C, autoDeactivate))),
        PropertyOfType("LockLeft", kPropertyBoolean, StoreByteGetter, StoreByteSetter, int32_t(offsetof(C, lockLeft))),
        PropertyOfType("LockTop", kPropertyBoolean, StoreByteGetter, StoreByteSetter, int32_t(offsetof(C, lockTop))),
        PropertyOfType("LockRight", kPropertyBoolean, StoreByteGetter, StoreByteSetter,
                       int32_t(offsetof(C, lockRight))),
        PropertyOfType("LockBottom", kPropertyBoolean, StoreByteGetter, StoreByteSetter,
                       int32_t(offsetof(C, lockBottom))),
    };
    // The superclass is named by string, so the Control class defined just above is the one
    // RectControl extends.
    classes->rectControl = ClassKit("RectControl")
                               .Superclass("Control")
                               .InstanceSize(sizeof(ControlObject))
                               .Constructor(RectControlConstructor)
                               .Properties(rect)
                               .Define();

    using T = StaticTextObject;
    // Text and Caption are two names for the same field and setter. Bold, Italic and Underline
    // pass a style bit instead of an offset and have no getter, so they can only be written.
    const BuiltinPropertyDefinition text[] = {
        Property("Text", StringFieldGetter, staticCaptionSetter, int32_t(offsetof(T, caption))),
        Property("Caption", StringFieldGetter, staticCaptionSetter, int32_t(offsetof(T, caption))),
        Property("TextAlign", StoreInt16Getter, staticTextAlignSetter, int32_t(offsetof(T, textAlign))),
        PropertyOfType("TextColor", kPropertyColor, StoreInt32Getter, staticTextColorSetter,
                       int32_t(offsetof(T, textColor))),
        Property("TextFont", StringFieldGetter, staticTextFontSetter, int32_t(offsetof(T, textFont))),
        Property("TextSize", StoreInt16Getter, staticTextSizeSetter, int32_t(offsetof(T, textSize))),
        PropertyOfType("Bold", kPropertyBoolean, nullptr, staticAttributeSetter, kStyleBold),
        PropertyOfType("Italic", kPropertyBoolean, nullptr, staticAttributeSetter, kStyleItalic),
        PropertyOfType("Underline", kPropertyBoolean, nullptr, staticAttributeSetter, kStyleUnderline),
        PropertyOfType("MultiLine", kPropertyBoolean, StoreByteGetter, StoreByteSetter,
                       int32_t(offsetof(T, multiLine))),
        PropertyOfType("DataSource", kPropertyObject, StaticTextDataSourceGetter, StaticTextDataSourceSetter),
        Property("DataField", StringFieldGetter, StaticTextDataFieldSetter, int32_t(offsetof(T, dataField))),
    };
    classes->staticText = ClassKit("StaticText")
                              .Superclass("RectControl")
                              .InstanceSize(sizeof(StaticTextObject))
                              .Constructor(StaticTextConstructor)
                              .Destructor(StaticTextDestructor)
                              .Properties(text)
                              .Define();

    using V = CanvasObject;
    // Graphics can only be read; Backdrop can only be written, since it has no getter, and expects
    // a Picture.
    const BuiltinPropertyDefinition canvas[] = {
        ReadOnlyProperty("Graphics", canvasGraphicsGetter, 0, "Graphics"),
        PropertyOfType("Backdrop", kPropertyObject, nullptr, canvasBackdropSetter, int32_t(offsetof(V, backdrop)),
                       "Picture"),
        PropertyOfType("AcceptFocus", kPropertyBoolean, StoreByteGetter, StoreByteSetter,
                       int32_t(offsetof(V, acceptFocus))),
        PropertyOfType("AcceptTabs", kPropertyBoolean, StoreByteGetter, StoreByteSetter,
                       int32_t(offsetof(V, acceptTabs))),
        PropertyOfType("UseFocusRing", kPropertyBoolean, StoreByteGetter, StoreByteSetter,
                       int32_t(offsetof(V, useFocusRing))),
    };
    // Each event's parameter list is given as source text, an empty string meaning no parameters.
    const BuiltinEventDefinition canvasEvents[] = {
        {"Paint", "g As Graphics"},
        {"GotFocus", ""},
        {"LostFocus", ""},
        {"KeyDown", "Key As String"},
        {"MouseDown", "X As Integer, Y As Integer"},
        {"MouseDrag", "X As Integer, Y As Integer"},
        {"MouseUp", "X As Integer, Y As Integer"},
    };
    classes->canvas = ClassKit("Canvas")
                          .Superclass("RectControl")
                          .InstanceSize(kCanvasInstanceSize)
                          .Destructor(CanvasDestructor)
                          .Properties(canvas)
                          .Events(canvasEvents)
                          .Define();
}

}  // namespace vx::ui

using namespace vx::ui;
using vx::StringMapEntry;
using vx::StringMapFirst;

extern "C" {

// A nil object reads 0; `index` is 0 Left, 1 Top, 2 Width, 3 Height.
int32_t ctlPosGetter(ObjectHandle o, int32_t index) { return o ? RectCoordinate(AsControl(o)->rect, index) : 0; }

void ctlPosSetter(ObjectHandle o, int32_t index, int32_t value) {
    if (!o) return;
    ControlObject* c = AsControl(o);
    // The old rect is needed both for the shift dx, dy and for the test of which controls lay
    // inside.
    Rect16 before = c->rect;
    // When SetRectCoordinate returns false, nothing moves and no pane is touched.
    if (!SetRectCoordinate(&c->rect, index, value)) return;
    // A control with no pane window keeps its new rect, but neither it nor any control inside it
    // is moved.
    if (!c->pane || !c->pane->hwnd) return;
    // Controls whose panes lie inside this one move with it.
    int32_t dx = c->rect.left - before.left, dy = c->rect.top - before.top;
    WindowObject* w = WindowOf(c);
    // Changes that leave left and top as they were give dx = dy = 0, and no other control moves.
    if ((dx || dy) && w && w->controls) {
        for (const StringMapEntry* e = StringMapFirst(w->controls); e; e = e->orderNext) {
            auto* other = reinterpret_cast<ControlObject*>(e->value);
            if (other == c || !other->isRectControl) continue;
            const Rect16& r = other->rect;
            // The containment test uses the old rect with inclusive edges. When a control at
            // (10,20,110,70) has its Left set to 30, dx is 20 and dy is 0, so one at (15,25,50,60)
            // lies inside and is moved to left 35, top 25.
            if (r.left >= before.left && r.right <= before.right && r.top >= before.top && r.bottom <= before.bottom) {
                SetRectCoordinate(&other->rect, 0, r.left + dx);
                // r refers to other->rect itself, so this reads the rect as already updated for
                // left.
                SetRectCoordinate(&other->rect, 1, r.top + dy);
                MovePaneToRect(other);
            }
        }
    }
    // The control's own pane moves last, after the controls inside it.
    MovePaneToRect(c);
}

void ControlVisibleSetter(ObjectHandle o, int32_t, int32_t value) {
    if (!o) return;
    ControlObject* c = AsControl(o);
    // Any nonzero value counts as visible.
    c->visible = value ? 1 : 0;
    if (c->pane) {
        c->pane->visible = c->visible;
        // SW_SHOWNA shows the pane without activating it, so showing a control never takes the
        // activation from another window.
        if (c->pane->hwnd) ShowWindow(c->pane->hwnd, c->visible ? SW_SHOWNA : SW_HIDE);
    }
}

void controlEnabledSetter(ObjectHandle o, int32_t, int32_t value) {
    if (!o) return;
    ControlObject* c = AsControl(o);
    c->enabled = value ? 1 : 0;
    if (c->pane) {
        c->pane->enabled = c->enabled;
        if (c->pane->hwnd) {
            EnableWindow(c->pane->hwnd, c->enabled);
            // The redraw is forced so the control repaints in its enabled or disabled look.
            InvalidateRect(c->pane->hwnd, nullptr, TRUE);
        }
    }
}

// The keyboard focus goes to a control's pane when the control is visible
// and enabled; clearing it hands the focus back to the window itself.
void RuntimeSetFocus(ObjectHandle o) {
    if (!o) return;
    ControlObject* c = AsControl(o);
    // The object's own visible and enabled flags decide this, not the pane window's state;
    // otherwise nothing changes.
    if (c->pane && c->pane->hwnd && c->visible && c->enabled) SetFocus(c->pane->hwnd);
}

void clearFocus(ObjectHandle window) {
    auto* w = reinterpret_cast<WindowObject*>(window);
    if (!w || !w->hwnd) return;
    HWND focus = GetFocus();
    // IsChild also matches deeper descendants. Focus held by another window, or by this window
    // itself, is left alone.
    if (focus && IsChild(w->hwnd, focus)) SetFocus(w->hwnd);
}

void controlHelpTagSetter(ObjectHandle o, int32_t, StringHandle t) {
    // Stores the string only; the pane is not updated here.
    if (o) StoreString(&AsControl(o)->helpTag, t);
}
void controlBalloonHelpSetter(ObjectHandle o, int32_t, StringHandle t) {
    if (o) StoreString(&AsControl(o)->balloonHelp, t);
}
void controlDisabledBalloonHelpSetter(ObjectHandle o, int32_t, StringHandle t) {
    if (o) StoreString(&AsControl(o)->disabledBalloonHelp, t);
}
void ControlTabPanelIndexSetter(ObjectHandle o, int32_t, int32_t v) {
    // Stores the index only; no pane is moved or hidden here.
    if (o) AsControl(o)->tabPanelIndex = v;
}
void controlMouseCursorSetter(ObjectHandle o, int32_t, ObjectHandle cursor) {
    if (o) StoreObject(&AsControl(o)->mouseCursor, cursor);
}
ObjectHandle controlWindowGetter(ObjectHandle o, int32_t) {
    // The returned window carries a lock the caller must release.
    return o ? RuntimeLockObject(AsControl(o)->window) : nullptr;
}

void StaticTextDataSourceSetter(ObjectHandle o, int32_t, ObjectHandle source) {
    if (o) StoreObject(&AsStatic(o)->dataSource, source);
}

ObjectHandle StaticTextDataSourceGetter(ObjectHandle o, int32_t) {
    // The returned object carries a lock the caller must release.
    return o ? RuntimeLockObject(AsStatic(o)->dataSource) : nullptr;
}

void StaticTextDataFieldSetter(ObjectHandle o, int32_t, StringHandle field) {
    if (!o) return;
    StaticTextObject* s = AsStatic(o);
    // The new string is locked before the old one is released, so setting the field to the string
    // it already holds cannot free it in between.
    RuntimeLockString(field);
    RuntimeUnlockString(s->dataField);
    s->dataField = field;
}

void staticCaptionSetter(ObjectHandle o, int32_t, StringHandle text) {
    if (!o) return;
    StaticTextObject* s = AsStatic(o);
    // The caption is stored even without a pane; the window text, shortcut and repaint follow only
    // once a pane window exists.
    StoreString(&s->caption, text);
    Pane* p = s->control.pane;
    if (!p) return;
    p->caption = vx::StringToText(text);
    if (!p->hwnd) return;
    SetWindowTextA(p->hwnd, p->caption.c_str());
    // A result of 0 means the caption marks no mnemonic, and no shortcut is registered; otherwise
    // the shortcut key is kAltPrefix followed by the marked character.
    char mark = CaptionMnemonic(p->caption.data(), int32_t(p->caption.size()));
    if (mark) RegisterPaneShortcut(p->hwnd, std::string(kAltPrefix) + mark);
    InvalidateRect(p->hwnd, nullptr, TRUE);
    // UpdateWindow paints straight away instead of waiting for the message queue.
    UpdateWindow(p->hwnd);
}

void staticTextAlignSetter(ObjectHandle o, int32_t, int32_t v) {
    if (!o) return;
    // Only the low 16 bits are kept, as with StoreInt16Setter.
    AsStatic(o)->textAlign = int16_t(v);
    SyncStaticPane(AsStatic(o));
}
void staticTextColorSetter(ObjectHandle o, int32_t, int32_t v) {
    if (!o) return;
    AsStatic(o)->textColor = v;
    SyncStaticPane(AsStatic(o));
}
void staticTextFontSetter(ObjectHandle o, int32_t, StringHandle font) {
    if (!o) return;
    StoreString(&AsStatic(o)->textFont, font);
    SyncStaticPane(AsStatic(o));
}
void staticTextSizeSetter(ObjectHandle o, int32_t, int32_t v) {
    if (!o) return;
    // Only the low 16 bits are kept.
    AsStatic(o)->textSize = int16_t(v);
    SyncStaticPane(AsStatic(o));
}
// `bit` is the kStyle value from the property table: a nonzero `v` sets that bit and zero clears
// it, leaving the other style bits as they were. style is stored in 8 bits.
void staticAttributeSetter(ObjectHandle o, int32_t bit, int32_t v) {
    if (!o) return;
    StaticTextObject* s = AsStatic(o);
    s->style = uint8_t(v ? (s->style | bit) : (s->style & ~bit));
    SyncStaticPane(s);
}

ObjectHandle canvasGraphicsGetter(ObjectHandle o, int32_t) {
    if (!o) return nullptr;
    auto* c = reinterpret_cast<CanvasObject*>(o);
    if (!c->control.pane || !c->control.pane->hwnd) return nullptr;
    // Created only once the pane has a window; before that the getter returns nil and builds
    // nothing. The canvas keeps this first reference until CanvasDestructor.
    if (!c->graphics) c->graphics = NewGraphicsForPane(&c->control);
    // The caller gets its own locked reference on top of the canvas's.
    return RuntimeLockObject(c->graphics);
}

void canvasBackdropSetter(ObjectHandle o, int32_t, ObjectHandle picture) {
    if (!o) return;
    auto* c = reinterpret_cast<CanvasObject*>(o);
    StoreObject(&c->backdrop, picture);
    // The whole pane repaints so the new backdrop shows at once.
    if (c->control.pane && c->control.pane->hwnd) InvalidateRect(c->control.pane->hwnd, nullptr, TRUE);
}

void RuntimeControlRefresh(ObjectHandle o) {
    if (!o) return;
    ControlObject* c = AsControl(o);
    WindowObject* w = WindowOf(c);
    // Hidden controls do nothing, whether hidden by their flag, their pane or a hidden parent
    // window, and so does a control without a window.
    if (!c->visible || !PaneShown(c) || !w || !w->hwnd) return;
    RECT r{c->rect.left, c->rect.top, c->rect.right, c->rect.bottom};
    // Both the window's area under the control and the whole pane are invalidated, then painted at
    // once. For rect (10,20,110,70) the window repaints that area.
    InvalidateRect(w->hwnd, &r, TRUE);
    InvalidateRect(c->pane->hwnd, nullptr, TRUE);
    UpdateWindow(w->hwnd);
    UpdateWindow(c->pane->hwnd);
}

void RuntimeControlRefreshRect(ObjectHandle o, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!o) return;
    ControlObject* c = AsControl(o);
    WindowObject* w = WindowOf(c);
    if (!c->pane || !c->pane->hwnd || !w || !w->hwnd) return;
    // x and y are relative to the control. On a control whose top-left is (10,20), x=5, y=5, width
    // 20, height 10 invalidates window area (15,25,35,35) and pane area (5,5,25,15). Unlike
    // RuntimeControlRefresh, visibility is not checked.
    RECT r{c->rect.left + x, c->rect.top + y, c->rect.left + x + width, c->rect.top + y + height};
    InvalidateRect(w->hwnd, &r, TRUE);
    RECT local{x, y, x + width, y + height};
    InvalidateRect(c->pane->hwnd, &local, TRUE);
    UpdateWindow(w->hwnd);
    UpdateWindow(c->pane->hwnd);
}

}  // extern "C"
