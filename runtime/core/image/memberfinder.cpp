/*
 * Turns a split deferred member name into a routine pointer. FindDeferredMember looks up the class
 * part, checks the kind letter, then either searches that class chain or asks the global finder.
 * The global finder and the signature matcher are file-wide hooks installed by their setters.
 * While a hook is null, classless members and typed methods resolve to nullptr.
 */
#include "runtime/core/image/memberfinder.h"

#include "runtime/core/base/assertion.h"
#include "runtime/core/base/debugoutput.h"
#include "runtime/core/objects/objects.h"
#include "runtime/core/text/foldtable.h"
#include "runtime/core/text/string.h"

namespace vx {
namespace {

constexpr char kModule[] = "RuntimeMain";

GlobalMemberFinder g_globalFinder = nullptr;
MethodSignatureMatcher g_signatureMatcher = nullptr;

bool IsMemberKind(char kind) { return kind == 'M' || kind == 'W' || kind == 'G' || kind == 'S'; }

// The comparison uses the runtime's folded equality, not byte equality.
bool SameName(const char* bytes, int32_t length, const std::string& wanted) {
    return FoldEqual(bytes, length, wanted.data(), int32_t(wanted.size()));
}

void* FindMethod(const ClassObject* cls, const std::string& member, bool second) {
    std::string name;
    std::vector<std::string> types;
    // Only a member with a parenthesised list is typed. Without a matcher installed, a typed
    // member never matches.
    const bool typed = SplitMemberSignature(member, &name, &types);
    // The search runs from the class up its superclasses, each method list in order, and returns
    // the first match.
    for (; cls; cls = cls->superclass)
        for (const MethodRecord* m = cls->methods; m; m = m->next)
            if (SameName(StringBytes(m->name), StringLength(m->name), name) &&
                (!typed || (g_signatureMatcher && g_signatureMatcher(m, types))))
                return second ? m->secondRoutine : m->routine;
    return nullptr;
}

void* FindAccessor(const ClassObject* cls, const std::string& member, bool setter) {
    // The member is passed whole; no type list is split off for properties.
    const PropertyRecord* p = FindProperty(cls, member.data(), int32_t(member.size()));
    if (!p) return nullptr;
    return setter ? p->setter : p->getter;
}

}  // namespace

void SetGlobalMemberFinder(GlobalMemberFinder finder) { g_globalFinder = finder; }
void SetMethodSignatureMatcher(MethodSignatureMatcher matcher) { g_signatureMatcher = matcher; }

void* FindDeferredMember(const DeferredMemberName& name) {
    const ClassObject* cls = nullptr;
    if (!name.className.empty()) {
        cls = FindRuntimeClass(name.className.data(), int32_t(name.className.size()));
        // If the assertion returns, cls stays null and lookup takes the classless path below.
        if (!cls) {
            const std::string text = "Unable to load class: " + name.className + "\n";
            WriteDebugOutput(text.c_str());
            RuntimeAssert(kAssertMissingClass, kModule, 0);
        }
    }
    if (!IsMemberKind(name.kind)) {
        RuntimeAssert(kAssertInternal, kModule, 0);
        return nullptr;
    }
    const bool method = name.kind == 'M' || name.kind == 'W';
    // A classless or unfound member goes to the global finder only for "M" and "W". "G" and "S"
    // give nullptr here.
    if (!cls) return method && g_globalFinder ? g_globalFinder(name.kind, name.member) : nullptr;
    // "W" picks the second routine and "S" the setter.
    return method ? FindMethod(cls, name.member, name.kind == 'W') : FindAccessor(cls, name.member, name.kind == 'S');
}

}  // namespace vx
