// The native build has no debugger channel and no dialog: assertions are
// printed and carry on, so that tests observe them.
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "runtime/core/base/platform.h"

namespace vx::platform {

void GiveWay() { std::this_thread::yield(); }

void DebugString(const char*) {}

bool ShowAssertion(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    return true;
}

void ExitProcess(int code) { std::_Exit(code); }

}  // namespace vx::platform
