/*
 * Cuts an application image into its four length-prefixed blocks, and reads the locator resource's
 * image and store offsets.
 */
#include "runtime/core/image/imagecontainer.h"

#include <cstring>

#include "runtime/core/image/imageformat.h"

namespace vx {

using namespace vx::image;

bool SplitImageContainer(const uint8_t* bytes, size_t size, ImageBlockView (&blocks)[4]) {
    size_t pos = 0;
    for (ImageBlockView& block : blocks) {
        // pos never exceeds size, so size - pos cannot wrap. Comparing the remaining bytes, not
        // pos + length, keeps a huge length from overflowing.
        if (size - pos < 4) return false;
        uint32_t length = ReadLE32(bytes + pos);
        pos += 4;
        if (size - pos < length) return false;
        block.bytes = bytes + pos;
        block.size = length;
        pos += length;
    }
    return true;
}

uint32_t ReadImageLocator(const uint8_t* locator, size_t size, uint32_t* resourceStore) {
    *resourceStore = 0;
    if (!locator || size < kLocatorSize) return 0;
    // Only the first four bytes are compared against the placeholder.
    if (std::memcmp(locator, kLocatorPlaceholder, sizeof kLocatorPlaceholder) == 0) return 0;
    *resourceStore = ReadLE32(locator + 4);
    return ReadLE32(locator);
}

}  // namespace vx
