/*
 * Holds the instance and command tail that SetProcessState stores and Process hands out; a null
 * tail becomes an empty string.
 */
#include "runtime/core/win32/process.h"

namespace vx {
namespace {
ProcessState g_process;
}  // namespace

const ProcessState& Process() { return g_process; }

void SetProcessState(HINSTANCE instance, const char* commandTail) {
    g_process.instance = instance;
    g_process.commandTail = commandTail ? commandTail : "";
}

}  // namespace vx
