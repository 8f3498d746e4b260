// The image builder's description parser, then the layout of what it
// accepts into data-block records and streams.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/imagebuilder/builderror.h"
#include "tools/imagebuilder/datablocklayout.h"
#include "tools/imagebuilder/descriptionparser.h"

using namespace vx::imagebuilder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        Description d = ParseDescription(std::string(reinterpret_cast<const char*>(data), size), "fuzz.vxd");
        LayOutDescription(d);
    } catch (const BuildError&) {}
    return 0;
}
