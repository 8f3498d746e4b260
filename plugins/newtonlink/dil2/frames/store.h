// A store of frames values: immediates encoded in the handle itself and
// pointer objects (arrays, frames, binaries, symbols, large binaries) in a
// table of slots. The table is kept in fixed chunks that never move, each
// slot holding its object record in place, so making an object allocates
// no record and a handle is checked with one look at its slot. A pointer
// handle names a slot and its generation, so a handle to a disposed object
// is told apart from a live one; freed slots are reused oldest first.
// Symbols are interned by their exact spelling, live as long as the store
// and compare without regard to case. Every operation checks its handles
// and answers an error code (dil2.h), never trusting one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "plugins/newtonlink/dil2/dil2.h"

namespace dil2 {

using Ref = uint32_t;

enum class Kind : uint8_t { Array, Frame, Binary, Symbol, LargeBinary };

struct Object {
    Kind kind;
    Ref cls = FD_NIL;             // arrays and binaries; a frame's class is its `class` slot
    std::vector<Ref> items;       // array elements, frame values
    std::vector<Ref> names;       // frame slot names (symbols), parallel to items
    std::vector<uint8_t> bytes;   // binary data; a symbol's name
    Ref folded = FD_NIL;          // a symbol: the first symbol interned with its name without regard to case
};

// What a walk over the store (a deep disposal, a flattening) last noted in
// a slot: the walk's mark and the number it gave the object.
struct Visit {
    uint32_t mark = 0;
    uint32_t number = 0;
};

// Handle layout: low two bits tag the value.
//   ..00 integer (30 bits, signed)         ..01 pointer: slot << 10 | generation << 2
//   ..10 immediate: nil 0x2, true 0xA, character (code << 4) | 0x6
//   ..11 magic pointer (index << 2)
namespace refs {
constexpr uint32_t kTagMask = 3, kIntTag = 0, kPointerTag = 1, kImmediateTag = 2, kMagicTag = 3;
constexpr int32_t kIntMin = -(1 << 29), kIntMax = (1 << 29) - 1;
constexpr Ref MakeInt(int32_t v) { return Ref(uint32_t(v) << 2); }
constexpr int32_t IntValue(Ref r) { return int32_t(r) >> 2; }
constexpr Ref MakeChar(uint16_t c) { return (Ref(c) << 4) | 0x6; }
constexpr bool IsChar(Ref r) { return (r & 0xF) == 0x6; }
constexpr uint16_t CharValue(Ref r) { return uint16_t(r >> 4); }
constexpr Ref MakeMagic(uint32_t index) { return (index << 2) | kMagicTag; }
constexpr bool IsPointer(Ref r) { return (r & kTagMask) == kPointerTag; }
}  // namespace refs

class FrameStore {
public:
    FrameStore();
    ~FrameStore();
    FrameStore(const FrameStore&) = delete;
    FrameStore& operator=(const FrameStore&) = delete;

    // Makers answer FD_NIL with an error on failure.
    Ref NewObject(Kind kind, Ref cls, DIL_Error* error);
    Ref Symbol(const std::string& name, DIL_Error* error);
    Ref String(const std::string& latin1, DIL_Error* error);   // stored as UTF-16BE with a final 0
    Ref Real(double value, DIL_Error* error);

    // The live object a handle names, or null with the reason.
    Object* Get(Ref r, DIL_Error* error) {
        Slot* s = SlotFor(r, error);
        return s ? &s->object : nullptr;
    }
    const Object* Get(Ref r, DIL_Error* error) const { return const_cast<FrameStore*>(this)->Get(r, error); }
    // The kind check most operations begin with.
    Object* GetKind(Ref r, Kind kind, DIL_Error* error);

    DIL_Error Dispose(Ref r);            // the object alone; symbols live on
    DIL_Error DeepDispose(Ref r);         // and every pointer object reachable from it, once each

    // Class tests, names compared without regard to case; `a.b` is a subclass of `a`.
    // A mark no slot carries yet, for a walk that notes what it met.
    uint32_t NewWalk();
    // The visit noted in a live object's slot (call after Get succeeded).
    Visit& VisitOf(Ref r) { return At(SlotOf(r)).visit; }

    // The interned symbol `string` if it has been made, else nil.
    Ref StringClassIfMade() const { return stringClass_; }
    // The interned symbols `string` and `real`, made on first use.
    Ref StringClass(DIL_Error* error) { return Known(&stringClass_, "string", error); }
    Ref RealClass(DIL_Error* error) { return Known(&realClass_, "real", error); }

    Ref ClassOf(Ref r);                   // nil when unknown
    bool IsSubClass(Ref cls, const std::string& name) const;
    bool SymbolIs(Ref sym, const char* name) const;
    bool IsString(Ref r) const;
    bool IsReal(Ref r) const;

    // Frame slots by name, without regard to case: the index or -1.
    int FindSlot(const Object& frame, const std::string& name) const;
    static std::string SymbolName(const Object& sym) { return std::string(sym.bytes.begin(), sym.bytes.end()); }

    size_t AllocatedBytes() const { return allocated_; }
    size_t LiveObjects() const { return live_; }
    size_t SymbolCount() const { return symbols_.size(); }
    // Bytes an object's contents take, for the allocation count; call before and after edits.
    static size_t Footprint(const Object& o);
    void Resized(size_t before, size_t after) { allocated_ += after - before; }

private:
    struct Slot {
        Object object;
        Visit visit;
        uint8_t generation = 0;
        bool live = false;
    };
    static constexpr uint32_t kSlotBits = 22, kMaxSlots = 1u << kSlotBits;
    static constexpr uint32_t kChunkBits = 10, kChunkSlots = 1u << kChunkBits;
    static uint32_t SlotOf(Ref r) { return r >> 10; }
    static uint8_t GenerationOf(Ref r) { return uint8_t((r >> 2) & 0xFF); }
    Slot& At(uint32_t slot) { return chunks_[slot >> kChunkBits][slot & (kChunkSlots - 1)]; }
    Slot* SlotFor(Ref r, DIL_Error* error) {
        if (!refs::IsPointer(r)) {
            *error = r == 0 ? FD_ERR_BAD_HANDLE : FD_ERR_WRONG_KIND;
            return nullptr;
        }
        const uint32_t slot = SlotOf(r);
        if (slot == 0 || slot >= used_) {
            *error = FD_ERR_BAD_HANDLE;
            return nullptr;
        }
        Slot& s = At(slot);
        if (!s.live || s.generation != GenerationOf(r)) {
            *error = FD_ERR_DISPOSED;
            return nullptr;
        }
        *error = DIL_OK;
        return &s;
    }
    Ref Known(Ref* cached, const char* name, DIL_Error* error);

    std::vector<std::unique_ptr<Slot[]>> chunks_;
    uint32_t used_ = 1;   // slots handed out so far; slot 0 never is, so no pointer handle is 1
    std::deque<uint32_t> free_;
    std::unordered_map<std::string, Ref> symbols_;
    std::unordered_map<std::string, Ref> folded_;   // lower-case name: the first symbol spelled so
    Ref stringClass_ = FD_NIL, realClass_ = FD_NIL;
    size_t allocated_ = 0;
    size_t live_ = 0;
    uint32_t epoch_ = 0;
    void Free(uint32_t slot);
};

// Case-insensitive comparison of symbol names (ASCII letters).
bool SameName(const std::string& a, const std::string& b);

}  // namespace dil2
