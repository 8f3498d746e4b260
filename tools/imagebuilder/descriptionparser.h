// Reads the text form of an application description (FORMAT.md). Syntax
// errors throw BuildError with the source name and line.
#pragma once

#include <string>

#include "description.h"

namespace vx::imagebuilder {

Description ParseDescription(const std::string& text, const std::string& sourceName);

}  // namespace vx::imagebuilder
