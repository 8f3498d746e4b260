// Interface method tables. Each interface's methods are numbered 1, 2, 3 in
// declaration order; each class gets, per interface it lists, a table whose
// slot n holds the routine its chain provides for interface method n. The
// generation stamp keeps a class from being built twice in one pass.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/core/objects/objects.h"

#include "runtime/core/base/assertion.h"
#include "runtime/core/text/foldtable.h"
#include "runtime/core/base/heap.h"

namespace vx {
namespace {

constexpr int kLineMissingInterfaceMethod = 2398;
constexpr int kLineInterfaceBuildFailed = 6088;

uint32_t g_generation = 0;

void NumberInterfaceMethods() {
    for (ClassObject* cls = FirstClass(); cls; cls = cls->nextClass) {
        int32_t number = 0;
        for (MethodRecord* m = cls->methods; m; m = m->next) {
            if (cls->isInterface) {
                m->flags |= kMethodIsInterfaceMethod;
                m->slot = ++number;
            } else {
                m->flags &= ~kMethodIsInterfaceMethod;
                m->slot = 0;
            }
        }
    }
}

int32_t InterfaceMethodCount(const ClassObject* interfaceClass) {
    int32_t count = 0;
    for (const MethodRecord* m = interfaceClass->methods; m; m = m->next)
        if (m->flags & kMethodIsInterfaceMethod) ++count;
    return count;
}

const MethodRecord* OwnMethod(const ClassObject* cls, StringHandle name) {
    for (const MethodRecord* m = cls->methods; m; m = m->next)
        if (FoldEqual(StringBytes(m->name), StringLength(m->name), StringBytes(name), StringLength(name))) return m;
    return nullptr;
}

// The method a class's chain provides under a name, the nearest class first.
// Every class of a long chain asks for the same names, which would cost the
// chain's length squared: an answer is remembered, for the rest of the pass,
// for every class the search went through.
class MethodFinder {
public:
    const MethodRecord* Find(const ClassObject* cls, StringHandle name) {
        std::string key(StringBytes(name), size_t(StringLength(name)));
        for (char& c : key) c = char(FoldByte(uint8_t(c)));
        passed_.clear();
        const MethodRecord* found = nullptr;
        for (; cls; cls = cls->superclass) {
            auto known = memo_.find({cls, key});
            if (known != memo_.end()) {
                found = known->second;
                break;
            }
            passed_.push_back(cls);
            if ((found = OwnMethod(cls, name))) break;
        }
        for (const ClassObject* c : passed_) memo_[{c, key}] = found;
        return found;
    }

private:
    using Key = std::pair<const ClassObject*, std::string>;
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<const void*>()(k.first) * 31 + std::hash<std::string>()(k.second);
        }
    };
    std::unordered_map<Key, const MethodRecord*, KeyHash> memo_;
    std::vector<const ClassObject*> passed_;
};

// Builds the class's interface tables, then those of its ancestors not yet
// built in this pass, walking up the chain (as long as the image makes it).
bool BuildClass(ClassObject* cls, MethodFinder& finder) {
    for (;;) {
        cls->methodTableStamp = g_generation;
        for (InterfaceRecord* r = cls->interfaces; r; r = r->next) {
            if (!r->interfaceClass) continue;
            int32_t count = InterfaceMethodCount(r->interfaceClass);
            // A rebuild (a later pass after plug-ins added classes) replaces
            // the table of the previous pass.
            RuntimeReleaseRecord(r->methodTable);
            r->methodTable = static_cast<void**>(RuntimeAllocateRecord(sizeof(void*) * size_t(count + 1)));
            r->methodCount = count;
            int32_t slot = 1;
            for (const MethodRecord* m = r->interfaceClass->methods; m; m = m->next) {
                if (!(m->flags & kMethodIsInterfaceMethod)) continue;
                const MethodRecord* impl = finder.Find(cls, m->name);
                if (!impl) {
                    RuntimeAssert(kAssertMissingClass, "objects", kLineMissingInterfaceMethod);
                    return false;
                }
                r->methodTable[slot++] = impl->routine;
            }
        }
        ClassObject* super = cls->superclass;
        if (cls->isInterface || cls->builtIn || !super || super->methodTableStamp == g_generation) return true;
        cls = super;
    }
}

}  // namespace

bool BuildInterfaceTables() {
    NumberInterfaceMethods();
    ++g_generation;
    bool ok = true;
    MethodFinder finder;
    for (ClassObject* cls = FirstClass(); cls; cls = cls->nextClass)
        if (cls->methodTableStamp != g_generation && !BuildClass(cls, finder)) ok = false;
    if (!ok) RuntimeAssert(kAssertInternal, "objects", kLineInterfaceBuildFailed);
    return ok;
}

}  // namespace vx

extern "C" void* FindInterfaceVTableCode(ObjectHandle object, int32_t slot, int32_t interfaceClassIndex) {
    const ClassObject* target = vx::ClassAt(interfaceClassIndex);
    if (!object || !target) return nullptr;
    for (const ClassObject* cls = object->cls; cls; cls = cls->superclass)
        for (const InterfaceRecord* r = cls->interfaces; r; r = r->next)
            if (r->interfaceClass == target) {
                if (!r->methodTable || slot < 0 || slot > r->methodCount) return nullptr;
                return r->methodTable[slot];
            }
    return nullptr;
}
