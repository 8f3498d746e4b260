// The runtime's entry-point names as the table file lists them: the first
// word of every line, '#' comments and blank lines ignored.
#pragma once

#include <set>
#include <string>

namespace vx::imagebuilder {

std::set<std::string> ParseEntryList(const std::string& text);
std::set<std::string> ReadEntryList(const std::string& path);

}  // namespace vx::imagebuilder
