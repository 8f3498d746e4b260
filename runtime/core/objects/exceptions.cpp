/*
 * Defines the built-in exception classes from a fixed table. RuntimeException comes before the
 * subclasses that name it, so each Superclass lookup in DefineBuiltinClass finds an already
 * registered class. Every class gets the 28-byte instance size and the exception flag. Null
 * alternate names pass through unchanged, and RuntimeException, which has no superclass, becomes a
 * subclass of the root.
 */
#include "runtime/core/objects/exceptionclasses.h"

#include <iterator>

#include "runtime/core/objects/classkit.h"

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
    // A registered RuntimeException is taken to mean the whole set exists, so repeated calls do
    // nothing.
    if (FindBuiltinClass(kRuntimeExceptionClass)) return;
    for (const ExceptionClass& e : kExceptionClasses) {
        ClassKit(e.name)
            .AlternateName(e.alternateName)
            .Superclass(e.superclassName)
            .InstanceSize(kExceptionInstanceSize)
            .ExceptionClass()
            .Define();
    }
}

StringHandle ExceptionClassName(ObjectHandle exception) {
    return exception && exception->cls ? exception->cls->name : nullptr;
}

}  // namespace vx
