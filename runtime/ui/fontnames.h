// The platform font that draws a font name of the language. The classic
// names map to the platform's faces of the same design ("System",
// "Application" and "Geneva" to "MS Sans Serif", "Helvetica" to "Arial",
// "Times" to "Times New Roman", "Courier" to "Courier New"), compared whole
// and without regard to case; an empty name is "System"; any other name is
// taken as the platform's own.
#pragma once

#include <string>

namespace vx::ui {

std::string PlatformFontName(const std::string& name);

}  // namespace vx::ui
