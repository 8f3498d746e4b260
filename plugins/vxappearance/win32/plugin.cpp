// The appearance controls plug-in: registers its controls in this order.
#include "plugins/vxappearance/win32/plugin.h"

namespace vxappearance {

std::string Text(StringHandle s) { return std::string(VxStringText(s), size_t(VxStringLength(s))); }

StringHandle MakeString(const std::string& text) { return VEXABuildString(text.data(), int32_t(text.size())); }

uint8_t AnswerTrue(ObjectHandle) { return 1; }

}  // namespace vxappearance

extern "C" void PluginEntry(void) { vxappearance::RegisterBevelButton(); }
