// Finding, reading, linking and running the application image: from the
// locator resource inside the executable, or from the four loose files in
// the current directory when there is no embedded image.
#pragma once

#include <cstdint>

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

}  // namespace vx
