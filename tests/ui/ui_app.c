/* The UI test application: Window1 with static texts, a Button control
   array and a canvas whose Paint handler fills known rectangles; File > Open
   (also Ctrl+O) changes texts found by name in other letter cases. */
typedef struct Obj Obj;
typedef struct StringRecord StringRecord;

void RuntimeInit(const void* applicationRecord);
void RuntimeRun(void);
void RuntimeUnlockObject(Obj* o);
Obj* RuntimeCreateWindow(const void* description, Obj** slot);
Obj* RuntimeControlFetch(Obj* window, StringRecord* name);
Obj* RuntimeMenuReference(StringRecord* name);
void RuntimeEnableMenu(Obj* item);
void staticCaptionSetter(Obj* control, int parameter, StringRecord* text);
void windowTitleSetter(Obj* window, int parameter, StringRecord* text);
void formMouseCursorSetter(Obj* window, int parameter, Obj* cursor);
Obj* getWatchCursor(void);
int ctlPosGetter(Obj* control, int index);
int RuntimeRGB(int r, int g, int b);
int RuntimeHSV(double h, double s, double v);
int RuntimeCMY(double c, double m, double y);
void graphicsForeColorSetter(Obj* g, int parameter, int color);
void RuntimeGraphicsFillRect(Obj* g, int x, int y, int width, int height);

extern const char kApp[], kMainWindow[];
extern StringRecord kFileOpenName, kMinUpper, kButtonOne, kFortyTwo, kSecond, kOpenedOnce, kOpenedTwice, kUndone;

static Obj* window1;
static int opened;

void WindowEnableMenuItems(Obj* self) {
    Obj* item = RuntimeMenuReference(&kFileOpenName);
    if (item) {
        RuntimeEnableMenu(item);
        RuntimeUnlockObject(item);
    }
}

unsigned char WindowFileOpen(Obj* self) {
    Obj* cursor = getWatchCursor();
    formMouseCursorSetter(self, 0x5C, cursor);
    RuntimeUnlockObject(cursor);
    staticCaptionSetter(RuntimeControlFetch(self, &kMinUpper), 0x68, &kFortyTwo);
    staticCaptionSetter(RuntimeControlFetch(self, &kButtonOne), 0x68, &kSecond);
    windowTitleSetter(self, 0, ++opened == 1 ? &kOpenedOnce : &kOpenedTwice);
    return 1;
}

unsigned char WindowEditUndo(Obj* self) {
    windowTitleSetter(self, 0, &kUndone);
    return 1;
}

/* Known rectangles, read back pixel by pixel by the test. */
void CanvasPaint(Obj* canvas, Obj* g) {
    int width = ctlPosGetter(canvas, 2);
    graphicsForeColorSetter(g, 0, RuntimeRGB(300, 300, 300));
    RuntimeGraphicsFillRect(g, 0, 0, width, 305);
    graphicsForeColorSetter(g, 0, RuntimeRGB(0, 0, 255));
    RuntimeGraphicsFillRect(g, 60, 275, 10, -100);
    graphicsForeColorSetter(g, 0, RuntimeCMY(1, 0, 0));
    RuntimeGraphicsFillRect(g, 200, 20, -20, 10);
    graphicsForeColorSetter(g, 0, RuntimeHSV(0, 1, 1));
    RuntimeGraphicsFillRect(g, 100, 100, 0, 50);
    graphicsForeColorSetter(g, 0, RuntimeHSV(1.0 / 3.0, 1, 1));
    RuntimeGraphicsFillRect(g, width - 10, 0, 10, 10);
}

void AppMain(void) {
    RuntimeInit(kApp);
    if (!window1) window1 = RuntimeCreateWindow(kMainWindow, &window1);
    RuntimeRun();
}
