// The forms of a link name in an application image:
//   "!X" library "!" routine      a routine of an external dynamic library
//   "!" kind [class "!"] member   a plug-in member, linked after plug-ins load
//   anything else                 an entry of the runtime's entry-point table
#pragma once

#include <string>
#include <vector>

namespace vx {

enum class LinkNameKind { kEntry, kExternalRoutine, kDeferredMember };

LinkNameKind ClassifyLinkName(const std::string& name);

// For "!Xlib!routine": library = "lib", routine = "routine". Without a second
// "!" the routine is empty (and will not be found).
void SplitExternalRoutineName(const std::string& name, std::string* library, std::string* routine);

struct DeferredMemberName {
    char kind = 0;          // 'M', 'W', 'G', 'S' or anything the image holds
    std::string className;  // empty: a global member
    std::string member;
};

// `text` is the name without its leading "!".
DeferredMemberName SplitDeferredMemberName(const std::string& text);

// A member part may name one form of an overloaded method by its parameter
// types: "CopyBytes(Integer, Integer, MemoryBlock, Integer)", "Reset()" for
// none, "Sum(Integer())" for an array. Without parentheses it names the
// first form. False when `member` has no type list (then `name` is the whole
// member); `types` holds the type names without spaces, "()" kept on arrays.
bool SplitMemberSignature(const std::string& member, std::string* name, std::vector<std::string>* types);

// The messages of a failed external link.
std::string MissingLibraryMessage(const std::string& library);
std::string MissingRoutineMessage(const std::string& routine, const std::string& library);

}  // namespace vx
