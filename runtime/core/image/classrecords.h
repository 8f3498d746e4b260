// Building the class table from the application record's class records.
// The data block has been relocated by the loader: every reference word holds
// the address of its target (modulo 2^32, so natively built tests can lay
// out a block at any address). A reference is read as an offset from the
// start of its block and must lie inside it, so a damaged record gives an
// error instead of a stray read.
//
// Kind 1 records name a runtime class: a built-in class first, then a
// plug-in one; an unknown name is assertion 2 and leaves a null entry. Kind 0
// records become new class objects (name, size, lifecycle, interfaces,
// methods, event and menu handlers, method table). A second pass sets the
// superclasses and checks each instance size against its superclass's.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/core/objects/objects.h"

namespace vx {

struct ImageBlocks {
    const uint8_t* code;
    uint32_t codeSize;
    const uint8_t* data;
    uint32_t dataSize;
};

// Builds the class table and installs it (SetClassTable). Returns false with
// a message for a record that reaches outside the data block or names a
// class index outside the table or a superclass cycle; the table is then
// left unset. Interface tables are built separately (BuildInterfaceTables).
bool BuildClassTable(const uint8_t* applicationRecord, const ImageBlocks& image, std::string* error);

}  // namespace vx
