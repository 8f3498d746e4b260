// A window description: its length word checked against the data block
// (the input), then the window stream it announces.
#include <cstddef>
#include <cstdint>

#include "runtime/ui/windowstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vx::RelocatedData block{data, uint32_t(size), 0};
    const uint8_t* stream = nullptr;
    uint32_t length = 0;
    if (!vx::ui::WindowDescriptionStream(block, data, &stream, &length)) return 0;
    vx::ui::WindowStream window;
    vx::ui::ParseWindowStream(stream, length, &window);
    return 0;
}
