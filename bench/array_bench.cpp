// Timings of the runtime's array, object and string-reference paths, each
// beside a plain C++ baseline run in the same process, so that the ratio
// shows what the runtime's representation and checks cost. Not a test: it
// prints figures only.
//
// Usage: array_bench [scale]   (scale multiplies the iteration counts)
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/core/objects/array.h"
#include "runtime/core/objects/objects.h"
#include "runtime/core/text/string.h"

namespace {

// Keeps results alive so that the compiler cannot drop the work.
volatile int64_t g_sink;

template <typename Work>
double NanosPerOp(int64_t ops, Work work) {
    auto start = std::chrono::steady_clock::now();
    work();
    auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / double(ops);
}

void Report(const char* name, double runtimeNs, const char* baselineName, double baselineNs) {
    std::printf("%-30s %8.2f ns/op   %-26s %8.2f ns/op   ratio %6.2f\n", name, runtimeNs, baselineName, baselineNs,
                runtimeNs / baselineNs);
}

// The fair peer of an entry call: an integer array behind accessors that
// the compiler can neither inline nor see through, which check the index
// against the declared bound and, on a write past the end, grow the storage
// as a vector does.
struct CheckedIntArray {
    std::vector<int32_t> elements;
    int32_t upper;
};

[[noreturn]] void OutOfRange() {
    std::fputs("index out of range\n", stderr);
    std::abort();
}

__attribute__((noinline, noipa)) int32_t CheckedRead(const CheckedIntArray& a, int32_t index) {
    if (index < 0 || index > a.upper) OutOfRange();
    return size_t(index) < a.elements.size() ? a.elements[size_t(index)] : 0;
}

__attribute__((noinline, noipa)) void CheckedWrite(CheckedIntArray& a, int32_t index, int32_t value) {
    if (index < 0 || index > a.upper) OutOfRange();
    if (size_t(index) >= a.elements.size()) a.elements.resize(size_t(index) + 1);
    a.elements[size_t(index)] = value;
}

// One path beside both peers: the ratio to the checked accessor is the one
// with a goal; the one to std::vector shows what a call per element costs.
void ReportWithPeers(const char* name, double runtimeNs, double checkedNs, double vectorNs) {
    std::printf("%-30s %8.2f ns/op   checked accessor %8.2f ns/op   std::vector %8.2f ns/op\n", name, runtimeNs,
                checkedNs, vectorNs);
    std::printf("%-30s ratio to checked accessor %6.2f (goal 1.5 or less)   ratio to std::vector %6.2f\n", "",
                runtimeNs / checkedNs, runtimeNs / vectorNs);
}

// The histogram's access pattern: an integer array of 100002 counters,
// filled in order, then read and incremented at scattered indices. The
// three sides run in turn, three times, and the best time of each is kept:
// the machine is shared.
constexpr int32_t kCounters = 100002;
constexpr int kRounds = 3;

template <typename Work>
void BestNanosPerOp(int64_t ops, double* best, Work work) {
    const double t = NanosPerOp(ops, work);
    if (*best == 0 || t < *best) *best = t;
}

void BenchIntArray(int64_t passes) {
    const int64_t ops = passes * kCounters;
    double fillRuntime = 0, fillChecked = 0, fillVector = 0;
    for (int round = 0; round < kRounds; ++round) {
        BestNanosPerOp(ops, &fillRuntime, [&] {
            for (int64_t p = 0; p < passes; ++p) {
                ArrayHandle a = RuntimeArrayCreateAddIndex(RuntimeCreateArray(), 0, kCounters - 1);
                for (int32_t i = 0; i < kCounters; ++i) RuntimeDirectWriteIntArray(a, i, i);
                g_sink = RuntimeDirectReadIntArray(a, kCounters - 1);
                RuntimeDisposeIntArray(a);
            }
        });
        BestNanosPerOp(ops, &fillChecked, [&] {
            for (int64_t p = 0; p < passes; ++p) {
                CheckedIntArray c{{}, kCounters - 1};
                for (int32_t i = 0; i < kCounters; ++i) CheckedWrite(c, i, i);
                g_sink = CheckedRead(c, kCounters - 1);
            }
        });
        BestNanosPerOp(ops, &fillVector, [&] {
            for (int64_t p = 0; p < passes; ++p) {
                std::vector<int32_t> v;
                for (int32_t i = 0; i < kCounters; ++i) v.push_back(i);
                g_sink = v.back();
            }
        });
    }
    ReportWithPeers("int array fill in order", fillRuntime, fillChecked, fillVector);

    ArrayHandle a = RuntimeArrayCreateAddIndex(RuntimeCreateArray(), 0, kCounters - 1);
    CheckedIntArray c{std::vector<int32_t>(size_t(kCounters), 0), kCounters - 1};
    std::vector<int32_t> v(size_t(kCounters), 0);
    const uint32_t kStride = 7919;  // prime: visits every counter in scattered order
    double updateRuntime = 0, updateChecked = 0, updateVector = 0;
    for (int round = 0; round < kRounds; ++round) {
        BestNanosPerOp(ops, &updateRuntime, [&] {
            uint32_t index = 0;
            for (int64_t n = 0; n < ops; ++n) {
                index = (index + kStride) % kCounters;
                RuntimeDirectWriteIntArray(a, int32_t(index), RuntimeDirectReadIntArray(a, int32_t(index)) + 1);
            }
            g_sink = RuntimeDirectReadIntArray(a, 0);
        });
        BestNanosPerOp(ops, &updateChecked, [&] {
            uint32_t index = 0;
            for (int64_t n = 0; n < ops; ++n) {
                index = (index + kStride) % kCounters;
                CheckedWrite(c, int32_t(index), CheckedRead(c, int32_t(index)) + 1);
            }
            g_sink = CheckedRead(c, 0);
        });
        BestNanosPerOp(ops, &updateVector, [&] {
            uint32_t index = 0;
            for (int64_t n = 0; n < ops; ++n) {
                index = (index + kStride) % kCounters;
                v[index] = v[index] + 1;
            }
            g_sink = v[0];
        });
    }
    ReportWithPeers("int array read+write", updateRuntime, updateChecked, updateVector);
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
