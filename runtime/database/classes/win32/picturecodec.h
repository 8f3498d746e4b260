// The system's picture codecs for picture columns (picturecodec.h in
// classes): the bitmap form through the Picture class's own bitmap reader
// and writer, JPEG through the system's imaging component (WIC). Usable on
// any thread: each call initialises COM for itself and undoes it.
#pragma once

#include "runtime/database/classes/picturecodec.h"

namespace vx {

DatabasePictureCodec SystemPictureCodec();

}  // namespace vx
