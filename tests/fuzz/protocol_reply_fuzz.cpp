// The protocol's reader of device replies: a session whose transport reads
// the fuzzer's bytes (after a valid answer to the session's hello) runs a
// series of requests chosen by the input; every reply is either taken or
// refused with a code, never trusted.
#include <cstdint>
#include <cstring>
#include <vector>

#include "plugins/newtonlink/dil2/dil2.h"
#include "plugins/newtonlink/dil2/protocol/wire.h"

namespace {

struct Transport {
    std::vector<uint8_t> bytes;
    size_t at = 0;
};

DIL_Error Read(void* buffer, int32_t count, void* context) {
    auto* t = static_cast<Transport*>(context);
    if (count < 0 || size_t(count) > t->bytes.size() - t->at) return CD_ERR_TIMEOUT;
    std::memcpy(buffer, t->bytes.data() + t->at, size_t(count));
    t->at += size_t(count);
    return 0;
}
DIL_Error Avail(int32_t* count, void* context) {
    auto* t = static_cast<Transport*>(context);
    *count = int32_t(t->bytes.size() - t->at);
    return 0;
}
DIL_Error Write(const void*, int32_t, void*) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    dil2::wire::PayloadWriter ok;
    ok.Int(0);
    Transport t;
    t.bytes = ok.Message("sess");
    const uint8_t choices = data[0];
    t.bytes.insert(t.bytes.end(), data + 1, data + size);

    FD_RealStartup(0, 8);
    PD_Startup();
    PD_Handle pd = 0;
    if (PD_CreateSession(&pd, Read, Avail, Write, &t, nullptr) == 0) {
        const FD_Handle args = FD_MakeArray(1, nullptr);
        for (int i = 0; i < 4 && t.at < t.bytes.size(); ++i) {
            FD_Handle h = 0;
            switch ((choices >> (2 * i)) & 3) {
            case 0: PD_GetNewtonName(pd, &h); break;
            case 1: PD_GetNewtonInfo(pd); break;
            case 2: PD_CallGlobalFunction(pd, "f", args, &h); break;
            case 3: PD_SetStatusText(pd, "s"); break;
            }
            if (FD_IsPointerObject(h)) FD_DeepDispose(h);
            PD_GetNewtonError(pd);
        }
        PD_Dispose(pd);
    }
    PD_Shutdown();
    FD_Shutdown();
    return 0;
}
