// Timings of the runtime's hot string paths, each beside a plain C++ baseline
// run in the same process, so that the ratio shows what the runtime's
// representation and locking cost. Not a test: it prints figures only.
//
// Usage: string_bench [scale]   (scale multiplies the iteration counts)
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/benchclock.h"
#include "runtime/core/text/string.h"
#include "runtime/core/text/stringnumber.h"
#include "runtime/core/text/stringtext.h"

namespace {

// Keeps results alive so that the compiler cannot drop the work.
volatile double g_sinkDouble;
// Each benchmark's total ends up in one of these sinks.
volatile int64_t g_sinkInt;

using bench::NanosPerOp;

// The ratio is runtime over baseline, so above 1 the runtime is slower.
void Report(const char* name, double runtimeNs, const char* baselineName, double baselineNs) {
    std::printf("%-26s %9.1f ns/op   %-28s %9.1f ns/op   ratio %6.2f\n", name, runtimeNs, baselineName, baselineNs,
                runtimeNs / baselineNs);
}

// A new runtime string with the text's bytes and length; each one must be unlocked.
StringHandle Make(const std::string& text) { return vx::NewString(text.data(), int32_t(text.size())); }

// Every result has 20 + 23 = 43 characters, so both loops add 43 per iteration.
void BenchConcatenation(int64_t n) {
    const std::string left = "The quick brown fox ";
    const std::string right = "jumps over the lazy dog";
    StringHandle a = Make(left), b = Make(right);
    double runtime = NanosPerOp(n, [&] {
        int64_t total = 0;
        for (int64_t i = 0; i < n; ++i) {
            // Each sum is unlocked inside the loop, so both allocation and release are timed.
            StringHandle c = RuntimeAddString(a, b);
            total += c->length;
            RuntimeUnlockString(c);
        }
        g_sinkInt = total;
    });
    double baseline = NanosPerOp(n, [&] {
        int64_t total = 0;
        for (int64_t i = 0; i < n; ++i) {
            // The baseline copies left and appends right, building a fresh string each time.
            std::string c = left;
            c += right;
            total += int64_t(c.size());
        }
        g_sinkInt = total;
    });
    Report("RuntimeAddString", runtime, "std::string append", baseline);
    RuntimeUnlockString(a);
    RuntimeUnlockString(b);
}

// Lines as a number file holds them.
std::vector<std::string> NumberLines() {
    // 1000 lines cycle through three shapes: an integer below 100000, a decimal like 123.4567, and
    // a negative number with an exponent like -3.14159e-7; the fixed seed gives the same lines on
    // every run.
    std::vector<std::string> lines;
    unsigned seed = 12345;
    for (int i = 0; i < 1000; ++i) {
        // Linear congruential step; unsigned arithmetic wraps modulo 2^32.
        seed = seed * 1103515245u + 12345u;
        char text[32];
        switch (i % 3) {
            case 0:
                std::snprintf(text, sizeof text, "%u", seed % 100000);
                break;
            case 1:
                std::snprintf(text, sizeof text, "%u.%u", seed % 1000, (seed >> 8) % 10000);
                break;
            default:
                std::snprintf(text, sizeof text, "-%u.%ue-%u", seed % 10, (seed >> 4) % 100000, seed % 20);
                break;
        }
        lines.emplace_back(text);
    }
    return lines;
}

void BenchVal(int64_t n) {
    const std::vector<std::string> lines = NumberLines();
    std::vector<StringHandle> handles;
    // Handles are built once outside the timed runs and unlocked after all four.
    for (const auto& line : lines) handles.push_back(Make(line));
    const size_t count = lines.size();

    double runtime = NanosPerOp(n, [&] {
        double total = 0;
        // i % count cycles through the 1000 lines in order.
        for (int64_t i = 0; i < n; ++i) total += StringVal(handles[size_t(i) % count]);
        g_sinkDouble = total;
    });
    double fromChars = NanosPerOp(n, [&] {
        double total = 0;
        for (int64_t i = 0; i < n; ++i) {
            const std::string& s = lines[size_t(i) % count];
            double v = 0;
            // A line that does not parse leaves v at 0.
            std::from_chars(s.data(), s.data() + s.size(), v);
            total += v;
        }
        g_sinkDouble = total;
    });
    double strtodTime = NanosPerOp(n, [&] {
        double total = 0;
        for (int64_t i = 0; i < n; ++i) total += std::strtod(lines[size_t(i) % count].c_str(), nullptr);
        g_sinkDouble = total;
    });
    double sscanfTime = NanosPerOp(n, [&] {
        double total = 0;
        for (int64_t i = 0; i < n; ++i) {
            double v = 0;
            std::sscanf(lines[size_t(i) % count].c_str(), "%lf", &v);
            total += v;
        }
        g_sinkDouble = total;
    });
    // One runtime figure is set against three library parsers.
    Report("StringVal", runtime, "std::from_chars", fromChars);
    Report("StringVal", runtime, "strtod", strtodTime);
    Report("StringVal", runtime, "sscanf %lf", sscanfTime);
    for (StringHandle h : handles) RuntimeUnlockString(h);
}

void BenchStr(int64_t n) {
    double runtime = NanosPerOp(n, [&] {
        int64_t total = 0;
        for (int64_t i = 0; i < n; ++i) {
            // Inputs run 0, 0.37, 0.74, and so on; each result string is unlocked inside the loop.
            StringHandle s = StringStr(double(i) * 0.37);
            total += s->length;
            RuntimeUnlockString(s);
        }
        g_sinkInt = total;
    });
    double baseline = NanosPerOp(n, [&] {
        int64_t total = 0;
        char text[64];
        // total adds snprintf's returned length, as the runtime loop adds s->length.
        for (int64_t i = 0; i < n; ++i) total += std::snprintf(text, sizeof text, "%.7f", double(i) * 0.37);
        g_sinkInt = total;
    });
    Report("StringStr", runtime, "snprintf %.7f", baseline);
}

void BenchInStrB(int64_t n) {
    // The 57-character phrase repeats 71 times, 4047 characters, before the needle, so each search
    // scans about 4 KB.
    std::string text;
    while (text.size() < 4000) text += "lorem ipsum dolor sit amet, consectetur adipiscing elit; ";
    text += "needle in the haystack";
    const std::string find = "needle";
    StringHandle s = Make(text), f = Make(find);
    double runtime = NanosPerOp(n, [&] {
        int64_t total = 0;
        for (int64_t i = 0; i < n; ++i) total += StringInStrB(1, s, f);
        g_sinkInt = total;
    });
    double baseline = NanosPerOp(n, [&] {
        int64_t total = 0;
        std::string_view view(text);
        // Adds find's offset plus 1, 4048 here, on each search.
        for (int64_t i = 0; i < n; ++i) total += int64_t(view.find(find)) + 1;
        g_sinkInt = total;
    });
    Report("StringInStrB (4 KB)", runtime, "std::string_view::find", baseline);
    RuntimeUnlockString(s);
    RuntimeUnlockString(f);
}

// Two threads lock and unlock the same string, as threads sharing a value do.
template <typename Body>
double TwoThreads(int64_t perThread, Body body) {
    // Counts 2*perThread operations: the calling thread runs body while one more thread does the
    // same, and thread start and join fall inside the timing.
    return NanosPerOp(2 * perThread, [&] {
        std::thread other([&] { body(perThread); });
        body(perThread);
        other.join();
    });
}

void BenchLocking(int64_t perThread) {
    StringHandle s = Make("shared between threads");
    double runtime = TwoThreads(perThread, [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
            // Each lock is paired with an unlock, so the count returns to its start once both
            // threads finish.
            RuntimeLockString(s);
            RuntimeUnlockString(s);
        }
    });
    std::atomic<int32_t> atomicCount{1};
    double atomicTime = TwoThreads(perThread, [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
            // An atomic increment and decrement in the same pattern.
            atomicCount.fetch_add(1);
            atomicCount.fetch_sub(1);
        }
    });
    std::mutex mutex;
    int32_t guarded = 1;
    double mutexTime = TwoThreads(perThread, [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
            {
                // Two separate lock scopes give two mutex acquisitions per iteration, as the
                // runtime loop makes two calls.
                std::lock_guard<std::mutex> lock(mutex);
                ++guarded;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                --guarded;
            }
        }
    });
    // All three counters are expected back at 1 after both threads finish; 1 is the string's count
    // from Make.
    if (s->refCount != 1 || atomicCount != 1 || guarded != 1) std::printf("count mismatch after locking\n");
    Report("Lock+Unlock, 2 threads", runtime, "std::atomic add+sub", atomicTime);
    Report("Lock+Unlock, 2 threads", runtime, "std::mutex counter", mutexTime);
    RuntimeUnlockString(s);
}

}  // namespace

int main(int argc, char** argv) {
    // atoll gives 0 for a non-number, so a missing, bad or non-positive scale becomes 1.
    int64_t scale = argc > 1 ? std::atoll(argv[1]) : 1;
    if (scale < 1) scale = 1;
    std::printf("string benchmarks (scale %lld)\n", static_cast<long long>(scale));
    BenchConcatenation(2000000 * scale);
    BenchVal(2000000 * scale);
    BenchStr(1000000 * scale);
    // InStrB runs far fewer iterations because each one scans about 4 KB.
    BenchInStrB(20000 * scale);
    BenchLocking(1000000 * scale);
    return 0;
}
