/*
 * Sends debug text to the test capture function when one is set; otherwise Windows builds hand it
 * to OutputDebugStringA and other builds drop it.
 */
#include "debugoutput.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vx {
namespace {
DebugOutputCapture g_capture = nullptr;
}  // namespace

void WriteDebugOutput(const char* text) {
    if (g_capture) {
        g_capture(text);
        return;
    }
#ifdef _WIN32
    OutputDebugStringA(text);
#endif
}

DebugOutputCapture SetDebugOutputCaptureForTesting(DebugOutputCapture capture) {
    DebugOutputCapture previous = g_capture;
    g_capture = capture;
    return previous;
}

}  // namespace vx
