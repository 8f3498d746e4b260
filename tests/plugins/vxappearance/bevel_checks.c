/* Bevel buttons in a window. Before the window runs, the menu rows and the
   font names are checked through the button's members; while it runs,
   every event and receiver call is written as it happens, in order, so the
   test compares the whole sequence. */
#include "../images/plugins_app.h"

extern const char kPlugins[];
extern const uint8_t kBevelWindow[];
uint8_t Bevel_GetValue(ObjectHandle o, int32_t p);
int32_t Bevel_GetMenuValue(ObjectHandle o, int32_t p);
void Bevel_SetMenuValue(ObjectHandle o, int32_t p, int32_t v);
StringHandle Bevel_GetTextFont(ObjectHandle o, int32_t p);
void Bevel_SetTextFont(ObjectHandle o, int32_t p, StringHandle v);
void Bevel_AddRow(ObjectHandle o, StringHandle text);
void Bevel_AddSeparator(ObjectHandle o);
void Bevel_InsertRow(ObjectHandle o, int32_t row, StringHandle text);
void Bevel_RemoveRow(ObjectHandle o, int32_t row);
void Bevel_DeleteAllRows(ObjectHandle o);
StringHandle Bevel_List(ObjectHandle o, int32_t row);
void Bevel_SetList(ObjectHandle o, int32_t row, StringHandle text);
void Bevel_AddReceiver(ObjectHandle o, ObjectHandle receiver);
void Bevel_RemoveReceiver(ObjectHandle o, ObjectHandle receiver);
uint32_t __attribute__((stdcall)) GetSysColor(int index);
int32_t __attribute__((stdcall)) SendMessageA(void* hwnd, uint32_t message, uint32_t wParam, int32_t lParam);
int32_t __attribute__((stdcall)) PostMessageA(void* hwnd, uint32_t message, uint32_t wParam, int32_t lParam);

/* Field offsets of the button's data that the supplied accessors take as
   their parameter. */
enum { kValueField = 24, kTextFontField = 32 };
enum { kBevelClass = 4, kReceiverClass = 7 };

static ObjectHandle window;
static ObjectHandle push, toggle, sticky, menu, quit, handled, closer;
static ObjectHandle receiverA, receiverB;

const char* ResultPath(void) { return "result.txt"; }
const void* PluginList(void) { return kPlugins; }

static ObjectHandle Control(const char* name) {
    StringHandle s = Make(name);
    ObjectHandle c = RuntimeControlFetch(window, s);
    RuntimeUnlockString(s);
    return c;
}

static const char* NameOf(ObjectHandle self) {
    if (self == push) return "push";
    if (self == toggle) return "toggle";
    if (self == sticky) return "sticky";
    if (self == menu) return "menu";
    if (self == quit) return "quit";
    if (self == handled) return "handled";
    if (self == closer) return "closer";
    return "?";
}

static void Event(ObjectHandle self, const char* what) {
    Text(NameOf(self), -1);
    Text(":", 1);
    Line(what, Bevel_GetValue(self, kValueField));
}

uint8_t OnMouseDown(ObjectHandle self, int32_t x, int32_t y) {
    Event(self, "down");
    Line("at_x", x);
    Line("at_y", y);
    return self == handled;
}

uint8_t OnMouseUp(ObjectHandle self, int32_t x, int32_t y) {
    Event(self, "up");
    return self == handled;
}

void OnAction(ObjectHandle self) {
    Event(self, "action");
    if (self == menu) Line("menu_value", Bevel_GetMenuValue(self, 0));
    /* Closing the window here releases the controls while the button is
       still raising its events and notifying its receivers. */
    if (self == closer) {
        SendMessageA((void*)windowHWNDGetter(window, 0), 0x0010 /* WM_CLOSE */, 0, 0);
        /* The driver's clicks are sent, not posted: a posted message lets
           the event loop see that no window is left. */
        PostMessageA(0, 0, 0, 0);
    }
}

/* Receiver A takes itself off the push button during its own call: the
   walk still reaches every receiver once. */
void OnPerform(ObjectHandle self) {
    Text(self == receiverA ? "perform_a\r\n" : "perform_b\r\n", -1);
    if (self == receiverA) Bevel_RemoveReceiver(push, receiverA);
}

static void Rows(ObjectHandle b) {
    Text("rows=", -1);
    for (int32_t i = 0; i < 6; ++i) {
        StringHandle s = Bevel_List(b, i);
        if (!s) break;
        if (i) Text(",", 1);
        Text((const char*)s->text + 1, s->length);
        RuntimeUnlockString(s);
    }
    Text("\r\n", 2);
}

static void Font(const char* name) {
    StringHandle s = Make(name);
    Bevel_SetTextFont(push, kTextFontField, s);
    RuntimeUnlockString(s);
    StringLine("font", Bevel_GetTextFont(push, kTextFontField));
}

static void Colour(const char* name, int index) {
    uint32_t c = GetSysColor(index);
    /* As the UI driver prints pixels: RRGGBB. */
    Line(name, (int32_t)(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)));
}

void Checks(void) {
    window = RuntimeCreateWindow(kBevelWindow, &window);
    push = Control("Push");
    toggle = Control("Toggle");
    sticky = Control("Sticky");
    menu = Control("Menu");
    quit = Control("Quit");
    handled = Control("Handled");
    closer = Control("Closer");

    /* Rows: -5 goes first, 99 last; List reads and replaces; a missing row
       is nil and takes nothing. */
    Bevel_AddRow(push, Make("b"));
    Bevel_AddRow(push, Make("c"));
    Bevel_InsertRow(push, -5, Make("a"));
    Bevel_InsertRow(push, 99, Make("d"));
    Rows(push);
    Bevel_SetList(push, 3, Make("D"));
    Bevel_SetList(push, 9, Make("x"));
    Bevel_RemoveRow(push, 0);
    Bevel_RemoveRow(push, 7);
    Rows(push);
    Line("missing_row", Bevel_List(push, 5) == 0);
    Bevel_DeleteAllRows(push);
    Rows(push);

    Font("helvetica");
    Font("Helvetica Neue");
    Font("times");
    Font("System");

    /* MenuValue keeps a signed 16-bit number. */
    Bevel_SetMenuValue(menu, 0, 40000);
    Line("menu_value_wrapped", Bevel_GetMenuValue(menu, 0));
    Bevel_SetMenuValue(menu, 0, -1);

    Bevel_AddRow(menu, Make("Alpha"));
    Bevel_AddRow(menu, Make("Beta"));
    Bevel_AddRow(menu, Make("Gamma"));
    Bevel_AddSeparator(menu);
    Bevel_AddRow(menu, Make("Delta"));

    receiverA = RuntimeNewObject(kReceiverClass);
    receiverB = RuntimeNewObject(kReceiverClass);
    Bevel_AddReceiver(push, receiverA);
    Bevel_AddReceiver(push, receiverB);
    Bevel_AddReceiver(handled, receiverB);
    Bevel_AddReceiver(closer, receiverB);

    /* Bevel buttons made and released one at a time while the window's
       still draw: the visual style they share stays open for those. */
    ObjectHandle extra[3];
    for (int i = 0; i < 3; ++i) extra[i] = RuntimeNewObject(kBevelClass);
    for (int i = 0; i < 3; ++i) RuntimeUnlockObject(extra[i]);

    Colour("face", 15);
    Colour("shadow", 16);
    Colour("highlight", 20);
    Text("running\r\n", -1);
    RuntimeRun();
}
