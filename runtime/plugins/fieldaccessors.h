// The accessors the runtime supplies for plug-in properties whose getter or
// setter word is -1: typed by the property's type (Integer and Color as a
// word, Boolean as one byte, Single and Double as floating-point values, so
// that a getter returns on the x87 stack as compiled code expects; strings
// and objects with reference counting). A nil instance reads as zero and
// takes no write.
//
// The field lies at `base` + the parameter word: base 0 when the host puts
// the class's real data offset into the parameter word itself; 24 or 96 when
// the parameter word must stay the plug-in's own (a property with one
// routine of the plug-in and one supplied accessor). A setter made with
// `invalidate` redraws the control after the write.
#pragma once

#include <cstdint>

#include "runtime/core/objects/objects.h"

namespace vx::plugins {

// Bytes a field of the type occupies in an instance.
int32_t FieldWidth(PropertyType type);

void* SuppliedGetter(PropertyType type, int32_t base);
void* SuppliedSetter(PropertyType type, int32_t base, bool invalidate);

// What a redrawing setter calls after the write (installed by the control
// host; none by default).
using ControlInvalidator = void (*)(ObjectHandle control);
void SetControlInvalidator(ControlInvalidator invalidator);

}  // namespace vx::plugins
