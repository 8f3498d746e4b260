/*
 * Raises runtime assertions: it formats a fixed message, sends it to the debugger on Windows, then
 * lets an installed presenter or a message box decide. OK returns to the caller; Cancel runs the
 * final flush, if one is set, and ends the process with code 0.
 */
#include "assertion.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vx {
namespace {

// Answers true only for OK; outside Windows the message goes to stderr and execution continues.
bool ShowAssertionDialog(const char* message) {
#ifdef _WIN32
    // Cancel is the default button, so a stray Enter does not wave it through.
    int choice = MessageBoxA(nullptr, message, "", MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON2);
    return choice == IDOK;
#else
    std::fprintf(stderr, "%s\n", message);
    return true;
#endif
}

AssertionPresenter g_presenter = nullptr;
void (*g_finalFlush)() = nullptr;

}  // namespace

void FormatAssertionMessage(char (&buffer)[256], int code, const char* module, int line) {
    // The code is narrowed to int16_t, so 65540 prints as 4; a null module prints as empty, and
    // snprintf cuts the text to 255 characters.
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
#ifdef _WIN32
    OutputDebugStringA(message);
#endif
    // A presenter, when installed, replaces the dialog entirely.
    bool carryOn = g_presenter ? g_presenter(message) : ShowAssertionDialog(message);
    if (!carryOn) RuntimeExitProcess();
}

void SetFinalFlush(void (*flush)()) { g_finalFlush = flush; }

void RuntimeExitProcess() {
    // The flush runs before the process ends so buffered writes are not lost.
    if (g_finalFlush) g_finalFlush();
#ifdef _WIN32
    ExitProcess(0);
    FatalAppExitA(0, "Gentle Shutdown Failed.  Attempting Forced Shutdown.");
#endif
    std::_Exit(0);
}

}  // namespace vx
