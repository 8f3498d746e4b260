// The few operating-system services the platform-free base needs: giving the
// processor away while a lock is held elsewhere, the debugger output, the
// assertion dialog and the end of the process. The Win32 build takes them
// from the system (win32/platform.cpp); the native build writes to stderr.
#pragma once

#include <cstdint>

namespace vx::platform {

// Lets another thread run (a contended lock's holder).
void GiveWay();
// A number naming the calling thread, never 0.
uint32_t CurrentThreadId();
// Text for a debugger; nothing where there is none.
void DebugString(const char* text);
// Shows the assertion dialog; true when the user chose to carry on.
bool ShowAssertion(const char* message);
// Ends the process with exit code `code` without running destructors.
[[noreturn]] void ExitProcess(int code);

}  // namespace vx::platform
