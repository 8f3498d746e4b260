/* A window of a hundred bevel buttons with icons: times repainting it and
   writes the microseconds per repaint to repaint.txt. */
#include "morvane.h"

#include "../../tests/support/appcode/decimal.h"
#include "repaint_timing.h"

/* Image code has no system headers, so the few Win32 routines used here are declared with stdcall. */
typedef void* HANDLE;
HANDLE __attribute__((stdcall)) CreateFileA(const char* name, unsigned access, unsigned share, void* security,
                                            unsigned disposition, unsigned flags, HANDLE templ);
int __attribute__((stdcall)) WriteFile(HANDLE file, const void* bytes, unsigned n, unsigned* written, void* overlapped);
int __attribute__((stdcall)) CloseHandle(HANDLE file);
int __attribute__((stdcall)) ShowWindow(void* hwnd, int show);
int __attribute__((stdcall)) PostMessageA(void* hwnd, unsigned message, unsigned wParam, long lParam);

extern const uint8_t kApp[];
extern const char kPlugins[];
extern const uint8_t kBenchWindow[];
void Bevel_SetIcon(ObjectHandle o, int32_t p, ObjectHandle picture);

/* The address of window is also the instance slot handed to RuntimeCreateWindow. */
static ObjectHandle window;

void AppMain(void) {
    static const char digits[] = "0123456789";
    /* Controls are named B followed by two digits: i = 37 builds "B37", covering B00 to B99. */
    char name[4] = {'B', 0, 0, 0};
    char text[12];
    unsigned written;
    int i;
    Win32InstallPlugins(kPlugins);
    RuntimeInit(kApp);
    window = RuntimeCreateWindow(kBenchWindow, &window);
    /* One 16 x 16 picture, filled once, serves as the icon for every button; the local reference
       is released only after all buttons have been given it. */
    ObjectHandle icon = newPicture(16, 16, 32);
    ObjectHandle g = pluginPictureGraphicsGetter(icon);
    graphicsForeColorSetter(g, 0, 0x0000FF);
    RuntimeGraphicsFillRect(g, 0, 0, 16, 16);
    RuntimeUnlockObject(g);
    for (i = 0; i < BENCH_COLUMNS * BENCH_ROWS; ++i) {
        name[1] = digits[i / 10];
        name[2] = digits[i % 10];
        StringHandle s = VEXABuildString(name, 3);
        Bevel_SetIcon(RuntimeControlFetch(window, s), 0, icon);
        RuntimeUnlockString(s);
    }
    RuntimeUnlockObject(icon);
    void* hwnd = (void*)windowHWNDGetter(window, 0);
    ShowWindow(hwnd, 5 /* SW_SHOW */);
    /* Decimal writes the digits into text and returns a pointer to them. */
    const char* us = Decimal(BenchRepaintMicroseconds(hwnd), text);
    HANDLE out = CreateFileA("repaint.txt", 0x40000000, 0, 0, 2, 0x80, 0);
    /* Counts the bytes of the string up to its terminating zero for WriteFile. */
    for (i = 0; us[i]; ++i) {
    }
    WriteFile(out, us, (unsigned)i, &written, 0);
    CloseHandle(out);
    /* The close is posted before RuntimeRun, so the run loop handles it once it starts. */
    PostMessageA(hwnd, 0x0010 /* WM_CLOSE */, 0, 0);
    RuntimeRun();
}
