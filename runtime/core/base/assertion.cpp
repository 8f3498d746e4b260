/*
 * Follows the same assertion flow, with the debugger output, the dialog and the process exit
 * handed to the platform layer.
 */
#include "runtime/core/base/assertion.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/core/base/platform.h"

namespace vx {
namespace {

AssertionPresenter g_presenter = nullptr;
void (*g_finalFlush)() = nullptr;

}  // namespace

void FormatAssertionMessage(char (&buffer)[256], int code, const char* module, int line) {
    // The code prints as a signed 16-bit value, so 65540 prints as 4; text beyond 255 characters
    // is cut.
    std::snprintf(buffer, sizeof buffer,
                  "Failed Assertion: %d\nPress OK to Continue\nPress Cancel to Quit.\n\n"
                  "Please report what caused this error\nalong with the information below.\n\n %s : %d",
                  int(int16_t(code)), module ? module : "", line);
}

AssertionPresenter SetAssertionPresenter(AssertionPresenter presenter) {
    AssertionPresenter previous = g_presenter;
    g_presenter = presenter;
    return previous;
}

void RuntimeAssert(int code, const char* module, int line) {
    char message[256];
    FormatAssertionMessage(message, code, module, line);
    platform::DebugString(message);
    // An installed presenter replaces the platform dialog, which lets tests see assertions without
    // a window.
    bool carryOn = g_presenter ? g_presenter(message) : platform::ShowAssertion(message);
    if (!carryOn) RuntimeExitProcess();
}

void SetFinalFlush(void (*flush)()) { g_finalFlush = flush; }

void RuntimeExitProcess() {
    if (g_finalFlush) g_finalFlush();
    // The final flush, when set, has already run by this point.
    platform::ExitProcess(0);
}

}  // namespace vx
