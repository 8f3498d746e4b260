// NewtonDILObject: one frames value seen by the program, and the registry
// that decides which frames data newtonlink disposes and when. A pointer
// value gets a registry record shared by every object that shows it; the
// record counts its owner and the containers that hold it, and the value
// is deep-disposed when the last count goes and no container holds it.
#include <windows.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "plugins/newtonlink/win32/newtonlink.h"

namespace newtonlink {

struct Record {
    FD_Handle handle;
    ObjectHandle owner;              // the object that shows it; cleared when that object lets go
    std::vector<Record*> containers; // newest first
    int32_t count;
};

namespace {

std::unordered_map<FD_Handle, Record*>* g_registry = nullptr;

bool Current(const ObjectData* o) { return o->record && o->epoch == g_library.framesEpoch && g_registry; }

void Release(Record* r) {
    if (--r->count > 0) return;
    auto found = g_registry->find(r->handle);
    if (found == g_registry->end() || found->second != r) return;
    if (r->containers.empty()) {
        dil::FD_DeepDispose(r->handle);
    } else {
        std::vector<Record*> containers;
        containers.swap(r->containers);
        for (Record* c : containers) Release(c);
    }
    found->second = nullptr;   // the key stays, without a record
    delete r;
}

void Link(ObjectData* child, ObjectData* container) {
    if (!Current(child) || !Current(container)) return;
    ++container->record->count;
    child->record->containers.insert(child->record->containers.begin(), container->record);
}

void ReleaseValue(ObjectData* o) {
    if (!o->hasValue) return;
    if (g_library.traceObjects) Debug("destructing %d...\n", int(o->debugID));
    if (Current(o)) {
        Record* r = o->record;
        if (r->owner == o->self) r->owner = nullptr;
        Release(r);
    }
    o->record = nullptr;
    if (g_library.traceObjects) Debug("... destruct of %d done\n", int(o->debugID));
    o->hasValue = 0;
}

void Empty(ObjectData* o) {
    ReleaseValue(o);
    o->handle = 0;
    o->length = 0;
    o->type = -2;
    o->isPointer = o->isBinary = 0;
}

int32_t Classify(FD_Handle h) {
    using namespace dil;
    if (FD_IsPointerObject(h)) {
        if (FD_IsBinary(h)) return FD_IsString(h) ? 8 : FD_IsSymbol(h) ? 9 : FD_IsReal(h) ? 7 : 12;
        if (FD_IsArray(h)) return 1;
        if (FD_IsFrame(h)) return 2;
        if (FD_IsLargeBinary(h)) return 10;
        OutputDebugStringA("*** unknown ptrobj type! ***\n");
        return -1;
    }
    if (FD_IsImmediate(h)) return FD_IsNIL(h) ? 0 : FD_IsBoolean(h) ? 6 : FD_IsChar(h) ? 5 : 11;
    if (FD_IsInt(h)) return 4;
    if (FD_IsMagicPointer(h)) return 3;
    OutputDebugStringA("*** unknown obj type! ***\n");
    return -1;
}

void SetValue(ObjectData* o, FD_Handle h, int32_t type) {
    o->handle = h;
    o->record = nullptr;
    if (!g_registry && g_library.framesStarted) CreateRegistry();   // it could not be had at start-up
    if (dil::FD_IsPointerObject(h) && g_registry) {
        Record*& slot = (*g_registry)[h];
        if (!slot) {
            slot = new Record{h, o->self, {}, 1};
        } else {
            // A record whose object let go: this object shows the value now.
            ++slot->count;
            if (!slot->owner) slot->owner = o->self;
        }
        o->record = slot;
        o->epoch = g_library.framesEpoch;
    }
    o->hasValue = 1;
    o->length = dil::FD_GetLength(h);
    o->isPointer = dil::FD_IsPointerObject(h) ? 1 : 0;
    o->isBinary = o->isPointer && dil::FD_IsBinary(h) ? 1 : 0;
    o->type = type;
}

SessionData* SessionOf(ObjectData* o) { return o->session ? Session(o->session) : nullptr; }

// Frames errors on an object go to its session's error rule.
bool CheckFrames(ObjectData* o, DIL_Error e) {
    SessionData* s = SessionOf(o);
    if (s) return Check(s, e);
    return e == 0;
}
void Wrong(ObjectData* o) {
    if (SessionData* s = SessionOf(o)) {
        s->error = kErrArgument;
        Report(s, true);
    }
}

void Construct(void* instance) {
    auto self = static_cast<ObjectHandle>(instance);
    ObjectData* o = Object(self);
    *o = ObjectData();
    o->self = self;
    o->type = -2;
    o->debugID = ++g_library.serial;
    ++g_library.live;
    if (g_library.traceObjects) Debug("obj %d created (total: %d)\n", int(o->debugID), int(g_library.live));
}
void Destruct(void* instance) {
    ObjectData* o = Object(static_cast<ObjectHandle>(instance));
    --g_library.live;
    Empty(o);
    ObjectHandle container = o->container;
    o->container = nullptr;
    Unlock(container);
    if (o->session) {
        ObjectHandle s = o->session;
        o->session = nullptr;
        Unlock(s);
    } else {
        Debug("OOPS - no session in object %d!\n", int(o->debugID));
    }
}

void ConstructWith(ObjectHandle self, ObjectHandle session) {
    ObjectData* o = Object(self);
    if (g_library.traceObjects) Debug("dilObjConst2 called on %d (current type: %d)\n", int(o->debugID), int(o->type));
    Replace(&o->session, session);
}
void Dispose(ObjectHandle self) { Empty(Object(self)); }

int32_t IDGetter(ObjectHandle self, int32_t) {
    ObjectData* o = Object(self);
    return o->hasValue ? int32_t(HandleOf(self)) : -1;
}

ObjectHandle Slot(ObjectHandle self, int32_t index) {
    ObjectData* o = Object(self);
    if (!o->hasValue || index < 0 || index >= o->length) return nullptr;
    FD_Handle h;
    if (o->type == 1)
        h = dil::FD_GetArraySlot(HandleOf(self), index);
    else if (o->type == 2)
        h = dil::FD_GetIndFrameSlot(HandleOf(self), index);
    else
        return Wrong(o), nullptr;
    if (!CheckFrames(o, dil::FD_GetError())) return nullptr;
    return Wrap(h, o->session, self);
}

template <int32_t Code>
uint8_t IsType(ObjectHandle self) {
    return Object(self)->type == Code;
}

StringHandle AsString(ObjectHandle self) {
    ObjectData* o = Object(self);
    if (!o->hasValue) return nullptr;
    const FD_Handle h = HandleOf(self);
    if (o->type == 8) {
        ObjectHandle block = newMemoryBlock(o->length);
        DIL_Error e = kErrNoInstance;
        std::string text;
        if (block) {
            char* p = static_cast<char*>(memoryBlockGetPtr(block));
            const int32_t size = memoryBlockGetSize(block);
            if (p && size > 0) {
                p[0] = 0;
                e = dil::FD_GetString(h, p, size);
                if (e == 0) text.assign(p, strnlen(p, size_t(size)));
            }
            Unlock(block);
        }
        if (!CheckFrames(o, e)) return nullptr;
        return text.empty() ? nullptr : NewText(text);
    }
    if (o->type == 9) return NewText(dil::FD_GetSymbol(h));
    if (o->type == 5) {
        const char c = char(dil::FD_GetChar(h));
        return NewText(std::string(1, c));
    }
    Wrong(o);
    return nullptr;
}
int32_t AsInteger(ObjectHandle self) {
    ObjectData* o = Object(self);
    if (!o->hasValue) return 0;
    const int32_t v = dil::FD_GetInt(HandleOf(self));
    CheckFrames(o, dil::FD_GetError());
    return v;
}
double AsDouble(ObjectHandle self) {
    ObjectData* o = Object(self);
    if (!o->hasValue) return 0.0;
    const double v = dil::FD_GetReal(HandleOf(self));
    CheckFrames(o, dil::FD_GetError());
    return v;
}

void Make(ObjectHandle self, FD_Handle h, int32_t type) {
    ObjectData* o = Object(self);
    ReleaseValue(o);
    SetValue(o, h, type);
}
void MakeRef(ObjectHandle, int32_t) {}
void MakeInt(ObjectHandle self, int32_t v) { Make(self, dil::FD_MakeInt(v), 4); }
void MakeChar(ObjectHandle self, StringHandle c) {
    Make(self, dil::FD_MakeChar(VxStringLength(c) > 0 ? uint8_t(VxStringText(c)[0]) : 0), 5);
}
void MakeString(ObjectHandle self, StringHandle t) { Make(self, dil::FD_MakeString(TextOf(t).c_str()), 8); }
void MakeSymbol(ObjectHandle self, StringHandle t) { Make(self, dil::FD_MakeSymbol(TextOf(t).c_str()), 9); }
void MakeDouble(ObjectHandle self, double v) { Make(self, dil::FD_MakeReal(v), 7); }
void MakeFrame(ObjectHandle self) { Make(self, dil::FD_MakeFrame(), 2); }
void MakeArray2(ObjectHandle self, int32_t size, StringHandle cls) {
    const std::string c = TextOf(cls);
    Make(self, dil::FD_MakeArray(size, c.empty() ? nullptr : c.c_str()), 1);
}
void MakeArray1(ObjectHandle self, int32_t size) { Make(self, dil::FD_MakeArray(size, nullptr), 1); }
void MakeArray0(ObjectHandle self) { MakeArray1(self, 0); }
void MakeTrue(ObjectHandle self) { Make(self, FD_TRUE, 6); }
void MakeNIL(ObjectHandle self) { Make(self, FD_NIL, 0); }
void MakeBoolean(ObjectHandle self, uint8_t v) { v ? MakeTrue(self) : MakeNIL(self); }

void AppendArraySlot(ObjectHandle self, ObjectHandle item) {
    ObjectData* o = Object(self);
    if (o->type != 1 || !item) return Wrong(o);
    if (CheckFrames(o, dil::FD_AppendArraySlot(HandleOf(self), HandleOf(item)))) {
        Link(Object(item), o);
        ++o->length;
    }
}
void SetFrameSlot(ObjectHandle self, StringHandle name, ObjectHandle item) {
    ObjectData* o = Object(self);
    if (o->type != 2 || !item) return Wrong(o);
    const FD_Handle old = dil::FD_SetFrameSlot(HandleOf(self), TextOf(name).c_str(), HandleOf(item));
    if (!CheckFrames(o, dil::FD_GetError())) return;
    Link(Object(item), o);
    if (old == FD_NIL) {
        o->length = dil::FD_GetLength(HandleOf(self));
    } else if (g_registry) {
        auto found = g_registry->find(old);
        if (found != g_registry->end() && found->second) {
            // detach: the old value's object no longer lies in this frame
            Record* child = found->second;
            auto& list = child->containers;
            for (auto it = list.begin(); it != list.end(); ++it)
                if (*it == o->record) {
                    list.erase(it);
                    Release(o->record);
                    break;
                }
        }
    }
}

void* const kSupplied = reinterpret_cast<void*>(intptr_t(-1));
PluginPropertyRecord g_objectProperties[] = {
    {nullptr, "ID", "Integer", 0, (void*)IDGetter, nullptr, 0, {0}},
    {nullptr, "DebugID", "Integer", 0, kSupplied, nullptr, offsetof(ObjectData, debugID), {0}},
    {nullptr, "Type", "Integer", 0, kSupplied, nullptr, offsetof(ObjectData, type), {0}},
    {nullptr, "Length", "Integer", 0, kSupplied, nullptr, offsetof(ObjectData, length), {0}},
    {nullptr, "IsPointerObject", "Boolean", 0, kSupplied, nullptr, offsetof(ObjectData, isPointer), {0}},
    {nullptr, "IsBinaryObject", "Boolean", 0, kSupplied, nullptr, offsetof(ObjectData, isBinary), {0}},
    {nullptr, "Session", "NewtonDILSession", 0, kSupplied, nullptr, offsetof(ObjectData, session), {0}},
};

// In registration order; printing, slots by name, names, classes, the
// remaining edits and flattening join in their places.
PluginMethodRecord g_objectMethods[] = {
    {(void*)ConstructWith, nullptr, "NewtonDILObject(session as NewtonDILSession)"},
    {(void*)Dispose, nullptr, "Dispose()"},
    {(void*)Slot, nullptr, "Slot(idx as Integer) as NewtonDILObject"},
    {(void*)IsType<2>, nullptr, "IsFrame() as Boolean"},
    {(void*)IsType<1>, nullptr, "IsArray() as Boolean"},
    {(void*)IsType<4>, nullptr, "IsInt() as Boolean"},
    {(void*)IsType<0>, nullptr, "IsNIL() as Boolean"},
    {(void*)IsType<6>, nullptr, "IsTrue() as Boolean"},
    {(void*)IsType<8>, nullptr, "IsString() as Boolean"},
    {(void*)IsType<9>, nullptr, "IsSymbol() as Boolean"},
    {(void*)IsType<5>, nullptr, "IsChar() as Boolean"},
    {(void*)IsType<3>, nullptr, "IsMagicPointer() as Boolean"},
    {(void*)IsType<7>, nullptr, "IsReal() as Boolean"},
    {(void*)IsType<10>, nullptr, "IsLBO() as Boolean"},
    {(void*)AsString, nullptr, "AsString() as String"},
    {(void*)AsInteger, nullptr, "AsInteger() as Integer"},
    {(void*)AsDouble, nullptr, "AsDouble() as Double"},
    {(void*)MakeRef, nullptr, "MakeRef(ref as Integer)"},
    {(void*)MakeInt, nullptr, "MakeInt(value as Integer)"},
    {(void*)MakeChar, nullptr, "MakeChar(char as String)"},
    {(void*)MakeString, nullptr, "MakeString(text as String)"},
    {(void*)MakeSymbol, nullptr, "MakeSymbol(name as String)"},
    {(void*)MakeDouble, nullptr, "MakeDouble(value as Double)"},
    {(void*)MakeFrame, nullptr, "MakeFrame()"},
    {(void*)MakeArray2, nullptr, "MakeArray(size as Integer, objClass as String)"},
    {(void*)MakeArray1, nullptr, "MakeArray(size as Integer)"},
    {(void*)MakeArray0, nullptr, "MakeArray()"},
    {(void*)MakeTrue, nullptr, "MakeTrue()"},
    {(void*)MakeNIL, nullptr, "MakeNIL()"},
    {(void*)MakeBoolean, nullptr, "MakeBoolean(value as Boolean)"},
    {(void*)AppendArraySlot, nullptr, "AppendArraySlot(slotItem as NewtonDILObject)"},
    {(void*)SetFrameSlot, nullptr, "SetFrameSlot(slotName as String, slotItem as NewtonDILObject)"},
};

// Session factories: NewObject and the Make of the same suffix.
template <void (*MakeIt)(ObjectHandle)>
ObjectHandle New0(ObjectHandle session) {
    ObjectHandle o = NewObjectFor(session);
    if (o) MakeIt(o);
    return o;
}
template <typename A, void (*MakeIt)(ObjectHandle, A)>
ObjectHandle New1(ObjectHandle session, A a) {
    ObjectHandle o = NewObjectFor(session);
    if (o) MakeIt(o, a);
    return o;
}
ObjectHandle NewArray2(ObjectHandle session, int32_t size, StringHandle cls) {
    ObjectHandle o = NewObjectFor(session);
    if (o) MakeArray2(o, size, cls);
    return o;
}

}  // namespace

PluginMethodRecord g_sessionFactories[] = {
    {(void*)New1<int32_t, MakeRef>, nullptr, "NewRef(ref as Integer) as NewtonDILObject"},
    {(void*)New1<int32_t, MakeInt>, nullptr, "NewInt(v as Integer) as NewtonDILObject"},
    {(void*)New1<StringHandle, MakeChar>, nullptr, "NewChar(s as String) as NewtonDILObject"},
    {(void*)New1<StringHandle, MakeString>, nullptr, "NewString(s as String) as NewtonDILObject"},
    {(void*)New1<StringHandle, MakeSymbol>, nullptr, "NewSymbol(s as String) as NewtonDILObject"},
    {(void*)New1<double, MakeDouble>, nullptr, "NewDouble(v as Double) as NewtonDILObject"},
    {(void*)New0<MakeFrame>, nullptr, "NewFrame() as NewtonDILObject"},
    {(void*)New0<MakeTrue>, nullptr, "NewTrue() as NewtonDILObject"},
    {(void*)New1<uint8_t, MakeBoolean>, nullptr, "NewBoolean(value as Boolean) as NewtonDILObject"},
    {(void*)New0<MakeNIL>, nullptr, "NewNIL() as NewtonDILObject"},
    {(void*)New0<MakeArray0>, nullptr, "NewArray() as NewtonDILObject"},
    {(void*)New1<int32_t, MakeArray1>, nullptr, "NewArray(size as Integer) as NewtonDILObject"},
    {(void*)NewArray2, nullptr, "NewArray(size as Integer, objClass as String) as NewtonDILObject"},
};
extern const int32_t kSessionFactoryCount = sizeof g_sessionFactories / sizeof g_sessionFactories[0];

PluginClassDefinition g_objectClass = {5, "NewtonDILObject", nullptr, sizeof(ObjectData), 0, Construct, Destruct,
                                       g_objectProperties, 7, g_objectMethods,
                                       int32_t(sizeof g_objectMethods / sizeof g_objectMethods[0]), nullptr, 0,
                                       nullptr, 0, nullptr, {0, 0}};

FD_Handle HandleOf(ObjectHandle object) {
    ObjectData* o = Object(object);
    if (!o || !o->hasValue) return 0;
    if (o->record && !Current(o)) return 0;   // its frames start-up is over: the library refuses 0
    return Current(o) ? o->record->handle : o->handle;
}

ObjectHandle NewObjectFor(ObjectHandle session) {
    ObjectHandle o = NewInstance("NewtonDILObject");
    if (o) ConstructWith(o, session);
    return o;
}

ObjectHandle Wrap(FD_Handle h, ObjectHandle session, ObjectHandle container) {
    ObjectHandle object = nullptr;
    if (g_registry && dil::FD_IsPointerObject(h)) {
        auto found = g_registry->find(h);
        if (found != g_registry->end() && found->second && found->second->owner) object = Lock(found->second->owner);
    }
    if (!object) {
        object = NewInstance("NewtonDILObject");
        if (!object) return nullptr;
        Replace(&Object(object)->session, session);
        SetValue(Object(object), h, Classify(h));
    }
    if (container) {
        Link(Object(object), Object(container));
        Replace(&Object(object)->container, container);
    }
    return object;
}

void CreateRegistry() {
    g_registry = new (std::nothrow) std::unordered_map<FD_Handle, Record*>;
    if (!g_registry) {
        OutputDebugStringA("Error - new tHash failed!\n");
        return;
    }
    g_registry->reserve(10007);
}

// Records go with their frames start-up; objects that still point at one
// see a stale epoch and treat their value as gone.
void DestroyRegistry() {
    if (g_registry) {
        for (auto& entry : *g_registry) delete entry.second;
        delete g_registry;
        g_registry = nullptr;
    }
    ++g_library.framesEpoch;
}

int32_t RegistryCount() {
    int32_t n = 0;
    if (g_registry)
        for (auto& entry : *g_registry) n += entry.second ? 1 : 0;
    return n;
}

}  // namespace newtonlink
