// The class records of an image's application record, read into class
// objects, then the interface tables built over them. The classes made are
// released after each input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "relocatedimage.h"
#include "runtime/core/base/assertion.h"
#include "runtime/core/image/classrecords.h"
#include "runtime/core/base/debugoutput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        vx::SetAssertionPresenter([](const char*) { return true; });
        vx::SetDebugOutputCaptureForTesting([](const char*) {});
        return true;
    }();
    (void)quiet;
    vxfuzz::RelocatedImage image;
    if (!vxfuzz::LoadRelocated(data, size, &image) || !image.applicationRecord) return 0;
    ClassObject* mark = vx::FirstClass();
    vx::ImageBlocks blocks = {image.code.data(), uint32_t(image.code.size()), image.data.data(),
                              uint32_t(image.data.size())};
    std::string error;
    if (vx::BuildClassTable(image.applicationRecord, blocks, &error)) vx::BuildInterfaceTables();
    vx::DiscardImageClassesForTesting(mark);
    return 0;
}
