#include "plugins/newtonlink/dil2/sim/device.h"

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

bool ParseInt(const std::string& s, int32_t* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 0);
    if (*end != 0 || v < INT32_MIN || v > 0xFFFFFFFFLL) return false;
    *out = int32_t(uint32_t(v));
    return true;
}

}  // namespace

Device::Device() {
    std::memcpy(info_, kDefaultInfo, sizeof info_);
    DIL_Error e;
    userData_ = store_.NewObject(Kind::Frame, FD_NIL, &e);
    Object* data = store_.Get(userData_, &e);
    const std::pair<const char*, std::string> fields[] = {{"name", "Pat Smith"}, {"company", "Sample Company"},
                                                          {"city", "Springfield"}};
    for (const auto& f : fields) {
        data->names.push_back(store_.Symbol(f.first, &e));
        data->items.push_back(store_.String(f.second, &e));
    }
}

bool Device::Configure(const std::string& options, std::string* why) {
    size_t start = 0;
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
            info_[a] = b;
        } else {
            if (why) *why = "unknown simulator option: " + item;
            return false;
        }
    }
    return true;
}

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
        if (closed_) break;
    }
    input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t(closed_ ? input_.size() : at));
}

std::vector<uint8_t> Device::TakeOutput() {
    std::vector<uint8_t> out;
    out.swap(output_);
    return out;
}

void Device::Reply(const char* command, int32_t code, const std::vector<uint8_t>& data) {
    wire::PayloadWriter w;
    w.Int(code);
    if (code == 0) w.Bytes(data.data(), data.size());
    const std::vector<uint8_t> m = w.Message(command);
    output_.insert(output_.end(), m.begin(), m.end());
}

int32_t Device::Call(bool root, const std::string& name, Ref args, Ref* result) {
    DIL_Error e;
    const Object* list = store_.GetKind(args, Kind::Array, &e);
    if (!list) return kErrWrongArguments;
    const std::vector<Ref>& a = list->items;
    auto isInt = [](Ref r) { return r != 0 && (r & refs::kTagMask) == refs::kIntTag; };
    if (!root && SameName(name, "Add")) {
        if (a.size() != 2 || !isInt(a[0]) || !isInt(a[1])) return kErrWrongArguments;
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
    ++requests_;
    const std::string c(command, 4);
    if (c == wire::cmd::kDisconnect) {
        closed_ = true;
        return;
    }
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
    auto object = [&]() {
        Ref r = in.Object(store_);
        if (refs::IsPointer(r)) made.push_back(r);
        return r;
    };
    int32_t code = 0;
    if (c == wire::cmd::kHello) {
        const int32_t version = in.Int();
        if (!in.ok() || version != int32_t(wire::kProtocolVersion)) code = kErrBadRequest;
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
        if (in.ok() && length >= 0 && size - 4 == size_t(length)) {
            Package p{std::vector<uint8_t>(payload + 4, payload + size)};
            static const char kSignature[] = "package";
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
                f->items = {refs::MakeInt(id & 0x1FFFFFFF), args};
                out.Object(store_, answer);
            }
        }
    } else if (c == wire::cmd::kRemoveExtension) {
        const int32_t id = in.Int();
        auto ext = extensions_.find(id);
        if (in.ok() && ext == extensions_.end()) code = kErrNoExtension;
        if (in.ok() && ext != extensions_.end()) {
            store_.DeepDispose(ext->second);
            extensions_.erase(ext);
        }
    } else {
        code = kErrUnknownCommand;
    }
    if (!in.ok() || !in.AtEnd()) code = kErrBadRequest;
    for (Ref r : made) store_.DeepDispose(r);
    Reply(command, code, out.bytes());
}

std::string Device::Describe() {
    std::string s = "name=" + name_ + "\nstatus=" + status_ + "\npackages=" + std::to_string(packages_.size()) +
                    "\nextensions=";
    for (const auto& ext : extensions_) s += std::to_string(ext.first) + " ";
    s += "\nrequests=" + std::to_string(requests_) + "\n";
    return s;
}

}  // namespace dil2::sim
