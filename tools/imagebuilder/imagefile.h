// Writing an image into a copy of the runtime executable (blocks appended,
// locator filled) or as loose block files, and reading either form back for
// the dumper. Reading never throws on a damaged image: it reports what it
// could not read in LoadedImage::problems.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "imagelinker.h"

namespace vx::imagebuilder {

// The four blocks, each behind its 32-bit length.
std::vector<uint8_t> ContainerBytes(const ImageBlocks& image);

// Copies exePath to outPath, appends the container and the resource store
// (when `store` is not empty) and, unless keepPlaceholder, points the
// locator at them. Loose images put the store in its own file.
void WriteEmbeddedImage(const std::string& exePath, const std::string& outPath, const ImageBlocks& image,
                        const std::vector<uint8_t>& store, bool keepPlaceholder);
void WriteLooseImage(const std::string& dir, const ImageBlocks& image, const std::vector<uint8_t>& store);

struct LoadedImage {
    bool embedded = false;  // from an executable (else loose files)
    bool hasLocator = false;
    bool placeholder = false;
    uint32_t locator[2] = {0, 0};
    bool complete = false;  // all four blocks were read
    ImageBlocks image;
    std::vector<std::string> problems;
};

// path is an executable or a directory with the loose files.
LoadedImage LoadImageForDump(const std::string& path);

}  // namespace vx::imagebuilder
