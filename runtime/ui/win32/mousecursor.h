// The MouseCursor class: a system cursor wrapped for compiled code. The
// standard cursors are shared and never destroyed; cursors made from a
// cursor file (the application's cursor resources) belong to their object
// and are destroyed with it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "runtime/core/image/resourcetable.h"
#include "runtime/core/objects/objects.h"

namespace vx::ui {

struct UiClasses;
void DefineMouseCursorClass(UiClasses* classes);

// A new object for one of the system's standard cursors (IDC_ARROW, ...).
ObjectHandle NewStandardCursor(LPCSTR which);

// A new object owning the cursor built from a cursor file's bytes; null for
// bytes that are no readable cursor file.
ObjectHandle NewCursorFromFile(const uint8_t* bytes, size_t size);

// The project item of a cursor resource record (kind word, then the index of
// the cursor in the resource store), or null when the record lies outside
// the data block or the store holds no readable cursor at that index.
ObjectHandle ReadCursorResource(const RelocatedData& data, uint32_t recordOffset, int32_t resourceIndex);

}  // namespace vx::ui
