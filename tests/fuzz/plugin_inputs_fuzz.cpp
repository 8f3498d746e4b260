// The plug-in host's readers of untrusted bytes: an embedded plug-in list
// at any head address over a region of the fuzzer's bytes, declarations of
// any text, and install names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzbytes.h"
#include "runtime/plugins/declaration.h"
#include "runtime/plugins/installname.h"
#include "runtime/plugins/pluginlist.h"

using namespace vx::plugins;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxfuzz::FuzzBytes in(data, size);
    const uint32_t base = 0x10000;
    uint32_t head = base + (in.Word() & 0xFFF);
    std::string declaration = in.Piece();
    std::string name = in.Piece();
    std::string region = in.Rest();
    std::vector<MemoryRegion> regions = {
        {base, reinterpret_cast<const uint8_t*>(region.data()), uint32_t(region.size())}};
    std::vector<EmbeddedPlugin> list;
    std::string error;
    if (ReadPluginList(head, regions, &list, &error))
        for (const EmbeddedPlugin& p : list) IsPlainLibraryName(p.fileName);
    MethodDeclaration parsed;
    std::string diagnostic;
    ParseDeclaration(declaration.c_str(), [](const std::string& n) { return n.size() % 2 == 0; }, &parsed,
                     &diagnostic);
    IsPlainLibraryName(name);
    return 0;
}
