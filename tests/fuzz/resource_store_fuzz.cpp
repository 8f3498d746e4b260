// The resource store and the cursor files it carries: every entry the store
// admits is read as a cursor file.
#include <cstddef>
#include <cstdint>

#include "runtime/core/image/resourcestore.h"
#include "runtime/ui/cursorfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int32_t index = 0; index <= 4; ++index) {
        vx::image::StoreEntry entry;
        if (!vx::image::FindStoreEntry(data, size, index, &entry)) continue;
        vx::ui::CursorImage image;
        vx::ui::ReadCursorFile(entry.bytes, entry.size, &image);
    }
    // The bytes as a cursor file of their own.
    vx::ui::CursorImage image;
    vx::ui::ReadCursorFile(data, size, &image);
    return 0;
}
