// Writes sample input for the histogram application: COUNT numbers, one per
// line, roughly normally distributed around MEAN with spread SD, with one
// decimal. The sequence depends only on the seed, so every machine writes
// the same file: integer arithmetic only (a sum of twelve uniform values).
//
//   samplegen COUNT SEED MEAN SD > file
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

uint64_t g_state;

// splitmix64: a small generator with a well-spread output for any seed.
uint64_t Next() {
    uint64_t z = (g_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: samplegen COUNT SEED MEAN SD\n");
        return 2;
    }
    long count = std::strtol(argv[1], nullptr, 10);
    g_state = std::strtoull(argv[2], nullptr, 10);
    long mean = std::strtol(argv[3], nullptr, 10);
    long sd = std::strtol(argv[4], nullptr, 10);
    constexpr int64_t kUnit = 1 << 20;  // uniform values in [0, kUnit)
    for (long i = 0; i < count; ++i) {
        int64_t sum = 0;
        for (int k = 0; k < 12; ++k) sum += int64_t(Next() >> 44);
        // sum - 6 units has mean 0 and standard deviation 1 unit; in tenths:
        int64_t tenths = mean * 10 + (sum - 6 * kUnit) * sd * 10 / kUnit;
        int64_t whole = tenths / 10, frac = tenths % 10;
        if (tenths < 0 && frac != 0) {
            std::printf("-%lld.%lld\n", (long long)(-tenths / 10), (long long)(-tenths % 10));
        } else {
            std::printf("%lld.%lld\n", (long long)whole, (long long)frac);
        }
    }
    return 0;
}
