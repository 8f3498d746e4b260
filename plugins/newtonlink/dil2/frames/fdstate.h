// The frames family's process-wide state, shared with the protocol family:
// the store (null until FD_RealStartup) and the code FD_GetError answers.
#pragma once

#include "plugins/newtonlink/dil2/frames/store.h"

namespace dil2 {
FrameStore* Frames();
void SetFramesError(DIL_Error e);
}  // namespace dil2
