#include "runtime/core/objects/exceptionclasses.h"

#include <iterator>

namespace vx {
namespace {

struct ExceptionClass {
    const char* name;
    const char* alternateName;
    const char* superclassName;
};

// Superclasses come before their subclasses.
constexpr ExceptionClass kExceptionClasses[] = {
    {kRuntimeExceptionClass, "java/lang/RuntimeException", nullptr},
    {kNilObjectExceptionClass, "java/lang/NullPointerException", kRuntimeExceptionClass},
    {"IllegalCastException", nullptr, kRuntimeExceptionClass},
    {kStackOverflowExceptionClass, nullptr, kRuntimeExceptionClass},
    {"typeMismatchException", nullptr, kRuntimeExceptionClass},
    {"OutOfBoundsException", "java/lang/IndexOutOfBoundsException", kRuntimeExceptionClass},
    {"OutOfMemoryException", nullptr, kRuntimeExceptionClass},
    {"KeyNotFoundException", nullptr, kRuntimeExceptionClass},
    {kEndExceptionClass, nullptr, kRuntimeExceptionClass},
};

}  // namespace

void DefineExceptionClasses() {
    if (FindBuiltinClass(kRuntimeExceptionClass)) return;
    for (const ExceptionClass& e : kExceptionClasses) {
        BuiltinClassDefinition definition = {};
        definition.name = e.name;
        definition.alternateName = e.alternateName;
        definition.superclassName = e.superclassName;
        definition.instanceSize = kExceptionInstanceSize;
        definition.exceptionClass = true;
        DefineBuiltinClass(definition);
    }
}

StringHandle ExceptionClassName(ObjectHandle exception) {
    return exception && exception->cls ? exception->cls->name : nullptr;
}

}  // namespace vx
