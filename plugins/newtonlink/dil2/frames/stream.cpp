#include "plugins/newtonlink/dil2/frames/stream.h"

#include <cstring>
#include <unordered_map>

namespace dil2 {

namespace {

namespace tag {
constexpr uint8_t kImmediate = 0, kCharacter = 1, kUnicodeChar = 2, kBinary = 3, kArray = 4, kPlainArray = 5,
                  kFrame = 6, kSymbol = 7, kString = 8, kPrecedent = 9, kNil = 10, kLargeBinary = 12;
}
constexpr uint8_t kVersion = 2;
constexpr uint32_t kLargeHeaderWords = 4;   // length, compander name length, parameters length, reserved

// ---- writing ----

// Numbers of the objects written so far: open addressing on the handle,
// grown at half full (a flatten of 100,000 objects asks it 200,000 times).
class Numbers {
public:
    Numbers() : keys_(64, 0), values_(64, 0) {}
    bool Find(Ref r, uint32_t* number) const {
        for (size_t i = Hash(r);; i = (i + 1) & (keys_.size() - 1)) {
            if (keys_[i] == 0) return false;
            if (keys_[i] == r) {
                *number = values_[i];
                return true;
            }
        }
    }
    uint32_t Add(Ref r) {
        if ((count_ + 1) * 2 > keys_.size()) Grow();
        Put(r, count_);
        return count_++;
    }

private:
    std::vector<Ref> keys_;   // 0 is never a pointer handle: it marks a free place
    std::vector<uint32_t> values_;
    uint32_t count_ = 0;
    size_t Hash(Ref r) const { return (size_t(r) * 0x9E3779B1u >> 7) & (keys_.size() - 1); }
    void Put(Ref r, uint32_t v) {
        size_t i = Hash(r);
        while (keys_[i] != 0) i = (i + 1) & (keys_.size() - 1);
        keys_[i] = r;
        values_[i] = v;
    }
    void Grow() {
        std::vector<Ref> keys(keys_.size() * 2, 0);
        std::vector<uint32_t> values(keys.size(), 0);
        keys.swap(keys_);
        values.swap(values_);
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != 0) Put(keys[i], values[i]);
    }
};

class Writer {
public:
    Writer(FrameStore& store, FD_WriteProc proc, void* context) : store_(store), proc_(proc), context_(context) {}

    // The whole stream is made before the first byte goes out: the routine
    // may call back into the library and change or free what is walked.
    DIL_Error Run(Ref value) {
        Byte(kVersion);
        DIL_Error e = Value(value, 0);
        if (e) return e;
        constexpr size_t kChunk = 8192;
        const std::vector<uint8_t> bytes = std::move(buffer_);
        for (size_t at = 0; at < bytes.size(); at += kChunk) {
            const size_t n = bytes.size() - at < kChunk ? bytes.size() - at : kChunk;
            if ((e = proc_(bytes.data() + at, int32_t(n), context_))) return e;
        }
        return DIL_OK;
    }

private:
    FrameStore& store_;
    FD_WriteProc proc_;
    void* context_;
    std::vector<uint8_t> buffer_;
    Numbers precedents_;

    void Byte(uint8_t b) { buffer_.push_back(b); }
    void Bytes(const uint8_t* p, size_t n) { buffer_.insert(buffer_.end(), p, p + n); }
    void Word(uint32_t w) {
        for (int i = 3; i >= 0; --i) Byte(uint8_t(w >> (8 * i)));
    }
    void XLong(uint32_t v) {
        if (v < 255) {
            Byte(uint8_t(v));
        } else {
            Byte(0xFF);
            Word(v);
        }
    }
    void Number(Ref r) { precedents_.Add(r); }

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
        uint32_t seen;
        if (precedents_.Find(r, &seen)) {
            Byte(tag::kPrecedent);
            XLong(seen);
            return DIL_OK;
        }
        DIL_Error e;
        const Object* o = store_.Get(r, &e);
        if (!o) return e;
        Number(r);
        switch (o->kind) {
        case Kind::Symbol:
            Byte(tag::kSymbol);
            XLong(uint32_t(o->bytes.size()));
            Bytes(o->bytes.data(), o->bytes.size());
            return DIL_OK;
        case Kind::Binary:
            if (store_.SymbolIs(o->cls, "string")) {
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

class Reader {
public:
    Reader(FrameStore& store, FD_ReadProc proc, void* context) : store_(store), proc_(proc), context_(context) {}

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
    FD_ReadProc proc_;
    void* context_;
    std::vector<Ref> precedents_;
    std::vector<Ref> made_;

    DIL_Error Read(void* p, size_t n) {
        if (n == 0) return DIL_OK;
        std::memset(p, 0, n);   // a reader that does not fill the buffer leaves zeros, never stale bytes
        DIL_Error e = proc_(p, int32_t(n), context_);
        return e ? e : DIL_OK;
    }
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
    // Bytes of a declared length, read in pieces so that a false length
    // costs no more memory than the bytes that really come.
    DIL_Error Data(std::vector<uint8_t>& out, uint32_t n) {
        constexpr uint32_t kPiece = 65536;
        out.clear();
        while (n > 0) {
            const uint32_t piece = n < kPiece ? n : kPiece;
            const size_t at = out.size();
            out.resize(at + piece);
            if (DIL_Error e = Read(out.data() + at, piece)) return e;
            n -= piece;
        }
        return DIL_OK;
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
    // Items are appended as they arrive: never reserve a count the input only claims.
    DIL_Error Items(Ref r, uint32_t count, bool frame, int depth) {
        DIL_Error e;
        // Room for the first elements only: a count the input claims costs nothing until they arrive.
        if (Object* o = store_.Get(r, &e)) {
            const size_t before = FrameStore::Footprint(*o);
            const size_t first = count < 64 ? count : 64;
            o->items.reserve(first);
            if (frame) o->names.reserve(first);
            store_.Resized(before, FrameStore::Footprint(*o));
        }
        for (int pass = frame ? 0 : 1; pass < 2; ++pass) {
            for (uint32_t i = 0; i < count; ++i) {
                Ref item;
                if ((e = Value(&item, depth + 1))) return e;
                Object* o = store_.Get(r, &e);
                if (!o) return e;
                if (pass == 0) {
                    const Object* name = store_.GetKind(item, Kind::Symbol, &e);
                    if (!name || store_.FindSlot(*o, FrameStore::SymbolName(*name)) >= 0) return FD_ERR_BAD_STREAM;
                }
                const size_t before = FrameStore::Footprint(*o);
                (pass == 0 ? o->names : o->items).push_back(item);
                store_.Resized(before, FrameStore::Footprint(*o));
            }
        }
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
            if ((e = XLong(&n)) || (e = Data(bytes, n))) return e;
            if (bytes.empty() || std::memchr(bytes.data(), 0, bytes.size())) return FD_ERR_BAD_STREAM;
            *out = store_.Symbol(std::string(bytes.begin(), bytes.end()), &e);
            if (e) return e;
            precedents_.push_back(*out);
            return DIL_OK;
        }
        case tag::kString: {
            if ((e = XLong(&n))) return e;
            Ref cls = store_.Symbol("string", &e);
            if (e) return e;
            *out = Make(Kind::Binary, cls, &e);
            if (e) return e;
            precedents_.push_back(*out);
            if ((e = Data(bytes, n))) return e;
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
            if ((e = Data(bytes, n))) return e;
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
            if ((e = Data(bytes, words[0]))) return e;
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
            return Items(*out, n, false, depth);
        }
        case tag::kFrame:
            if ((e = XLong(&n))) return e;
            *out = Make(Kind::Frame, FD_NIL, &e);
            if (e) return e;
            precedents_.push_back(*out);
            return Items(*out, n, true, depth);
        }
        return FD_ERR_BAD_STREAM;
    }
};

struct VectorSink {
    std::vector<uint8_t>* out;
    static DIL_Error Write(const void* p, int32_t n, void* context) {
        auto* self = static_cast<VectorSink*>(context);
        const auto* b = static_cast<const uint8_t*>(p);
        self->out->insert(self->out->end(), b, b + n);
        return DIL_OK;
    }
};

struct MemorySource {
    const uint8_t* data;
    size_t size;
    size_t at;
    static DIL_Error Read(void* p, int32_t n, void* context) {
        auto* self = static_cast<MemorySource*>(context);
        if (n < 0 || size_t(n) > self->size - self->at) return FD_ERR_BAD_STREAM;
        std::memcpy(p, self->data + self->at, size_t(n));
        self->at += size_t(n);
        return DIL_OK;
    }
};

}  // namespace

DIL_Error Flatten(FrameStore& store, Ref value, FD_WriteProc proc, void* context) {
    if (!proc) return FD_ERR_BAD_ARGUMENT;
    Writer w(store, proc, context);
    return w.Run(value);
}

Ref Unflatten(FrameStore& store, FD_ReadProc proc, void* context, DIL_Error* error) {
    if (!proc) {
        *error = FD_ERR_BAD_ARGUMENT;
        return FD_NIL;
    }
    Reader r(store, proc, context);
    return r.Run(error);
}

DIL_Error FlattenTo(FrameStore& store, Ref value, std::vector<uint8_t>& out) {
    VectorSink sink{&out};
    return Flatten(store, value, &VectorSink::Write, &sink);
}

Ref UnflattenFrom(FrameStore& store, const uint8_t* data, size_t size, size_t* used, DIL_Error* error) {
    MemorySource source{data, size, 0};
    Ref r = Unflatten(store, &MemorySource::Read, &source, error);
    if (used) *used = source.at;
    return r;
}

}  // namespace dil2
