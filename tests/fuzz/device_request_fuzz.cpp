// The simulated device's reader of requests: after a valid hello, any bytes
// fed in pieces of any size are answered with well-formed replies or make
// the device hang up.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plugins/newtonlink/dil2/protocol/wire.h"
#include "plugins/newtonlink/dil2/sim/device.h"

using namespace dil2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    sim::Device device;
    wire::PayloadWriter hello;
    hello.Int(1);
    const std::vector<uint8_t> h = hello.Message(wire::cmd::kHello);
    device.Feed(h.data(), h.size());
    const size_t piece = size_t(data[0]) + 1;
    for (size_t at = 1; at < size; at += piece) device.Feed(data + at, size - at < piece ? size - at : piece);
    const std::vector<uint8_t> out = device.TakeOutput();
    for (size_t at = 0; at < out.size();) {
        wire::Header header;
        if (out.size() - at < wire::kHeaderSize || !wire::ReadHeader(out.data() + at, &header) || header.length < 4)
            std::abort();
        at += wire::kHeaderSize + header.length + wire::Padding(header.length);
        if (at > out.size()) std::abort();
    }
    return 0;
}
