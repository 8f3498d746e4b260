// Timings of the runtime's array, object and string-reference paths, each
// beside a plain C++ baseline run in the same process, so that the ratio
// shows what the runtime's representation and checks cost. Not a test: it
// prints figures only.
//
// Usage: array_bench [scale]   (scale multiplies the iteration counts)
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/benchclock.h"
#include "runtime/core/objects/array.h"
#include "runtime/core/objects/objects.h"
#include "runtime/core/text/string.h"

namespace {

// Keeps results alive so that the compiler cannot drop the work.
volatile int64_t g_sink;

using bench::NanosPerOp;

void Report(const char* name, double runtimeNs, const char* baselineName, double baselineNs) {
    std::printf("%-30s %8.2f ns/op   %-26s %8.2f ns/op   ratio %6.2f\n", name, runtimeNs, baselineName, baselineNs,
                runtimeNs / baselineNs);
}

// The histogram's access pattern: an integer array of 100002 counters,
// filled in order, then read and incremented at scattered indices.
constexpr int32_t kCounters = 100002;

void BenchIntArray(int64_t passes) {
    const int64_t ops = passes * kCounters;
    double writeRuntime = NanosPerOp(ops, [&] {
        for (int64_t p = 0; p < passes; ++p) {
            ArrayHandle a = RuntimeArrayCreateAddIndex(RuntimeCreateArray(), 0, kCounters - 1);
            for (int32_t i = 0; i < kCounters; ++i) RuntimeDirectWriteIntArray(a, i, i);
            g_sink = RuntimeDirectReadIntArray(a, kCounters - 1);
            RuntimeDisposeIntArray(a);
        }
    });
    double writeBaseline = NanosPerOp(ops, [&] {
        for (int64_t p = 0; p < passes; ++p) {
            std::vector<int32_t> v;
            for (int32_t i = 0; i < kCounters; ++i) v.push_back(i);
            g_sink = v.back();
        }
    });
    Report("int array fill in order", writeRuntime, "vector push_back", writeBaseline);

    ArrayHandle a = RuntimeArrayCreateAddIndex(RuntimeCreateArray(), 0, kCounters - 1);
    std::vector<int32_t> v(size_t(kCounters), 0);
    const uint32_t kStride = 7919;  // prime: visits every counter in scattered order
    double updateRuntime = NanosPerOp(ops, [&] {
        uint32_t index = 0;
        for (int64_t n = 0; n < ops; ++n) {
            index = (index + kStride) % kCounters;
            RuntimeDirectWriteIntArray(a, int32_t(index), RuntimeDirectReadIntArray(a, int32_t(index)) + 1);
        }
        g_sink = RuntimeDirectReadIntArray(a, 0);
    });
    double updateBaseline = NanosPerOp(ops, [&] {
        uint32_t index = 0;
        for (int64_t n = 0; n < ops; ++n) {
            index = (index + kStride) % kCounters;
            v[index] = v[index] + 1;
        }
        g_sink = v[0];
    });
    Report("int array read+write", updateRuntime, "vector read+write", updateBaseline);
    RuntimeDisposeIntArray(a);

    ArrayHandle sorted = RuntimeArrayCreateAddIndex(RuntimeCreateArray(), 0, kCounters - 1);
    for (int32_t i = 0; i < kCounters; ++i) RuntimeDirectWriteIntArray(sorted, i, int32_t((i * 2654435761u) >> 8));
    double sortRuntime = NanosPerOp(kCounters, [&] { RuntimeIntArraySort(sorted); });
    RuntimeDisposeIntArray(sorted);
    std::printf("%-30s %8.2f ns/element (%d elements)\n", "int array sort", sortRuntime, kCounters);
}

struct Plain {
    int32_t words[6];
};

void BenchObjects(int64_t n) {
    static ClassObject cls = {};
    cls.marker = kClassMarker;
    cls.instanceSize = kDefaultInstanceSize;
    cls.index = -1;
    double runtime = NanosPerOp(n, [&] {
        int64_t total = 0;
        for (int64_t i = 0; i < n; ++i) {
            ObjectHandle o = CreateInstance(&cls);
            total += o->refCount;
            RuntimeUnlockObject(o);
        }
        g_sink = total;
    });
    double baseline = NanosPerOp(n, [&] {
        int64_t total = 0;
        for (int64_t i = 0; i < n; ++i) {
            Plain* p = new Plain();
            total += *reinterpret_cast<volatile int32_t*>(&p->words[0]) + 1;
            delete p;
        }
        g_sink = total;
    });
    Report("CreateInstance+Unlock", runtime, "new+delete (24 bytes)", baseline);
}

void BenchStringReferences(int64_t n) {
    StringHandle s = vx::NewStringFromCString("counted");
    double runtime = NanosPerOp(n, [&] {
        for (int64_t i = 0; i < n; ++i) {
            RuntimeLockString(s);
            RuntimeUnlockString(s);
        }
        g_sink = s->refCount;
    });
    std::atomic<int32_t> counter{1};
    double baseline = NanosPerOp(n, [&] {
        for (int64_t i = 0; i < n; ++i) {
            counter.fetch_add(1, std::memory_order_relaxed);
            counter.fetch_sub(1, std::memory_order_acq_rel);
        }
        g_sink = counter.load();
    });
    Report("LockString+UnlockString", runtime, "atomic add+sub", baseline);
    RuntimeUnlockString(s);
}

}  // namespace

int main(int argc, char** argv) {
    int64_t scale = argc > 1 ? std::atoll(argv[1]) : 1;
    if (scale < 1) scale = 1;
    std::printf("array benchmarks (scale %lld)\n", static_cast<long long>(scale));
    BenchIntArray(100 * scale);
    BenchObjects(2000000 * scale);
    BenchStringReferences(2000000 * scale);
    return 0;
}
