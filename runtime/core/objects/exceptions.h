// Language exceptions: objects of RuntimeException or a subclass, raised
// into compiled code. A raise walks the frame-pointer chain of the calling
// thread, releases what abandoned frames hold (as their call-site markers
// and method tables say) and continues in the first matching handler, or
// takes the unhandled path. It never returns to its caller.
//
// Runtime code may raise only where it holds no lock and owns no resource
// that needs a C++ destructor: the walk skips runtime frames without
// unwinding them. The runtime is built with frame pointers so that the walk
// can pass through its frames.
#pragma once

#include "runtime/core/objects/objects.h"

extern "C" {
void RuntimeRaiseException(ObjectHandle exception);
void RuntimeReraiseException(ObjectHandle exception);
// Raises a new NilObjectException (compiled code dereferencing nil).
void RuntimeNilObject(void);
}

namespace vx {

// Creates an instance of the named built-in exception class (for example
// "OutOfBoundsException") and raises it.
void RaiseNewException(const char* className);

}  // namespace vx
