/*
 * Loads the visual-style library only when the platform test passes and at least one user has
 * taken it, and looks up a fixed table of routines by name. TakeLibrary and GiveLibrary keep a
 * process-wide user count: the first user loads and fills the table, the last clears it and frees
 * the library. ThemeSlot adds a second count per theme class, opening the class on its first Take
 * and closing it on its last Give, and it takes and gives the library on every call. The drawing
 * wrappers read the table and answer E_FAIL for any routine that was not found.
 */
#include "plugins/vxappearance/win32/visualstyles.h"

namespace vxappearance {
namespace {

// The platform id GetVersionEx reports for the NT family.
constexpr DWORD kPlatformNT = 2;

HMODULE g_library = nullptr;
int g_libraryUsers = 0;

// The routines the controls may call, looked up by name when the library
// loads. Only the ones drawing needs are kept typed.
using OpenThemeDataRoutine = HANDLE(WINAPI*)(HWND, const wchar_t*);
using CloseThemeDataRoutine = HRESULT(WINAPI*)(HANDLE);
using DrawThemeBackgroundRoutine = HRESULT(WINAPI*)(HANDLE, HDC, int, int, const RECT*, const RECT*);
using DrawThemeParentBackgroundRoutine = HRESULT(WINAPI*)(HWND, HDC, const RECT*);

// The order must match the Routine indices: kOpen 0, kClose 1, kDrawBackground 7,
// kDrawParentBackground 14, and fifteen names for kRoutineCount.
constexpr const char* kRoutineNames[] = {
    "OpenThemeData",      "CloseThemeData",   "GetThemeSysColor",    "GetThemeColor",
    "IsAppThemed",        "IsThemeActive",    "IsThemePartDefined",  "DrawThemeBackground",
    "GetCurrentThemeName", "GetThemeMetric",  "GetThemeSysSize",     "SetThemeAppProperties",
    "GetThemeRect",       "DrawThemeText",    "DrawThemeParentBackground",
};
enum Routine { kOpen, kClose, kDrawBackground = 7, kDrawParentBackground = 14, kRoutineCount = 15 };
FARPROC g_routines[kRoutineCount];

template <typename T>
T Find(Routine r) {
    // Answers null for a routine that was not found or while the library is not loaded.
    return reinterpret_cast<T>(reinterpret_cast<void*>(g_routines[r]));
}

}  // namespace

bool VisualStylesWanted() {
    // -1 means not yet asked; the first call caches 0 or 1 for the process.
    static int answer = -1;
    if (answer < 0) {
        OSVERSIONINFOEXA extended = {};
        extended.dwOSVersionInfoSize = sizeof extended;
        OSVERSIONINFOA info = {};
        info.dwOSVersionInfoSize = sizeof info;
        const OSVERSIONINFOA* got = nullptr;
        // The extended structure is tried first; if the system rejects it, the plain one is used.
        if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended)))
            got = reinterpret_cast<const OSVERSIONINFOA*>(&extended);
        else if (GetVersionExA(&info))
            got = &info;
        answer = got && got->dwPlatformId == kPlatformNT && got->dwMajorVersion == 5 && got->dwMinorVersion == 1;
    }
    return answer == 1;
}

void TakeLibrary() {
    if (!VisualStylesWanted()) return;
    // Only the first user loads; later calls just raise the count.
    if (g_libraryUsers++ > 0) return;
    g_library = LoadLibraryA("uxtheme.dll");
    // If loading failed every slot stays null, so OpenThemeData is never called and drawing falls
    // back to the classic way.
    for (int i = 0; i < kRoutineCount; ++i)
        g_routines[i] = g_library ? GetProcAddress(g_library, kRoutineNames[i]) : nullptr;
}

void GiveLibrary() {
    // A Give with no user outstanding is ignored, so the count never goes negative.
    if (!VisualStylesWanted() || g_libraryUsers == 0) return;
    if (--g_libraryUsers > 0) return;
    for (FARPROC& r : g_routines) r = nullptr;
    if (g_library) FreeLibrary(g_library);
    g_library = nullptr;
}

void ThemeSlot::Take() {
    TakeLibrary();
    // The library is taken on every call, but only the first user of this class opens it.
    if (users_++ > 0) return;
    // The handle is not tied to a window; it stays null when the routine is missing or the open
    // fails.
    if (auto open = Find<OpenThemeDataRoutine>(kOpen)) handle_ = open(nullptr, className_);
}

void ThemeSlot::Give() {
    if (users_ == 0) return;
    // The handle is closed before GiveLibrary runs, while the close routine is still loaded.
    if (--users_ == 0 && handle_) {
        if (auto close = Find<CloseThemeDataRoutine>(kClose)) close(handle_);
        handle_ = nullptr;
    }
    GiveLibrary();
}

HRESULT DrawThemeBackground(HANDLE theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip) {
    auto draw = Find<DrawThemeBackgroundRoutine>(kDrawBackground);
    // A null theme also fails without calling the library.
    return draw && theme ? draw(theme, dc, part, state, rect, clip) : E_FAIL;
}

HRESULT DrawThemeParentBackground(HWND hwnd, HDC dc, const RECT* rect) {
    auto draw = Find<DrawThemeParentBackgroundRoutine>(kDrawParentBackground);
    return draw ? draw(hwnd, dc, rect) : E_FAIL;
}

}  // namespace vxappearance
