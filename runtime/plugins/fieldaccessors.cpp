/*
 * Builds the getter and setter routines the runtime hands out as supplied accessors. Each routine
 * is a template instance fixed at compile time by slot, value type and, for setters, whether it
 * redraws, so a plain function pointer can carry which data offset it serves. AccessorSlotFor
 * binds a slot to a data offset in the shared g_slotOffset table. SuppliedGetter and
 * SuppliedSetter then pick a routine from per-slot tables indexed by TypeIndex. At call time a
 * routine adds its slot's offset to the parameter word and reads or writes the instance through
 * memcpy or through the string and object reference calls.
 */
#include "runtime/plugins/fieldaccessors.h"

#include <cstring>
#include <utility>

namespace vx::plugins {
namespace {

ControlInvalidator g_invalidator = nullptr;
// Data offset served by each slot, read on every accessor call. An entry is written only when its
// slot is first assigned.
int32_t g_slotOffset[kAccessorSlots];
int32_t g_slotsUsed = 0;

template <int Slot>
char* FieldAt(ObjectHandle o, int32_t parameter) {
    // Byte address of the field is the instance plus the slot's data offset plus the parameter
    // word. For a slot serving offset 24 and parameter 8, that is byte 32 of the instance.
    return reinterpret_cast<char*>(o) + g_slotOffset[Slot] + parameter;
}

template <typename T, int Slot>
T GetValue(ObjectHandle o, int32_t parameter) {
    if (!o) return T(0);
    T value;
    // memcpy reads a field that need not be aligned for T, because the parameter word is any byte
    // offset the plug-in chose.
    std::memcpy(&value, FieldAt<Slot>(o, parameter), sizeof value);
    return value;
}

template <typename T, int Slot, bool Invalidate>
void SetValue(ObjectHandle o, int32_t parameter, T value) {
    if (!o) return;
    std::memcpy(FieldAt<Slot>(o, parameter), &value, sizeof value);
    if (Invalidate && g_invalidator) g_invalidator(o);
}

template <int Slot>
StringHandle GetString(ObjectHandle o, int32_t parameter) {
    return o ? ShareString(*reinterpret_cast<StringHandle*>(FieldAt<Slot>(o, parameter))) : nullptr;
}

template <int Slot, bool Invalidate>
void SetString(ObjectHandle o, int32_t parameter, StringHandle value) {
    if (!o) return;
    StringHandle& field = *reinterpret_cast<StringHandle*>(FieldAt<Slot>(o, parameter));
    // The new string is locked before the old one is unlocked, so assigning a field its own
    // current string never lets its count drop to zero in between.
    RuntimeLockString(value);
    RuntimeUnlockString(field);
    field = value;
    if (Invalidate && g_invalidator) g_invalidator(o);
}

template <int Slot>
ObjectHandle GetObject(ObjectHandle o, int32_t parameter) {
    return o ? RuntimeLockObject(*reinterpret_cast<ObjectHandle*>(FieldAt<Slot>(o, parameter))) : nullptr;
}

template <int Slot, bool Invalidate>
void SetObject(ObjectHandle o, int32_t parameter, ObjectHandle value) {
    if (!o) return;
    ObjectHandle& field = *reinterpret_cast<ObjectHandle*>(FieldAt<Slot>(o, parameter));
    // Lock before unlock here too, so storing the object the field already holds keeps it alive.
    RuntimeLockObject(value);
    RuntimeUnlockObject(field);
    field = value;
    if (Invalidate && g_invalidator) g_invalidator(o);
}

template <typename R, typename... A>
void* Address(R (*routine)(A...)) {
    return reinterpret_cast<void*>(routine);
}

// Index of the type in the tables below.
int TypeIndex(PropertyType type) {
    switch (type) {
        case kPropertyBoolean:
            return 1;
        case kPropertySingle:
            return 2;
        case kPropertyDouble:
            return 3;
        case kPropertyString:
            return 4;
        case kPropertyObject:
            return 5;
        case kPropertyInteger:
        case kPropertyColor:
            break;
    }
    return 0;
}
constexpr int kTypes = 6;

template <int Slot>
void* GetterAt(int type) {
    // The order must follow TypeIndex. For example, Boolean at index 1 is read as a single byte,
    // while Integer and Color at index 0 are read as a 32-bit word.
    void* const routines[kTypes] = {Address(GetValue<int32_t, Slot>), Address(GetValue<uint8_t, Slot>),
                                    Address(GetValue<float, Slot>),   Address(GetValue<double, Slot>),
                                    Address(GetString<Slot>),         Address(GetObject<Slot>)};
    return routines[type];
}

template <int Slot, bool Invalidate>
void* SetterAt(int type) {
    void* const routines[kTypes] = {
        Address(SetValue<int32_t, Slot, Invalidate>), Address(SetValue<uint8_t, Slot, Invalidate>),
        Address(SetValue<float, Slot, Invalidate>),   Address(SetValue<double, Slot, Invalidate>),
        Address(SetString<Slot, Invalidate>),         Address(SetObject<Slot, Invalidate>)};
    return routines[type];
}

template <int... Slots>
void* Getter(int slot, int type, std::integer_sequence<int, Slots...>) {
    using Make = void* (*)(int);
    // One maker per slot, built once by pack expansion. The slot picks the maker, and the maker's
    // own table picks the type.
    static const Make makers[] = {&GetterAt<Slots>...};
    return makers[slot](type);
}

template <bool Invalidate, int... Slots>
void* Setter(int slot, int type, std::integer_sequence<int, Slots...>) {
    using Make = void* (*)(int);
    static const Make makers[] = {&SetterAt<Slots, Invalidate>...};
    return makers[slot](type);
}

using AllSlots = std::make_integer_sequence<int, kAccessorSlots>;

}  // namespace

int32_t FieldWidth(PropertyType type) {
    switch (type) {
        case kPropertyBoolean:
            return 1;
        case kPropertyDouble:
            return 8;
        case kPropertyString:
            return int32_t(sizeof(StringHandle));
        case kPropertyObject:
            return int32_t(sizeof(ObjectHandle));
        case kPropertyInteger:
        case kPropertyColor:
        case kPropertySingle:
            break;
    }
    return 4;
}

// Reuses the slot already serving dataOffset, or else assigns the next free one. For example,
// offsets 24 then 96 get slots 0 and 1, and a later 24 gets slot 0 again. Slots are never freed,
// so after kAccessorSlots distinct offsets every new offset gets -1.
int32_t AccessorSlotFor(int32_t dataOffset) {
    for (int32_t i = 0; i < g_slotsUsed; ++i)
        if (g_slotOffset[i] == dataOffset) return i;
    if (g_slotsUsed == kAccessorSlots) return -1;
    g_slotOffset[g_slotsUsed] = dataOffset;
    return g_slotsUsed++;
}

void* SuppliedGetter(PropertyType type, int32_t slot) { return Getter(slot, TypeIndex(type), AllSlots{}); }

void* SuppliedSetter(PropertyType type, int32_t slot, bool invalidate) {
    // Redrawing and plain setters are separate instantiations, so the choice is made here once
    // rather than on each call.
    return invalidate ? Setter<true>(slot, TypeIndex(type), AllSlots{})
                      : Setter<false>(slot, TypeIndex(type), AllSlots{});
}

void SetControlInvalidator(ControlInvalidator invalidator) { g_invalidator = invalidator; }

}  // namespace vx::plugins
