// The forms of a link name in an application image:
//   "!X" library "!" routine      a routine of an external dynamic library
//   "!" kind [class "!"] member   a plug-in member, linked after plug-ins load
//   anything else                 an entry of the runtime's entry-point table
#pragma once

#include <string>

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

// The messages of a failed external link.
std::string MissingLibraryMessage(const std::string& library);
std::string MissingRoutineMessage(const std::string& routine, const std::string& library);

}  // namespace vx
