// An image container from the fuzzer's input loaded as the runtime loads
// it: the blocks split, the data block relocated by its own fixup words to
// the addresses of this process's copies (their low 32 bits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/core/image/imagecontainer.h"
#include "runtime/core/image/imageformat.h"
#include "runtime/core/image/linker.h"
#include "runtime/core/image/resourcetable.h"

namespace vxfuzz {

inline uint32_t Low32(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

struct RelocatedImage {
    std::vector<uint8_t> code;
    std::vector<uint8_t> data;
    vx::ImageBlockView link;
    // The application record named by the second data word, or null when
    // that word does not point into the block.
    const uint8_t* applicationRecord = nullptr;

    vx::RelocatedData Data() const { return {data.data(), uint32_t(data.size()), Low32(data.data())}; }
};

// False when the container does not split or the fixups leave the block.
inline bool LoadRelocated(const uint8_t* bytes, size_t size, RelocatedImage* image) {
    vx::ImageBlockView views[vx::image::kBlockCount];
    if (!vx::SplitImageContainer(bytes, size, views)) return false;
    const vx::ImageBlockView& code = views[vx::image::kCodeBlock];
    const vx::ImageBlockView& data = views[vx::image::kDataBlock];
    // One spare byte keeps data() distinct and non-null for empty blocks.
    image->code.assign(code.bytes, code.bytes + code.size);
    image->code.reserve(code.size + 1);
    image->data.assign(data.bytes, data.bytes + data.size);
    image->data.reserve(data.size + 1);
    image->link = views[vx::image::kLinkBlock];
    vx::LinkTarget target;
    target.code = image->code.data();
    target.codeSize = code.size;
    target.codeBase = Low32(image->code.data());
    target.dataBase = Low32(image->data.data());
    const vx::ImageBlockView& fixups = views[vx::image::kFixupBlock];
    if (!vx::ApplyFixupWords(target, image->data.data(), data.size, fixups.bytes, fixups.size)) return false;
    if (data.size >= vx::image::kDataHeaderSize) {
        uint32_t offset =
            vx::image::ReadLE32(image->data.data() + vx::image::kDataApplicationRecordOffset) - target.dataBase;
        if (offset < data.size) image->applicationRecord = image->data.data() + offset;
    }
    return true;
}

}  // namespace vxfuzz
