// The FD_ routines over one process-wide store. Each routine records its
// code for FD_GetError; the protocol family records there too (a value a
// protocol call answers is checked the same way).
#include <cstring>
#include <memory>

#include "plugins/newtonlink/dil2/frames/fdstate.h"
#include "plugins/newtonlink/dil2/frames/stream.h"

namespace dil2 {

namespace {
// The one store every FD_ routine works on. It is null before FD_RealStartup and after
// FD_Shutdown, and the Store() check turns that null into FD_ERR_NOT_STARTED.
std::unique_ptr<FrameStore> g_store;
// The code FD_GetError answers. Nearly every routine overwrites it, so a caller must read it right
// after the call it wants to check, before any other FD_ or PD_ call.
DIL_Error g_error = DIL_OK;
// A read routine of FD_Unflatten may ask for a shutdown: the store then
// goes when the unflattening returns, not under it.
int g_reading = 0;
// Set by FD_Shutdown while g_reading is nonzero. FD_Unflatten clears it and drops the store once
// the outermost unflattening returns.
bool g_shutdownAsked = false;
}  // namespace

// Lets the protocol family share this store and error code; it answers null when the library is
// not started.
FrameStore* Frames() { return g_store.get(); }
void SetFramesError(DIL_Error e) { g_error = e; }

}  // namespace dil2

using namespace dil2;

namespace {

// The store, or null with FD_ERR_NOT_STARTED recorded.
FrameStore* Store() {
    // The error is recorded only on failure; on success g_error keeps whatever was there, so
    // callers set their own code afterwards.
    if (!g_store) g_error = FD_ERR_NOT_STARTED;
    return g_store.get();
}

// Records e and hands back value, so a failure path fits in one return statement of any result
// type, e.g. Fail(FD_ERR_RANGE, FD_NIL).
template <typename T>
T Fail(DIL_Error e, T value) {
    g_error = e;
    return value;
}

// Copies the store's lookup code into g_error whether or not the lookup succeeded, so a routine
// that carries on from here already has the lookup's code recorded.
Object* Find(FD_Handle h) {
    FrameStore* s = Store();
    if (!s) return nullptr;
    DIL_Error e;
    Object* o = s->Get(h, &e);
    g_error = e;
    return o;
}

// A live object of the wrong kind fails as FD_ERR_WRONG_KIND; a failed lookup keeps Find's own
// code.
Object* FindKind(FD_Handle h, Kind kind) {
    Object* o = Find(h);
    if (o && o->kind != kind) {
        g_error = FD_ERR_WRONG_KIND;
        return nullptr;
    }
    return o;
}

// A handle an edit stores must be live (or an immediate).
bool Storable(FD_Handle h) {
    // Immediates pass without a lookup. This uses g_store directly, so each caller must already
    // have passed a Store() or Find() check.
    if (!refs::IsPointer(h)) return true;   // 0 included: the integer 0
    DIL_Error e;
    return g_store->Get(h, &e) || Fail(e, false);
}

// Predicates record DIL_OK whenever a store exists, even if FindKind just recorded a lookup error,
// so a disposed array makes FD_IsArray answer 0 with DIL_OK recorded.
int32_t Test(bool value) {
    if (g_store) g_error = DIL_OK;
    return value ? 1 : 0;
}

// Edits keep the allocation count in step with the vectors they grow.
struct Edit {
    // Construct an Edit before changing the object's vectors; its destructor runs at scope end,
    // after the change, and reports the old and new footprint to the store. The object must
    // outlive the Edit.
    Object* o;
    size_t before;
    explicit Edit(Object* object) : o(object), before(FrameStore::Footprint(*object)) {}
    ~Edit() { g_store->Resized(before, FrameStore::Footprint(*o)); }
};

// Uses g_store unchecked, so the caller must have checked Store(). FD_NIL marks failure, with the
// store's code or FD_ERR_BAD_ARGUMENT recorded.
Ref SymbolFor(const char* name) {
    if (!name) return Fail(FD_ERR_BAD_ARGUMENT, FD_NIL);
    DIL_Error e;
    Ref r = g_store->Symbol(name, &e);
    g_error = e;
    return r;
}

}  // namespace

extern "C" {

// Both arguments are ignored. A second call keeps the existing store and its objects. The nothrow
// new turns an allocation failure into FD_ERR_NO_MEMORY instead of an exception.
DIL_Error FD_RealStartup(int32_t, int32_t) {
    if (!g_store) g_store.reset(new (std::nothrow) FrameStore);
    return g_error = g_store ? DIL_OK : FD_ERR_NO_MEMORY;
}
DIL_Error FD_Startup(void) { return FD_RealStartup(0, 8); }
DIL_Error FD_Shutdown(void) {
    // A read routine that shuts down mid-unflatten must not destroy the store Unflatten is still
    // filling, so the reset waits for FD_Unflatten.
    if (g_reading) {
        g_shutdownAsked = true;
        return g_error = DIL_OK;
    }
    // After this, every routine answers FD_ERR_NOT_STARTED until the next startup.
    g_store.reset();
    return g_error = DIL_OK;
}
DIL_Error FD_GetError(void) { return g_error; }
int32_t FD_AllocatedMemory(void) {
    if (!Store()) return 0;
    g_error = DIL_OK;
    return int32_t(g_store->AllocatedBytes());
}

FD_Handle FD_MakeInt(int32_t value) {
    if (!Store()) return FD_NIL;
    // Integers are tagged immediates, so only values within refs::kIntMin..kIntMax fit; others
    // fail with FD_ERR_RANGE and answer nil.
    if (value < refs::kIntMin || value > refs::kIntMax) return Fail(FD_ERR_RANGE, FD_NIL);
    g_error = DIL_OK;
    return refs::MakeInt(value);
}
FD_Handle FD_MakeChar(uint8_t value) { return FD_MakeWideChar(value); }
FD_Handle FD_MakeWideChar(uint16_t value) {
    if (!Store()) return FD_NIL;
    g_error = DIL_OK;
    return refs::MakeChar(value);
}
FD_Handle FD_MakeMagicPointer(int32_t index) {
    if (!Store()) return FD_NIL;
    // Accepts indexes from 0 to 1 << 29 inclusive.
    if (index < 0 || index > (1 << 29)) return Fail(FD_ERR_RANGE, FD_NIL);
    g_error = DIL_OK;
    return refs::MakeMagic(uint32_t(index));
}
FD_Handle FD_MakeReal(double value) {
    if (!Store()) return FD_NIL;
    // The store writes its code straight into g_error.
    return g_store->Real(value, &g_error);
}
FD_Handle FD_MakeString(const char* text) {
    if (!Store()) return FD_NIL;
    if (!text) return Fail(FD_ERR_BAD_ARGUMENT, FD_NIL);
    return g_store->String(text, &g_error);
}
FD_Handle FD_MakeSymbol(const char* name) {
    if (!Store()) return FD_NIL;
    // An empty name is refused here, while MakeSized treats an empty class name as no class.
    if (!name || !*name) return Fail(FD_ERR_BAD_ARGUMENT, FD_NIL);
    return SymbolFor(name);
}
FD_Handle FD_MakeFrame(void) {
    if (!Store()) return FD_NIL;
    return g_store->NewObject(Kind::Frame, FD_NIL, &g_error);
}

namespace {
// Size must lie in 0..1 << 24. A null or empty class name gives class nil. For example,
// FD_MakeArray(3, "") answers an array of three nil items. If making the class symbol fails, the
// answer is nil with SymbolFor's code.
FD_Handle MakeSized(Kind kind, int32_t size, const char* className) {
    if (!Store()) return FD_NIL;
    if (size < 0 || size > (1 << 24)) return Fail(FD_ERR_RANGE, FD_NIL);
    Ref cls = FD_NIL;
    if (className && *className && (cls = SymbolFor(className)) == FD_NIL) return FD_NIL;
    Ref r = g_store->NewObject(kind, cls, &g_error);
    if (r == FD_NIL) return r;
    // The new object is fetched again by handle, and the Edit accounts for the vector grown to
    // size.
    Object* o = g_store->Get(r, &g_error);
    Edit edit(o);
    if (kind == Kind::Array)
        o->items.assign(size_t(size), FD_NIL);
    else
        o->bytes.assign(size_t(size), 0);
    return r;
}
}  // namespace

FD_Handle FD_MakeArray(int32_t size, const char* className) { return MakeSized(Kind::Array, size, className); }
FD_Handle FD_MakeBinary(int32_t size, const char* className) { return MakeSized(Kind::Binary, size, className); }
FD_Handle FD_MakeLargeBinary(int32_t size, const char* className) {
    return MakeSized(Kind::LargeBinary, size, className);
}

// Handle 0 is excluded even though its tag bits may match the immediate tag.
int32_t FD_IsImmediate(FD_Handle h) { return Test(h != 0 && (h & refs::kTagMask) == refs::kImmediateTag); }
int32_t FD_IsPointerObject(FD_Handle h) { return Test(refs::IsPointer(h)); }
int32_t FD_IsInt(FD_Handle h) { return Test((h & refs::kTagMask) == refs::kIntTag); }
int32_t FD_IsChar(FD_Handle h) { return Test(refs::IsChar(h)); }
int32_t FD_IsNIL(FD_Handle h) { return Test(h == FD_NIL); }
int32_t FD_IsBoolean(FD_Handle h) { return Test(h == FD_TRUE); }
int32_t FD_IsTrue(FD_Handle h) { return Test(h == FD_TRUE); }
int32_t FD_IsMagicPointer(FD_Handle h) { return Test((h & refs::kTagMask) == refs::kMagicTag); }
// The IsPointer guard keeps immediates away from Find, so they answer 0 without recording a lookup
// code.
int32_t FD_IsArray(FD_Handle h) { return Test(refs::IsPointer(h) && FindKind(h, Kind::Array)); }
int32_t FD_IsFrame(FD_Handle h) { return Test(refs::IsPointer(h) && FindKind(h, Kind::Frame)); }
int32_t FD_IsLargeBinary(FD_Handle h) { return Test(refs::IsPointer(h) && FindKind(h, Kind::LargeBinary)); }
int32_t FD_IsBinary(FD_Handle h) {
    const Object* o = refs::IsPointer(h) ? Find(h) : nullptr;
    // Symbols count as binaries here.
    return Test(o && (o->kind == Kind::Binary || o->kind == Kind::Symbol));
}
int32_t FD_IsString(FD_Handle h) { return Test(g_store && g_store->IsString(h)); }
int32_t FD_IsSymbol(FD_Handle h) { return Test(refs::IsPointer(h) && FindKind(h, Kind::Symbol)); }
int32_t FD_IsReal(FD_Handle h) { return Test(g_store && g_store->IsReal(h)); }
int32_t FD_IsSubClass(FD_Handle h, const char* className) {
    if (!Store()) return 0;
    if (!className) return Fail(FD_ERR_BAD_ARGUMENT, 0);
    return Test(g_store->IsSubClass(g_store->ClassOf(h), className));
}

int32_t FD_GetInt(FD_Handle h) {
    if (!Store()) return 0;
    if ((h & refs::kTagMask) != refs::kIntTag) return Fail(FD_ERR_WRONG_KIND, 0);
    g_error = DIL_OK;
    return refs::IntValue(h);
}
uint8_t FD_GetChar(FD_Handle h) {
    if (!Store()) return 0;
    if (!refs::IsChar(h)) return Fail(FD_ERR_WRONG_KIND, uint8_t(0));
    g_error = DIL_OK;
    const uint16_t c = refs::CharValue(h);
    // Characters above 255 read as '?'; for example, a character of 0x20AC answers '?'.
    return c < 256 ? uint8_t(c) : uint8_t('?');
}
double FD_GetReal(FD_Handle h) {
    if (!Store()) return 0.0;
    // Find tells a live object of another kind (FD_ERR_WRONG_KIND) from a dead or bad handle
    // (Find's code). On success, g_error holds the code of the Find on the next line.
    if (!g_store->IsReal(h)) return Fail(Find(h) ? FD_ERR_WRONG_KIND : g_error, 0.0);
    const Object* o = Find(h);
    uint64_t bits = 0;
    // The eight bytes are read most significant first into the bits of a double.
    for (int i = 0; i < 8; ++i) bits = bits << 8 | o->bytes[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
// size counts the terminator. Text stops at the first zero code unit, and a trailing odd byte is
// ignored. Example: "abcd" with size 4 copies "abc", terminates it at buffer[3], and answers
// FD_ERR_BUFFER_TOO_SMALL.
DIL_Error FD_GetString(FD_Handle h, char* buffer, int32_t size) {
    if (!Store()) return g_error;
    if (!buffer || size <= 0) return g_error = FD_ERR_BAD_ARGUMENT;
    if (!g_store->IsString(h)) return g_error = Find(h) ? FD_ERR_WRONG_KIND : g_error;
    const Object* o = Find(h);
    // Device text is UTF-16; 8-bit text here is Latin-1, other characters become '?'.
    int32_t n = 0;
    for (size_t i = 0; i + 1 < o->bytes.size(); i += 2) {
        const uint16_t c = uint16_t(o->bytes[i] << 8 | o->bytes[i + 1]);
        if (c == 0) break;
        if (n + 1 >= size) {
            buffer[n] = 0;
            return g_error = FD_ERR_BUFFER_TOO_SMALL;
        }
        buffer[n++] = c < 256 ? char(c) : '?';
    }
    buffer[n] = 0;
    return g_error = DIL_OK;
}
const char* FD_GetSymbol(FD_Handle h) {
    // The text is valid until the next FD_GetSymbol call on the same thread. On failure the answer
    // is "" with the lookup code recorded.
    static thread_local std::string text;   // a copy: the caller never holds a pointer into the store
    const Object* o = FindKind(h, Kind::Symbol);
    if (!o) return "";
    text = FrameStore::SymbolName(*o);
    return text.c_str();
}
// Arrays and frames count items, and a symbol answers one more than its byte count. A bad handle
// answers 0 with Find's code, which a caller needs to tell it from an empty object.
int32_t FD_GetLength(FD_Handle h) {
    const Object* o = Find(h);
    if (!o) return 0;
    switch (o->kind) {
    case Kind::Array:
    case Kind::Frame: return int32_t(o->items.size());
    case Kind::Symbol: return int32_t(o->bytes.size() + 1);
    default: return int32_t(o->bytes.size());
    }
}
FD_Handle FD_GetClass(FD_Handle h) {
    if (!Store()) return FD_NIL;
    // Immediates go straight to ClassOf; pointer handles must be live.
    if (refs::IsPointer(h) && !Find(h)) return FD_NIL;
    g_error = DIL_OK;
    return g_store->ClassOf(h);
}
// A frame keeps its class as a slot named "class", set through FD_SetFrameSlot, whose code is
// answered. Other pointer objects take the symbol in cls, and symbols themselves are refused.
DIL_Error FD_SetClass(FD_Handle h, FD_Handle classSymbol) {
    Object* o = Find(h);
    if (!o) return g_error;
    if (!FindKind(classSymbol, Kind::Symbol)) return g_error;
    if (o->kind == Kind::Symbol) return g_error = FD_ERR_WRONG_KIND;
    if (o->kind != Kind::Frame) {
        o->cls = classSymbol;
        return g_error = DIL_OK;
    }
    FD_SetFrameSlot(h, "class", classSymbol);
    return g_error;
}
void* FD_GetBinaryData(FD_Handle h) {
    Object* o = Find(h);
    if (!o) return nullptr;
    if (o->kind != Kind::Binary && o->kind != Kind::LargeBinary) return Fail(FD_ERR_WRONG_KIND, nullptr);
    // The pointer lasts only as long as the object does.
    return o->bytes.data();
}

FD_Handle FD_GetArraySlot(FD_Handle array, int32_t index) {
    const Object* o = FindKind(array, Kind::Array);
    if (!o) return FD_NIL;
    if (index < 0 || size_t(index) >= o->items.size()) return Fail(FD_ERR_RANGE, FD_NIL);
    return o->items[size_t(index)];
}
// Answers the previous item, but FD_NIL also answers a failure, so callers must check FD_GetError
// to tell the two apart.
FD_Handle FD_SetArraySlot(FD_Handle array, int32_t index, FD_Handle item) {
    Object* o = FindKind(array, Kind::Array);
    if (!o || !Storable(item)) return FD_NIL;
    if (index < 0 || size_t(index) >= o->items.size()) return Fail(FD_ERR_RANGE, FD_NIL);
    const Ref old = o->items[size_t(index)];
    o->items[size_t(index)] = item;
    return old;
}
DIL_Error FD_AppendArraySlot(FD_Handle array, FD_Handle item) {
    Object* o = FindKind(array, Kind::Array);
    if (!o || !Storable(item)) return g_error;
    Edit edit(o);
    o->items.push_back(item);
    return g_error = DIL_OK;
}
DIL_Error FD_InsertArraySlot(FD_Handle array, int32_t index, FD_Handle item) {
    Object* o = FindKind(array, Kind::Array);
    if (!o || !Storable(item)) return g_error;
    // index may equal the length, which appends.
    if (index < 0 || size_t(index) > o->items.size()) return g_error = FD_ERR_RANGE;
    Edit edit(o);
    o->items.insert(o->items.begin() + index, item);
    return g_error = DIL_OK;
}
FD_Handle FD_RemoveArraySlot(FD_Handle array, int32_t index) {
    Object* o = FindKind(array, Kind::Array);
    if (!o) return FD_NIL;
    if (index < 0 || size_t(index) >= o->items.size()) return Fail(FD_ERR_RANGE, FD_NIL);
    const Ref old = o->items[size_t(index)];
    o->items.erase(o->items.begin() + index);
    return old;
}

// A missing slot is not an error; the recorded code stays Find's.
FD_Handle FD_GetFrameSlot(FD_Handle frame, const char* name) {
    const Object* o = FindKind(frame, Kind::Frame);
    if (!o) return FD_NIL;
    if (!name) return Fail(FD_ERR_BAD_ARGUMENT, FD_NIL);
    const int at = g_store->FindSlot(*o, name);
    return at < 0 ? FD_NIL : o->items[size_t(at)];   // a missing slot reads as nil
}
// An existing slot is replaced in place and its old value answered. A new slot goes at the end of
// the parallel names and items vectors, which keep the same length and insertion order, and nil is
// answered.
FD_Handle FD_SetFrameSlot(FD_Handle frame, const char* name, FD_Handle item) {
    Object* o = FindKind(frame, Kind::Frame);
    if (!o || !Storable(item)) return FD_NIL;
    if (!name || !*name) return Fail(FD_ERR_BAD_ARGUMENT, FD_NIL);
    const int at = g_store->FindSlot(*o, name);
    if (at >= 0) {
        const Ref old = o->items[size_t(at)];
        o->items[size_t(at)] = item;
        return old;
    }
    const Ref sym = SymbolFor(name);
    if (sym == FD_NIL) return FD_NIL;
    Edit edit(o);
    o->names.push_back(sym);
    o->items.push_back(item);
    g_error = DIL_OK;
    return FD_NIL;
}
FD_Handle FD_RemoveFrameSlot(FD_Handle frame, const char* name) {
    Object* o = FindKind(frame, Kind::Frame);
    if (!o) return FD_NIL;
    if (!name) return Fail(FD_ERR_BAD_ARGUMENT, FD_NIL);
    const int at = g_store->FindSlot(*o, name);
    if (at < 0) return FD_NIL;
    const Ref old = o->items[size_t(at)];
    o->items.erase(o->items.begin() + at);
    // Both parallel vectors drop the same index, so the remaining names stay paired with their
    // values.
    o->names.erase(o->names.begin() + at);
    return old;
}
int32_t FD_FrameHasSlot(FD_Handle frame, const char* name) {
    const Object* o = FindKind(frame, Kind::Frame);
    if (!o) return 0;
    if (!name) return Fail(FD_ERR_BAD_ARGUMENT, 0);
    return g_store->FindSlot(*o, name) >= 0 ? 1 : 0;
}
// Indexes follow slot insertion order, counting from 0.
FD_Handle FD_GetIndFrameSlot(FD_Handle frame, int32_t index) {
    const Object* o = FindKind(frame, Kind::Frame);
    if (!o) return FD_NIL;
    if (index < 0 || size_t(index) >= o->items.size()) return Fail(FD_ERR_RANGE, FD_NIL);
    return o->items[size_t(index)];
}
FD_Handle FD_GetIndFrameSlotName(FD_Handle frame, int32_t index) {
    const Object* o = FindKind(frame, Kind::Frame);
    if (!o) return FD_NIL;
    if (index < 0 || size_t(index) >= o->names.size()) return Fail(FD_ERR_RANGE, FD_NIL);
    return o->names[size_t(index)];
}

DIL_Error FD_Dispose(FD_Handle h) {
    if (!Store()) return g_error;
    return g_error = g_store->Dispose(h);
}
DIL_Error FD_DeepDispose(FD_Handle h) {
    if (!Store()) return g_error;
    return g_error = g_store->DeepDispose(h);
}
DIL_Error FD_PrintObject(FD_Handle h, const char* lineEnd, FD_PrintProc proc, void* context) {
    if (!Store()) return g_error;
    return g_error = Print(*g_store, h, lineEnd, proc, context);
}
DIL_Error FD_Flatten(FD_Handle h, FD_WriteProc proc, void* context) {
    if (!Store()) return g_error;
    return g_error = Flatten(*g_store, h, proc, context);
}
// g_reading counts nested unflattenings. If a read routine asked for a shutdown, the outermost
// call drops the store, discards h, and answers nil with FD_ERR_NOT_STARTED.
FD_Handle FD_Unflatten(FD_ReadProc proc, void* context) {
    if (!Store()) return FD_NIL;
    ++g_reading;
    DIL_Error e;
    FD_Handle h = Unflatten(*g_store, proc, context, &e);
    if (--g_reading == 0 && g_shutdownAsked) {
        g_shutdownAsked = false;
        g_store.reset();
        return Fail(FD_ERR_NOT_STARTED, FD_NIL);
    }
    g_error = e;
    return h;
}

}  // extern "C"
