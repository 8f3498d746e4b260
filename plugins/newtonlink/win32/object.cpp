// NewtonDILObject: one frames value seen by the program. A pointer value
// gets a record in the registry (registry/registry.h), shared by every
// object that shows it; a value obtained from a container keeps that
// container alive, and a value in no container is deep-disposed when its
// last object lets go. Also the session's factories and Unflatten.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "plugins/newtonlink/registry/registry.h"
#include "plugins/newtonlink/win32/newtonlink.h"

namespace newtonlink {

// What an object without a value hands the library: a pointer handle no
// frames start-up gives out, so every call refuses it (0 would be the
// integer 0).
constexpr FD_Handle kNoValue = 1;

namespace {

// Null before the frames start-up, after DestroyRegistry, or when allocation failed; SetValue and
// Wrap then keep working without records, holding raw handles.
Registry* g_registry = nullptr;

// A record belongs to the frames start-up that made it: after a shutdown
// the object holds nothing.
bool Current(const ObjectData* o) { return o->record && o->epoch == g_library.framesEpoch && g_registry; }
// A record from an earlier frames start-up is reported as none, so no registry call is ever handed
// a pointer into a deleted registry.
Record* RecordOf(const ObjectData* o) { return Current(o) ? o->record : nullptr; }

// An object may have no session (Destruct logs that case), and then errors on it are not reported
// anywhere.
SessionData* SessionOf(ObjectData* o) { return o->session ? Session(o->session) : nullptr; }

// Frames errors on an object go to its session's error rule.
bool CheckFrames(ObjectData* o, DIL_Error e) {
    // With a session the error goes through Check, which sets its Error and reports it; without
    // one the result is only tested against zero.
    if (SessionData* s = SessionOf(o)) return Check(s, e);
    return e == 0;
}
// FD_GetError must be read right after the frames call whose result it describes, before any other
// frames call runs.
bool CheckFrames(ObjectData* o) { return CheckFrames(o, dil::FD_GetError()); }
// A bad argument becomes the session's Error -50 and is reported with raising allowed; an object
// without a session fails silently.
void Wrong(ObjectData* o) {
    if (SessionData* s = SessionOf(o)) {
        s->error = kErrArgument;
        Report(s, true);
    }
}

// The field is cleared before the unlock, so this object never names a container it no longer
// holds a reference on.
void DropContainer(ObjectData* o) {
    ObjectHandle container = o->container;
    o->container = nullptr;
    Unlock(container);
}

// Only an object with a value has anything to give back. A current record is disowned by this
// object and released to the registry, which was built with DisposeValue as its disposer.
void ReleaseValue(ObjectData* o) {
    if (!o->hasValue) return;
    if (g_library.traceObjects) Debug("destructing %d...\n", int(o->debugID));
    if (Record* r = RecordOf(o)) {
        g_registry->Disown(r, o->self);
        g_registry->Release(r);
    }
    // Cleared even when the record was stale, so no later call sees the old pointer.
    o->record = nullptr;
    if (g_library.traceObjects) Debug("... destruct of %d done\n", int(o->debugID));
    o->hasValue = 0;
    DropContainer(o);   // a new value does not come from the old one's container
}

// Returns the object to the state Construct leaves: no value, type -2, length 0, both flags off.
void Empty(ObjectData* o) {
    ReleaseValue(o);
    o->handle = 0;
    o->length = 0;
    o->type = -2;
    o->isPointer = o->isBinary = 0;
}

// Maps a handle to the Type code used by the Type property and IsType. For example, a binary
// pointer object that is a string gives 8, a symbol 9, a real 7, any other binary 12; an array
// gives 1, a frame 2; an immediate NIL gives 0, a boolean 6, a char 5, other immediates 11; an
// integer gives 4. String, symbol and real are only asked of binaries. Anything unmatched is
// logged and gives -1.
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

// Callers release the old value first (Make, MakeFixed) or pass a fresh object (Wrap); this
// routine does not release. Pointer values get a registry record stamped with the current epoch,
// and HandleOf reads the handle from it. Immediates keep only the raw handle.
void SetValue(ObjectData* o, FD_Handle h, int32_t type) {
    o->handle = h;
    o->record = nullptr;
    if (!g_registry && g_library.framesStarted) CreateRegistry();   // it could not be had at start-up
    const bool pointer = dil::FD_IsPointerObject(h) != 0;
    if (pointer && g_registry) {
        o->record = g_registry->Register(h, o->self);
        o->epoch = g_library.framesEpoch;
    }
    o->hasValue = 1;
    o->length = dil::FD_GetLength(h);
    o->isPointer = pointer ? 1 : 0;
    o->isBinary = pointer && dil::FD_IsBinary(h) ? 1 : 0;
    o->type = type;
}

// RecordOf yields a record only for current pointer values, so immediates and stale values reach
// the registry as null records.
void Link(ObjectData* child, ObjectData* container) {
    if (g_registry) g_registry->Link(RecordOf(child), RecordOf(container));
}

// A value that left this container: its record no longer names it, and the
// object showing it is no longer obtained from it.
void Detach(ObjectData* container, FD_Handle old) {
    // Acts only when the container has a current record and the departed handle is known to the
    // registry. Example: array A holds frame F, shown by object X whose container is A.
    // SetArraySlot(0, Y) returns F as old, so F's record is unlinked from A and X drops its lock
    // on A. After that X no longer keeps A alive, and ContainedIn(X, A) gives 0.
    Record* r = g_registry && RecordOf(container) ? g_registry->Find(old) : nullptr;
    if (!r) return;
    g_registry->Unlink(r, container->record);
    if (void* owner = g_registry->OwnerOf(old)) {
        ObjectData* child = Object(static_cast<ObjectHandle>(owner));
        // An object that showed the value but came from another container keeps that link.
        if (child->container == container->self) DropContainer(child);
    }
}

// Runs on every new instance. Type -2 marks no value, debugIDs count up from 1, and the live count
// also bounds the ContainedIn walk.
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
// The count goes down before anything else, so the trace and bounds from here on already exclude
// this object.
void Destruct(void* instance) {
    ObjectData* o = Object(static_cast<ObjectHandle>(instance));
    --g_library.live;
    Empty(o);
    // Empty drops the container only through ReleaseValue, which runs only when the object has a
    // value; this call covers an object without one.
    DropContainer(o);
    if (o->session) {
        // The field is cleared before the unlock, as in DropContainer.
        ObjectHandle s = o->session;
        o->session = nullptr;
        Unlock(s);
    } else {
        Debug("OOPS - no session in object %d!\n", int(o->debugID));
    }
}

// Replace locks the new session before unlocking any previous one, so passing the same session
// twice leaves its count unchanged.
void ConstructWith(ObjectHandle self, ObjectHandle session) {
    ObjectData* o = Object(self);
    if (g_library.traceObjects) Debug("dilObjConst2 called on %d (current type: %d)\n", int(o->debugID), int(o->type));
    Replace(&o->session, session);
}
// Only the value goes; the session stays, so the object can take a new value through any Make
// method.
void Dispose(ObjectHandle self) { Empty(Object(self)); }

// Gives the raw frames handle as an integer. An empty object gives -1, and so does one whose
// record belongs to an ended frames start-up, because HandleOf then returns kNoValue.
int32_t IDGetter(ObjectHandle self, int32_t) {
    ObjectData* o = Object(self);
    const FD_Handle h = HandleOf(self);
    return o->hasValue && h != kNoValue ? int32_t(h) : -1;
}

// ---- printing ----

struct MemoryTarget {
    // The memory block's bytes, which may be null, in which case nothing is copied.
    char* bytes;
    // The block's capacity, clamped to at least zero by PrintToMem.
    int32_t size;
    // Bytes produced so far, counted even past the capacity.
    int32_t total;
};
// Copies only the part of each chunk that still fits, while the total keeps growing. Example: size
// 10, total 8, a chunk of 5 makes total 13 and copies 2 bytes at offset 8; later chunks copy
// nothing. No terminating zero is written.
void CopyChunk(const char* text, int32_t length, void* context) {
    auto* t = static_cast<MemoryTarget*>(context);
    if (length <= 0) return;
    const int32_t old = t->total;
    t->total += length;
    if (old < t->size && t->bytes) {
        const int32_t end = t->total < t->size ? t->total : t->size;
        std::memcpy(t->bytes + old, text, size_t(end - old));
    }
}
// Returns the full printed length, which may exceed the block, so the caller can size a block and
// call again. An empty object gives 0 with no error; a null block is a bad argument.
int32_t PrintToMem(ObjectHandle self, ObjectHandle buf) {
    ObjectData* o = Object(self);
    if (!o->hasValue) return 0;
    if (!buf) return Wrong(o), 0;
    MemoryTarget target{static_cast<char*>(memoryBlockGetPtr(buf)), memoryBlockGetSize(buf), 0};
    if (target.size < 0) target.size = 0;
    CheckFrames(o, dil::FD_PrintObject(HandleOf(self), "\n", CopyChunk, &target));
    return target.total;
}

// Each chunk reaches the handler as a string of its own, released after.
void WriteChunk(const char* text, int32_t length, void* context) {
    // The context is the handler object that Print locked for the length of the print.
    auto handler = static_cast<ObjectHandle>(context);
    auto* d = DataOf<StringOutputData>(handler, g_stringOutputClass);
    // A handler without a Write event drops the text; an empty chunk still reaches it as an empty
    // string. The event's result is ignored.
    if (!d->writeEvent || length < 0) return;
    StringHandle chunk = VEXABuildString(text, length);
    using Event = int32_t (*)(ObjectHandle, StringHandle);
    reinterpret_cast<Event>(d->writeEvent)(handler, chunk);
    UnlockText(chunk);
}
// The handler stays locked while FD_PrintObject feeds it chunks, so its event can run even if the
// program drops the handler meanwhile.
void Print(ObjectHandle self, ObjectHandle handler) {
    ObjectData* o = Object(self);
    if (!o->hasValue) return;
    if (!handler) return Wrong(o);
    Lock(handler);
    CheckFrames(o, dil::FD_PrintObject(HandleOf(self), "\n", WriteChunk, handler));
    Unlock(handler);
}

// ---- slots ----

bool InRange(ObjectData* o, int32_t index) { return o->hasValue && index >= 0 && index < o->length; }

// The index is checked against the cached length, and an out-of-range index gives nil without any
// error report. Only arrays (1) and frames (2) have indexed slots. The result is wrapped with this
// object as its container, so the slot's object keeps this one alive.
ObjectHandle Slot(ObjectHandle self, int32_t index) {
    ObjectData* o = Object(self);
    if (!InRange(o, index)) return nullptr;
    FD_Handle h;
    if (o->type == 1)
        h = dil::FD_GetArraySlot(HandleOf(self), index);
    else if (o->type == 2)
        h = dil::FD_GetIndFrameSlot(HandleOf(self), index);
    else
        return Wrong(o), nullptr;
    if (!CheckFrames(o)) return nullptr;
    return Wrap(h, o->session, self);
}
// Only frames have named slots. There is no range check; whatever the library reports goes through
// the session rule.
ObjectHandle SlotNamed(ObjectHandle self, StringHandle name) {
    ObjectData* o = Object(self);
    if (!o->hasValue) return nullptr;
    if (o->type != 2) return Wrong(o), nullptr;
    const FD_Handle h = dil::FD_GetFrameSlot(HandleOf(self), TextOf(name).c_str());
    if (!CheckFrames(o)) return nullptr;
    return Wrap(h, o->session, self);
}
// The type is not tested here, so for a non-frame the library decides and its error goes through
// CheckFrames.
ObjectHandle SlotName(ObjectHandle self, int32_t index) {
    ObjectData* o = Object(self);
    if (!InRange(o, index)) return nullptr;
    const FD_Handle h = dil::FD_GetIndFrameSlotName(HandleOf(self), index);
    if (!CheckFrames(o)) return nullptr;
    return Wrap(h, o->session, self);
}
// The name belongs to the frame: it is read, never disposed here.
StringHandle SlotNameAsStr(ObjectHandle self, int32_t index) {
    // For an array the name is made up from the index: index 3 gives "[3]". Sixteen bytes hold any
    // int32 with its brackets and the zero. An empty symbol text gives a null string.
    ObjectData* o = Object(self);
    if (!InRange(o, index)) return nullptr;
    if (o->type == 1) {
        char text[16];
        std::snprintf(text, sizeof text, "[%d]", int(index));
        return NewText(text);
    }
    if (o->type != 2) return Wrong(o), nullptr;
    const FD_Handle name = dil::FD_GetIndFrameSlotName(HandleOf(self), index);
    if (!CheckFrames(o)) return nullptr;
    const char* text = dil::FD_GetSymbol(name);
    return text && *text ? NewText(text) : nullptr;
}

// Compares the cached code, so an empty object's -2 matches no registered test.
template <int32_t Code>
uint8_t IsType(ObjectHandle self) {
    return Object(self)->type == Code;
}

// ---- conversions ----

StringHandle AsString(ObjectHandle self) {
    ObjectData* o = Object(self);
    if (!o->hasValue) return nullptr;
    const FD_Handle h = HandleOf(self);
    // A string is read through a memory block sized by the cached length. The error starts as
    // -108, so a block that could not be made is reported as such.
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
                if (e == 0) text.assign(p, strnlen(p, size_t(size)));   // a text without its zero ends at the block
            }
            Unlock(block);
        }
        if (!CheckFrames(o, e)) return nullptr;
        // An empty string comes back as a null string, not an empty one.
        return text.empty() ? nullptr : NewText(text);
    }
    if (o->type == 9) return NewText(dil::FD_GetSymbol(h));
    if (o->type == 5) return NewText(std::string(1, char(dil::FD_GetChar(h))));
    // Types other than string, symbol and char are a bad argument.
    Wrong(o);
    return nullptr;
}
// There is no type check: the library's error is reported, and its result is returned even then.
int32_t AsInteger(ObjectHandle self) {
    ObjectData* o = Object(self);
    if (!o->hasValue) return 0;
    const int32_t v = dil::FD_GetInt(HandleOf(self));
    CheckFrames(o);
    return v;
}
// Same rule as AsInteger: the value is returned whatever the error.
double AsDouble(ObjectHandle self) {
    ObjectData* o = Object(self);
    if (!o->hasValue) return 0.0;
    const double v = dil::FD_GetReal(HandleOf(self));
    CheckFrames(o);
    return v;
}

// ---- makers ----

// The old value goes first; a maker the frames library refused leaves the
// object empty, with the error reported.
template <typename Maker>
void Make(ObjectHandle self, int32_t type, Maker maker) {
    // The old value is released before the maker runs, so a failed maker never leaves a mix of old
    // and new.
    ObjectData* o = Object(self);
    Empty(o);
    const FD_Handle h = maker();
    // The error is read right after the maker's call; on failure the object stays empty, with type
    // -2.
    if (!CheckFrames(o)) return;
    SetValue(o, h, type);
}
void MakeFixed(ObjectHandle self, FD_Handle h, int32_t type) {
    // The constants need no library call, so there is no error to check.
    ObjectData* o = Object(self);
    Empty(o);
    SetValue(o, h, type);
}
void MakeRef(ObjectHandle, int32_t) {}
void MakeInt(ObjectHandle self, int32_t v) {
    Make(self, 4, [&] { return dil::FD_MakeInt(v); });
}
void MakeChar(ObjectHandle self, StringHandle c) {
    // Only the first byte of the text is used; a null or empty string gives 0.
    const uint8_t first = c && VxStringLength(c) > 0 ? uint8_t(VxStringText(c)[0]) : 0;
    Make(self, 5, [&] { return dil::FD_MakeChar(first); });
}
void MakeString(ObjectHandle self, StringHandle t) {
    const std::string text = TextOf(t);
    Make(self, 8, [&] { return dil::FD_MakeString(text.c_str()); });
}
void MakeSymbol(ObjectHandle self, StringHandle t) {
    const std::string text = TextOf(t);
    Make(self, 9, [&] { return dil::FD_MakeSymbol(text.c_str()); });
}
void MakeDouble(ObjectHandle self, double v) {
    Make(self, 7, [&] { return dil::FD_MakeReal(v); });
}
void MakeFrame(ObjectHandle self) {
    Make(self, 2, [] { return dil::FD_MakeFrame(); });
}
void MakeArray2(ObjectHandle self, int32_t size, StringHandle cls) {
    const std::string c = TextOf(cls);
    // An empty class name passes null, the same as MakeArray1.
    Make(self, 1, [&] { return dil::FD_MakeArray(size, c.empty() ? nullptr : c.c_str()); });
}
void MakeArray1(ObjectHandle self, int32_t size) {
    Make(self, 1, [&] { return dil::FD_MakeArray(size, nullptr); });
}
void MakeArray0(ObjectHandle self) { MakeArray1(self, 0); }
void MakeTrue(ObjectHandle self) { MakeFixed(self, FD_TRUE, 6); }
void MakeNIL(ObjectHandle self) { MakeFixed(self, FD_NIL, 0); }
// False becomes NIL (type 0), so IsTrue gives false and IsNIL gives true.
void MakeBoolean(ObjectHandle self, uint8_t v) { v ? MakeTrue(self) : MakeNIL(self); }

// ---- flattening ----

// The writer sees a block of its own holding a copy of the library's bytes.
DIL_Error FlattenWrite(const void* buffer, int32_t count, void* context) {
    // A writer without a Write event accepts the bytes by returning 0. The block is filled before
    // the call and not copied back.
    auto writer = static_cast<ObjectHandle>(context);
    auto* io = DataOf<BinaryIOData>(writer, g_binaryIOClass);
    if (!io->writeEvent) return 0;
    return CallWithBlock(io->writeEvent, writer, const_cast<void*>(buffer), count, true, false);
}
// A null writer is a bad argument. An empty object is not tested here: it hands the library
// kNoValue, which the library refuses. The writer stays locked for the whole flatten.
uint8_t Flatten(ObjectHandle self, ObjectHandle writer) {
    ObjectData* o = Object(self);
    if (!writer) return Wrong(o), 0;
    Lock(writer);
    const bool ok = CheckFrames(o, dil::FD_Flatten(HandleOf(self), FlattenWrite, writer));
    Unlock(writer);
    return ok ? 1 : 0;
}

// ---- array and frame edits ----

void AppendArraySlot(ObjectHandle self, ObjectHandle item) {
    // The item's record is linked under the array's, but the item's container field is left as it
    // was. The cached length grows only on success.
    ObjectData* o = Object(self);
    if (o->type != 1 || !item) return Wrong(o);
    if (CheckFrames(o, dil::FD_AppendArraySlot(HandleOf(self), HandleOf(item)))) {
        Link(Object(item), o);
        ++o->length;
    }
}
// The index is not checked here; the library decides, and its error goes through the session rule.
void InsertArraySlot(ObjectHandle self, int32_t index, ObjectHandle item) {
    ObjectData* o = Object(self);
    if (o->type != 1 || !item) return Wrong(o);
    if (CheckFrames(o, dil::FD_InsertArraySlot(HandleOf(self), index, HandleOf(item)))) {
        Link(Object(item), o);
        ++o->length;
    }
}
// The length is unchanged. The replaced value is detached only after the new one is linked and the
// library reported no error.
void SetArraySlot(ObjectHandle self, int32_t index, ObjectHandle item) {
    ObjectData* o = Object(self);
    if (o->type != 1 || !item) return Wrong(o);
    const FD_Handle old = dil::FD_SetArraySlot(HandleOf(self), index, HandleOf(item));
    if (!CheckFrames(o)) return;
    Link(Object(item), o);
    Detach(o, old);
}
void RemoveArraySlot(ObjectHandle self, int32_t index) {
    ObjectData* o = Object(self);
    if (o->type != 1) return Wrong(o);
    // The error is captured before Detach or GetLength make further frames calls that would
    // overwrite it.
    const FD_Handle removed = dil::FD_RemoveArraySlot(HandleOf(self), index);
    const DIL_Error e = dil::FD_GetError();
    // A NIL result may mean nothing was removed or that the slot held NIL, so the length is read
    // back rather than guessed.
    if (removed == FD_NIL) {
        o->length = dil::FD_GetLength(HandleOf(self));
    } else {
        Detach(o, removed);
        --o->length;
    }
    CheckFrames(o, e);
}
// A NIL result means a new slot or a slot that held NIL, so the length is read back; otherwise a
// value was replaced and the length stays.
void SetFrameSlot(ObjectHandle self, StringHandle name, ObjectHandle item) {
    ObjectData* o = Object(self);
    if (o->type != 2 || !item) return Wrong(o);
    const FD_Handle old = dil::FD_SetFrameSlot(HandleOf(self), TextOf(name).c_str(), HandleOf(item));
    if (!CheckFrames(o)) return;
    Link(Object(item), o);
    if (old == FD_NIL)
        o->length = dil::FD_GetLength(HandleOf(self));
    else
        Detach(o, old);
}
void RemoveFrameSlot(ObjectHandle self, StringHandle name) {
    ObjectData* o = Object(self);
    if (o->type != 2) return Wrong(o);
    // The error is captured before further frames calls, and the length is handled as in
    // RemoveArraySlot.
    const FD_Handle removed = dil::FD_RemoveFrameSlot(HandleOf(self), TextOf(name).c_str());
    const DIL_Error e = dil::FD_GetError();
    if (removed == FD_NIL) {
        o->length = dil::FD_GetLength(HandleOf(self));
    } else {
        Detach(o, removed);
        --o->length;
    }
    CheckFrames(o, e);
}
// The library's answer is returned with no error check.
uint8_t HasFrameSlot(ObjectHandle self, StringHandle name) {
    ObjectData* o = Object(self);
    if (o->type != 2) return Wrong(o), 0;
    return dil::FD_FrameHasSlot(HandleOf(self), TextOf(name).c_str()) ? 1 : 0;
}

// ---- containment and classes ----

// Container links are locked, so every object on the chain is alive; the
// walk is bounded by the number of live objects in case the links loop.
uint8_t ContainedIn(ObjectHandle self, ObjectHandle item) {
    // Walks up the container chain from this object and answers true when it reaches the item; an
    // object counts as contained in itself. Example: X taken from frame F, which was taken from
    // array A: X, then F, then A matches. Both objects must have values.
    if (!item || !Object(self)->hasValue || !Object(item)->hasValue) return 0;
    ObjectHandle at = self;
    // The live count bounds the walk: at most live+1 steps.
    for (int32_t steps = 0; at && steps <= g_library.live; ++steps) {
        if (at == item) return 1;
        at = Object(at)->container;
    }
    return 0;
}
// The same walk with the roles swapped.
uint8_t Contains(ObjectHandle self, ObjectHandle item) { return item ? ContainedIn(item, self) : 0; }

// The library's answer is returned with no error check.
uint8_t IsSubClassOf(ObjectHandle self, StringHandle name) {
    ObjectData* o = Object(self);
    if (!o->hasValue) return 0;
    return dil::FD_IsSubClass(HandleOf(self), TextOf(name).c_str()) ? 1 : 0;
}
// Wrapped with no container, so the class object does not keep this object alive.
ObjectHandle ClassMethod(ObjectHandle self) {
    ObjectData* o = Object(self);
    if (!o->hasValue) return nullptr;
    const FD_Handle h = dil::FD_GetClass(HandleOf(self));
    if (!CheckFrames(o)) return nullptr;
    return Wrap(h, o->session, nullptr);
}
// The symbol must have a value, but its type is not checked here; the library's error goes through
// the session rule.
void SetClass(ObjectHandle self, ObjectHandle symbol) {
    ObjectData* o = Object(self);
    if (!o->hasValue || !symbol || !Object(symbol)->hasValue) return Wrong(o);
    CheckFrames(o, dil::FD_SetClass(HandleOf(self), HandleOf(symbol)));
}

// Placed in the getter slot of every property that names a field offset instead of a routine; ID
// alone has a routine.
void* const kSupplied = reinterpret_cast<void*>(intptr_t(-1));
// There are seven entries, and g_objectClass states that count by hand, so adding a property means
// changing both.
PluginPropertyRecord g_objectProperties[] = {
    {nullptr, "ID", "Integer", 0, (void*)IDGetter, nullptr, 0, {0}},
    {nullptr, "DebugID", "Integer", 0, kSupplied, nullptr, offsetof(ObjectData, debugID), {0}},
    {nullptr, "Type", "Integer", 0, kSupplied, nullptr, offsetof(ObjectData, type), {0}},
    {nullptr, "Length", "Integer", 0, kSupplied, nullptr, offsetof(ObjectData, length), {0}},
    {nullptr, "IsPointerObject", "Boolean", 0, kSupplied, nullptr, offsetof(ObjectData, isPointer), {0}},
    {nullptr, "IsBinaryObject", "Boolean", 0, kSupplied, nullptr, offsetof(ObjectData, isBinary), {0}},
    {nullptr, "Session", "NewtonDILSession", 0, kSupplied, nullptr, offsetof(ObjectData, session), {0}},
};

// Slot and MakeArray appear under one name with different argument lists; the class takes its
// method count from this array's size.
PluginMethodRecord g_objectMethods[] = {
    {(void*)ConstructWith, nullptr, "NewtonDILObject(session as NewtonDILSession)"},
    {(void*)Dispose, nullptr, "Dispose()"},
    {(void*)PrintToMem, nullptr, "PrintToMem(buf as MemoryBlock) as Integer"},
    {(void*)Print, nullptr, "Print(printHandler as NewtonDILStringOutputHandler)"},
    {(void*)Slot, nullptr, "Slot(idx as Integer) as NewtonDILObject"},
    {(void*)SlotNamed, nullptr, "Slot(name as String) as NewtonDILObject"},
    {(void*)SlotNameAsStr, nullptr, "SlotNameAsStr(idx as Integer) as String"},
    {(void*)SlotName, nullptr, "SlotName(idx as Integer) as NewtonDILObject"},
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
    {(void*)Flatten, nullptr, "Flatten(writer as NewtonDILBinaryIOHandler) as Boolean"},
    {(void*)AppendArraySlot, nullptr, "AppendArraySlot(slotItem as NewtonDILObject)"},
    {(void*)InsertArraySlot, nullptr, "InsertArraySlot(index as Integer, slotItem as NewtonDILObject)"},
    {(void*)SetArraySlot, nullptr, "SetArraySlot(index as Integer, slotItem as NewtonDILObject)"},
    {(void*)RemoveArraySlot, nullptr, "RemoveArraySlot(index as Integer)"},
    {(void*)SetFrameSlot, nullptr, "SetFrameSlot(slotName as String, slotItem as NewtonDILObject)"},
    {(void*)RemoveFrameSlot, nullptr, "RemoveFrameSlot(slotName as String)"},
    {(void*)HasFrameSlot, nullptr, "HasFrameSlot(slotName as String) as Boolean"},
    {(void*)ContainedIn, nullptr, "ContainedIn(item as NewtonDILObject) as Boolean"},
    {(void*)Contains, nullptr, "Contains(item as NewtonDILObject) as Boolean"},
    {(void*)IsSubClassOf, nullptr, "IsSubClassOf(className as String) as Boolean"},
    {(void*)ClassMethod, nullptr, "Class() as NewtonDILObject"},
    {(void*)SetClass, nullptr, "SetClass(symbol as NewtonDILObject)"},
};

// Session factories: NewObject and the Make of the same suffix.
template <void (*MakeIt)(ObjectHandle)>
ObjectHandle New0(ObjectHandle session) {
    // NewObjectFor binds the session. If the maker fails, the still-empty object is returned with
    // the error already reported.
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
// Kept apart from New1 because it takes two arguments.
ObjectHandle NewArray2(ObjectHandle session, int32_t size, StringHandle cls) {
    ObjectHandle o = NewObjectFor(session);
    if (o) MakeArray2(o, size, cls);
    return o;
}
ObjectHandle NewObjectMethod(ObjectHandle session) { return NewObjectFor(session); }

// A null reader is a bad argument reported on the session. The session and reader stay locked
// while FD_Unflatten pulls bytes through PackageRead, which calls the reader's events. The result
// has no container.
ObjectHandle Unflatten(ObjectHandle session, ObjectHandle reader) {
    SessionData* s = Session(session);
    if (!reader) {
        s->error = kErrArgument;
        Report(s, true);
        return nullptr;
    }
    Lock(session);
    Lock(reader);
    const FD_Handle h = dil::FD_Unflatten(PackageRead, reader);
    ObjectHandle result = Check(s, dil::FD_GetError()) ? Wrap(h, session, nullptr) : nullptr;
    Unlock(reader);
    Unlock(session);
    return result;
}

// The registry's disposer: it deep-disposes a value when the registry lets it go.
void DisposeValue(uint32_t handle, void*) { dil::FD_DeepDispose(handle); }
// Where the registry's trace text goes when tracing is on.
void DebugText(const char* text, void*) { OutputDebugStringA(text); }

}  // namespace

PluginMethodRecord g_sessionFactories[] = {
    {(void*)NewObjectMethod, nullptr, "NewObject() as NewtonDILObject"},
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
    {(void*)Unflatten, nullptr, "Unflatten(reader as NewtonDILBinaryIOHandler) as NewtonDILObject"},
};
// Counted from the array, so entries can be added without touching this line.
extern const int32_t kSessionFactoryCount = sizeof g_sessionFactories / sizeof g_sessionFactories[0];

// The 7 is the length of g_objectProperties; the method count is computed.
PluginClassDefinition g_objectClass = {5, "NewtonDILObject", nullptr, sizeof(ObjectData), 0, Construct, Destruct,
                                       g_objectProperties, 7, g_objectMethods,
                                       int32_t(sizeof g_objectMethods / sizeof g_objectMethods[0]), nullptr, 0,
                                       nullptr, 0, nullptr, {0, 0}};

// Gives kNoValue for a null object, an empty object, or a record from an ended frames start-up. A
// current record supplies its handle, so every object sharing the record hands the library the
// same handle; values without a record use their own.
FD_Handle HandleOf(ObjectHandle object) {
    ObjectData* o = Object(object);
    if (!o || !o->hasValue) return kNoValue;
    if (o->record) return Current(o) ? o->record->handle : kNoValue;   // its frames start-up is over
    return o->handle;
}

// An object made here starts empty, bound only to its session.
ObjectHandle NewObjectFor(ObjectHandle session) {
    ObjectHandle o = NewInstance("NewtonDILObject");
    if (o) ConstructWith(o, session);
    return o;
}

// A pointer value that some object already shows reuses that object, locked for the caller.
// Otherwise a new object is made, bound to the session and given the value with its classified
// type.
ObjectHandle Wrap(FD_Handle h, ObjectHandle session, ObjectHandle container) {
    ObjectHandle object = nullptr;
    if (g_registry && dil::FD_IsPointerObject(h)) {
        if (void* owner = g_registry->OwnerOf(h)) object = Lock(static_cast<ObjectHandle>(owner));
    }
    if (!object) {
        object = NewInstance("NewtonDILObject");
        if (!object) return nullptr;
        Replace(&Object(object)->session, session);
        SetValue(Object(object), h, Classify(h));
    }
    // A reused object taken from another container now names this one, and its lock moves here.
    if (container) {
        Link(Object(object), Object(container));
        Replace(&Object(object)->container, container);
    }
    return object;
}

// With nothrow, a failed allocation is logged and leaves the pointer null; SetValue tries again
// while frames are started.
void CreateRegistry() {
    g_registry = new (std::nothrow) Registry(DisposeValue, DebugText, nullptr);
    if (!g_registry) {
        OutputDebugStringA("Error - new tHash failed!\n");
        return;
    }
    g_registry->trace = g_library.traceObjects;
}
// The tracing switch is kept in g_library too, so a registry made later picks it up in
// CreateRegistry.
void SetRegistryTrace(bool on) {
    if (g_registry) g_registry->trace = on;
}

// Records go with their frames start-up; objects that still point at one
// see a stale epoch and treat their value as gone.
void DestroyRegistry() {
    // Raising the epoch makes Current fail for every record stamped before, so objects still
    // pointing at freed records treat their value as gone.
    delete g_registry;
    g_registry = nullptr;
    ++g_library.framesEpoch;
}

// Gives 0 while there is no registry.
int32_t RegistryCount() { return g_registry ? g_registry->Live() : 0; }

}  // namespace newtonlink
