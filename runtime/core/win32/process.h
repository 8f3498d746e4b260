// The process-wide facts that the composition root learns at start-up and
// every subsystem may read: the module instance and the command line after
// the program name. Set once, before the image runs, on the UI thread.
#pragma once

#include <windows.h>

namespace vx {

struct ProcessState {
    HINSTANCE instance = nullptr;
    const char* commandTail = "";
};

const ProcessState& Process();
void SetProcessState(HINSTANCE instance, const char* commandTail);

}  // namespace vx
