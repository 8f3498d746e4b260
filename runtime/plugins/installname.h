// Where an embedded plug-in library is installed: a private folder of the
// runtime per user, in a subfolder named after the library's content (its
// hash and size), so that two versions of a library never share a file.
// Only plain file names are installed: ending in ".dll", without path
// separators, drive, wildcard or control characters, trailing dot or blank,
// and whose stem is no device name.
#pragma once

#include <cstdint>
#include <string>

namespace vx::plugins {

bool IsPlainLibraryName(const std::string& name);

// The subfolder name for a library's bytes: 16 hex digits of its 64-bit
// FNV-1a hash, "-", its size in hex.
std::string ContentKey(const uint8_t* bytes, uint32_t size);

}  // namespace vx::plugins
