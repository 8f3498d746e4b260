// Joins the framework services to the runtime's start-up: their classes are
// defined with the built-in classes. Safe to call more than once; must run
// before RuntimeInit.
#pragma once

namespace vx {

void InstallServices();

}  // namespace vx
