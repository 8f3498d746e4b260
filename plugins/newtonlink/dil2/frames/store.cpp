#include "plugins/newtonlink/dil2/frames/store.h"

#include <cstring>
#include <new>

namespace dil2 {

namespace {

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameBytes(const std::vector<uint8_t>& a, const char* b, size_t n) {
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (Fold(char(a[i])) != Fold(b[i])) return false;
    return true;
}

// Which object a pointer handle names.
uint32_t SlotOf(Ref r) { return r >> 10; }
uint8_t GenerationOf(Ref r) { return uint8_t((r >> 2) & 0xFF); }

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

FrameStore::FrameStore() = default;

FrameStore::~FrameStore() {
    for (Slot& s : slots_) delete s.object;
}

size_t FrameStore::Footprint(const Object& o) {
    return sizeof(Object) + o.items.capacity() * sizeof(Ref) + o.names.capacity() * sizeof(Ref) + o.bytes.capacity();
}

Ref FrameStore::NewObject(Kind kind, Ref cls, DIL_Error* error) {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.front();
    } else {
        if (slots_.size() >= kMaxSlots) {
            *error = FD_ERR_NO_MEMORY;
            return FD_NIL;
        }
        slot = uint32_t(slots_.size());
    }
    Object* o = new (std::nothrow) Object;
    if (!o) {
        *error = FD_ERR_NO_MEMORY;
        return FD_NIL;
    }
    if (slot == slots_.size()) {
        // Slot 0 is never handed out, so no pointer handle is 1 (or 0).
        if (slots_.empty()) slots_.push_back(Slot{});
        slot = uint32_t(slots_.size());
        slots_.push_back(Slot{});
    } else {
        free_.pop_front();
    }
    o->kind = kind;
    o->cls = cls;
    slots_[slot].object = o;
    allocated_ += Footprint(*o);
    ++live_;
    *error = DIL_OK;
    return (slot << 10) | (Ref(slots_[slot].generation) << 2) | refs::kPointerTag;
}

Object* FrameStore::Get(Ref r, DIL_Error* error) {
    if (!refs::IsPointer(r)) {
        *error = r == 0 ? FD_ERR_BAD_HANDLE : FD_ERR_WRONG_KIND;
        return nullptr;
    }
    const uint32_t slot = SlotOf(r);
    if (slot == 0 || slot >= slots_.size()) {
        *error = FD_ERR_BAD_HANDLE;
        return nullptr;
    }
    const Slot& s = slots_[slot];
    if (!s.object || s.generation != GenerationOf(r)) {
        *error = FD_ERR_DISPOSED;
        return nullptr;
    }
    *error = DIL_OK;
    return s.object;
}

Object* FrameStore::GetKind(Ref r, Kind kind, DIL_Error* error) {
    Object* o = Get(r, error);
    if (o && o->kind != kind) {
        *error = FD_ERR_WRONG_KIND;
        return nullptr;
    }
    return o;
}

Ref FrameStore::Symbol(const std::string& name, DIL_Error* error) {
    auto found = symbols_.find(name);
    if (found != symbols_.end()) {
        *error = DIL_OK;
        return found->second;
    }
    Ref r = NewObject(Kind::Symbol, FD_NIL, error);
    if (r == FD_NIL) return r;
    Object* o = slots_[SlotOf(r)].object;
    const size_t before = Footprint(*o);
    o->bytes.assign(name.begin(), name.end());
    Resized(before, Footprint(*o));
    symbols_.emplace(name, r);
    allocated_ += name.size() + sizeof(Ref);
    return r;
}

Ref FrameStore::String(const std::string& latin1, DIL_Error* error) {
    Ref cls = Symbol("string", error);
    if (cls == FD_NIL) return cls;
    Ref r = NewObject(Kind::Binary, cls, error);
    if (r == FD_NIL) return r;
    Object* o = slots_[SlotOf(r)].object;
    const size_t before = Footprint(*o);
    o->bytes.reserve(latin1.size() * 2 + 2);
    for (unsigned char c : latin1) {
        o->bytes.push_back(0);
        o->bytes.push_back(c);
    }
    o->bytes.push_back(0);
    o->bytes.push_back(0);
    Resized(before, Footprint(*o));
    return r;
}

Ref FrameStore::Real(double value, DIL_Error* error) {
    Ref cls = Symbol("real", error);
    if (cls == FD_NIL) return cls;
    Ref r = NewObject(Kind::Binary, cls, error);
    if (r == FD_NIL) return r;
    Object* o = slots_[SlotOf(r)].object;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const size_t before = Footprint(*o);
    o->bytes.resize(8);
    for (int i = 0; i < 8; ++i) o->bytes[i] = uint8_t(bits >> (56 - 8 * i));
    Resized(before, Footprint(*o));
    return r;
}

void FrameStore::Free(uint32_t slot) {
    Slot& s = slots_[slot];
    allocated_ -= Footprint(*s.object);
    delete s.object;
    s.object = nullptr;
    ++s.generation;
    --live_;
    free_.push_back(slot);
}

DIL_Error FrameStore::Dispose(Ref r) {
    DIL_Error error;
    Object* o = Get(r, &error);
    if (!o) return refs::IsPointer(r) || r == 0 ? error : DIL_OK;   // immediates need no disposal
    if (o->kind == Kind::Symbol) return DIL_OK;
    Free(SlotOf(r));
    return DIL_OK;
}

DIL_Error FrameStore::DeepDispose(Ref r) {
    DIL_Error error;
    Object* first = Get(r, &error);
    if (!first) return refs::IsPointer(r) || r == 0 ? error : DIL_OK;
    // Collect first, then free: shared and cyclic structures are met once.
    std::vector<uint32_t> found;
    std::vector<Ref> pending{r};
    if (++epoch_ == 0) {
        for (Slot& s : slots_) s.mark = 0;
        epoch_ = 1;
    }
    while (!pending.empty()) {
        Ref at = pending.back();
        pending.pop_back();
        DIL_Error ignored;
        Object* o = Get(at, &ignored);
        if (!o || o->kind == Kind::Symbol || slots_[SlotOf(at)].mark == epoch_) continue;   // stale children are skipped
        slots_[SlotOf(at)].mark = epoch_;
        found.push_back(SlotOf(at));
        for (Ref child : o->items) pending.push_back(child);
        pending.push_back(o->cls);
    }
    for (uint32_t slot : found) Free(slot);
    return DIL_OK;
}

bool FrameStore::SymbolIs(Ref sym, const char* name) const {
    DIL_Error error;
    const Object* o = Get(sym, &error);
    return o && o->kind == Kind::Symbol && SameBytes(o->bytes, name, std::strlen(name));
}

Ref FrameStore::ClassOf(Ref r) {
    DIL_Error error;
    switch (r & refs::kTagMask) {
    case refs::kIntTag: return Symbol("int", &error);
    case refs::kMagicTag: return Symbol("weird_immediate", &error);
    case refs::kImmediateTag:
        if (r == FD_NIL) return FD_NIL;
        if (r == FD_TRUE) return Symbol("boolean", &error);
        if (refs::IsChar(r)) return Symbol("char", &error);
        return Symbol("weird_immediate", &error);
    }
    Object* o = Get(r, &error);
    if (!o) return FD_NIL;
    switch (o->kind) {
    case Kind::Frame: {
        int at = FindSlot(*o, "class");
        return at >= 0 ? o->items[at] : Symbol("frame", &error);
    }
    case Kind::Symbol: return Symbol("symbol", &error);
    case Kind::Array: return o->cls == FD_NIL ? Symbol("array", &error) : o->cls;
    default: return o->cls;
    }
}

bool FrameStore::IsSubClass(Ref cls, const std::string& name) const {
    DIL_Error error;
    const Object* o = Get(cls, &error);
    if (!o || o->kind != Kind::Symbol) return false;
    const size_t n = name.size();
    if (o->bytes.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (Fold(char(o->bytes[i])) != Fold(name[i])) return false;
    return o->bytes.size() == n || o->bytes[n] == '.';
}

bool FrameStore::IsString(Ref r) const {
    DIL_Error error;
    const Object* o = Get(r, &error);
    return o && o->kind == Kind::Binary && IsSubClass(o->cls, "string");
}

bool FrameStore::IsReal(Ref r) const {
    DIL_Error error;
    const Object* o = Get(r, &error);
    return o && o->kind == Kind::Binary && o->bytes.size() == 8 && SymbolIs(o->cls, "real");
}

int FrameStore::FindSlot(const Object& frame, const std::string& name) const {
    for (size_t i = 0; i < frame.names.size(); ++i) {
        DIL_Error error;
        const Object* sym = Get(frame.names[i], &error);
        if (sym && SameBytes(sym->bytes, name.data(), name.size())) return int(i);
    }
    return -1;
}

}  // namespace dil2
