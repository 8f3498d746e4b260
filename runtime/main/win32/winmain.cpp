// The executable's entry: the toolchain's start-up code initialises the C++
// runtime, then the runtime's own process entry takes over.
#include "runtime/main/win32/runtimemain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return vx::ProcessEntry(); }
