/* The UI test application: Window1 with static texts, a Button control
   array and a canvas whose Paint handler draws known shapes and text and
   shows the port's defaults and text metrics in a static text; File > Open
   (also Ctrl+O) changes texts found by name in other letter cases. The
   mouse events of the window and of a second canvas are logged in the
   "mouse" and "hover" texts. */
#include "morvane.h"

#include "../support/appcode/decimal.h"

typedef ObjectHeader Obj;

extern const uint8_t kApp[], kMainWindow[];
extern StringRecord kStrayName, kStrayAccepted;
extern StringRecord kFileOpenName, kMinUpper, kButtonOne, kFortyTwo, kSecond, kOpenedOnce, kOpenedTwice, kUndone;
extern StringRecord kButtonName, kFieldName, kRecentName, kMouseCanvasName;
extern StringRecord kMetricsName, kMouseName, kHoverName, kEmpty, kOneLine, kThreeLines, kWrapUnit;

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

/* The pen size is reached as compiled code reaches a built-in property: by
   its record in the object's class, getter(g, parameter) and
   setter(g, parameter, value). */
typedef struct PropertyRecord {
    struct PropertyRecord* next;
    const char* name;
    int type;
    const char* objectClassName;
    unsigned flags;
    int (*getter)(Obj*, int);
    void (*setter)(Obj*, int, int);
    int parameter;
} PropertyRecord;
enum { kClassNameOffset = 20, kClassPropertiesOffset = 44 };

static int HasClassName(Obj* o, const char* name) {
    const char* cls = ((const char* const*)o)[1];
    const StringRecord* s = *(const StringRecord* const*)(cls + kClassNameOffset);
    const char* a = s ? (const char*)s->text + 1 : ""; /* after the length byte */
    while (*a && *a == *name) ++a, ++name;
    return *a == *name;
}

static const PropertyRecord* Property(Obj* o, const char* name) {
    const char* cls = ((const char* const*)o)[1];
    const PropertyRecord* p = *(const PropertyRecord* const*)(cls + kClassPropertiesOffset);
    for (; p; p = p->next) {
        const char *a = p->name, *b = name;
        while (*a && *a == *b) ++a, ++b;
        if (*a == *b) return p;
    }
    return 0;
}
static int GetProperty(Obj* o, const char* name) {
    const PropertyRecord* p = Property(o, name);
    return p->getter(o, p->parameter);
}
static void SetProperty(Obj* o, const char* name, int value) {
    const PropertyRecord* p = Property(o, name);
    p->setter(o, p->parameter, value);
}

/* Appends the decimal value to text. */
static char* Number(char* text, int value) {
    char digits[12];
    const char* d = Decimal(value, digits);
    while (*d) *text++ = *d++;
    return text;
}

/* Appends " NAME=VALUE" to text. */
static char* Put(char* text, const char* name, int value) {
    *text++ = ' ';
    while (*name) *text++ = *name++;
    *text++ = '=';
    return Number(text, value);
}

/* Two logs of mouse events, each shown in a static text: presses in
   "mouse" ("WHO down X,Y", then " drag X,Y" with the last drag point and
   " up X,Y" once released), and the window's hovering in "hover" ("enter
   N" for the Nth MouseEnter, then " move X,Y" with the last point and
   " exit"). A log's step begins
   it, replaces what follows its beginning, or appends to that. */
enum { kBegin, kReplace, kAppend };
typedef struct MouseLog {
    StringRecord* label;
    char text[128];
    int beginLength, replaceLength;
} MouseLog;
static MouseLog pressLog = {&kMouseName, "", 0, 0}, hoverLog = {&kHoverName, "", 0, 0};

static char* PutWord(char* text, const char* word) {
    while (*word) *text++ = *word++;
    return text;
}

static void Log(MouseLog* log, Obj* window, int step, const char* words, int withPoint, int x, int y) {
    char* end = log->text + (step == kBegin ? 0 : step == kReplace ? log->beginLength : log->replaceLength);
    StringRecord* caption;
    if (step != kBegin) *end++ = ' ';
    end = PutWord(end, words);
    if (withPoint) {
        *end++ = ' ';
        end = Number(end, x);
        *end++ = ',';
        end = Number(end, y);
    }
    if (step == kBegin) log->beginLength = (int)(end - log->text);
    if (step != kAppend) log->replaceLength = (int)(end - log->text);
    caption = VEXABuildString(log->text, (int)(end - log->text));
    staticCaptionSetter(RuntimeControlFetch(window, log->label), 0x68, caption);
    RuntimeUnlockString(caption);
}

/* The window takes every press outside the mouse canvas. */
unsigned char WindowMouseDown(Obj* self, int x, int y) {
    Log(&pressLog, self, kBegin, "window down", 1, x, y);
    return 1;
}
void WindowMouseDrag(Obj* self, int x, int y) { Log(&pressLog, self, kReplace, "drag", 1, x, y); }
void WindowMouseUp(Obj* self, int x, int y) { Log(&pressLog, self, kAppend, "up", 1, x, y); }
/* Counted, so that an exit and a new enter do not read like one hover. */
void WindowMouseEnter(Obj* self) {
    static int enters;
    char words[24] = "enter ";
    *Number(words + 6, ++enters) = 0;
    Log(&hoverLog, self, kBegin, words, 0, 0, 0);
}
void WindowMouseMove(Obj* self, int x, int y) { Log(&hoverLog, self, kReplace, "move", 1, x, y); }
void WindowMouseExit(Obj* self) { Log(&hoverLog, self, kAppend, "exit", 0, 0, 0); }

/* The mouse canvas declines presses right of its x 100: no drag, no release. */
static void LogCanvas(Obj* canvas, int step, const char* words, int x, int y) {
    Obj* window = controlWindowGetter(canvas, 0);
    Log(&pressLog, window, step, words, 1, x, y);
    RuntimeUnlockObject(window);
}
unsigned char CanvasMouseDown(Obj* self, int x, int y) {
    LogCanvas(self, kBegin, "canvas down", x, y);
    return x < 100;
}
void CanvasMouseDrag(Obj* self, int x, int y) { LogCanvas(self, kReplace, "drag", x, y); }
void CanvasMouseUp(Obj* self, int x, int y) { LogCanvas(self, kAppend, "up", x, y); }

/* What the lookup entries gave, checked once the window is open: 0, or a
   bit per failed check; and the window's system handle. The picture
   resource is read from the description's raw record of kind 1. */
static int entriesFailed, windowHWND;

static void CheckEntries(Obj* window) {
    Obj *member = RuntimeControlArrayItemReference(window, &kButtonName, 1), *text, *source, *item;
    StringRecord* field;
    if (!member || member != RuntimeControlFetch(window, &kButtonOne)) entriesFailed |= 1;
    RuntimeUnlockObject(member);
    member = RuntimeControlArrayItemReference(window, &kButtonName, 7);
    if (member) entriesFailed |= 2;
    RuntimeUnlockObject(member);
    text = RuntimeControlFetch(window, &kMinUpper);
    StaticTextDataSourceSetter(text, 0, window);
    StaticTextDataFieldSetter(text, 0, &kFieldName);
    source = StaticTextDataSourceGetter(text, 0);
    if (source != window) entriesFailed |= 4;
    RuntimeUnlockObject(source);
    field = ((StringRecord * (*)(Obj*, int))(void (*)(void))Property(text, "DataField")->getter)(
        text, Property(text, "DataField")->parameter);
    if (!field || RuntimeStringCompare(field, &kFieldName) != 0) entriesFailed |= 8;
    RuntimeUnlockString(field);
    StaticTextDataSourceSetter(text, 0, 0);
    item = RuntimeMenuArrayReference(&kRecentName, 2);
    if (!item) entriesFailed |= 16;
    RuntimeUnlockObject(item);
    item = RuntimeMenuArrayReference(&kRecentName, 3);
    if (item) entriesFailed |= 32;
    RuntimeUnlockObject(item);
    if (RuntimePictureReference(0)) entriesFailed |= 64;
    windowHWND = windowHWNDGetter(window, 0);
    if (getterWinHWND(window, 0) != windowHWND) entriesFailed |= 128;
    /* Project item 4: the 2 x 2, 24-bit picture resource. */
    item = RuntimePictureReference(4);
    if (!item || GetProperty(item, "Width") != 2 || GetProperty(item, "Height") != 2 ||
        GetProperty(item, "Depth") != 24)
        entriesFailed |= 256;
    RuntimeUnlockObject(item);
    /* Project item 5: the cursor of the resource store's entry 1, which the
       window then shows; item 6 names an entry the store does not hold. */
    item = RuntimePictureReference(5);
    if (!item || !HasClassName(item, "MouseCursor")) entriesFailed |= 512;
    formMouseCursorSetter(window, 0x5C, item);
    RuntimeUnlockObject(item);
    if (RuntimePictureReference(6)) entriesFailed |= 1024;
}

/* The mouse canvas shows a 20 x 10 green picture as its backdrop. */
static void ShowBackdrop(Obj* window) {
    Obj* picture = newPicture(20, 10, 32);
    Obj* g = pictureGraphicsGetter(picture, 0);
    graphicsForeColorSetter(g, 0, 0x00FF00);
    RuntimeGraphicsFillRect(g, 0, 0, 20, 10);
    canvasBackdropSetter(RuntimeControlFetch(window, &kMouseCanvasName), 0, picture);
    RuntimeUnlockObject(g);
    RuntimeUnlockObject(picture);
}

/* Shows in the "metrics" static text what the test cannot see in pixels:
   the port's defaults, the font's metrics and the measured strings, as
   " fore=.. pen=.. .. font=NAME". */
static void ShowMetrics(Obj* canvas, Obj* g, int defaultFore, int wrapWidth, int heldFore) {
    char text[256];
    char* end = text;
    StringRecord *numbers, *font, *caption;
    Obj* window;
    end = Put(end, "fore", defaultFore);
    end = Put(end, "penwidth", GetProperty(g, "PenWidth"));
    end = Put(end, "penheight", GetProperty(g, "PenHeight"));
    end = Put(end, "size", graphicsTextSizeGetter(g, 0));
    end = Put(end, "ascent", RuntimeGraphicsTextAscent(g));
    end = Put(end, "height", RuntimeGraphicsTextHeight(g));
    end = Put(end, "width", RuntimeGraphicsStringWidth(g, &kOneLine));
    end = Put(end, "wrap", wrapWidth);
    end = Put(end, "wrapped", RuntimeGraphicsStringHeight(g, &kThreeLines, wrapWidth));
    end = Put(end, "nilwidth", RuntimeGraphicsStringWidth(g, 0));
    end = Put(end, "nilheight", RuntimeGraphicsStringHeight(g, 0, 100));
    end = Put(end, "held", heldFore);
    end = Put(end, "entries", entriesFailed);
    end = Put(end, "hwnd", windowHWND);
    end = Put(end, "font", 0);
    numbers = VEXABuildString(text, (int)(end - text) - 1);
    font = graphicsTextFontGetter(g, 0);
    caption = RuntimeAddString(numbers, font);
    window = controlWindowGetter(canvas, 0);
    staticCaptionSetter(RuntimeControlFetch(window, &kMetricsName), 0x68, caption);
    RuntimeUnlockObject(window);
    RuntimeUnlockString(caption);
    RuntimeUnlockString(font);
    RuntimeUnlockString(numbers);
}

/* Known shapes and text, read back pixel by pixel by the test. */
void CanvasPaint(Obj* canvas, Obj* g) {
    int width = ctlPosGetter(canvas, 2);
    int defaultFore = graphicsForeColorGetter(g, 0);
    int wrapWidth, heldFore;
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

    /* Text on the baseline 60, and wrapped after each "HH " from baseline 110. */
    graphicsForeColorSetter(g, 0, 0x800000);
    RuntimeGraphicsDrawString(g, &kOneLine, 20, 60, 0);
    RuntimeGraphicsDrawString(g, &kEmpty, 20, 60, 0);
    RuntimeGraphicsDrawString(g, 0, 20, 60, 0);
    wrapWidth = RuntimeGraphicsStringWidth(g, &kWrapUnit) + 2;
    graphicsForeColorSetter(g, 0, 0x008000);
    RuntimeGraphicsDrawString(g, &kThreeLines, 20, 110, wrapWidth);

    /* Two lines from (220, 30) to (230, 40) and one below it, end pixels
       included; a horizontal one from x 240 to 250. */
    graphicsForeColorSetter(g, 0, 0xFF0000);
    SetProperty(g, "PenHeight", 2);
    RuntimeGraphicsDrawLine(g, 230, 40, 220, 30);
    SetProperty(g, "PenHeight", 1);
    RuntimeGraphicsDrawLine(g, 240, 30, 250, 30);

    graphicsForeColorSetter(g, 0, 0xFF00FF);
    RuntimeGraphicsDrawRect(g, 270, 20, 20, 10);
    RuntimeGraphicsFillOval(g, 300, 20, 40, 20);
    RuntimeGraphicsDrawOval(g, 350, 20, 40, 20);
    RuntimeGraphicsFillRoundRect(g, 400, 20, 40, 20, 10, 10);
    RuntimeGraphicsDrawRoundRect(g, 450, 20, 40, 20, 10, 10);
    RuntimeGraphicsFillRect(g, 500, 20, 40, 20);
    RuntimeGraphicsClearRect(g, 505, 25, 10, 10);

    /* The colour read back from the port draws the same colour. */
    graphicsForeColorSetter(g, 0, 0x123456);
    heldFore = graphicsForeColorGetter(g, 0);
    graphicsForeColorSetter(g, 0, heldFore);
    RuntimeGraphicsFillRect(g, 550, 20, 10, 10);

    ShowMetrics(canvas, g, defaultFore, wrapWidth, heldFore);
}

void AppMain(void) {
    RuntimeInit(kApp);
    if (!window1) window1 = RuntimeCreateWindow(kMainWindow, &window1);
    /* The Edit menu's last item names the Canvas class: it must be refused. */
    Obj* stray = RuntimeMenuReference(&kStrayName);
    if (stray) {
        windowTitleSetter(window1, 0, &kStrayAccepted);
        RuntimeUnlockObject(stray);
    }
    if (window1) CheckEntries(window1);
    if (window1) ShowBackdrop(window1);
    RuntimeRun();
}
