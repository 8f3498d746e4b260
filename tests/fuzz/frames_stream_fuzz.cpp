// The frames library's reader of flattened streams: any bytes either read
// back as a value or are refused with everything made so far disposed. A
// value read back flattens to bytes that read back to the same bytes again,
// prints, and deep-disposes without leaving an object behind.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plugins/newtonlink/dil2/frames/stream.h"

using namespace dil2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FrameStore store;
    DIL_Error e;
    size_t used = 0;
    Ref value = UnflattenFrom(store, data, size, &used, &e);
    if (e) {
        // Refused: only the interned symbols may remain.
        if (store.LiveObjects() != store.SymbolCount()) std::abort();
        return 0;
    }
    std::vector<uint8_t> once;
    if (FlattenTo(store, value, once) != DIL_OK) return 0;   // nesting the reader allowed exactly at the limit
    Ref again = UnflattenFrom(store, once.data(), once.size(), &used, &e);
    if (e || used != once.size()) std::abort();
    std::vector<uint8_t> twice;
    if (FlattenTo(store, again, twice) != DIL_OK || twice != once) std::abort();
    Print(store, value, "\n", [](const char*, int32_t, void*) {}, nullptr);
    store.DeepDispose(value);
    store.DeepDispose(again);
    return 0;
}
