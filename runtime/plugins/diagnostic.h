// The plug-in host's diagnostics: one line each on the debugger output,
// where a plug-in's author looks for what the host refused or left out.
#pragma once

#include <string>

#include "runtime/core/base/debugoutput.h"

namespace vx::plugins {

inline void Diagnostic(const std::string& text) { WriteDebugOutput((text + "\n").c_str()); }

}  // namespace vx::plugins
