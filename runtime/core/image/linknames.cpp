/*
 * Parses the textual link names. ClassifyLinkName sorts a name by its leading "!" and second
 * character. The two split functions cut the external and deferred forms at their first "!", and
 * SplitMemberSignature separates a member's parenthesised type list. The message builders word the
 * failures of an external link. The functions share no state.
 */
#include "runtime/core/image/linknames.h"

#include "runtime/core/image/imageformat.h"

namespace vx {

using namespace vx::image;

LinkNameKind ClassifyLinkName(const std::string& name) {
    // An empty name counts as an entry name.
    if (name.empty() || name[0] != kLinkNamePrefix) return LinkNameKind::kEntry;
    // A lone "!" is classified as a deferred member.
    if (name.size() > 1 && name[1] == kExternalRoutineKind) return LinkNameKind::kExternalRoutine;
    return LinkNameKind::kDeferredMember;
}

void SplitExternalRoutineName(const std::string& name, std::string* library, std::string* routine) {
    // Precondition: the name has at least two characters, as a kExternalRoutine classification
    // ensures. For a shorter name, std::string::substr throws.
    std::string rest = name.substr(2);
    // Only the first "!" splits, so "!Xlib!a!b" gives library "lib" and routine "a!b".
    size_t bang = rest.find(kLinkNamePrefix);
    if (bang == std::string::npos) {
        *library = rest;
        routine->clear();
    } else {
        *library = rest.substr(0, bang);
        *routine = rest.substr(bang + 1);
    }
}

DeferredMemberName SplitDeferredMemberName(const std::string& text) {
    DeferredMemberName result;
    if (text.empty()) return result;
    result.kind = text[0];
    std::string rest = text.substr(1);
    size_t bang = rest.find(kLinkNamePrefix);
    // Worked cases: "MFoo!Bar" gives class "Foo" and member "Bar". "M!Reset" and "MReset" both
    // give member "Reset" with no class.
    if (bang == std::string::npos || bang == 0) {
        // A "!" right after the kind letter leaves the class part empty.
        result.member = bang == 0 ? rest.substr(1) : rest;
    } else {
        result.className = rest.substr(0, bang);
        result.member = rest.substr(bang + 1);
    }
    return result;
}

bool SplitMemberSignature(const std::string& member, std::string* name, std::vector<std::string>* types) {
    types->clear();
    const size_t open = member.find('(');
    // The string must end with ")": "Foo(Integer" returns false with the whole string as the name.
    if (open == std::string::npos || member.empty() || member.back() != ')') {
        *name = member;
        return false;
    }
    *name = member.substr(0, open);
    std::string list;
    // This takes the text between the first "(" and the final ")", with spaces and tabs dropped.
    // "Sum(Integer())" yields "Integer()".
    for (char c : member.substr(open + 1, member.size() - open - 2))
        if (c != ' ' && c != '\t') list += c;
    // "Reset()" is typed with an empty list, unlike "Reset", which returns false.
    if (list.empty()) return true;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        // Empty pieces are kept, so "F(A,,B)" gives "A", "", "B".
        types->push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

std::string MissingLibraryMessage(const std::string& library) {
    return "The application could not be loaded because a necessary shared library " + library + " could not be found.";
}

std::string MissingRoutineMessage(const std::string& routine, const std::string& library) {
    return "The application could not be loaded because the routine " + routine +
           " could not be found in the shared library " + library + ".";
}

}  // namespace vx
