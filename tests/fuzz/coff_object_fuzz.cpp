// The image builder's COFF reader, and the linker over what it accepts:
// every malformed object must end in a BuildError.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tools/imagebuilder/builderror.h"
#include "tools/imagebuilder/coffobject.h"
#include "tools/imagebuilder/descriptionparser.h"
#include "tools/imagebuilder/imagelinker.h"

using namespace vx::imagebuilder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Description description = ParseDescription(
        "entry code+0\nimport _f = \"!Xlib.dll!f\"\nstring kText \"text\"\nword kWord _g\n", "fuzz.vxd");
    static const std::set<std::string> entries = {"RuntimeInit", "RuntimeRun", "NewString"};
    std::vector<uint8_t> bytes(data, data + size);
    try {
        std::vector<coff::Object> objects{coff::ParseObject(bytes, "fuzz.o")};
        BuildImage(description, objects, entries);
    } catch (const BuildError&) {}
    return 0;
}
