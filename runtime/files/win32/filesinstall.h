// Joins the files subsystem to the runtime's start-up: its classes are
// defined with the built-in classes, the image's file types reach the
// dialogs once the settings are read, documents named on the command line
// reach "OpenDocument" as folder items, and buffered writes reach the system
// after every message.
#pragma once

namespace vx {

// Safe to call more than once; must run before RuntimeInit.
void InstallFiles();

}  // namespace vx
