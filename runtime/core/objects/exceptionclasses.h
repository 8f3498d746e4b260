// The runtime's built-in exception classes: RuntimeException and its direct
// subclasses, each 28 bytes per instance, some with a second (alternate)
// registry name. They are defined once, before anything can raise.
#pragma once

#include "runtime/core/objects/objects.h"

namespace vx {

constexpr int32_t kExceptionInstanceSize = 28;

constexpr char kRuntimeExceptionClass[] = "RuntimeException";
constexpr char kNilObjectExceptionClass[] = "NilObjectException";
constexpr char kStackOverflowExceptionClass[] = "stackOverflowException";
constexpr char kEndExceptionClass[] = "EndException";

// Defines the exception classes unless they exist already.
void DefineExceptionClasses();

// The name shown for an exception's class: the class's own name, empty for
// an anonymous subclass.
StringHandle ExceptionClassName(ObjectHandle exception);

}  // namespace vx
