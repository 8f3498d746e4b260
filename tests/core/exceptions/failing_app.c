/* A program that fails with a window open: it writes a line through a text
   stream (collected, not yet in the file), then raises an exception nobody
   handles. The window's Close handler writes "Close" through the same
   stream: after the failure's message no compiled code may run, so the
   file must hold the first line only. The log is "failing.txt" in the
   current folder. */
#include "morvane.h"

typedef ObjectHeader Obj;

extern const unsigned char kApp[], kMainWindow[];
extern StringRecord kBefore, kClose;

unsigned __attribute__((stdcall)) GetCurrentDirectoryA(unsigned size, char* buffer);

enum { kNilObjectExceptionIndex = 2 };

static Obj* window1;
static Obj* out;

void WindowClose(Obj* self) {
    (void)self;
    TextOutputStreamWriteLine(out, &kClose);
}

void AppMain(void) {
    char path[300];
    static const char kName[] = "\\failing.txt";
    unsigned n, i;
    StringRecord* name;
    RuntimeInit(kApp);
    if (!window1) window1 = RuntimeCreateWindow(kMainWindow, &window1);
    n = GetCurrentDirectoryA(260, path);
    for (i = 0; kName[i]; ++i) path[n + i] = kName[i];
    name = VEXABuildString(path, (int)(n + i));
    out = FolderItemCreateTextFile(RuntimeGetFolderItem(name));
    TextOutputStreamWriteLine(out, &kBefore);
    RuntimeRaiseException(RuntimeNewObject(kNilObjectExceptionIndex));
}
