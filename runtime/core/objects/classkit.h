// The kit for defining built-in classes. Property and method definitions
// are made from typed routines: the property type follows from the value
// type the getter returns or the setter takes (int32_t Integer, uint8_t
// Boolean, float Single, double Double, StringHandle String, ObjectHandle
// Object), and the casts to the untyped record fields happen here only.
// The stored-field accessors read and write a field of the instance whose
// offset is the property's parameter word; a nil instance reads as 0 or nil
// and takes no write. Getters of strings and objects hand out a reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "runtime/core/objects/objects.h"

namespace vx {

// The address of a routine as the untyped record fields hold it.
template <typename R, typename... A>
void* RoutineAddress(R (*routine)(A...)) {
    return reinterpret_cast<void*>(routine);
}
inline void* RoutineAddress(std::nullptr_t) { return nullptr; }

// The property type of a value type; any other type does not compile.
template <typename T>
constexpr PropertyType PropertyTypeOf() {
    static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, uint8_t> || std::is_same_v<T, float> ||
                      std::is_same_v<T, double> || std::is_same_v<T, StringHandle> || std::is_same_v<T, ObjectHandle>,
                  "not a property value type");
    if constexpr (std::is_same_v<T, int32_t>)
        return kPropertyInteger;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return kPropertyBoolean;
    else if constexpr (std::is_same_v<T, float>)
        return kPropertySingle;
    else if constexpr (std::is_same_v<T, double>)
        return kPropertyDouble;
    else if constexpr (std::is_same_v<T, StringHandle>)
        return kPropertyString;
    else
        return kPropertyObject;
}

template <typename T>
using PropertyGetter = T (*)(ObjectHandle, int32_t);
template <typename T>
using PropertySetter = void (*)(ObjectHandle, int32_t, T);

// A property read through `getter` and written through `setter`; its type is
// the getter's value type (a setter may take any value and ignore it).
// `objectClass` names the class of an Object property.
template <typename T, typename S>
BuiltinPropertyDefinition Property(const char* name, PropertyGetter<T> getter, PropertySetter<S> setter,
                                   int32_t parameter = 0, const char* objectClass = nullptr) {
    return {name, PropertyTypeOf<T>(), objectClass, 0, RoutineAddress(getter), RoutineAddress(setter), parameter};
}
template <typename T>
BuiltinPropertyDefinition ReadOnlyProperty(const char* name, PropertyGetter<T> getter, int32_t parameter = 0,
                                           const char* objectClass = nullptr) {
    return {name, PropertyTypeOf<T>(), objectClass, 0, RoutineAddress(getter), nullptr, parameter};
}
template <typename T>
BuiltinPropertyDefinition WriteOnlyProperty(const char* name, PropertySetter<T> setter, int32_t parameter = 0,
                                            const char* objectClass = nullptr) {
    return {name, PropertyTypeOf<T>(), objectClass, 0, nullptr, RoutineAddress(setter), parameter};
}

// A property whose type the caller states where the routines' value type
// does not tell it: colours, Booleans kept in whole words, properties
// without a getter. `getter` or `setter` may be nullptr.
template <typename G, typename S>
BuiltinPropertyDefinition PropertyOfType(const char* name, PropertyType type, G getter, S setter, int32_t parameter = 0,
                                         const char* objectClass = nullptr) {
    return {name, type, objectClass, 0, RoutineAddress(getter), RoutineAddress(setter), parameter};
}

template <typename R, typename... A>
BuiltinMethodDefinition Method(const char* name, R (*routine)(A...)) {
    return {name, RoutineAddress(routine)};
}

// A method compiled code may also assign to, as in `r.Column("a") = v`: the
// assignment routine takes the method's parameters, then the value, whose
// type is the one the method returns.
template <typename T>
struct NotDeduced {
    using type = T;
};
template <typename R, typename... A>
BuiltinMethodDefinition AssignableMethod(const char* name, R (*routine)(ObjectHandle, A...),
                                         typename NotDeduced<void (*)(ObjectHandle, A..., R)>::type assignment) {
    return {name, RoutineAddress(routine), RoutineAddress(assignment)};
}

// Stored fields at the offset given as the parameter word.
int32_t Int32FieldGetter(ObjectHandle o, int32_t offset);
void Int32FieldSetter(ObjectHandle o, int32_t offset, int32_t value);
StringHandle StringFieldGetter(ObjectHandle o, int32_t offset);
void StringFieldSetter(ObjectHandle o, int32_t offset, StringHandle value);
ObjectHandle ObjectFieldGetter(ObjectHandle o, int32_t offset);
void ObjectFieldSetter(ObjectHandle o, int32_t offset, ObjectHandle value);

}  // namespace vx

// The string and object field accessors under their entry names.
extern "C" {
StringHandle stringGetter(ObjectHandle object, int32_t offset);
void stringSetter(ObjectHandle object, int32_t offset, StringHandle value);
ObjectHandle objGetter(ObjectHandle object, int32_t offset);
void objSetter(ObjectHandle object, int32_t offset, ObjectHandle value);
}

namespace vx {

// The bytes of a string as text (nil is "").
std::string StringToText(StringHandle s);

// The builder of a built-in class: its name, then what it has, then
// Define() at the built-in-classes stage of start-up:
//
//   const BuiltinPropertyDefinition properties[] = {
//       Property("Period", timerPeriodGetter, timerPeriodSetter),
//   };
//   const BuiltinEventDefinition events[] = {{"Action", ""}};
//   ClassObject* timer = ClassKit("Timer")
//                            .Superclass("Control")
//                            .InstanceSize(sizeof(TimerObject))
//                            .Destructor(TimerDestructor)
//                            .Properties(properties)
//                            .Events(events)
//                            .Define();
//
// Without Superclass the class is a root subclass ("Object"); an interface
// has none. Without InstanceSize it inherits its superclass's size. The
// tables are copied into records of the class, so they may live on the
// stack. A superclass must be defined before its subclasses; one that is
// not is an internal fault (assertion 2, and the class gets the root).
class ClassKit {
public:
    explicit ClassKit(const char* name) { d_.name = name; }

    // A second name the registry finds the class under.
    ClassKit& AlternateName(const char* name) {
        d_.alternateName = name;
        return *this;
    }
    ClassKit& Superclass(const char* name) {
        d_.superclassName = name;
        return *this;
    }
    // Bytes of an instance, header included.
    ClassKit& InstanceSize(size_t bytes) {
        d_.instanceSize = int32_t(bytes);
        return *this;
    }
    ClassKit& Constructor(ObjectLifecycleRoutine routine) {
        d_.constructor = routine;
        return *this;
    }
    ClassKit& Destructor(ObjectLifecycleRoutine routine) {
        d_.destructor = routine;
        return *this;
    }
    template <size_t N>
    ClassKit& Properties(const BuiltinPropertyDefinition (&table)[N]) {
        d_.properties = table;
        d_.propertyCount = N;
        return *this;
    }
    template <size_t N>
    ClassKit& Methods(const BuiltinMethodDefinition (&table)[N]) {
        d_.methods = table;
        d_.methodCount = N;
        return *this;
    }
    template <size_t N>
    ClassKit& Events(const BuiltinEventDefinition (&table)[N]) {
        d_.events = table;
        d_.eventCount = N;
        return *this;
    }
    // An interface: no superclass, instances never made.
    ClassKit& Interface() {
        d_.isInterface = true;
        return *this;
    }
    // A class of language exceptions (the class's second flag byte).
    ClassKit& ExceptionClass() {
        d_.exceptionClass = true;
        return *this;
    }

    // Creates, registers and returns the class.
    ClassObject* Define() const { return DefineBuiltinClass(d_); }

private:
    BuiltinClassDefinition d_ = {};
};

}  // namespace vx
