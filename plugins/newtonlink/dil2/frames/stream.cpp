#include "plugins/newtonlink/dil2/frames/stream.h"

#include <cstring>
#include <unordered_set>

namespace dil2 {

namespace {

namespace tag {
constexpr uint8_t kImmediate = 0, kCharacter = 1, kUnicodeChar = 2, kBinary = 3, kArray = 4, kPlainArray = 5,
                  kFrame = 6, kSymbol = 7, kString = 8, kPrecedent = 9, kNil = 10, kLargeBinary = 12;
}
constexpr uint8_t kVersion = 2;
constexpr uint32_t kLargeHeaderWords = 4;   // length, compander name length, parameters length, reserved

// ---- writing ----

// Makes the whole stream before the first byte goes out: the routine may
// call back into the library and change or free what is walked. Objects
// are numbered in their own slots of the store (a mark for this walk and
// the number), so meeting one again costs no look-up of its own.
class Writer {
public:
    explicit Writer(FrameStore& store) : store_(store), walk_(store.NewWalk()) {}

    DIL_Error Run(Ref value, std::vector<uint8_t>& out) {
        out_ = &out;
        Byte(kVersion);
        return Value(value, 0);
    }

private:
    FrameStore& store_;
    const uint32_t walk_;
    uint32_t count_ = 0;
    std::vector<uint8_t>* out_ = nullptr;
    Ref lastClass_ = 1;   // no handle is 1: nothing asked yet
    bool lastIsString_ = false;

    void Byte(uint8_t b) { out_->push_back(b); }
    void Bytes(const uint8_t* p, size_t n) { out_->insert(out_->end(), p, p + n); }
    void Word(uint32_t w) {
        const uint8_t b[4] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
        Bytes(b, 4);
    }
    void XLong(uint32_t v) {
        if (v < 255) {
            Byte(uint8_t(v));
        } else {
            Byte(0xFF);
            Word(v);
        }
    }
    // Strings nearly always have the interned `string`; for another class
    // the answer is kept for the last one asked (a real, say).
    bool IsStringClass(Ref cls) {
        if (cls == store_.StringClassIfMade() && cls != FD_NIL) return true;
        if (cls != lastClass_) {
            lastClass_ = cls;
            lastIsString_ = store_.SymbolIs(cls, "string");
        }
        return lastIsString_;
    }

    DIL_Error Value(Ref r, int depth) {
        if (depth > FD_MAX_DEPTH) return FD_ERR_TOO_DEEP;
        if (r == FD_NIL) {
            Byte(tag::kNil);
            return DIL_OK;
        }
        if (refs::IsChar(r)) {
            const uint16_t c = refs::CharValue(r);
            if (c < 256) {
                Byte(tag::kCharacter);
                Byte(uint8_t(c));
            } else {
                Byte(tag::kUnicodeChar);
                Byte(uint8_t(c >> 8));
                Byte(uint8_t(c));
            }
            return DIL_OK;
        }
        if (!refs::IsPointer(r)) {
            Byte(tag::kImmediate);
            XLong(r);
            return DIL_OK;
        }
        DIL_Error e;
        const Object* o = store_.Get(r, &e);
        if (!o) return e;
        Visit& visit = store_.VisitOf(r);
        if (visit.mark == walk_) {
            Byte(tag::kPrecedent);
            XLong(visit.number);
            return DIL_OK;
        }
        visit.mark = walk_;
        visit.number = count_++;
        switch (o->kind) {
        case Kind::Symbol:
            Byte(tag::kSymbol);
            XLong(uint32_t(o->bytes.size()));
            Bytes(o->bytes.data(), o->bytes.size());
            return DIL_OK;
        case Kind::Binary:
            if (IsStringClass(o->cls)) {
                Byte(tag::kString);
                XLong(uint32_t(o->bytes.size()));
            } else {
                Byte(tag::kBinary);
                XLong(uint32_t(o->bytes.size()));
                if ((e = Value(o->cls, depth + 1))) return e;
            }
            Bytes(o->bytes.data(), o->bytes.size());
            return DIL_OK;
        case Kind::LargeBinary:
            Byte(tag::kLargeBinary);
            if ((e = Value(o->cls, depth + 1))) return e;
            Byte(0);   // not compressed
            Word(uint32_t(o->bytes.size()));
            for (uint32_t i = 1; i < kLargeHeaderWords; ++i) Word(0);
            Bytes(o->bytes.data(), o->bytes.size());
            return DIL_OK;
        case Kind::Array:
            if (o->cls == FD_NIL) {
                Byte(tag::kPlainArray);
                XLong(uint32_t(o->items.size()));
            } else {
                Byte(tag::kArray);
                XLong(uint32_t(o->items.size()));
                if ((e = Value(o->cls, depth + 1))) return e;
            }
            // Writing never changes the store, so `o` stays valid across the children.
            for (Ref item : o->items)
                if ((e = Value(item, depth + 1))) return e;
            return DIL_OK;
        case Kind::Frame:
            Byte(tag::kFrame);
            XLong(uint32_t(o->items.size()));
            for (Ref name : o->names)
                if ((e = Value(name, depth + 1))) return e;
            for (Ref item : o->items)
                if ((e = Value(item, depth + 1))) return e;
            return DIL_OK;
        }
        return FD_ERR_WRONG_KIND;
    }
};

// ---- reading ----

// Bytes from a read routine. It is asked for no byte beyond the value: on
// top of what a read needs it is asked only for bytes the value is known to
// hold still (`ahead`: at least one for each element the open arrays and
// frames still owe), so whatever follows in the caller's source stays
// there. Those bytes wait in a buffer and most reads never call it. The
// routine runs between reads and may call back into the library.
class RoutineInput {
public:
    RoutineInput(FD_ReadProc proc, void* context) : proc_(proc), context_(context) {}
    // A few bytes (a tag, a word); longer runs go through Data.
    DIL_Error Read(void* p, size_t n, uint64_t ahead) {
        if (end_ - at_ >= n) {
            std::memcpy(p, buffer_ + at_, n);
            at_ += n;
            return DIL_OK;
        }
        auto* out = static_cast<uint8_t*>(p);
        const size_t had = end_ - at_;
        std::memcpy(out, buffer_ + at_, had);
        at_ = end_ = 0;
        const size_t rest = n - had;
        const size_t fetch = rest + size_t(ahead < kBuffer - rest ? ahead : kBuffer - rest);
        if (DIL_Error e = Call(buffer_, fetch)) return e;
        std::memcpy(out + had, buffer_, rest);
        at_ = rest;
        end_ = fetch;
        return DIL_OK;
    }
    // Bytes of a declared length, read in pieces so that a false length
    // costs no more memory than the bytes that really come.
    DIL_Error Data(std::vector<uint8_t>& out, uint32_t n) {
        constexpr uint32_t kPiece = 65536;
        const uint32_t had = uint32_t(end_ - at_ < n ? end_ - at_ : n);
        out.assign(buffer_ + at_, buffer_ + at_ + had);
        at_ += had;
        n -= had;
        while (n > 0) {
            const uint32_t piece = n < kPiece ? n : kPiece;
            const size_t at = out.size();
            out.resize(at + piece);
            if (DIL_Error e = Call(out.data() + at, piece)) return e;
            n -= piece;
        }
        return DIL_OK;
    }

private:
    static constexpr size_t kBuffer = 4096;
    FD_ReadProc proc_;
    void* context_;
    uint8_t buffer_[kBuffer];
    size_t at_ = 0, end_ = 0;
    DIL_Error Call(uint8_t* p, size_t n) {
        std::memset(p, 0, n);   // a routine that does not fill the buffer leaves zeros, never stale bytes
        return proc_(p, int32_t(n), context_);
    }
};

// Bytes from memory: a length is checked against what is there before anything is allocated.
class MemoryInput {
public:
    MemoryInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    DIL_Error Read(void* p, size_t n, uint64_t) {
        if (n > size_ - at_) return FD_ERR_BAD_STREAM;
        std::memcpy(p, data_ + at_, n);
        at_ += n;
        return DIL_OK;
    }
    DIL_Error Data(std::vector<uint8_t>& out, uint32_t n) {
        if (n > size_ - at_) return FD_ERR_BAD_STREAM;
        out.assign(data_ + at_, data_ + at_ + n);
        at_ += n;
        return DIL_OK;
    }
    size_t Used() const { return at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

template <typename Input>
class Reader {
public:
    Reader(FrameStore& store, Input& input) : store_(store), in_(input) {}

    Ref Run(DIL_Error* error) {
        uint8_t version = 0;
        Ref result = FD_NIL;
        DIL_Error e = Read(&version, 1);
        if (!e && version != kVersion) e = FD_ERR_BAD_STREAM;
        if (!e) e = Value(&result, 0);
        if (e) {
            // Made objects may point at each other: dispose them one by one.
            for (Ref r : made_) store_.Dispose(r);
            *error = e;
            return FD_NIL;
        }
        *error = DIL_OK;
        return result;
    }

private:
    FrameStore& store_;
    Input& in_;
    std::vector<Ref> precedents_;
    std::vector<Ref> made_;
    // Elements read for the arrays and frames still open, innermost last:
    // a container gets its elements in one piece once they have all come,
    // so no count the input only claims is ever reserved.
    std::vector<Ref> elements_;
    // The slot names of the frames still open, as the symbols they are the same as.
    std::vector<Ref> names_;
    // Elements the open arrays and frames still owe, not counting the one
    // being read: each takes at least a byte.
    uint64_t owed_ = 0;

    DIL_Error Read(void* p, size_t n) { return n == 0 ? DIL_OK : in_.Read(p, n, owed_); }
    DIL_Error Word(uint32_t* w) {
        uint8_t b[4];
        DIL_Error e = Read(b, 4);
        *w = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        return e;
    }
    DIL_Error XLong(uint32_t* v) {
        uint8_t b;
        DIL_Error e = Read(&b, 1);
        if (e) return e;
        if (b < 255) {
            *v = b;
            return DIL_OK;
        }
        return Word(v);
    }
    // The routine runs between reads and may have freed what is being
    // filled: every object is looked up again before it is touched.
    DIL_Error SetClass(Ref r, Ref cls) {
        DIL_Error e;
        Object* o = store_.Get(r, &e);
        if (!o) return e;
        o->cls = cls;
        return DIL_OK;
    }
    Ref Make(Kind kind, Ref cls, DIL_Error* e) {
        Ref r = store_.NewObject(kind, cls, e);
        if (r != FD_NIL) made_.push_back(r);
        return r;
    }
    // Adopts bytes into an object and keeps the allocation count right.
    DIL_Error Fill(Ref r, std::vector<uint8_t>& bytes) {
        DIL_Error e;
        Object* o = store_.Get(r, &e);
        if (!o) return e;
        const size_t before = FrameStore::Footprint(*o);
        o->bytes.swap(bytes);
        store_.Resized(before, FrameStore::Footprint(*o));
        return DIL_OK;
    }
    // A slot name must be a symbol not already naming a slot of the frame
    // (without regard to case); the frame's names so far start at `first`.
    bool NewName(Ref name, size_t first, std::unordered_set<Ref>& many) {
        DIL_Error e;
        const Object* sym = store_.GetKind(name, Kind::Symbol, &e);
        if (!sym) return false;
        const Ref same = sym->folded;
        constexpr size_t kScan = 32;   // beyond this many names a set answers instead of a scan
        if (names_.size() - first < kScan) {
            for (size_t i = first; i < names_.size(); ++i)
                if (names_[i] == same) return false;
        } else {
            if (many.empty()) many.insert(names_.begin() + long(first), names_.end());
            if (!many.insert(same).second) return false;
        }
        names_.push_back(same);
        return true;
    }
    DIL_Error Elements(Ref r, uint32_t count, bool frame, int depth) {
        DIL_Error e;
        const size_t first = elements_.size(), firstName = names_.size();
        std::unordered_set<Ref> many;
        owed_ += frame ? 2 * uint64_t(count) : count;
        for (int pass = frame ? 0 : 1; pass < 2; ++pass) {
            for (uint32_t i = 0; i < count; ++i) {
                Ref item;
                --owed_;
                if ((e = Value(&item, depth + 1))) return e;
                if (pass == 0 && !NewName(item, firstName, many)) return FD_ERR_BAD_STREAM;
                elements_.push_back(item);
            }
        }
        names_.resize(firstName);
        Object* o = store_.Get(r, &e);
        if (!o) return e;
        const size_t before = FrameStore::Footprint(*o);
        const auto begin = elements_.begin() + long(first);
        if (frame) {
            o->names.assign(begin, begin + long(count));
            o->items.assign(begin + long(count), elements_.end());
        } else {
            o->items.assign(begin, elements_.end());
        }
        store_.Resized(before, FrameStore::Footprint(*o));
        elements_.resize(first);
        return DIL_OK;
    }

    DIL_Error Value(Ref* out, int depth) {
        if (depth > FD_MAX_DEPTH) return FD_ERR_TOO_DEEP;
        uint8_t t;
        DIL_Error e = Read(&t, 1);
        if (e) return e;
        uint32_t n = 0;
        std::vector<uint8_t> bytes;
        switch (t) {
        case tag::kNil: *out = FD_NIL; return DIL_OK;
        case tag::kImmediate:
            if ((e = XLong(&n))) return e;
            if (refs::IsPointer(n)) return FD_ERR_BAD_STREAM;
            *out = n;
            return DIL_OK;
        case tag::kCharacter: {
            uint8_t c;
            if ((e = Read(&c, 1))) return e;
            *out = refs::MakeChar(c);
            return DIL_OK;
        }
        case tag::kUnicodeChar: {
            uint8_t c[2];
            if ((e = Read(c, 2))) return e;
            *out = refs::MakeChar(uint16_t(c[0] << 8 | c[1]));
            return DIL_OK;
        }
        case tag::kPrecedent:
            if ((e = XLong(&n))) return e;
            if (n >= precedents_.size()) return FD_ERR_BAD_STREAM;
            *out = precedents_[n];
            return DIL_OK;
        case tag::kSymbol: {
            if ((e = XLong(&n)) || (e = in_.Data(bytes, n))) return e;
            if (bytes.empty() || std::memchr(bytes.data(), 0, bytes.size())) return FD_ERR_BAD_STREAM;
            *out = store_.Symbol(std::string(bytes.begin(), bytes.end()), &e);
            if (e) return e;
            precedents_.push_back(*out);
            return DIL_OK;
        }
        case tag::kString: {
            if ((e = XLong(&n))) return e;
            Ref cls = store_.StringClass(&e);
            if (e) return e;
            *out = Make(Kind::Binary, cls, &e);
            if (e) return e;
            precedents_.push_back(*out);
            if ((e = in_.Data(bytes, n))) return e;
            return Fill(*out, bytes);
        }
        case tag::kBinary: {
            if ((e = XLong(&n))) return e;
            *out = Make(Kind::Binary, FD_NIL, &e);
            if (e) return e;
            precedents_.push_back(*out);
            Ref cls;
            if ((e = Value(&cls, depth + 1))) return e;
            if ((e = SetClass(*out, cls))) return e;
            if ((e = in_.Data(bytes, n))) return e;
            return Fill(*out, bytes);
        }
        case tag::kLargeBinary: {
            *out = Make(Kind::LargeBinary, FD_NIL, &e);
            if (e) return e;
            precedents_.push_back(*out);
            Ref cls;
            uint8_t compressed;
            uint32_t words[kLargeHeaderWords];
            if ((e = Value(&cls, depth + 1)) || (e = Read(&compressed, 1))) return e;
            for (uint32_t& w : words)
                if ((e = Word(&w))) return e;
            if (compressed != 0 || words[1] != 0 || words[2] != 0) return FD_ERR_BAD_STREAM;   // no companders here
            if ((e = SetClass(*out, cls))) return e;
            if ((e = in_.Data(bytes, words[0]))) return e;
            return Fill(*out, bytes);
        }
        case tag::kArray:
        case tag::kPlainArray: {
            if ((e = XLong(&n))) return e;
            *out = Make(Kind::Array, FD_NIL, &e);
            if (e) return e;
            precedents_.push_back(*out);
            if (t == tag::kArray) {
                Ref cls;
                if ((e = Value(&cls, depth + 1))) return e;
                if ((e = SetClass(*out, cls))) return e;
            }
            return Elements(*out, n, false, depth);
        }
        case tag::kFrame:
            if ((e = XLong(&n))) return e;
            *out = Make(Kind::Frame, FD_NIL, &e);
            if (e) return e;
            precedents_.push_back(*out);
            return Elements(*out, n, true, depth);
        }
        return FD_ERR_BAD_STREAM;
    }
};

}  // namespace

DIL_Error Flatten(FrameStore& store, Ref value, FD_WriteProc proc, void* context) {
    if (!proc) return FD_ERR_BAD_ARGUMENT;
    std::vector<uint8_t> bytes;
    Writer w(store);
    if (DIL_Error e = w.Run(value, bytes)) return e;
    constexpr size_t kChunk = 8192;
    for (size_t at = 0; at < bytes.size(); at += kChunk) {
        const size_t n = bytes.size() - at < kChunk ? bytes.size() - at : kChunk;
        if (DIL_Error e = proc(bytes.data() + at, int32_t(n), context)) return e;
    }
    return DIL_OK;
}

Ref Unflatten(FrameStore& store, FD_ReadProc proc, void* context, DIL_Error* error) {
    if (!proc) {
        *error = FD_ERR_BAD_ARGUMENT;
        return FD_NIL;
    }
    RoutineInput input(proc, context);
    Reader<RoutineInput> r(store, input);
    return r.Run(error);
}

// Written straight after what `out` holds; on failure `out` is left as it was.
DIL_Error FlattenTo(FrameStore& store, Ref value, std::vector<uint8_t>& out) {
    const size_t had = out.size();
    Writer w(store);
    DIL_Error e = w.Run(value, out);
    if (e) out.resize(had);
    return e;
}

Ref UnflattenFrom(FrameStore& store, const uint8_t* data, size_t size, size_t* used, DIL_Error* error) {
    MemoryInput input(data, size);
    Reader<MemoryInput> r(store, input);
    Ref value = r.Run(error);
    if (used) *used = input.Used();
    return value;
}

}  // namespace dil2
