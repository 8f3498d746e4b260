// The application's file-type list and what is derived from it: the filter
// of the common file dialogs with its default extension, and the type name
// of a path. Start-up hands over the list parsed from the image's settings
// stream, in stream order; it is kept for the life of the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/image/appsettings.h"

namespace vx::filetypes {

// name "text/plain", creator and type code (up to 4 characters, "????" =
// any), extensions ".txt;.text" separated by ";".
using FileType = vx::FileTypeSetting;

// A four-character code: the first four characters packed big-endian into a
// word that starts as four blanks; an empty text stands for "????".
uint32_t FourCharCode(const std::string& text);

struct Filter {
    std::string text;              // name NUL pattern NUL ... NUL NUL
    std::string defaultExtension;  // without the dot; empty when none
};

// Builds the dialog filter for a ";"-separated list of type names.
Filter BuildFilter(const std::vector<FileType>& types, const std::string& typeList);

// The name of the best-scoring record for a path; empty without records.
std::string TypeNameForPath(const std::vector<FileType>& types, const std::string& path);

// The process-wide list.
const std::vector<FileType>& ApplicationFileTypes();
void SetApplicationFileTypes(std::vector<FileType> types);

}  // namespace vx::filetypes
