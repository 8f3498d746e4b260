/*
 * Simulates the device side of the protocol. Feed gathers bytes, cuts out whole messages and
 * passes each to Handle, whose replies pile up for TakeOutput. Handle first applies injected
 * failures, then requires a successful hello, then serves the core commands itself and hands
 * store, soup and cursor commands to HandleStores. Objects a request brings or a reply needs live
 * in the device's frame store only until the request ends, unless they are kept as entries, soup
 * info, indexes or extensions. Configure changes the name, info fields and injected failures from
 * a list of items separated by semicolons.
 */
#include "plugins/newtonlink/dil2/sim/device.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "plugins/newtonlink/dil2/frames/stream.h"
#include "plugins/newtonlink/dil2/protocol/wire.h"

namespace dil2::sim {

namespace {

// The record a fresh device reports, in field order.
constexpr int32_t kDefaultInfo[wire::kInfoFields] = {
    0x00000001,  // NewtonID
    0x01000000,  // Manufacturer
    0x10003000,  // MachineType
    0x00020002,  // ROMVersion
    0x00008000,  // ROMStage
    4194304,     // RAMSize
    480,         // ScreenHeight
    320,         // ScreenWidth
    0,           // PatchVersion
    2,           // NOSVersion
    0x2A5C3B1E,  // InternalStoreSig
    100,         // ScreenResolutionV
    100,         // ScreenResolutionH
    4,           // ScreenDepth
    1,           // SystemFlags
    0x00C0FFEE,  // SerialNumber0
    0x0BADF00D,  // SerialNumber1
    10,          // TargetProtocol
};

// Base 0 accepts decimal, 0x hex and octal with a leading 0. The range runs from INT32_MIN to
// 0xFFFFFFFF, and values above INT32_MAX wrap, so "0xFFFFFFFF" gives -1.
bool ParseInt(const std::string& s, int32_t* out) {
    // An empty text would otherwise pass, because strtoll leaves end at the terminator.
    if (s.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 0);
    if (*end != 0 || v < INT32_MIN || v > 0xFFFFFFFFLL) return false;
    *out = int32_t(uint32_t(v));
    return true;
}

}  // namespace

Device::Device() {
    // Each new device starts from the same info record. Configure may then change single fields.
    std::memcpy(info_, kDefaultInfo, sizeof info_);
    DIL_Error e;
    // The user data frame gets three string slots. Errors from the store are not checked here.
    userData_ = store_.NewObject(Kind::Frame, FD_NIL, &e);
    Object* data = store_.Get(userData_, &e);
    const std::pair<const char*, std::string> fields[] = {{"name", "Pat Smith"}, {"company", "Sample Company"},
                                                          {"city", "Springfield"}};
    for (const auto& f : fields) {
        data->names.push_back(store_.Symbol(f.first, &e));
        data->items.push_back(store_.String(f.second, &e));
    }
    // The internal store with a soup of two names and an empty one; a card.
    stores_.push_back(Store{"Internal", "Internal", info_[10], {}});
    stores_.push_back(Store{"Card", "Card", 0x00C0FFEE, {}});
    Soup names{"Names", FD_NIL, FD_NIL, {}};
    for (const char* who : {"Ada", "Grace"}) {
        Ref entry = store_.NewObject(Kind::Frame, FD_NIL, &e);
        Object* f = store_.Get(entry, &e);
        f->names = {store_.Symbol("name", &e), store_.Symbol("_uniqueID", &e)};
        // Each entry's _uniqueID slot equals its key in the soup's entries.
        f->items = {store_.String(who, &e), refs::MakeInt(nextEntryID_)};
        names.entries[nextEntryID_++] = entry;
    }
    stores_[0].soups.push_back(names);
    stores_[0].soups.push_back(Soup{"Notes", FD_NIL, FD_NIL, {}});
}

// An example is "name=X;info=5:0x8000;fail=name:7". Items are applied as they are read, so those
// before an unknown item stay applied after the false answer.
bool Device::Configure(const std::string& options, std::string* why) {
    size_t start = 0;
    // The <= bound lets the text after the last ';' be handled. Empty items, such as those in
    // ";;", are skipped.
    while (start <= options.size()) {
        size_t end = options.find(';', start);
        if (end == std::string::npos) end = options.size();
        const std::string item = options.substr(start, end - start);
        start = end + 1;
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        const std::string key = item.substr(0, eq), value = eq == std::string::npos ? "" : item.substr(eq + 1);
        const size_t colon = value.find(':');
        int32_t a = 0, b = 0;
        if (key == "name" && eq != std::string::npos) {
            name_ = value;
        } else if (key == "fail" && colon == 4 && ParseInt(value.substr(5), &b)) {
            InjectError(value.substr(0, 4), b);
        } else if (key == "info" && colon != std::string::npos && ParseInt(value.substr(0, colon), &a) &&
                   ParseInt(value.substr(colon + 1), &b) && a >= 0 && size_t(a) < wire::kInfoFields) {
            // Only reached for an index from 0 to kInfoFields - 1.
            info_[a] = b;
        } else {
            if (why) *why = "unknown simulator option: " + item;
            return false;
        }
    }
    return true;
}

// Bytes wait in input_ until a whole message is there. For example, a payload length of 6 needs 16
// + 6 + 2 = 24 bytes. Handled messages are removed, and a partial one stays for the next Feed.
// Once closed, every later byte is ignored.
void Device::Feed(const uint8_t* data, size_t size) {
    if (closed_) return;
    input_.insert(input_.end(), data, data + size);
    size_t at = 0;
    while (input_.size() - at >= wire::kHeaderSize) {
        wire::Header h;
        if (!wire::ReadHeader(input_.data() + at, &h)) {
            closed_ = true;   // not the protocol: hang up, as a device would
            break;
        }
        const size_t whole = wire::kHeaderSize + h.length + wire::Padding(h.length);
        if (input_.size() - at < whole) break;
        Handle(h.command, input_.data() + at + wire::kHeaderSize, h.length);
        at += whole;
        // A disconnect ends handling. Any messages after it are dropped with the rest of the
        // input.
        if (closed_) break;
    }
    input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t(closed_ ? input_.size() : at));
}

std::vector<uint8_t> Device::TakeOutput() {
    std::vector<uint8_t> out;
    // The swap leaves output_ empty, so each reply is taken once.
    out.swap(output_);
    return out;
}

void Device::Reply(const char* command, int32_t code, const std::vector<uint8_t>& data) {
    wire::PayloadWriter w;
    w.Int(code);
    // A failed request's reply carries the code alone, whatever data was prepared.
    if (code == 0) w.Bytes(data.data(), data.size());
    const std::vector<uint8_t> m = w.Message(command);
    output_.insert(output_.end(), m.begin(), m.end());
}

// Arguments must come as an array. Global functions and root methods are separate name sets, so
// Add is not found as a root method. An unknown name answers kErrUndefinedFunction.
int32_t Device::Call(bool root, const std::string& name, Ref args, Ref* result) {
    DIL_Error e;
    const Object* list = store_.GetKind(args, Kind::Array, &e);
    if (!list) return kErrWrongArguments;
    const std::vector<Ref>& a = list->items;
    auto isInt = [](Ref r) { return r != 0 && (r & refs::kTagMask) == refs::kIntTag; };
    if (!root && SameName(name, "Add")) {
        if (a.size() != 2 || !isInt(a[0]) || !isInt(a[1])) return kErrWrongArguments;
        // The sum is done in 64 bits and must lie within the integer range of refs. For example,
        // kIntMax + 1 is refused as wrong arguments.
        const int64_t sum = int64_t(refs::IntValue(a[0])) + refs::IntValue(a[1]);
        if (sum < refs::kIntMin || sum > refs::kIntMax) return kErrWrongArguments;
        *result = refs::MakeInt(int32_t(sum));
        return 0;
    }
    if (!root && SameName(name, "Length")) {
        if (a.size() != 1) return kErrWrongArguments;
        const Object* o = store_.Get(a[0], &e);
        if (!o) return kErrWrongArguments;
        *result = refs::MakeInt(int32_t(o->kind == Kind::Array || o->kind == Kind::Frame ? o->items.size()
                                                                                          : o->bytes.size()));
        return 0;
    }
    if (root && SameName(name, "GetUserName")) {
        if (!a.empty()) return kErrWrongArguments;
        *result = store_.String(name_, &e);
        return e ? kErrBadRequest : 0;
    }
    if (root && SameName(name, "Echo")) {
        *result = args;   // the arguments go back as they came
        return 0;
    }
    return kErrUndefinedFunction;
}

void Device::Handle(const char* command, const uint8_t* payload, size_t size) {
    // Every message is counted, including a disconnect and requests that fail.
    ++requests_;
    const std::string c(command, 4);
    if (c == wire::cmd::kDisconnect) {
        closed_ = true;
        return;
    }
    // The first injected failure for this command answers once and is then removed. It comes
    // before the hello check, so it works even on the hello itself.
    for (auto it = injected_.begin(); it != injected_.end(); ++it) {
        if (it->first == c) {
            const int32_t code = it->second;
            injected_.erase(it);
            Reply(command, code);
            return;
        }
    }
    wire::PayloadReader in(payload, size);
    wire::PayloadWriter out;
    DIL_Error e;
    // Objects a request brings live only for the request.
    std::vector<Ref> made;
    // Pointer refs read from the request are recorded so they are disposed when the request ends.
    auto object = [&]() {
        Ref r = in.Object(store_);
        if (refs::IsPointer(r)) made.push_back(r);
        return r;
    };
    int32_t code = 0;
    if (c == wire::cmd::kHello) {
        const int32_t version = in.Int();
        if (!in.ok() || version != int32_t(wire::kProtocolVersion)) code = kErrBadRequest;
        // A failed hello also clears an earlier success, so later commands answer
        // kErrNotConnected.
        hello_ = code == 0;
    } else if (!hello_) {
        code = kErrNotConnected;
    } else if (c == wire::cmd::kName) {
        Ref s = store_.String(name_, &e);
        made.push_back(s);
        out.Object(store_, s);
    } else if (c == wire::cmd::kInfo) {
        for (int32_t field : info_) out.Int(field);
    } else if (c == wire::cmd::kData) {
        out.Object(store_, userData_);
    } else if (c == wire::cmd::kStatus) {
        std::string text = in.Text();
        // The status changes only when the text was read completely.
        if (in.ok()) status_ = text;
    } else if (c == wire::cmd::kGlobalFunction || c == wire::cmd::kRootMethod) {
        const std::string name = in.Text();
        Ref args = object();
        Ref result = FD_NIL;
        if (in.ok()) code = Call(c == wire::cmd::kRootMethod, name, args, &result);
        if (in.ok() && code == 0) out.Object(store_, result);
        if (refs::IsPointer(result)) made.push_back(result);
    } else if (c == wire::cmd::kPackage) {
        const int32_t length = in.Int();
        // The payload must be exactly the length field plus that many package bytes. The package
        // bytes are read from the payload directly.
        if (in.ok() && length >= 0 && size - 4 == size_t(length)) {
            Package p{std::vector<uint8_t>(payload + 4, payload + size)};
            static const char kSignature[] = "package";
            // A package must be at least 8 bytes long and begin with the 7 signature bytes.
            if (p.bytes.size() < 8 || std::memcmp(p.bytes.data(), kSignature, 7) != 0)
                code = kErrBadPackage;
            else
                packages_.push_back(std::move(p));
        } else {
            code = kErrBadRequest;
        }
        in = wire::PayloadReader(nullptr, 0);
    } else if (c == wire::cmd::kLoadExtension) {
        const int32_t id = in.Int();
        Ref ext = in.Object(store_);
        // With stray bytes after the object, the extension is disposed like any request object. It
        // is stored only when the payload was read to its end, and it replaces and disposes any
        // extension loaded under the same id.
        if (in.ok() && !in.AtEnd()) made.push_back(ext);
        if (in.ok() && in.AtEnd()) {
            auto old = extensions_.find(id);
            if (old != extensions_.end()) store_.DeepDispose(old->second);
            extensions_[id] = ext;   // kept: the extension stays loaded
        }
    } else if (c == wire::cmd::kCallExtension) {
        const int32_t id = in.Int();
        Ref args = object();
        if (in.ok()) {
            auto ext = extensions_.find(id);
            if (ext == extensions_.end()) {
                code = kErrNoExtension;
            } else {
                // The simulated extension answers {extension: id, args: args}.
                Ref answer = store_.NewObject(Kind::Frame, FD_NIL, &e);
                made.push_back(answer);
                Object* f = store_.Get(answer, &e);
                f->names = {store_.Symbol("extension", &e), store_.Symbol("args", &e)};
                // The answer holds only the id's low 29 bits. The args object stays in made, so it
                // is disposed after the reply is flattened.
                f->items = {refs::MakeInt(id & 0x1FFFFFFF), args};
                out.Object(store_, answer);
            }
        }
    } else if (c == wire::cmd::kRemoveExtension) {
        const int32_t id = in.Int();
        auto ext = extensions_.find(id);
        // The id is looked up before in.ok() is known, but the result is used only when the id was
        // read.
        if (in.ok() && ext == extensions_.end()) code = kErrNoExtension;
        if (in.ok() && ext != extensions_.end()) {
            store_.DeepDispose(ext->second);
            extensions_.erase(ext);
        }
    } else if (!HandleStores(c, in, out, made, &code)) {
        code = kErrUnknownCommand;
    }
    // Any unread or overrun payload turns the code into kErrBadRequest, even when a handler chose
    // another code. Changes a handler already made stay in place.
    if (!in.ok() || !in.AtEnd()) code = kErrBadRequest;
    // Disposal comes after flattening, so the reply can include request objects and temporary
    // ones.
    for (Ref r : made) store_.DeepDispose(r);
    Reply(command, code, out.bytes());
}

namespace {

// Text of a string value (its UTF-16 as Latin-1), or empty.
std::string TextOf(FrameStore& store, Ref r) {
    DIL_Error e;
    const Object* o = store.Get(r, &e);
    std::string s;
    if (!o || !store.IsString(r)) return s;
    // Reads big-endian UTF-16 units and stops at the first zero unit. Units above 255 become '?'.
    // For example, the bytes 00 41 01 00 00 00 give "A?".
    for (size_t i = 0; i + 1 < o->bytes.size(); i += 2) {
        const uint16_t c = uint16_t(o->bytes[i] << 8 | o->bytes[i + 1]);
        if (c == 0) break;
        s.push_back(c < 256 ? char(c) : '?');
    }
    return s;
}

// Answers FD_NIL both for a missing slot and for a slot holding nil. FrameHasSlot tells these
// apart.
Ref Slot(FrameStore& store, Ref frame, const char* name) {
    DIL_Error e;
    const Object* o = store.GetKind(frame, Kind::Frame, &e);
    if (!o) return FD_NIL;
    const int at = store.FindSlot(*o, name);
    return at < 0 ? FD_NIL : o->items[size_t(at)];
}

bool FrameHasSlot(FrameStore& store, Ref frame, const char* name) {
    DIL_Error e;
    const Object* o = store.GetKind(frame, Kind::Frame, &e);
    return o && store.FindSlot(*o, name) >= 0;
}

// Orders keys: nil first, then integers, then texts.
int Compare(FrameStore& store, Ref a, Ref b) {
    // For example, nil < 5 < 7 < a string. Pointer values that are not strings have empty text, so
    // they sort as equal to each other and to the empty string.
    auto rank = [&](Ref r) { return r == FD_NIL ? 0 : (r & refs::kTagMask) == refs::kIntTag ? 1 : 2; };
    if (rank(a) != rank(b)) return rank(a) < rank(b) ? -1 : 1;
    // Integers compare to -1, 0 or 1. Texts use std::string::compare, which can give any
    // sign-carrying value.
    if (rank(a) == 1) return refs::IntValue(a) < refs::IntValue(b) ? -1 : refs::IntValue(a) > refs::IntValue(b);
    if (rank(a) == 2) return TextOf(store, a).compare(TextOf(store, b));
    return 0;
}

}  // namespace

Soup* Device::CurrentSoup() {
    // The answer points into the store's soups vector, so it must not be held across a push_back
    // or erase on that vector.
    for (Soup& soup : stores_[currentStore_].soups)
        if (SameName(soup.name, currentSoup_)) return &soup;
    return nullptr;
}

Ref Device::StoreFrame(const Store& s, std::vector<Ref>& made) {
    DIL_Error e;
    Ref frame = store_.NewObject(Kind::Frame, FD_NIL, &e);
    // The frame and its two strings are recorded in made and disposed after the reply is
    // flattened.
    made.push_back(frame);
    Object* f = store_.Get(frame, &e);
    f->names = {store_.Symbol("name", &e), store_.Symbol("kind", &e), store_.Symbol("signature", &e)};
    // The signature is masked the same way kSetStore masks it when comparing, so a frame from this
    // answer selects its store again.
    f->items = {store_.String(s.name, &e), store_.String(s.kind, &e), refs::MakeInt(s.signature & 0x1FFFFFFF)};
    made.push_back(f->items[0]);
    made.push_back(f->items[1]);
    return frame;
}

bool Device::EntryID(Ref entry, int32_t* id) {
    const Ref r = Slot(store_, entry, "_uniqueID");
    // Only an integer _uniqueID slot counts as an id.
    if (r == 0 || (r & refs::kTagMask) != refs::kIntTag) return false;
    *id = refs::IntValue(r);
    return true;
}

int32_t Device::RemoveEntry(Soup& soup, int32_t id) {
    auto found = soup.entries.find(id);
    if (found == soup.entries.end()) return kErrNoEntry;
    store_.DeepDispose(found->second);
    soup.entries.erase(found);
    return 0;
}

// Returns false only for a command it does not know, which Handle then answers with
// kErrUnknownCommand. *code comes in as 0. The early returns on a failed read rely on Handle's
// final check to report kErrBadRequest.
bool Device::HandleStores(const std::string& c, wire::PayloadReader& in, wire::PayloadWriter& out,
                          std::vector<Ref>& made, int32_t* code) {
    DIL_Error e;
    auto object = [&]() {
        Ref r = in.Object(store_);
        if (refs::IsPointer(r)) made.push_back(r);
        return r;
    };
    // Clears the ref from made, so an object stored by the device survives the end of the request.
    auto keep = [&](Ref r) {
        for (Ref& m : made)
            if (m == r) m = FD_NIL;
    };
    if (c == wire::cmd::kAllStores) {
        Ref list = store_.NewObject(Kind::Array, FD_NIL, &e);
        made.push_back(list);
        for (const Store& s : stores_) {
            Ref frame = StoreFrame(s, made);
            store_.Get(list, &e)->items.push_back(frame);
        }
        out.Object(store_, list);
    } else if (c == wire::cmd::kDefaultStore) {
        out.Object(store_, StoreFrame(stores_[0], made));
    } else if (c == wire::cmd::kSetStore) {
        const Ref frame = object();
        // The field is read anyway so the payload is used up to its end.
        in.Int();   // store information: not used by the simulated device
        if (!in.ok()) return true;
        const Ref signature = Slot(store_, frame, "signature");
        *code = kErrNoStore;
        // A store matches when the frame's signature slot equals its masked signature. A match
        // also clears the current soup, and when several stores match, the last one is selected.
        for (size_t i = 0; i < stores_.size(); ++i)
            if (signature == refs::MakeInt(stores_[i].signature & 0x1FFFFFFF)) {
                currentStore_ = i;
                currentSoup_.clear();
                *code = 0;
            }
    } else if (c == wire::cmd::kAllSoups) {
        Ref list = store_.NewObject(Kind::Array, FD_NIL, &e);
        made.push_back(list);
        for (const Soup& soup : stores_[currentStore_].soups) {
            Ref name = store_.String(soup.name, &e);
            made.push_back(name);
            store_.Get(list, &e)->items.push_back(name);
        }
        out.Object(store_, list);
    } else if (c == wire::cmd::kSetSoup) {
        // A name that is not a string reads as empty text. currentSoup_ changes even when no soup
        // has that name.
        const std::string name = TextOf(store_, object());
        if (!in.ok()) return true;
        currentSoup_ = name;
        if (!CurrentSoup()) *code = kErrNoSoup;
    } else if (c == wire::cmd::kCreateSoup) {
        const Ref name = object(), indexes = object();
        if (!in.ok()) return true;
        const std::string text = TextOf(store_, name);
        // The name becomes the current soup before the checks, so after success or kErrSoupExists
        // that soup is current.
        currentSoup_ = text;
        if (text.empty()) {
            *code = kErrBadRequest;
        } else if (CurrentSoup()) {
            *code = kErrSoupExists;
        } else {
            // Only the indexes are kept. The name object is disposed with the rest of the request.
            keep(indexes);
            stores_[currentStore_].soups.push_back(Soup{text, indexes, FD_NIL, {}});
        }
    } else if (c == wire::cmd::kQuery) {
        const Ref name = object(), spec = object();
        if (!in.ok()) return true;
        currentSoup_ = TextOf(store_, name);
        Soup* soup = CurrentSoup();
        if (!soup) {
            *code = kErrNoSoup;
            return true;
        }
        // The cursor records its store and the soup's index in that store. Its ids start in the
        // order the soup's entries are iterated.
        Cursor cursor{currentStore_, size_t(soup - stores_[currentStore_].soups.data()), {}, {}};
        const Ref path = Slot(store_, spec, "indexPath");
        const Object* sym = store_.GetKind(path, Kind::Symbol, &e);
        // Without an indexPath symbol, the ids keep that order and no key range is applied.
        if (sym) cursor.path = FrameStore::SymbolName(*sym);
        for (const auto& entry : soup->entries) cursor.ids.push_back(entry.first);
        if (!cursor.path.empty()) {
            auto key = [&](int32_t id) { return Slot(store_, soup->entries[id], cursor.path.c_str()); };
            // A stable sort keeps the earlier order among entries with equal keys. Entries lacking
            // the slot have a nil key and come first.
            std::stable_sort(cursor.ids.begin(), cursor.ids.end(),
                             [&](int32_t a, int32_t b) { return Compare(store_, key(a), key(b)) < 0; });
            // A range of keys, both ends included: the entries outside it are not selected.
            const Ref begin = Slot(store_, spec, "beginKey"), end = Slot(store_, spec, "endKey");
            // A bound slot that is present but holds nil still counts, as a nil bound.
            const bool hasBegin = FrameHasSlot(store_, spec, "beginKey"), hasEnd = FrameHasSlot(store_, spec, "endKey");
            cursor.ids.erase(std::remove_if(cursor.ids.begin(), cursor.ids.end(),
                                            [&](int32_t id) {
                                                return (hasBegin && Compare(store_, key(id), begin) < 0) ||
                                                       (hasEnd && Compare(store_, key(id), end) > 0);
                                            }),
                             cursor.ids.end());
        }
        // Cursor numbers only rise, so a disposed number is never given out again.
        cursors_[nextCursor_] = cursor;
        out.Int(nextCursor_++);
    } else if (c.size() == 4 && c[0] == 'c' && c != wire::cmd::kCallExtension &&
               (c == wire::cmd::kCursorCount || c == wire::cmd::kCursorGotoKey || c == wire::cmd::kCursorMove ||
                c == wire::cmd::kCursorEntry || c == wire::cmd::kCursorNext || c == wire::cmd::kCursorPrev ||
                c == wire::cmd::kCursorReset || c == wire::cmd::kCursorResetToEnd || c == wire::cmd::kCursorDispose)) {
        const int32_t number = in.Int();
        auto found = cursors_.find(number);
        if (!in.ok()) return true;
        if (found == cursors_.end()) {
            *code = kErrNoCursor;
            // Even for an unknown cursor the remaining fields are read, so the end-of-payload
            // check keeps kErrNoCursor instead of turning it into kErrBadRequest.
            if (c == wire::cmd::kCursorGotoKey) object();
            if (c == wire::cmd::kCursorMove) in.Int();
            return true;
        }
        Cursor& cur = found->second;
        const int64_t n = int64_t(cur.ids.size());
        if (c == wire::cmd::kCursorDispose) {
            cursors_.erase(found);
            return true;
        }
        if (c == wire::cmd::kCursorCount) {
            out.Int(int32_t(n));
            return true;
        }
        if (c == wire::cmd::kCursorGotoKey) {
            const Ref key = object();
            if (!in.ok()) return true;
            Soup& soup = stores_[cur.store].soups[cur.soup];
            // Moves to the first id whose key is at or above the given key, or just past the end
            // when none is. Without an index path the key is the entry id itself.
            cur.position = n;
            for (int64_t i = 0; i < n; ++i) {
                auto entry = soup.entries.find(cur.ids[size_t(i)]);
                const Ref k = cur.path.empty() ? refs::MakeInt(cur.ids[size_t(i)])
                                               : entry == soup.entries.end() ? FD_NIL
                                                                             : Slot(store_, entry->second, cur.path.c_str());
                if (Compare(store_, k, key) >= 0) {
                    cur.position = i;
                    break;
                }
            }
        } else if (c == wire::cmd::kCursorMove) {
            const int32_t offset = in.Int();
            if (!in.ok()) return true;
            // Position is 64 bits wide, so adding any 32-bit offset cannot overflow.
            cur.position += offset;
        } else if (c == wire::cmd::kCursorNext) {
            ++cur.position;
        } else if (c == wire::cmd::kCursorPrev) {
            --cur.position;
        } else if (c == wire::cmd::kCursorReset) {
            cur.position = 0;
        } else if (c == wire::cmd::kCursorResetToEnd) {
            cur.position = n - 1;
        }
        // Past either end the cursor stays there and answers nil.
        if (cur.position < -1) cur.position = -1;
        if (cur.position > n) cur.position = n;
        Ref answer = FD_NIL;
        if (cur.position >= 0 && cur.position < n) {
            Soup& soup = stores_[cur.store].soups[cur.soup];
            auto entry = soup.entries.find(cur.ids[size_t(cur.position)]);
            if (entry != soup.entries.end()) answer = entry->second;   // deleted since the query: nil
        }
        // The entry belongs to the soup and is not in made, so flattening it leaves it in place.
        out.Object(store_, answer);
    } else {
        Soup* soup = CurrentSoup();
        const bool soupCommand = c == wire::cmd::kSoupIndexes || c == wire::cmd::kEntryIDs || c == wire::cmd::kGetEntry ||
                                 c == wire::cmd::kAddEntry || c == wire::cmd::kChangeEntry ||
                                 c == wire::cmd::kDeleteEntry || c == wire::cmd::kDeleteEntryID ||
                                 c == wire::cmd::kDeleteEntryIDList || c == wire::cmd::kDeleteEntryList ||
                                 c == wire::cmd::kSoupInfo || c == wire::cmd::kSetSoupInfo ||
                                 c == wire::cmd::kDeleteSoup || c == wire::cmd::kEmptySoup;
        if (!soupCommand) return false;
        if (!soup) {
            *code = kErrNoSoup;
            in = wire::PayloadReader(nullptr, 0);   // whatever the request holds is not read
            return true;
        }
        if (c == wire::cmd::kSoupIndexes) {
            out.Object(store_, soup->indexes);
        } else if (c == wire::cmd::kEntryIDs) {
            Ref list = store_.NewObject(Kind::Array, FD_NIL, &e);
            made.push_back(list);
            for (const auto& entry : soup->entries) store_.Get(list, &e)->items.push_back(refs::MakeInt(entry.first));
            out.Object(store_, list);
        } else if (c == wire::cmd::kGetEntry) {
            const int32_t id = in.Int();
            auto entry = soup->entries.find(id);
            // Both tests wait for a good read, so a truncated id answers kErrBadRequest instead of
            // kErrNoEntry.
            if (in.ok() && entry == soup->entries.end()) *code = kErrNoEntry;
            if (in.ok() && entry != soup->entries.end()) out.Object(store_, entry->second);
        } else if (c == wire::cmd::kAddEntry) {
            const Ref entry = object();
            // The entry must be a frame. The id the device assigns replaces any _uniqueID the
            // request carried, or is added as a new slot. The reply carries the id.
            Object* f = in.ok() ? store_.GetKind(entry, Kind::Frame, &e) : nullptr;
            if (!f) {
                if (in.ok()) *code = kErrWrongArguments;
                return true;
            }
            const int32_t id = nextEntryID_++;
            const int at = store_.FindSlot(*f, "_uniqueID");
            if (at >= 0) {
                f->items[size_t(at)] = refs::MakeInt(id);
            } else {
                f->names.push_back(store_.Symbol("_uniqueID", &e));
                f->items.push_back(refs::MakeInt(id));
            }
            keep(entry);
            soup->entries[id] = entry;
            out.Int(id);
        } else if (c == wire::cmd::kChangeEntry) {
            const Ref entry = object();
            int32_t id = 0;
            if (!in.ok()) return true;
            if (!EntryID(entry, &id) || !soup->entries.count(id)) {
                *code = kErrNoEntry;
                return true;
            }
            // The entry must carry the _uniqueID of an existing entry. The old object is disposed
            // and the request's object is kept in its place.
            store_.DeepDispose(soup->entries[id]);
            keep(entry);
            soup->entries[id] = entry;
        } else if (c == wire::cmd::kDeleteEntry || c == wire::cmd::kDeleteEntryID) {
            const Ref what = object();
            int32_t id = 0;
            if (!in.ok()) return true;
            const bool known = c == wire::cmd::kDeleteEntry ? EntryID(what, &id)
                                                             : (what != 0 && (what & refs::kTagMask) == refs::kIntTag);
            if (c == wire::cmd::kDeleteEntryID && known) id = refs::IntValue(what);
            *code = known ? RemoveEntry(*soup, id) : kErrNoEntry;
        } else if (c == wire::cmd::kDeleteEntryIDList || c == wire::cmd::kDeleteEntryList) {
            const Ref list = object();
            if (!in.ok()) return true;
            const Object* a = store_.GetKind(list, Kind::Array, &e);
            if (!a) {
                *code = kErrWrongArguments;
                return true;
            }
            const std::vector<Ref> items = a->items;
            for (Ref item : items) {
                int32_t id = 0;
                bool known = c == wire::cmd::kDeleteEntryList ? EntryID(item, &id)
                                                              : (item != 0 && (item & refs::kTagMask) == refs::kIntTag);
                if (c == wire::cmd::kDeleteEntryIDList && known) id = refs::IntValue(item);
                const int32_t r = known ? RemoveEntry(*soup, id) : kErrNoEntry;
                // Every item is tried. The reply code is that of the first item that failed.
                if (r && !*code) *code = r;   // the first failure; the others are still deleted
            }
        } else if (c == wire::cmd::kSoupInfo) {
            out.Object(store_, soup->info);
        } else if (c == wire::cmd::kSetSoupInfo) {
            const Ref info = object();
            if (!in.ok()) return true;
            // The old info is disposed only when it is an object, because plain values such as nil
            // own nothing.
            if (refs::IsPointer(soup->info)) store_.DeepDispose(soup->info);
            keep(info);
            soup->info = info;
        } else if (c == wire::cmd::kEmptySoup || c == wire::cmd::kDeleteSoup) {
            for (auto& entry : soup->entries) store_.DeepDispose(entry.second);
            soup->entries.clear();
            if (c == wire::cmd::kDeleteSoup) {
                if (refs::IsPointer(soup->info)) store_.DeepDispose(soup->info);
                if (refs::IsPointer(soup->indexes)) store_.DeepDispose(soup->indexes);
                auto& soups = stores_[currentStore_].soups;
                // The index is taken before the erase, which shifts every later soup down by one.
                const size_t gone = size_t(soup - soups.data());
                soups.erase(soups.begin() + std::ptrdiff_t(gone));
                currentSoup_.clear();
                // Cursors of the deleted soup go; those of later soups follow their soup.
                for (auto it = cursors_.begin(); it != cursors_.end();) {
                    Cursor& cur = it->second;
                    if (cur.store == currentStore_ && cur.soup == gone) {
                        it = cursors_.erase(it);
                        continue;
                    }
                    // Cursors of other stores are left unchanged.
                    if (cur.store == currentStore_ && cur.soup > gone) --cur.soup;
                    ++it;
                }
            }
        }
    }
    return true;
}

// One line per field, then one line per soup of every store giving its entry count. Extension ids
// are separated by spaces.
std::string Device::Describe() {
    std::string s = "name=" + name_ + "\nstatus=" + status_ + "\npackages=" + std::to_string(packages_.size()) +
                    "\nextensions=";
    for (const auto& ext : extensions_) s += std::to_string(ext.first) + " ";
    s += "\nrequests=" + std::to_string(requests_) + "\n";
    for (const Store& store : stores_)
        for (const Soup& soup : store.soups)
            s += "soup " + store.name + "/" + soup.name + " entries=" + std::to_string(soup.entries.size()) + "\n";
    return s;
}

}  // namespace dil2::sim
