// The menu-bar stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/ui/menubarstream.h"

// The parser only has to run over any bytes; its result and the entries are not inspected.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<vx::ui::MenuBarEntry> entries;
    vx::ui::ParseMenuBarStream(data, size, &entries);
    return 0;
}
