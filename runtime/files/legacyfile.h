// File handles over the system's handle-based file functions (open with a
// read or read-write mode, create-or-empty, read, write, seek, close). A
// zero-length write cuts or extends the file at the current position.
#pragma once

#include "runtime/files/filehandle.h"

namespace vx {

enum class OpenMode { kRead, kReadWrite };

// Null when the file cannot be opened or created.
FileHandle* OpenFileHandle(const char* path, OpenMode mode);
FileHandle* CreateFileHandle(const char* path);

}  // namespace vx
