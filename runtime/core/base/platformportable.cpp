// The native build has no debugger channel and no dialog: assertions are
// printed and carry on, so that tests observe them.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "runtime/core/base/platform.h"

namespace vx::platform {

void GiveWay() { std::this_thread::yield(); }

uint32_t CurrentThreadId() {
    static std::atomic<uint32_t> next{1};
    thread_local const uint32_t id = next.fetch_add(1);
    return id;
}

void DebugString(const char*) {}

bool ShowAssertion(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    return true;
}

void ExitProcess(int code) { std::_Exit(code); }

}  // namespace vx::platform
