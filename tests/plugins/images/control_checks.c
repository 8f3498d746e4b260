/* A window with a plug-in control: the test reads its pixels and clicks it
   through the UI driver; the compiled handler of its Pressed event writes
   the point and the count of presses, then the window is closed. */
#include "plugins_app.h"

extern const char kPlugins[];
extern const uint8_t kControlWindow[];
int32_t Button_GetClicks(ObjectHandle o, int32_t p);
int32_t Button_GetPaneOpened(ObjectHandle o, int32_t p);
int32_t Button_GetIdles(ObjectHandle o, int32_t p);
int32_t Button_GetFocused(ObjectHandle o, int32_t p);
int32_t Button_GetLastKey(ObjectHandle o, int32_t p);
int32_t Button_GetEntered(ObjectHandle o, int32_t p);
int32_t Button_GetMoves(ObjectHandle o, int32_t p);
int32_t Patch_GetEntered(ObjectHandle o, int32_t p);
int32_t Patch_GetRequests(ObjectHandle o, int32_t p);
int32_t Solid_GetEntered(ObjectHandle o, int32_t p);
int32_t Solid_GetMoves(ObjectHandle o, int32_t p);
int32_t Solid_GetRequests(ObjectHandle o, int32_t p);
int32_t Cover_GetPresses(ObjectHandle o, int32_t p);

static ObjectHandle window;

const char* ResultPath(void) { return "result.txt"; }

const void* PluginList(void) { return kPlugins; }

/* A control of the window by name (not locked). */
static ObjectHandle Control(const char* name) {
    StringHandle s = Make(name);
    ObjectHandle c = RuntimeControlFetch(window, s);
    RuntimeUnlockString(s);
    return c;
}

/* The first press reports the point and the pane's marks; the second, after
   the test typed a key and moved the pointer over the control and the two
   patches, the marks of focus, key and mouse, and what the patches saw: the
   pointer passed through the one whose request entry declines it, and
   reached the one that covers its whole rectangle without being asked. The
   second press is made on the part of the control that the cover lies
   over: the cover declines it and it comes on here. */
void OnPressed(ObjectHandle self, int32_t x, int32_t y) {
    int32_t clicks = Button_GetClicks(self, 0);
    Line("clicks", clicks);
    if (clicks == 1) {
        Line("pressed_x", x);
        Line("pressed_y", y);
        Line("pane_opened", Button_GetPaneOpened(self, 4));
        Line("idle_ran", Button_GetIdles(self, 8) > 0);
    } else {
        Line("focused", Button_GetFocused(self, 12));
        Line("last_key", Button_GetLastKey(self, 16));
        Line("entered", Button_GetEntered(self, 20));
        Line("moved", Button_GetMoves(self, 24) > 0);
        Line("patch_entered", Patch_GetEntered(Control("Patch"), 0));
        Line("patch_asked", Patch_GetRequests(Control("Patch"), 8) > 0);
        Line("solid_entered", Solid_GetEntered(Control("SolidPatch"), 0));
        Line("solid_moved", Solid_GetMoves(Control("SolidPatch"), 4) > 0);
        Line("solid_asked", Solid_GetRequests(Control("SolidPatch"), 8));
        Line("cover_presses", Cover_GetPresses(Control("Cover"), 0));
        Line("forwarded_x", x);
        Line("forwarded_y", y);
    }
}

void Checks(void) {
    window = RuntimeCreateWindow(kControlWindow, &window);
    RuntimeRun();
}
