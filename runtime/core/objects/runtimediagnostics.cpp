// The diagnostic object counters: the singleton of the built-in class
// "Runtime" and the queries over the live-object list that it answers, and
// the object dump file.
#include <cstdio>
#include <string>

#include "runtime/core/base/heap.h"
#include "runtime/core/objects/classkit.h"
#include "runtime/core/objects/objects.h"

namespace vx {
namespace {

constexpr char kRuntimeClassName[] = "Runtime";
// Object IDs hide raw addresses behind a fixed mask; the same object always
// gives the same ID.
constexpr uint32_t kObjectIdMask = 0x63F0C1u;
constexpr char kUnnamedClass[] = "<Unnamed object class>";
constexpr char kLineEnd[] = "\r\n";

ObjectHandle g_runtimeObject = nullptr;

// Object n of the live list, newest first, the runtime object skipped.
ObjectHandle NthObject(int32_t n) {
    if (n < 0) return nullptr;
    for (ObjectHandle o = FirstLiveObject(); o; o = o->nextLive) {
        if (o == g_runtimeObject) continue;
        if (n-- == 0) return o;
    }
    return nullptr;
}

ClassObject* RuntimeClass() {
    ClassObject* cls = FindBuiltinClass(kRuntimeClassName);
    if (!cls) {
        cls = ClassKit(kRuntimeClassName).Define();
    }
    return cls;
}

}  // namespace
}  // namespace vx

using namespace vx;

// The runtime keeps a reference of its own, so a caller that releases what
// it got cannot leave the singleton dangling.
extern "C" ObjectHandle RuntimeDebugInstance(void) {
    if (!g_runtimeObject) g_runtimeObject = CreateInstance(RuntimeClass());
    return RuntimeLockObject(g_runtimeObject);
}

extern "C" int32_t RuntimeDebugObjectCount(ObjectHandle) {
    int32_t count = 0;
    for (ObjectHandle o = FirstLiveObject(); o; o = o->nextLive)
        if (o != g_runtimeObject) ++count;
    return count;
}

extern "C" uint32_t RuntimeDebugObjectID(ObjectHandle, int32_t n) {
    ObjectHandle o = NthObject(n);
    return o ? uint32_t(reinterpret_cast<uintptr_t>(o)) ^ kObjectIdMask : 0;
}

extern "C" StringHandle RuntimeDebugObjectClass(ObjectHandle, int32_t n) {
    ObjectHandle o = NthObject(n);
    return o ? ShareString(NearestClassName(o->cls)) : nullptr;
}

extern "C" int32_t RuntimeDebugObjectRefs(ObjectHandle, int32_t n) {
    ObjectHandle o = NthObject(n);
    return o ? o->refCount : 0;
}

extern "C" int32_t RuntimeDebugMemoryUsed(void) { return int32_t(RuntimeHeapBytesInUse()); }

extern "C" void debugDumpObjects(StringHandle path) {
    if (StringLength(path) <= 0) return;
    std::string name(StringBytes(path), size_t(StringLength(path)));
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return;
    int32_t count = 0;
    for (ObjectHandle o = FirstLiveObject(); o; o = o->nextLive) ++count;
    std::fprintf(file, "%u used in heap1%s", unsigned(RuntimeHeapBytesInUse()), kLineEnd);
    std::fprintf(file, "%d objects%s", int(count), kLineEnd);
    for (ObjectHandle o = FirstLiveObject(); o; o = o->nextLive) {
        StringHandle cls = NearestClassName(o->cls);
        if (cls)
            std::fwrite(StringBytes(cls), 1, size_t(StringLength(cls)), file);
        else
            std::fputs(kUnnamedClass, file);
        std::fputs(kLineEnd, file);
    }
    std::fclose(file);
}
