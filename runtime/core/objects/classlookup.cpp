// Operations that compiled code performs on classes: instantiation by class
// index, type tests and casts, event-handler lookup and virtual methods.
#include "runtime/core/objects/objects.h"

#include <cstring>

#include "runtime/core/base/assertion.h"
#include "runtime/core/objects/exceptions.h"
#include "runtime/core/text/foldtable.h"

namespace vx {
namespace {

constexpr int kLineBadClassIndex = 1191;
constexpr char kIllegalCastException[] = "IllegalCastException";

bool ChainListsInterface(const ClassObject* cls, const ClassObject* target) {
    for (; cls; cls = cls->superclass)
        for (const InterfaceRecord* r = cls->interfaces; r; r = r->next)
            if (r->interfaceClass == target) return true;
    return false;
}

// A class index outside the table, or a table entry that could not be
// resolved at start-up, is no type at all: nothing is an instance of it.
bool IsInstanceOf(ObjectHandle object, const ClassObject* target) {
    if (!object || !target) return false;
    if (target == RootClass()) return true;
    if (target->isInterface) return ChainListsInterface(object->cls, target);
    for (const ClassObject* cls = object->cls; cls; cls = cls->superclass)
        if (cls == target) return true;
    return false;
}

bool NameEquals(StringHandle name, const char* text) {
    return FoldEqual(StringBytes(name), StringLength(name), text, int32_t(std::strlen(text)));
}

bool SameName(const EventDeclaration* a, const EventDeclaration* b) {
    return FoldEqual(a->name, int32_t(std::strlen(a->name)), b->name, int32_t(std::strlen(b->name)));
}

}  // namespace
}  // namespace vx

using namespace vx;

extern "C" ObjectHandle RuntimeNewObject(int32_t classIndex) {
    if (classIndex < 0 || classIndex >= ClassCount()) {
        RuntimeAssert(kAssertInternal, "RuntimeMain", kLineBadClassIndex);
        return nullptr;
    }
    return CreateInstance(ClassAt(classIndex));
}

extern "C" uint8_t RuntimeObjectIsa(ObjectHandle object, int32_t classIndex) {
    return IsInstanceOf(object, ClassAt(classIndex)) ? 1 : 0;
}

extern "C" void RuntimeCheckCast(ObjectHandle object, int32_t classIndex) {
    if (object && !IsInstanceOf(object, ClassAt(classIndex))) RaiseNewException(kIllegalCastException);
}

extern "C" void* RuntimeFindHookCode(ObjectHandle object, int32_t key) {
    if (!object) return nullptr;
    for (const ClassObject* cls = object->cls; cls; cls = cls->superclass)
        for (const EventHandlerRecord* h = cls->handlers; h; h = h->next)
            if (h->key == key) return h->routine;
    return nullptr;
}

// The handler nearest to the declaring class wins; a redeclaration of the
// same name on the way up starts a new event, so handlers below it belong to
// that one and are forgotten.
extern "C" void* GetEventInstance(ObjectHandle object, const EventDeclaration* declaration) {
    if (!object || !declaration) return nullptr;
    void* found = nullptr;
    for (const ClassObject* cls = object->cls; cls; cls = cls->superclass) {
        for (const EventDeclaration* e = cls->events; e; e = e->next) {
            if (e == declaration) return found;
            if (SameName(e, declaration)) found = nullptr;
        }
        for (const EventHandlerRecord* h = cls->handlers; h; h = h->next)
            if (NameEquals(h->name, declaration->name)) found = h->routine;
    }
    return nullptr;
}

// Slots come from the compiler; one outside the class's table (a damaged
// image) gives no routine rather than a word from beyond the table.
extern "C" void* FindVTableCode(ObjectHandle object, int32_t slot) {
    if (!object) return nullptr;
    const ClassObject* cls = object->cls;
    if (!cls->methodTable || slot < 0 || uint32_t(slot) >= cls->methodTableSize) return nullptr;
    return cls->methodTable[slot];
}
