// Prints an image back as a description followed by a listing of its
// link records, fixup words, block sizes and locator words (as '#'
// comments, so the whole dump is itself a valid description). The
// description is rebuilt by following references: the header words, the
// application record and everything it names, the data words that code
// refers to through type-2 link records and the targets of data fixups.
// Top-level items are labelled d_<hex offset>; code references print as
// code+<offset>. Damaged blocks are reported in the listing, never trusted.
#pragma once

#include <string>

#include "description.h"
#include "imagefile.h"

namespace vx::imagebuilder {

// The records of the data block as a description (entry, items; no imports).
// Problems found while reading them are appended to *problems.
Description RecoverDescription(const ImageBlocks& image, std::vector<std::string>* problems);

std::string DumpImage(const LoadedImage& loaded);

}  // namespace vx::imagebuilder
