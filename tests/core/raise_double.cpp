/*
 * Turns the runtime's raise routine into a C++ throw naming the class.
 */
#include "raise_double.h"

#include "runtime/core/objects/exceptions.h"

namespace vx {

void RaiseNewException(const char* className) { throw RaisedLanguageException{className}; }

}  // namespace vx
