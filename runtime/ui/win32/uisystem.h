// The user interface's part in the application lifecycle. InstallUserInterface
// (run once while the process starts, before the image) adds its start-up
// hooks (window classes; built-in classes), the reader of menu-bar resources
// and the event-loop hooks (show due windows, menu shortcuts, whether any
// window is open, close requests and closing at quit, the message owner).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "runtime/core/objects/objects.h"

namespace vx::ui {

void InstallUserInterface();

void RegisterWindowClasses(HINSTANCE instance);
void DefineUiClasses();
void BuildMenuBar(const uint8_t* stream, size_t length);

void ShowDueWindows();
// True when the message was a menu shortcut and has been dispatched.
bool HandleShortcutMessage(const MSG& message);
bool AnyWindowOpen();
// Asks every window to close, in window-list order; false when one refuses.
bool RequestCloseAll();
void CloseAllWindows();

// The menu-enabling cycle and the dispatch of a command identifier.
void RunMenuEnablingCycle();
bool DispatchMenuCommand(int32_t commandId);
HMENU MenuBarHandle();

}  // namespace vx::ui
