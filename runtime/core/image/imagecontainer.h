// Splitting an application image into its four blocks. Platform-free, so
// that damaged images can be tested and fuzzed on the host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

struct ImageBlockView {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
};

// Reads the four length-prefixed blocks from bytes[0..size). Returns false
// when a length word or a block runs past the end.
bool SplitImageContainer(const uint8_t* bytes, size_t size, ImageBlockView (&blocks)[4]);

// Reads the locator resource: returns the image offset (0 = no embedded
// image: no locator, the "PICK" placeholder, or a short resource) and sets
// *resourceStore to the store offset (0 when there is no embedded image).
uint32_t ReadImageLocator(const uint8_t* locator, size_t size, uint32_t* resourceStore);

}  // namespace vx
