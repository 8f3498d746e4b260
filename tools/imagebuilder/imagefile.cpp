/*
 * Writes a built image either appended to a copy of a runtime executable or as loose per-block
 * files, and reads either form back for dumping. The container is every block in order, each
 * preceded by its 32-bit little-endian length. The embedded writer then points the locator
 * resource at the container and the optional resource store. LoadImageForDump reverses this,
 * recording BuildErrors and format problems in loaded.problems instead of failing, so a partial
 * image can still be reported.
 */
#include "imagefile.h"

#include <cstring>
#include <filesystem>

#include "builderror.h"
#include "fileio.h"
#include "peresource.h"
#include "runtime/core/image/imagecontainer.h"
#include "runtime/core/image/imageformat.h"

namespace vx::imagebuilder {

using namespace vx::image;

// Each block becomes a 4-byte size followed by its bytes; blocks of 3 and 0 bytes give 4+3+4 = 11
// bytes.
std::vector<uint8_t> ContainerBytes(const ImageBlocks& image) {
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& block : image.blocks) {
        uint8_t length[4];
        WriteLE32(length, uint32_t(block.size()));
        out.insert(out.end(), length, length + 4);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

void WriteEmbeddedImage(const std::string& exePath, const std::string& outPath, const ImageBlocks& image,
                        const std::vector<uint8_t>& store, bool keepPlaceholder) {
    std::vector<uint8_t> exe = ReadWholeFile(exePath);
    LocatorPlace locator = FindLocatorResource(exe, exePath);
    // The container starts right after the original executable bytes, so its offset is the old
    // file size.
    uint32_t imageOffset = uint32_t(exe.size());
    std::vector<uint8_t> container = ContainerBytes(image);
    exe.insert(exe.end(), container.begin(), container.end());
    // The store directly follows the container; an empty store is marked with kNoResourceStore
    // rather than an offset.
    const uint32_t storeOffset = store.empty() ? kNoResourceStore : uint32_t(exe.size());
    exe.insert(exe.end(), store.begin(), store.end());
    // With keepPlaceholder the locator words are left as they were in the runtime.
    if (!keepPlaceholder) {
        WriteLE32(exe.data() + locator.fileOffset, imageOffset);
        WriteLE32(exe.data() + locator.fileOffset + 4, storeOffset);
    }
    WriteWholeFile(outPath, exe);
    // The copy stays as runnable as the runtime it came from.
    std::error_code ec;
    // Errors from both status and permissions land in ec and are ignored, so the written file is
    // kept either way.
    std::filesystem::permissions(outPath, std::filesystem::status(exePath, ec).permissions(), ec);
}

void WriteLooseImage(const std::string& dir, const ImageBlocks& image, const std::vector<uint8_t>& store) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (int i = 0; i < kBlockCount; ++i)
        WriteWholeFile((std::filesystem::path(dir) / kLooseFileNames[i]).string(), image.blocks[size_t(i)]);
    if (!store.empty()) WriteWholeFile((std::filesystem::path(dir) / kLooseResourceStoreName).string(), store);
}

LoadedImage LoadImageForDump(const std::string& path) {
    LoadedImage loaded;
    // A directory is read as loose files; complete stays true only if every block file was read.
    if (std::filesystem::is_directory(path)) {
        loaded.complete = true;
        for (int i = 0; i < kBlockCount; ++i) {
            std::string file = (std::filesystem::path(path) / kLooseFileNames[i]).string();
            try {
                loaded.image.blocks[size_t(i)] = ReadWholeFile(file);
            } catch (const BuildError& e) {
                loaded.problems.push_back(e.what());
                loaded.complete = false;
            }
        }
        return loaded;
    }
    loaded.embedded = true;
    std::vector<uint8_t> exe;
    try {
        exe = ReadWholeFile(path);
        LocatorPlace place = FindLocatorResource(exe, path);
        loaded.hasLocator = true;
        const uint8_t* words = exe.data() + place.fileOffset;
        // Checked before the words are used, because a placeholder locator holds no offsets to
        // follow.
        loaded.placeholder = std::memcmp(words, kLocatorPlaceholder, sizeof kLocatorPlaceholder) == 0;
        loaded.locator[0] = ReadLE32(words);
        loaded.locator[1] = ReadLE32(words + 4);
    } catch (const BuildError& e) {
        loaded.problems.push_back(e.what());
        return loaded;
    }
    if (loaded.placeholder) {
        loaded.problems.push_back("the locator holds the PICK placeholder: the runtime would read loose files");
        return loaded;
    }
    uint32_t offset = loaded.locator[0];
    // Zero is rejected as well as offsets at or beyond the end of the file.
    if (offset == 0 || offset >= exe.size()) {
        loaded.problems.push_back("the locator's image offset " + std::to_string(offset) + " is outside the file");
        return loaded;
    }
    ImageBlockView views[kBlockCount];
    if (!SplitImageContainer(exe.data() + offset, exe.size() - offset, views)) {
        loaded.problems.push_back("the image container runs past the end of the file");
        return loaded;
    }
    for (int i = 0; i < kBlockCount; ++i)
        loaded.image.blocks[size_t(i)].assign(views[i].bytes, views[i].bytes + views[i].size);
    loaded.complete = true;
    // The end of the fixup block is taken as the container's end, so a resource store appended
    // after it is also counted as trailing bytes.
    const uint8_t* end = views[kFixupBlock].bytes + views[kFixupBlock].size;
    if (end != exe.data() + exe.size())
        loaded.problems.push_back(std::to_string(exe.data() + exe.size() - end) + " bytes follow the image");
    return loaded;
}

}  // namespace vx::imagebuilder
