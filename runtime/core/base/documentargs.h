// The documents named on the command line: the tail after the program name
// splits into paths. An argument that starts with a double quote runs to the
// next double quote (the quotes are dropped, blanks inside are kept); any
// other argument runs to the next blank; blanks between arguments are
// skipped. Empty arguments ("") name nothing and are dropped.
#pragma once

#include <string>
#include <vector>

namespace vx {

std::vector<std::string> SplitDocumentArguments(const char* tail);

}  // namespace vx
