/* The seven small appearance controls in a window: events as they happen
   (the triangle's Action with its Value, the arrows' Up and Down with the
   milliseconds since the press, the placard's point events), and the
   chasing arrows' frame when the placard hides and shows them. */
#include "../images/plugins_app.h"

extern const char kPlugins[];
extern const uint8_t kOthersWindow[];
void Well_SetImage(ObjectHandle o, int32_t p, ObjectHandle picture);
void Bevel_SetIcon(ObjectHandle o, int32_t p, ObjectHandle picture);
uint8_t Triangle_GetValue(ObjectHandle o, int32_t p);
uint32_t __attribute__((stdcall)) GetTickCount(void);
uint32_t __attribute__((stdcall)) GetSysColor(int index);

/* The chasing arrows keep their frame number first in their data. */
enum { kPluginDataOffset = 96 };

static ObjectHandle window, chase;
static uint32_t pressedAt;
static int32_t placardPresses;

const char* ResultPath(void) { return "result.txt"; }
const void* PluginList(void) { return kPlugins; }

static ObjectHandle Control(const char* name) {
    StringHandle s = Make(name);
    ObjectHandle c = RuntimeControlFetch(window, s);
    RuntimeUnlockString(s);
    return c;
}

void OnTriangleAction(ObjectHandle self) { Line("triangle_action", Triangle_GetValue(self, 0)); }

static void Arrow(const char* name) {
    uint32_t now = GetTickCount();
    if (!pressedAt) pressedAt = now;
    Line(name, (int32_t)(now - pressedAt));
}
void OnUp(ObjectHandle self) { Arrow("up_ms"); }
void OnDown(ObjectHandle self) { Arrow("down_ms"); }

static int32_t Frame(void) { return *(int32_t*)((char*)chase + kPluginDataOffset); }

/* Each press on the placard hides the chasing arrows (odd presses) or
   shows them (even presses) and reports their frame. */
uint8_t OnCardDown(ObjectHandle self, int32_t x, int32_t y) {
    ++placardPresses;
    Line("card_down_x", x);
    Line("card_down_y", y);
    Line("frame", Frame());
    ControlVisibleSetter(chase, 0, !(placardPresses & 1));
    return 1;
}
void OnCardUp(ObjectHandle self, int32_t x, int32_t y) { Line("card_up", x); }

static void Colour(const char* name, int index) {
    uint32_t c = GetSysColor(index);
    Line(name, (int32_t)(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)));
}

void Checks(void) {
    window = RuntimeCreateWindow(kOthersWindow, &window);
    chase = Control("Chase");
    /* A red picture larger than the well. */
    ObjectHandle picture = newPicture(100, 100, 32);
    ObjectHandle g = pluginPictureGraphicsGetter(picture);
    graphicsForeColorSetter(g, 0, 0xFF0000);
    RuntimeGraphicsFillRect(g, 0, 0, 100, 100);
    RuntimeUnlockObject(g);
    Well_SetImage(Control("Well"), 0, picture);
    RuntimeUnlockObject(picture);
    /* A blue 16 x 16 icon. */
    picture = newPicture(16, 16, 32);
    g = pluginPictureGraphicsGetter(picture);
    graphicsForeColorSetter(g, 0, 0x0000FF);
    RuntimeGraphicsFillRect(g, 0, 0, 16, 16);
    RuntimeUnlockObject(g);
    Bevel_SetIcon(Control("IconButton"), 0, picture);
    RuntimeUnlockObject(picture);
    Colour("face", 15);
    Colour("shadow", 16);
    Colour("highlight", 20);
    Text("running\r\n", -1);
    RuntimeRun();
}
