// The memory block plug-in's CopyBytes and FindBytes on 1 MB blocks beside
// memmove and the library's search (std::search, and memmem where the C
// library has it), in one run. The two sides are timed in alternating short
// rounds and each figure is its side's best round, so that other work on the
// machine disturbs them less and alike. Not a test: it prints
// figures and ratios only (goals: CopyBytes within 1.2x of memmove,
// FindBytes within 2x of the library search).
//
// Usage: memblock_bench [scale]   (scale multiplies the rounds)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/benchclock.h"
#include "plugins/memblockplus/blocksearch.h"
#include "plugins/memblockplus/blocktransfer.h"

namespace {

using memblockplus::BlockView;

constexpr int32_t kBlockBytes = 1 << 20;
constexpr int32_t kPatternBytes = 16;
constexpr int kRounds = 41;

volatile int64_t g_sink;

template <typename Work>
double Seconds(int repetitions, Work work) {
    return bench::Seconds([&] {
               for (int i = 0; i < repetitions; ++i) work();
           }) /
           repetitions;
}

struct Pair {
    double ours, theirs;
};

// The best seconds per call of each side, over alternating rounds of
// `repetitions` calls (scaled by `scale` rounds).
template <typename Ours, typename Theirs>
Pair Compare(int scale, int repetitions, Ours ours, Theirs theirs) {
    Pair best = {1e30, 1e30};
    for (int round = 0; round < kRounds * scale; ++round) {
        best.ours = std::min(best.ours, Seconds(repetitions, ours));
        best.theirs = std::min(best.theirs, Seconds(repetitions, theirs));
    }
    return best;
}

void Line(const char* what, const char* baseline, Pair p) {
    const double ours = p.ours, theirs = p.theirs;
    std::printf("  %-26s %9.1f us   %-12s %9.1f us   ratio %5.2f\n", what, ours * 1e6, baseline, theirs * 1e6,
                ours / theirs);
}

// Bytes from a fixed xorshift sequence over `alphabet` symbols.
void Fill(std::vector<uint8_t>& bytes, int alphabet, const char* symbols) {
    uint32_t state = 2463534242u;
    for (uint8_t& b : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const uint32_t r = (state >> 8) % uint32_t(alphabet);
        b = symbols ? uint8_t(symbols[r]) : uint8_t(r);
    }
}

void SearchRun(const char* name, std::vector<uint8_t>& hay, int scale) {
    // The pattern is the last 16 bytes, so every search scans the whole block.
    std::vector<uint8_t> pattern(hay.end() - kPatternBytes, hay.end());
    const BlockView block{hay.data(), kBlockBytes}, target{pattern.data(), kPatternBytes};
    const int32_t expected = int32_t(std::search(hay.begin(), hay.end(), pattern.begin(), pattern.end()) - hay.begin());
    if (memblockplus::FindBytes(block, 0, 0, target, 0, 0) != expected) {
        std::printf("FindBytes disagrees with std::search on %s\n", name);
        std::exit(1);
    }
    auto ours = [&] { g_sink = g_sink + memblockplus::FindBytes(block, 0, 0, target, 0, 0); };
    std::printf("FindBytes, 1 MB of %s (match at %d)\n", name, int(expected));
    Line("FindBytes", "std::search", Compare(scale, 2, ours, [&] {
             g_sink = g_sink + (std::search(hay.begin(), hay.end(), pattern.begin(), pattern.end()) - hay.begin());
         }));
#if defined(__GLIBC__)
    Line("FindBytes", "memmem", Compare(scale, 2, ours, [&] {
             const void* at = memmem(hay.data(), hay.size(), pattern.data(), pattern.size());
             g_sink = g_sink + (static_cast<const uint8_t*>(at) - hay.data());
         }));
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    std::vector<uint8_t> a(kBlockBytes), b(kBlockBytes);
    Fill(a, 256, nullptr);
    const BlockView va{a.data(), kBlockBytes}, vb{b.data(), kBlockBytes};

    std::printf("CopyBytes, 1 MB\n");
    Line("between two blocks", "memmove",
         Compare(
             scale, 10, [&] { memblockplus::CopyBytes(va, 0, kBlockBytes, vb, 0); },
             [&] { std::memmove(b.data(), a.data(), kBlockBytes); }));
    // Within one block, overlapping by all but 64 bytes.
    const int32_t within = kBlockBytes - 64;
    Line("within a block, overlapping", "memmove",
         Compare(
             scale, 10, [&] { memblockplus::CopyBytes(va, 0, within, va, 64); },
             [&] { std::memmove(a.data() + 64, a.data(), size_t(within)); }));
    g_sink = g_sink + a[100] + b[100];

    std::vector<uint8_t> hay(kBlockBytes);
    Fill(hay, 256, nullptr);
    SearchRun("random bytes", hay, scale);
    Fill(hay, 4, "ACGT");
    SearchRun("four letters", hay, scale);
    Fill(hay, 26, "abcdefghijklmnopqrstuvwxyz");
    SearchRun("lower-case letters", hay, scale);
    return 0;
}
