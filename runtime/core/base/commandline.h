// The command line as the process receives it: the program name comes first
// (quoted or up to the first blank or tab); what follows it, after skipping
// control characters and blanks, is the tail handed to the application.
#pragma once

namespace vx {

// Returns a pointer into `commandLine` at the start of the tail.
const char* SkipProgramName(const char* commandLine);

}  // namespace vx
