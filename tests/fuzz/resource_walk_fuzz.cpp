// The resource walk of the application record: the table, each record's
// kind, and the streams of the menu-bar and settings records read as the
// runtime reads them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "relocatedimage.h"
#include "runtime/core/image/appsettings.h"
#include "runtime/core/image/datarecords.h"
#include "runtime/ui/menubarstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxfuzz::RelocatedImage image;
    if (!vxfuzz::LoadRelocated(data, size, &image) || !image.applicationRecord) return 0;
    vx::RelocatedData block = image.Data();
    std::vector<vx::ResourceEntry> entries;
    if (!vx::ReadResourceTable(block, vxfuzz::Low32(image.applicationRecord), &entries)) return 0;
    for (const vx::ResourceEntry& e : entries) {
        if (e.slot != vx::ResourceSlot::kRecord) continue;
        const uint8_t* stream = nullptr;
        uint32_t length = 0;
        if (e.kind == vx::records::kResourceMenuBar &&
            vx::ResourceStream(block, e.offset, vx::kMenuBarLengthOffset, &stream, &length)) {
            std::vector<vx::ui::MenuBarEntry> menus;
            vx::ui::ParseMenuBarStream(stream, length, &menus);
        } else if (e.kind == vx::records::kResourceSettings &&
                   vx::ResourceStream(block, e.offset, vx::kSettingsLengthOffset, &stream, &length)) {
            vx::ApplicationSettings settings;
            vx::ParseSettingsStream(stream, length, &settings);
        }
    }
    return 0;
}
