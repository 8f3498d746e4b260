// Runtime assertions: the reaction to internal inconsistencies (never to bad
// input). The dialog offers OK (carry on) and Cancel (end the process with
// exit code 0). Tests replace the presenter to observe assertions instead.
#pragma once

#include <cstdint>

namespace vx {

// Assertion codes in use.
constexpr int kAssertInternal = 4;
constexpr int kAssertMissingClass = 2;
constexpr int kAssertResourceKind = 3;

// Shows the assertion dialog for `code` raised in runtime module `module` at
// `line`. Returns when the user chose OK; ends the process on Cancel.
void RuntimeAssert(int code, const char* module, int line);

// The text the dialog shows, formatted into at most 255 characters.
void FormatAssertionMessage(char (&buffer)[256], int code, const char* module, int line);

// Presenter: returns true to continue (OK), false to quit (Cancel).
using AssertionPresenter = bool (*)(const char* message);
// Installs a presenter (null restores the dialog); returns the previous one.
AssertionPresenter SetAssertionPresenter(AssertionPresenter presenter);

// Ends the process as a fatal runtime condition does: exit code 0, after the
// final flush routine, when one is set, has run.
[[noreturn]] void RuntimeExitProcess();
// The routine that hands buffered file writes to the system before a fatal
// exit; it must not allocate.
void SetFinalFlush(void (*flush)());

}  // namespace vx
