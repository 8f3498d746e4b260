// The runtime's diagnostic output: text for a debugger (OutputDebugStringA
// on Windows), shown nowhere else; nothing in the native build. Tests
// capture it instead.
#pragma once

namespace vx {

void WriteDebugOutput(const char* text);

// Receives every text instead of the system call (null restores it);
// returns the previous capture.
using DebugOutputCapture = void (*)(const char* text);
DebugOutputCapture SetDebugOutputCaptureForTesting(DebugOutputCapture capture);

}  // namespace vx
