#include <windows.h>

#include "runtime/core/base/platform.h"

namespace vx::platform {

void GiveWay() { SwitchToThread(); }

uint32_t CurrentThreadId() { return uint32_t(GetCurrentThreadId()); }

void DebugString(const char* text) { OutputDebugStringA(text); }

bool ShowAssertion(const char* message) {
    // Cancel is the default button, so a stray Enter does not wave it through.
    int choice = MessageBoxA(nullptr, message, "", MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON2);
    return choice == IDOK;
}

void ExitProcess(int code) {
    ::ExitProcess(UINT(code));
    FatalAppExitA(0, "Gentle Shutdown Failed.  Attempting Forced Shutdown.");
    __builtin_unreachable();
}

}  // namespace vx::platform
