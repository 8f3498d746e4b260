// Builds the four blocks of an application image from compiled objects and
// a description: concatenates the objects' code and data sections, lays out
// the description's records, resolves symbols, turns calls to runtime
// entries (and to names the description maps) into link chains, and
// encodes every absolute reference as a link record or a data fixup.
// Anything the image format cannot express throws BuildError naming the
// symbol and the object.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "coffobject.h"
#include "description.h"

namespace vx::imagebuilder {

struct ImageBlocks {
    std::array<std::vector<uint8_t>, 4> blocks;  // in container order (imageformat.h)
};

ImageBlocks BuildImage(const Description& description, const std::vector<coff::Object>& objects,
                       const std::set<std::string>& entryNames);

}  // namespace vx::imagebuilder
