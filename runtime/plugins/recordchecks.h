// Checks of the records a plug-in hands over, made before any of them is
// used: a data size that is negative or leaves no room in a 32-bit instance
// size, a negative count, or a positive count without its list refuses the
// whole definition. Each check answers the diagnostic, empty when sound.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/plugins/pluginrecords.h"

namespace vx::plugins {

// The largest instance, header included, a plug-in class or control may have.
constexpr int64_t kMaxInstanceSize = INT32_MAX;

std::string CheckClassDefinition(const PluginClassDefinition& d, int32_t dataOffset);
std::string CheckInterfaceDefinition(const PluginInterfaceDefinition& d);
std::string CheckControlDefinition(const PluginControlDefinition& d, int32_t dataOffset);

}  // namespace vx::plugins
