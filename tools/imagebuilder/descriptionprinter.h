// Prints a description in the text form that ParseDescription reads, in a
// fixed canonical layout, so that printing what was parsed from a canonical
// text gives the same text back.
#pragma once

#include <string>

#include "description.h"

namespace vx::imagebuilder {

std::string PrintDescription(const Description& description);
std::string QuoteString(const std::string& text);
std::string WordText(const Word& word);

}  // namespace vx::imagebuilder
