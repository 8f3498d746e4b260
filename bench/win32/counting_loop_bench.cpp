// The cost of each runtime entry that the histogram application's counting
// loop calls once per line, measured one entry at a time in the same
// process, so that a slow FileOpen can be traced to its entries. Not a test.
//
// Usage: counting_loop_bench
#include <cstdio>

#include "bench/benchclock.h"
#include "runtime/core/objects/array.h"
#include "runtime/core/win32/eventloop.h"
#include "runtime/core/objects/numbers.h"
#include "runtime/core/text/stringnumber.h"

namespace {

constexpr int kCalls = 5000000;
volatile double g_double;
volatile int g_int;

template <typename Body>
void Measure(const char* name, Body body) {
    double ns = bench::NanosPerOp(kCalls, [&] {
        for (int i = 0; i < kCalls; ++i) body(i);
    });
    std::printf("%-32s %8.1f ns/call\n", name, ns);
}

}  // namespace

int main() {
    std::printf("counting loop entries (%d calls each)\n", kCalls);
    StringHandle line = vx::NewString("49931", 5);
    ArrayHandle counts = RuntimeArrayCreateAddIndex(RuntimeCreateArray(), 0, 100001);

    Measure("RuntimeBackgroundTask", [](int) { RuntimeBackgroundTask(); });
    Measure("StringVal", [line](int) { g_double = StringVal(line); });
    Measure("FPToInt", [](int i) { g_int = FPToInt(i * 0.5); });
    Measure("IntToFP", [](int i) { g_double = IntToFP(i); });
    Measure("RuntimeDirectReadIntArray", [counts](int i) { g_int = RuntimeDirectReadIntArray(counts, i % 100000); });
    Measure("RuntimeDirectWriteIntArray", [counts](int i) { RuntimeDirectWriteIntArray(counts, i % 100000, i); });
    Measure("NewString + RuntimeUnlockString", [](int) { RuntimeUnlockString(vx::NewString("49931", 5)); });

    RuntimeDisposeIntArray(counts);
    RuntimeUnlockString(line);
    return 0;
}
