/*
 * Implements the slot table and symbol tables behind FrameStore. NewObject takes a slot from the
 * free queue, or else the next unused one, marks it live and returns a handle packing slot index
 * and generation; Free bumps the generation and queues the slot again, so older handles then fail
 * SlotFor. Symbol, String and Real build on NewObject and keep allocated_ in step by taking
 * Footprint before and after each edit. Dispose and DeepDispose go through Free but spare symbols,
 * and the name tests fold only ASCII letters.
 */
#include "plugins/newtonlink/dil2/frames/store.h"

#include <cstring>
#include <new>

namespace dil2 {

namespace {

// Only A to Z are lowered; every other byte, including Latin-1 letters above 127, passes
// unchanged.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Lengths are compared first, so "ab" against "abc" fails without reading past either buffer.
bool SameBytes(const std::vector<uint8_t>& a, const char* b, size_t n) {
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (Fold(char(a[i])) != Fold(b[i])) return false;
    return true;
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// Room for every chunk's pointer up front: making an object never has to grow it.
FrameStore::FrameStore() { chunks_.reserve(kMaxSlots >> kChunkBits); }
FrameStore::~FrameStore() = default;

// Counts capacity rather than size, so a reserve alone changes the figure; take it before and
// after each edit and pass both to Resized.
size_t FrameStore::Footprint(const Object& o) {
    return sizeof(Object) + o.items.capacity() * sizeof(Ref) + o.names.capacity() * sizeof(Ref) + o.bytes.capacity();
}

Ref FrameStore::NewObject(Kind kind, Ref cls, DIL_Error* error) {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.front();
        free_.pop_front();
    } else {
        if (used_ >= kMaxSlots) {
            *error = FD_ERR_NO_MEMORY;
            return FD_NIL;
        }
        // A chunk is added only when used_ reaches the end of the last one: with one chunk, used_
        // 1024 gives 1024 >> 10 == 1 == chunks_.size(), so a second chunk is made.
        if ((used_ >> kChunkBits) == chunks_.size()) {
            std::unique_ptr<Slot[]> chunk(new (std::nothrow) Slot[kChunkSlots]);
            if (!chunk) {
                *error = FD_ERR_NO_MEMORY;
                return FD_NIL;
            }
            chunks_.push_back(std::move(chunk));
        }
        slot = used_++;
    }
    // A reused slot was reset to Object{} by Free and a fresh chunk slot is default-made, so only
    // kind and cls need setting here.
    Slot& s = At(slot);
    s.live = true;
    s.object.kind = kind;
    s.object.cls = cls;
    allocated_ += Footprint(s.object);
    ++live_;
    *error = DIL_OK;
    // Slot 5 at generation 3 gives 5120 | 12 | 1 = 5133. The generation keeps eight bits, so it
    // wraps after 256 reuses of one slot.
    return (slot << 10) | (Ref(s.generation) << 2) | refs::kPointerTag;
}

Object* FrameStore::GetKind(Ref r, Kind kind, DIL_Error* error) {
    Object* o = Get(r, error);
    if (o && o->kind != kind) {
        *error = FD_ERR_WRONG_KIND;
        return nullptr;
    }
    return o;
}

uint32_t FrameStore::NewWalk() {
    // On wrap-around an old mark could equal a new one, so every visit is cleared and counting
    // restarts at 1; 0 is what an unvisited slot carries and is never handed out.
    if (++epoch_ == 0) {
        for (uint32_t slot = 0; slot < used_; ++slot) At(slot).visit = Visit{};
        epoch_ = 1;
    }
    return epoch_;
}

Ref FrameStore::Symbol(const std::string& name, DIL_Error* error) {
    auto found = symbols_.find(name);
    if (found != symbols_.end()) {
        *error = DIL_OK;
        return found->second;
    }
    std::string lower(name);
    for (char& c : lower) c = Fold(c);
    Ref r = NewObject(Kind::Symbol, FD_NIL, error);
    if (r == FD_NIL) return r;
    Object* o = &At(SlotOf(r)).object;
    const size_t before = Footprint(*o);
    o->bytes.assign(name.begin(), name.end());
    // Interning is by exact spelling, so "Foo" and "foo" are two symbols; emplace keeps an
    // existing entry, so both get as folded whichever was made first.
    o->folded = folded_.emplace(lower, r).first->second;
    Resized(before, Footprint(*o));
    symbols_.emplace(name, r);
    // Counts the map entry's key and handle on top of the object itself.
    allocated_ += name.size() + sizeof(Ref);
    return r;
}

Ref FrameStore::Known(Ref* cached, const char* name, DIL_Error* error) {
    // On failure Symbol answers nil, the cache stays nil and the next call tries again.
    if (*cached == FD_NIL) *cached = Symbol(name, error);
    else *error = DIL_OK;
    return *cached;
}

Ref FrameStore::String(const std::string& latin1, DIL_Error* error) {
    Ref cls = StringClass(error);
    if (cls == FD_NIL) return cls;
    Ref r = NewObject(Kind::Binary, cls, error);
    if (r == FD_NIL) return r;
    Object* o = &At(SlotOf(r)).object;
    const size_t before = Footprint(*o);
    // Each Latin-1 byte becomes a big-endian UTF-16 unit with a zero high byte: "Hi" is stored as
    // 00 48 00 69 00 00.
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
    Ref cls = RealClass(error);
    if (cls == FD_NIL) return cls;
    Ref r = NewObject(Kind::Binary, cls, error);
    if (r == FD_NIL) return r;
    Object* o = &At(SlotOf(r)).object;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const size_t before = Footprint(*o);
    o->bytes.resize(8);
    // Most significant byte first: 1.0, whose bits are 0x3FF0000000000000, is stored as 3F F0 00
    // 00 00 00 00 00.
    for (int i = 0; i < 8; ++i) o->bytes[i] = uint8_t(bits >> (56 - 8 * i));
    Resized(before, Footprint(*o));
    return r;
}

void FrameStore::Free(uint32_t slot) {
    Slot& s = At(slot);
    allocated_ -= Footprint(s.object);
    s.object = Object{};   // gives back the element vectors
    s.live = false;
    // Every handle already given out for this slot now fails SlotFor; with pop_front in NewObject
    // the slot freed earliest is reused first.
    ++s.generation;
    --live_;
    free_.push_back(slot);
}

DIL_Error FrameStore::Dispose(Ref r) {
    DIL_Error error;
    Object* o = Get(r, &error);
    // A non-zero non-pointer is an immediate and succeeds; 0 and bad or stale pointers report
    // Get's error.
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
    const uint32_t walk = NewWalk();
    while (!pending.empty()) {
        Ref at = pending.back();
        pending.pop_back();
        DIL_Error ignored;
        Slot* s = SlotFor(at, &ignored);
        if (!s || s->object.kind == Kind::Symbol || s->visit.mark == walk) continue;   // stale children are skipped
        s->visit.mark = walk;
        const Object* o = &s->object;
        found.push_back(SlotOf(at));
        for (Ref child : o->items) pending.push_back(child);
        pending.push_back(o->cls);
    }
    // The mark keeps each slot out of found more than once, so no slot is freed twice.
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
    // Immediates map to interned symbols by tag, and nil has no class.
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
        // A frame's class is the value of its slot named class, found without regard to case.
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
    // For "string", both string and string.x match but stringy does not: after the prefix comes
    // the end or a dot.
    return o->bytes.size() == n || o->bytes[n] == '.';
}

bool FrameStore::IsString(Ref r) const {
    DIL_Error error;
    const Object* o = Get(r, &error);
    // The cached string class answers without reading bytes; any other class goes through the name
    // test, which also takes subclasses.
    return o && o->kind == Kind::Binary && ((o->cls == stringClass_ && o->cls != FD_NIL) || IsSubClass(o->cls, "string"));
}

bool FrameStore::IsReal(Ref r) const {
    DIL_Error error;
    const Object* o = Get(r, &error);
    return o && o->kind == Kind::Binary && o->bytes.size() == 8 &&
           ((o->cls == realClass_ && o->cls != FD_NIL) || SymbolIs(o->cls, "real"));
}

int FrameStore::FindSlot(const Object& frame, const std::string& name) const {
    for (size_t i = 0; i < frame.names.size(); ++i) {
        DIL_Error error;
        const Object* sym = Get(frame.names[i], &error);
        // Names that are not live objects are skipped; the first match wins.
        if (sym && SameBytes(sym->bytes, name.data(), name.size())) return int(i);
    }
    return -1;
}

}  // namespace dil2
