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

static ObjectHandle window;

const char* ResultPath(void) { return "result.txt"; }

const void* PluginList(void) { return kPlugins; }

/* The first press reports the point and the pane's marks; the second, after
   the test typed a key and moved the pointer over the control, the marks of
   focus, key and mouse. */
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
    }
}

void Checks(void) {
    window = RuntimeCreateWindow(kControlWindow, &window);
    RuntimeRun();
}
