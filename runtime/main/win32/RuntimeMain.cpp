/*
 * ProcessEntry installs an exception filter, gathers the command tail, the show command and the
 * executable's module handle, and passes them to RuntimeMainRoutine. That routine sets up
 * process-wide state, installs the subsystems and runs the application image inside
 * LoadApplicationImage. The visual-style routines are filled only on NT 5.1, and only for the
 * image's run. Once the image returns, the library is freed and every routine pointer is reset, so
 * none outlives the code it points into.
 */
#include "runtime/main/win32/RuntimeMain.h"

#include <commctrl.h>

#include "runtime/core/base/commandline.h"
#include "runtime/core/win32/entrytable.h"
#include "runtime/core/win32/process.h"
#include "runtime/core/base/heap.h"
#include "runtime/core/win32/loader.h"
#include "runtime/core/text/string.h"
#include "runtime/database/classes/win32/databaseinstall.h"
#include "runtime/files/win32/filesstartup.h"
#include "runtime/net/win32/netinstall.h"
#include "runtime/plugins/win32/pluginsinstall.h"
#include "runtime/services/win32/servicesinstall.h"
#include "runtime/ui/win32/uisystem.h"

namespace vx {

// Every slot stays null unless LoadThemeLibrary resolves it, and all slots are reset to null once
// the application image returns.
ThemeRoutines g_theme;

namespace {

HMODULE g_themeLibrary = nullptr;

// EXCEPTION_CONTINUE_SEARCH passes an unhandled exception on to the system's default handling
// instead of handling it here.
LONG WINAPI LetSystemHandle(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

bool QueryIsWindowsXP() {
    // OSVERSIONINFOEXA begins with the OSVERSIONINFOA fields, so one structure serves both calls.
    // The extended size is tried first, and the plain size when that call fails.
    OSVERSIONINFOEXA extended = {};
    extended.dwOSVersionInfoSize = sizeof extended;
    OSVERSIONINFOA& info = reinterpret_cast<OSVERSIONINFOA&>(extended);
    if (!GetVersionExA(&info)) {
        info = OSVERSIONINFOA{};
        info.dwOSVersionInfoSize = sizeof info;
        if (!GetVersionExA(&info)) return false;
    }
    // Only platform NT, major 5, minor 1 qualifies; 5.0, 5.2 and 6.x all give false.
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 5 && info.dwMinorVersion == 1;
}

void LoadThemeLibrary() {
    // The handle is kept so RuntimeMainRoutine can free the library after the application image
    // returns; on failure no slot is filled.
    g_themeLibrary = LoadLibraryA("uxtheme.dll");
    if (!g_themeLibrary) return;
    struct Named {
        FARPROC* slot;
        const char* name;
    };
    const Named routines[] = {
        {&g_theme.openThemeData, "OpenThemeData"},
        {&g_theme.closeThemeData, "CloseThemeData"},
        {&g_theme.getThemeSysColor, "GetThemeSysColor"},
        {&g_theme.getThemeColor, "GetThemeColor"},
        {&g_theme.isAppThemed, "IsAppThemed"},
        {&g_theme.isThemeActive, "IsThemeActive"},
        {&g_theme.isThemePartDefined, "IsThemePartDefined"},
        {&g_theme.drawThemeBackground, "DrawThemeBackground"},
        {&g_theme.getCurrentThemeName, "GetCurrentThemeName"},
        {&g_theme.getThemeMetric, "GetThemeMetric"},
        {&g_theme.getThemeSysSize, "GetThemeSysSize"},
        {&g_theme.setThemeAppProperties, "SetThemeAppProperties"},
        {&g_theme.getThemeRect, "GetThemeRect"},
        {&g_theme.drawThemeText, "DrawThemeText"},
        {&g_theme.drawThemeParentBackground, "DrawThemeParentBackground"},
    };
    // A name the library does not export leaves its slot null, so callers test each routine before
    // use.
    for (const Named& routine : routines) *routine.slot = GetProcAddress(g_themeLibrary, routine.name);
}

}  // namespace

bool IsWindowsXP() {
    // The query runs on the first call only; later calls return the cached answer.
    static const bool xp = QueryIsWindowsXP();
    return xp;
}

int RuntimeMainRoutine(HINSTANCE instance, const char* commandTail, int showCommand) {
    SetProcessState(instance, commandTail);
    InstallEntryTable(GeneratedEntryTable());
    InitCommonControls();
    RuntimeHeapInit();
    StringLockInit();
    // Each subsystem joins RuntimeInit's stages and the event loop; the order
    // here is the order of their steps in each loop iteration.
    ui::InstallUserInterface();
    InstallFiles();
    InstallServices();
    InstallNet();
    InstallDatabase();
    InstallPlugins();
    // The routines are loaded before the application image, so they are ready for the whole time
    // it runs.
    if (IsWindowsXP()) LoadThemeLibrary();
    LoadApplicationImage();
    // The library is freed and g_theme is cleared together, so no slot keeps pointing into an
    // unloaded module.
    if (g_themeLibrary) {
        FreeLibrary(g_themeLibrary);
        g_themeLibrary = nullptr;
        g_theme = ThemeRoutines{};
    }
    // The result is 0 whatever the application image did.
    return 0;
}

int ProcessEntry() {
    SetUnhandledExceptionFilter(LetSystemHandle);
    const char* tail = SkipProgramName(GetCommandLineA());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    // wShowWindow counts only when STARTF_USESHOWWINDOW is set; otherwise SW_SHOWDEFAULT is used.
    int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
    return RuntimeMainRoutine(GetModuleHandleA(nullptr), tail, show);
}

}  // namespace vx
