// The accessors the runtime supplies for plug-in properties whose getter or
// setter word is -1: typed by the property's type (Integer and Color as a
// word, Boolean as one byte, Single and Double as floating-point values, so
// that a getter returns on the x87 stack as compiled code expects; strings
// and objects with reference counting). A nil instance reads as zero and
// takes no write.
//
// Callers pass the plug-in's own parameter word (the field's offset inside
// the plug-in's data), so each accessor knows the data offset of its class
// by itself: accessors come in slots, one per distinct data offset in use
// (24 for classes, whatever their superclass, 96 for controls). A setter
// made with `invalidate` redraws the control after the write.
#pragma once

#include <cstdint>

#include "runtime/core/objects/objects.h"

namespace vx::plugins {

constexpr int32_t kAccessorSlots = 64;

// Bytes a field of the type occupies in an instance.
int32_t FieldWidth(PropertyType type);

// The slot of accessors for fields at `dataOffset` + parameter; -1 when every
// slot serves another offset.
int32_t AccessorSlotFor(int32_t dataOffset);

void* SuppliedGetter(PropertyType type, int32_t slot);
void* SuppliedSetter(PropertyType type, int32_t slot, bool invalidate);

// What a redrawing setter calls after the write (installed by the control
// host; none by default).
using ControlInvalidator = void (*)(ObjectHandle control);
void SetControlInvalidator(ControlInvalidator invalidator);

}  // namespace vx::plugins
