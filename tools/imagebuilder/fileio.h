// Whole-file reading and writing for the builder; failures throw BuildError
// naming the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::imagebuilder {

std::vector<uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace vx::imagebuilder
