// Joins the files subsystem to the runtime's start-up: the image's file
// types reach the dialogs once the settings are read, and documents named
// on the command line reach "OpenDocument" as folder items.
#pragma once

namespace vx {

// Safe to call more than once; must run before RuntimeInit.
void InstallFiles();

}  // namespace vx
