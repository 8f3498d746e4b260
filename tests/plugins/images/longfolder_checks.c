/* folderpick in a current directory whose name needs more than the
   plug-in's 260 bytes in this process's code page: the current-directory
   query reports the size it needs and writes nothing usable, so the browser
   opens with nothing selected and no status text. A timer looks at the open
   browser and retitles it for the test's driver, which cancels. */
#include "plugins_app.h"

#define WINAPI __attribute__((stdcall))
typedef void* HANDLE;
HANDLE WINAPI FindWindowExA(HANDLE parent, HANDLE after, const char* className, const char* title);
unsigned WINAPI GetWindowThreadProcessId(HANDLE window, unsigned* process);
long WINAPI SendMessageA(HANDLE window, unsigned message, unsigned wParam, long lParam);
int WINAPI SetWindowTextA(HANDLE window, const char* text);
int WINAPI GetWindowTextLengthA(HANDLE window);
unsigned WINAPI GetCurrentThreadId(void);
unsigned WINAPI GetCurrentDirectoryA(unsigned size, char* buffer);

enum {
    kSelectorClass = 3,
    kTreeNextItem = 0x1100 + 10, /* TVM_GETNEXTITEM */
    kTreeCaret = 9               /* TVGN_CARET */
};

extern const char kPlugins[];
ObjectHandle SelectFolder(void);

static int32_t preselected = -1, statusTexts = -1;

const char* ResultPath(void) { return "C:\\folderpick-result.txt"; }

const void* PluginList(void) { return kPlugins; }

/* This thread's dialog: the browser. */
static HANDLE Browser(void) {
    HANDLE w = 0;
    while ((w = FindWindowExA(0, w, "#32770", 0)) != 0)
        if (GetWindowThreadProcessId(w, 0) == GetCurrentThreadId()) return w;
    return 0;
}

void OnAction(ObjectHandle timer) {
    HANDLE browser = Browser(), child = 0, tree;
    if (!browser) return;
    tree = FindWindowExA(browser, 0, "SysTreeView32", 0);
    preselected = tree && SendMessageA(tree, kTreeNextItem, kTreeCaret, 0) != 0;
    statusTexts = 0;
    while ((child = FindWindowExA(browser, child, "Static", 0)) != 0) statusTexts += GetWindowTextLengthA(child) > 0;
    SetWindowTextA(browser, "long folder browser");
    timerModeSetter(timer, 0, 0);
}

void Checks(void) {
    char directory[1024];
    ObjectHandle timer, folder;
    unsigned needed = GetCurrentDirectoryA(sizeof directory, directory);
    Line("directory_needs_over_260", needed > 260 && needed < sizeof directory);
    timer = RuntimeNewObject(kSelectorClass);
    timerPeriodSetter(timer, 0, 500);
    timerModeSetter(timer, 0, 2);
    folder = SelectFolder();
    Line("preselected", preselected);
    Line("status_texts", statusTexts);
    if (folder) {
        StringHandle path = VEXApathFromFolderItem(folder);
        StringLine("folder", path);
        RuntimeUnlockString(path);
        RuntimeUnlockObject(folder);
    } else {
        Text("folder=nil\r\n", -1);
    }
    timerModeSetter(timer, 0, 0);
    RuntimeUnlockObject(timer);
}
