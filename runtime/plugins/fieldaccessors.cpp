#include "runtime/plugins/fieldaccessors.h"

#include <cstring>

namespace vx::plugins {
namespace {

ControlInvalidator g_invalidator = nullptr;

template <typename T>
T* FieldAt(ObjectHandle o, int32_t offset) {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(o) + offset);
}

// Plain values: read and written as their own type.
template <typename T, int32_t Base>
T GetValue(ObjectHandle o, int32_t parameter) {
    if (!o) return T(0);
    T value;
    std::memcpy(&value, FieldAt<T>(o, Base + parameter), sizeof value);
    return value;
}

template <typename T, int32_t Base, bool Invalidate>
void SetValue(ObjectHandle o, int32_t parameter, T value) {
    if (!o) return;
    std::memcpy(FieldAt<T>(o, Base + parameter), &value, sizeof value);
    if (Invalidate && g_invalidator) g_invalidator(o);
}

template <int32_t Base>
StringHandle GetString(ObjectHandle o, int32_t parameter) {
    return o ? ShareString(*FieldAt<StringHandle>(o, Base + parameter)) : nullptr;
}

template <int32_t Base, bool Invalidate>
void SetString(ObjectHandle o, int32_t parameter, StringHandle value) {
    if (!o) return;
    StringHandle& field = *FieldAt<StringHandle>(o, Base + parameter);
    RuntimeLockString(value);
    RuntimeUnlockString(field);
    field = value;
    if (Invalidate && g_invalidator) g_invalidator(o);
}

template <int32_t Base>
ObjectHandle GetObject(ObjectHandle o, int32_t parameter) {
    return o ? RuntimeLockObject(*FieldAt<ObjectHandle>(o, Base + parameter)) : nullptr;
}

template <int32_t Base, bool Invalidate>
void SetObject(ObjectHandle o, int32_t parameter, ObjectHandle value) {
    if (!o) return;
    ObjectHandle& field = *FieldAt<ObjectHandle>(o, Base + parameter);
    RuntimeLockObject(value);
    RuntimeUnlockObject(field);
    field = value;
    if (Invalidate && g_invalidator) g_invalidator(o);
}

template <typename R, typename... A>
void* Address(R (*routine)(A...)) {
    return reinterpret_cast<void*>(routine);
}

template <int32_t Base>
void* GetterFor(PropertyType type) {
    switch (type) {
        case kPropertyBoolean: return Address(GetValue<uint8_t, Base>);
        case kPropertySingle: return Address(GetValue<float, Base>);
        case kPropertyDouble: return Address(GetValue<double, Base>);
        case kPropertyString: return Address(GetString<Base>);
        case kPropertyObject: return Address(GetObject<Base>);
        case kPropertyInteger:
        case kPropertyColor: break;
    }
    return Address(GetValue<int32_t, Base>);
}

template <int32_t Base, bool Invalidate>
void* SetterFor(PropertyType type) {
    switch (type) {
        case kPropertyBoolean: return Address(SetValue<uint8_t, Base, Invalidate>);
        case kPropertySingle: return Address(SetValue<float, Base, Invalidate>);
        case kPropertyDouble: return Address(SetValue<double, Base, Invalidate>);
        case kPropertyString: return Address(SetString<Base, Invalidate>);
        case kPropertyObject: return Address(SetObject<Base, Invalidate>);
        case kPropertyInteger:
        case kPropertyColor: break;
    }
    return Address(SetValue<int32_t, Base, Invalidate>);
}

constexpr int32_t kClassBase = 24;
constexpr int32_t kControlBase = 96;

}  // namespace

int32_t FieldWidth(PropertyType type) {
    switch (type) {
        case kPropertyBoolean: return 1;
        case kPropertyDouble: return 8;
        case kPropertyString: return int32_t(sizeof(StringHandle));
        case kPropertyObject: return int32_t(sizeof(ObjectHandle));
        case kPropertyInteger:
        case kPropertyColor:
        case kPropertySingle: break;
    }
    return 4;
}

void* SuppliedGetter(PropertyType type, int32_t base) {
    if (base == kClassBase) return GetterFor<kClassBase>(type);
    if (base == kControlBase) return GetterFor<kControlBase>(type);
    return GetterFor<0>(type);
}

void* SuppliedSetter(PropertyType type, int32_t base, bool invalidate) {
    if (base == kClassBase) return invalidate ? SetterFor<kClassBase, true>(type) : SetterFor<kClassBase, false>(type);
    if (base == kControlBase)
        return invalidate ? SetterFor<kControlBase, true>(type) : SetterFor<kControlBase, false>(type);
    return invalidate ? SetterFor<0, true>(type) : SetterFor<0, false>(type);
}

void SetControlInvalidator(ControlInvalidator invalidator) { g_invalidator = invalidator; }

}  // namespace vx::plugins
