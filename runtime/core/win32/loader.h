// Finding, reading, linking and running the application image: from the
// locator resource inside the executable, or from the four loose files in
// the current directory when there is no embedded image.
#pragma once

#include <windows.h>

#include <cstdint>

#include "runtime/core/image/imageformat.h"

extern "C" {
// Returns true when the entry routine ran and returned; false when the image
// could not be loaded or linked (the reason has been shown to the user).
bool LoadApplicationImage(void);
}

namespace vx {

// The resource store offset taken from the locator (0 when there is none).
uint32_t ResourceStoreOffset();

// Shows a start-up message before any window exists.
void ShowStartupMessage(const char* text);

// The steps of LoadApplicationImage, apart for the load benchmark.
struct ImageBlock {
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
};
using EntryRoutine = void (*)();
// Where the image starts in the executable file of `module` (0: none, the
// loose files in the current folder hold it).
uint32_t ImageOffsetOf(HMODULE module);
bool ReadImageBlocks(const char* executable, uint32_t offset, ImageBlock (&blocks)[image::kBlockCount]);
// Links the blocks and applies the fixups; the entry routine, or null after
// the reason has been shown.
EntryRoutine PrepareImage(ImageBlock (&blocks)[image::kBlockCount]);

}  // namespace vx
