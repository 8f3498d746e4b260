/*
 * Renders a frames value as text and passes it to a caller's print routine. Print checks the
 * routine and runs one Printer, whose Value walks the value recursively into a string. Run then
 * appends the line end, and Flush sends the finished text out in 256-byte pieces. Each array or
 * frame gets a number the first time it appears, and later appearances print as <#n>, so shared or
 * cyclic structure terminates. A disposed or bad handle inside the value prints as a marker, and
 * its code is answered after printing unless a walk error came first.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "plugins/newtonlink/dil2/frames/stream.h"

namespace dil2 {

namespace {

class Printer {
public:
    Printer(FrameStore& store, FD_PrintProc proc, void* context) : store_(store), proc_(proc), context_(context) {}

    // An error from the walk takes precedence over the first stale-handle code.
    DIL_Error Run(Ref r, const char* lineEnd) {
        DIL_Error e = Value(r, 0);
        if (lineEnd) text_ += lineEnd;
        Flush();
        return e ? e : stale_;
    }

private:
    FrameStore& store_;
    FD_PrintProc proc_;
    void* context_;
    std::string text_;
    // Maps each array or frame already printed to its number, counting from 1 in the order first
    // met.
    std::unordered_map<Ref, int> shown_;
    DIL_Error stale_ = DIL_OK;   // a disposed or bad handle met inside the value

    void Put(const std::string& s) { text_ += s; }
    // The text is made whole before the first chunk goes out: the routine may
    // call back into the library and change or free what is printed.
    void Flush() {
        constexpr size_t kChunk = 256;
        const std::string text = std::move(text_);
        for (size_t at = 0; at < text.size(); at += kChunk) {
            const std::string chunk = text.substr(at, kChunk);
            proc_(chunk.c_str(), int32_t(chunk.size()), context_);
        }
    }
    void Latin1(uint16_t c, char quote) {
        if (c == uint16_t(quote) || c == '\\') {
            Put(std::string("\\") + char(c));
        } else if (c >= 0x20 && c < 0x7F) {
            Put(std::string(1, char(c)));
        } else {
            char buf[12];
            std::snprintf(buf, sizeof buf, "\\u%04X", c);
            Put(buf);
        }
    }

    DIL_Error Value(Ref r, int depth) {
        // Going deeper than FD_MAX_DEPTH prints "..." and ends the whole print, because every
        // caller returns at once on a nonzero code.
        if (depth > FD_MAX_DEPTH) {
            Put("...");
            return FD_ERR_TOO_DEEP;
        }
        char buf[40];
        if (r == FD_NIL) return Put("nil"), DIL_OK;
        if (r == FD_TRUE) return Put("true"), DIL_OK;
        if (refs::IsChar(r)) {
            Put("$");
            Latin1(refs::CharValue(r), '$');
            return DIL_OK;
        }
        switch (r & refs::kTagMask) {
        case refs::kIntTag:
            std::snprintf(buf, sizeof buf, "%d", refs::IntValue(r));
            return Put(buf), DIL_OK;
        case refs::kMagicTag:
            // The handle is shifted right by two, dropping the tag bits.
            std::snprintf(buf, sizeof buf, "@%u", r >> 2);
            return Put(buf), DIL_OK;
        case refs::kImmediateTag:
            std::snprintf(buf, sizeof buf, "<immediate 0x%X>", r);
            return Put(buf), DIL_OK;
        }
        DIL_Error e;
        const Object* o = store_.Get(r, &e);
        if (!o) {
            Put(e == FD_ERR_DISPOSED ? "<disposed>" : "<bad handle>");
            // Only the first such code is kept; printing carries on.
            if (!stale_) stale_ = e;
            return DIL_OK;
        }
        if (o->kind == Kind::Symbol) {
            Put("'" + FrameStore::SymbolName(*o));
            return DIL_OK;
        }
        if (store_.IsString(r)) {
            Put("\"");
            for (size_t i = 0; i + 1 < o->bytes.size(); i += 2) {
                const uint16_t c = uint16_t(o->bytes[i] << 8 | o->bytes[i + 1]);
                if (c == 0) break;
                Latin1(c, '"');
            }
            Put("\"");
            return DIL_OK;
        }
        if (store_.IsReal(r)) {
            uint64_t bits = 0;
            for (int i = 0; i < 8; ++i) bits = bits << 8 | o->bytes[i];
            double d;
            std::memcpy(&d, &bits, sizeof d);
            std::snprintf(buf, sizeof buf, "%.17g", d);
            std::string s = buf;
            // Whole numbers print without a point under %.17g, so 2.0 would show as "2"; ".0" is
            // added to keep it reading as a real. Infinities and NaN are left as they are.
            if (std::isfinite(d) && s.find_first_of(".e") == std::string::npos) s += ".0";
            Put(s);
            return DIL_OK;
        }
        if (o->kind == Kind::Binary || o->kind == Kind::LargeBinary) {
            Put(o->kind == Kind::Binary ? "<binary, class " : "<large binary, class ");
            if ((e = Value(o->cls, depth + 1))) return e;
            std::snprintf(buf, sizeof buf, ", length %u>", unsigned(o->bytes.size()));
            Put(buf);
            return DIL_OK;
        }
        auto seen = shown_.find(r);
        if (seen != shown_.end()) {
            std::snprintf(buf, sizeof buf, "<#%d>", seen->second);
            return Put(buf), DIL_OK;
        }
        // The number is assigned before the contents are printed, so a cycle back to this object
        // prints <#n> instead of recursing.
        shown_.emplace(r, int(shown_.size()) + 1);
        if (o->kind == Kind::Array) {
            Put("[");
            if (o->cls != FD_NIL) {
                if ((e = Value(o->cls, depth + 1))) return e;
                Put(o->items.empty() ? ":" : ": ");
            }
            for (size_t i = 0; i < o->items.size(); ++i) {
                if (i) Put(", ");
                if ((e = Value(o->items[i], depth + 1))) return e;
            }
            Put("]");
            return DIL_OK;
        }
        Put("{");
        for (size_t i = 0; i < o->items.size(); ++i) {
            if (i) Put(", ");
            const Object* name = store_.Get(o->names[i], &e);
            // A slot name that cannot be looked up prints as "?".
            Put(name ? FrameStore::SymbolName(*name) : "?");
            Put(": ");
            if ((e = Value(o->items[i], depth + 1))) return e;
        }
        Put("}");
        return DIL_OK;
    }
};

}  // namespace

DIL_Error Print(FrameStore& store, Ref value, const char* lineEnd, FD_PrintProc proc, void* context) {
    // Without a print routine nothing is printed.
    if (!proc) return FD_ERR_BAD_ARGUMENT;
    Printer p(store, proc, context);
    return p.Run(value, lineEnd);
}

}  // namespace dil2
