/*
 * Sends diagnostic text to the platform's debug output, or only to a test capture while one is
 * installed.
 */
#include "runtime/core/base/debugoutput.h"

#include "runtime/core/base/platform.h"

namespace vx {
namespace {
DebugOutputCapture g_capture = nullptr;
}  // namespace

void WriteDebugOutput(const char* text) {
    // While a capture is installed, the platform call is skipped entirely.
    if (g_capture) {
        g_capture(text);
        return;
    }
    platform::DebugString(text);
}

DebugOutputCapture SetDebugOutputCaptureForTesting(DebugOutputCapture capture) {
    DebugOutputCapture previous = g_capture;
    g_capture = capture;
    return previous;
}

}  // namespace vx
