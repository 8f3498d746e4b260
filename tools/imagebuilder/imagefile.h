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

// Copies exePath to outPath, appends the container and, unless
// keepPlaceholder, points the locator at it (no resource store).
void WriteEmbeddedImage(const std::string& exePath, const std::string& outPath, const ImageBlocks& image,
                        bool keepPlaceholder);
void WriteLooseImage(const std::string& dir, const ImageBlocks& image);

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
