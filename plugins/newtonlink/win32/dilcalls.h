// The device library's routines as newtonlink reaches them: DIL2.dll is
// loaded by its full path from the executable's folder, else from this
// plug-in's own (install) folder, never through the search path. Until it
// is loaded every routine answers kNoLibrary (or nil, 0, null).
#pragma once

#include "plugins/newtonlink/dil2/dil2.h"

namespace newtonlink {

constexpr DIL_Error kNoLibrary = -98950;   // DIL2.dll is not beside the program

// Loads the library if it is not loaded yet; false when it cannot be had.
bool LoadDil();

namespace dil {
#define DIL_CALL(ret, name, params, args, failed) ret name params;
#include "plugins/newtonlink/win32/dilcalls.inc"
#undef DIL_CALL
}  // namespace dil

}  // namespace newtonlink
