/*
 * Implements the stored-field accessors that the kit's property definitions point at. Each one
 * reads or writes a value at a byte offset inside an instance. A nil instance reads as 0 or nil
 * and ignores writes. The string and object getters hand out a reference through ShareString or
 * RuntimeLockObject. The extern "C" functions forward to these accessors under the entry names
 * that compiled code calls.
 */
#include "runtime/core/objects/classkit.h"

namespace vx {
namespace {

template <typename T>
T& Field(ObjectHandle o, int32_t offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(o) + offset);
}

}  // namespace

int32_t Int32FieldGetter(ObjectHandle o, int32_t offset) { return o ? Field<int32_t>(o, offset) : 0; }

void Int32FieldSetter(ObjectHandle o, int32_t offset, int32_t value) {
    if (o) Field<int32_t>(o, offset) = value;
}

StringHandle StringFieldGetter(ObjectHandle o, int32_t offset) {
    return o ? ShareString(Field<StringHandle>(o, offset)) : nullptr;
}

void StringFieldSetter(ObjectHandle o, int32_t offset, StringHandle value) {
    if (!o) return;
    StringHandle& field = Field<StringHandle>(o, offset);
    // Locking first matters when value is the field's current string: unlocking first could drop
    // its last reference before it is stored back. ObjectFieldSetter keeps the same order.
    RuntimeLockString(value);
    RuntimeUnlockString(field);
    field = value;
}

ObjectHandle ObjectFieldGetter(ObjectHandle o, int32_t offset) {
    return o ? RuntimeLockObject(Field<ObjectHandle>(o, offset)) : nullptr;
}

void ObjectFieldSetter(ObjectHandle o, int32_t offset, ObjectHandle value) {
    if (!o) return;
    ObjectHandle& field = Field<ObjectHandle>(o, offset);
    RuntimeLockObject(value);
    RuntimeUnlockObject(field);
    field = value;
}

std::string StringToText(StringHandle s) { return std::string(StringBytes(s), size_t(StringLength(s))); }

}  // namespace vx

extern "C" StringHandle stringGetter(ObjectHandle object, int32_t offset) { return vx::StringFieldGetter(object, offset); }
extern "C" void stringSetter(ObjectHandle object, int32_t offset, StringHandle value) {
    vx::StringFieldSetter(object, offset, value);
}
extern "C" ObjectHandle objGetter(ObjectHandle object, int32_t offset) { return vx::ObjectFieldGetter(object, offset); }
extern "C" void objSetter(ObjectHandle object, int32_t offset, ObjectHandle value) {
    vx::ObjectFieldSetter(object, offset, value);
}
