// Finds the routine behind a deferred member name ("!M", "!W", "!G", "!S")
// among the runtime's own classes. A class part names a class (folded
// comparison, registry first, then the plug-in class finder); methods and
// properties are searched from that class up its superclasses, each class's
// list in registration order, first match wins. "M" gives a method's
// routine, "W" its second routine, "G" a property's getter, "S" its setter.
// Global members (no class part, or a class nobody has) are the plug-in
// host's to find: the global finder, when installed, answers "M" and "W".
// A class that is not found is reported on the debugger output and by an
// assertion; an unknown kind letter by an assertion. 0 when not found.
// A method member with a type list ("CopyBytes(Integer, MemoryBlock)")
// takes the first method of that name whose declared parameter types are
// those, as the signature matcher answers (methods without declared types
// never match a list); the global finder receives the member as written.
#pragma once

#include <cstdint>

#include "runtime/core/image/linknames.h"
#include "runtime/core/objects/objects.h"

namespace vx {

using GlobalMemberFinder = void* (*)(char kind, const std::string& member);
void SetGlobalMemberFinder(GlobalMemberFinder finder);

using MethodSignatureMatcher = bool (*)(const MethodRecord* method, const std::vector<std::string>& types);
void SetMethodSignatureMatcher(MethodSignatureMatcher matcher);

void* FindDeferredMember(const DeferredMemberName& name);

}  // namespace vx
